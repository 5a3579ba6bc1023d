#pragma once
// The stream a TIFF file is written to: offsets from where the file begins,
// every write checked (a stream that takes fewer bytes raises the abort flag
// and later writes do nothing), and seeks back to patch offsets.

#include <cstdint>
#include <span>

namespace vellinor {

class TStream;
struct TIOProgressRec;

class TTiffOutput {
public:
    TTiffOutput(TStream& stream, int64_t base, TIOProgressRec& progress);

    // The position relative to the start of the file.
    int64_t Position() const { return fPosition; }
    bool Failed() const;
    // Writes at the end of what was written so far.
    bool Write(std::span<const uint8_t> bytes);
    bool Write16(uint16_t v);
    bool Write32(uint32_t v);
    // One zero byte when the position is odd.
    bool PadToEven();
    // Overwrites bytes at a position written before, then returns to the end.
    bool Patch(int64_t position, std::span<const uint8_t> bytes);
    bool Patch32(int64_t position, uint32_t v);

private:
    TStream& fStream;
    int64_t fBase;
    int64_t fPosition = 0;
    TIOProgressRec& fProgress;
};

} // namespace vellinor
