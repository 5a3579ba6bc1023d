#pragma once
// The fields of TIOParamsVals by name, as text: what `vellinor-cli info`
// prints and `--set Field=value` changes. Values: integers and doubles in
// decimal, Booleans "true"/"false" (also 1/0), colour triples "r,g,b",
// arrays and string lists joined by "," and "|". Fields that are objects
// (palette, markers, profiles, thumbnail, routines) are shown summarised and
// cannot be set.

#include <string>
#include <utility>
#include <vector>

namespace vellinor {

class TIOParamsVals;

// Every field in declaration order, with its value.
std::vector<std::pair<std::string, std::string>> ListParams(const TIOParamsVals& params);

// A field a user can set (not a read-only summary).
bool IsSettableParam(const std::string& name);

// Sets one field; false for an unknown or read-only field or a malformed or
// out-of-range value (the field is then unchanged).
bool SetParamByName(TIOParamsVals& params, const std::string& name, const std::string& value);

// The same, with the reason a value is refused ("" when it was set):
// "JpegQuality takes an integer from 0 to 100, not 1000".
std::string SetParamChecked(TIOParamsVals& params, const std::string& name,
                            const std::string& value);

} // namespace vellinor
