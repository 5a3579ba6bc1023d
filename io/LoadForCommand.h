#pragma once
// How every command loads its input: a picture the file holds only in part
// (it ends early) is a failure unless the user allows partial pictures, so no
// command writes a damaged picture and reports success.

#include <string>

namespace vellinor {

class TIEImageIO;

// Loads name into io. "" when the picture may be used, else why not.
std::string LoadForCommand(TIEImageIO& io, const std::string& name, bool allowPartial);

} // namespace vellinor
