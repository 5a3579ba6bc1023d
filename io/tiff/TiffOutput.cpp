/*
 * Keeps its own count of the bytes written, measured from the file's base, so offsets stay right
 * when the file does not begin at the start of the stream. A short write or a failed seek raises
 * the progress record's abort flag. After that, every Write and Patch returns false without
 * touching the stream.
 */
#include "io/tiff/TiffOutput.h"

#include "io/IOGuards.h"
#include "io/TIOProgressRec.h"
#include "platform/Stream.h"

namespace vellinor {

TTiffOutput::TTiffOutput(TStream& stream, int64_t base, TIOProgressRec& progress)
    : fStream(stream), fBase(base), fProgress(progress) {
    // The stream may already be past the base, so the first position is not always zero.
    fPosition = stream.Position() - base;
}

bool TTiffOutput::Failed() const {
    return fProgress.Aborted();
}

bool TTiffOutput::Write(std::span<const uint8_t> bytes) {
    if (Failed()) return false;
    if (bytes.empty()) return true;
    const auto n = static_cast<int64_t>(bytes.size());
    if (fStream.Write(bytes.data(), n) != n) {
        fProgress.Abort();
        return false;
    }
    fPosition += n;
    return true;
}

bool TTiffOutput::Write16(uint16_t v) {
    uint8_t b[2];
    StoreLE16(b, v);
    return Write(b);
}

bool TTiffOutput::Write32(uint32_t v) {
    uint8_t b[4];
    StoreLE32(b, v);
    return Write(b);
}

bool TTiffOutput::PadToEven() {
    if ((fPosition & 1) == 0) return true;
    const uint8_t zero = 0;
    return Write(std::span(&zero, 1));
}

bool TTiffOutput::Patch(int64_t position, std::span<const uint8_t> bytes) {
    if (Failed()) return false;
    const int64_t end = fBase + fPosition;
    const auto n = static_cast<int64_t>(bytes.size());
    const bool ok = fStream.Seek(fBase + position, TSeekOrigin::soBeginning) == fBase + position &&
                    fStream.Write(bytes.data(), n) == n;
    // Returns to the end whether or not the patch worked, so the stream again sits where the next
    // Write appends.
    fStream.Seek(end, TSeekOrigin::soBeginning);
    if (!ok) fProgress.Abort();
    return ok;
}

bool TTiffOutput::Patch32(int64_t position, uint32_t v) {
    uint8_t b[4];
    StoreLE32(b, v);
    return Patch(position, b);
}

} // namespace vellinor
