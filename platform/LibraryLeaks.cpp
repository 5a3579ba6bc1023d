// Memory that system libraries keep for the life of the process, which a
// leak checker would report at exit: fontconfig's parsed configuration, the
// x265 encoder's tables (under libheif's HEIC writer), and a few bytes of
// dav1d's that libheif 1.15's AV1 decoder plug-in does not give back when a
// damaged file fails (a fuzzer finding, kept; not ours to free). Weak, so
// that a program with suppressions of its own keeps them.

#include "platform/LibraryLeaks.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libx265.so\n"
           "leak:libdav1d.so\n";
}

namespace vellinor {

void KeepLibraryLeakSuppressions() {}

} // namespace vellinor
