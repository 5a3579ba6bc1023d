#pragma once
// One setting of the parameters record by name, as text: how `vellinor-cli
// info` prints a field and `--set Field=value` changes it. The common and
// EXIF fields are the front end's (TIOParamsFields.cpp); every other field is
// declared by the codec whose group it belongs to (TIECodec::ParamFields).
// io/ParamFieldKinds.h builds them from record members.

#include <functional>
#include <string>

namespace vellinor {

class TIOParamsVals;

struct TIOParamField {
    std::string Name;
    std::function<std::string(const TIOParamsVals&)> Get;
    // Empty: read-only. False (the field unchanged) for a malformed or
    // out-of-range value.
    std::function<bool(TIOParamsVals&, const std::string&)> Set;
    // What Set accepts, for the message that refuses a value ("an integer
    // from 0 to 100", "one of 0, 2, 3, 4, 5").
    std::string Accepts;
};

} // namespace vellinor
