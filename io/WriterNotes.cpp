// Settings a save changed; see WriterNotes.h.

#include "io/WriterNotes.h"

#include "io/TIOParamsFields.h"

#include <set>

namespace vellinor {

TParamSnapshot SnapshotParams(const TIOParamsVals& params) {
    return ListParams(params);
}

namespace {

// What a save records of the file and keeps true of the picture (its name,
// size and orientation as stored): facts, not settings a writer gave up.
bool IsPictureFact(const std::string& name) {
    static const std::set<std::string> facts = {"FileName",
                                                "FileFormat",
                                                "Width",
                                                "Height",
                                                "StoredWidth",
                                                "StoredHeight",
                                                "Orientation",
                                                "ExifOrientation",
                                                "ExifPixelXDimension",
                                                "ExifPixelYDimension"};
    return facts.count(name) != 0 || !IsSettableParam(name);
}

} // namespace

std::vector<std::string> ChangedSettings(const TParamSnapshot& before, const TIOParamsVals& after) {
    const TParamSnapshot now = ListParams(after);
    std::vector<std::string> changes;
    for (size_t i = 0; i < before.size() && i < now.size(); ++i) {
        const auto& [name, old] = before[i];
        if (name != now[i].first || IsPictureFact(name)) continue;
        if (now[i].second != old)
            changes.push_back(name + "=" + now[i].second + " instead of " + old);
    }
    return changes;
}

} // namespace vellinor
