// Settings a save changed; see WriterNotes.h.

#include "io/WriterNotes.h"

#include "io/TIOParamsFields.h"

namespace vellinor {

TParamSnapshot SnapshotParams(const TIOParamsVals& params) {
    return ListParams(params);
}

std::vector<std::string> ChangedSettings(const TParamSnapshot& before, const TIOParamsVals& after) {
    const TParamSnapshot now = ListParams(after);
    std::vector<std::string> changes;
    for (size_t i = 0; i < before.size() && i < now.size(); ++i) {
        const auto& [name, old] = before[i];
        // What a save records of the file itself is not a setting.
        if (name == "FileName" || name == "FileFormat" || name != now[i].first) continue;
        if (now[i].second != old)
            changes.push_back(name + "=" + now[i].second + " instead of " + old);
    }
    return changes;
}

} // namespace vellinor
