#pragma once
// What a writer wrote differently from what was asked: a writer that cannot
// honour a setting (CCITT compression of a colour picture, say) writes what
// it can and changes the setting; the commands tell the user so.

#include <string>
#include <utility>
#include <vector>

namespace vellinor {

class TIOParamsVals;

using TParamSnapshot = std::vector<std::pair<std::string, std::string>>;

// The settings as they stand before a save.
TParamSnapshot SnapshotParams(const TIOParamsVals& params);

// "TiffCompression=0 instead of 4" for each setting the save changed.
std::vector<std::string> ChangedSettings(const TParamSnapshot& before, const TIOParamsVals& after);

} // namespace vellinor
