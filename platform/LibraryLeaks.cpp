// Memory that system libraries keep for the life of the process, which a
// leak checker would report at exit: fontconfig's parsed configuration, and
// the x265 encoder's tables (under libheif's HEIC writer). Weak, so that a
// program with suppressions of its own keeps them.

#include "platform/LibraryLeaks.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libx265.so\n";
}

namespace vellinor {

void KeepLibraryLeakSuppressions() {}

} // namespace vellinor
