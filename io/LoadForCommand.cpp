// Loading an input for a command; see LoadForCommand.h.

#include "io/LoadForCommand.h"

#include "io/TIEImageIO.h"

namespace vellinor {

// A warning means the file was only partly read.
std::string LoadForCommand(TIEImageIO& io, const std::string& name, bool allowPartial) {
    io.LoadFile(name);
    if (!io.Warning.empty()) {
        if (!allowPartial) return io.Warning + " (--allow-partial keeps what was read)";
        // A partial picture is accepted only when allowed and at least something was read.
        if (io.IEBitmap()->IsVoid()) return io.Warning + ", nothing could be read";
        return {};
    }
    // A failure without any warning gives the reader's reason, or a general one.
    if (io.AbortFlag) return io.AbortReason.empty() ? "the file cannot be read" : io.AbortReason;
    return {};
}

} // namespace vellinor
