#pragma once
// Compresses the rows of one strip: none, LZW (through the parameters'
// compressor routine), PackBits, deflate, or the CCITT codes. The bytes are
// collected and handed to the output in large pieces.

#include "io/LzwRoutines.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vellinor {

class TCcittEncoder;
class TMemoryStream;

class TTiffStripEncoder {
public:
    using TSink = std::function<bool(std::span<const uint8_t>)>;

    // compression: the stored code; deflateLevel: zlib's level.
    TTiffStripEncoder(int compression, int width, bool twoDimensional, int fillOrder,
                      int deflateLevel, TTiffLzwCompressor lzw, TSink sink);
    ~TTiffStripEncoder();
    TTiffStripEncoder(const TTiffStripEncoder&) = delete;
    TTiffStripEncoder& operator=(const TTiffStripEncoder&) = delete;

    bool Row(std::span<const uint8_t> row);
    // Ends the strip; false when the sink refused bytes or the coder failed.
    bool Finish();

private:
    bool Flush(bool all);

    int fCompression;
    TTiffLzwCompressor fLzw;
    TSink fSink;
    std::vector<uint8_t> fPending;
    std::unique_ptr<TMemoryStream> fLzwOut;
    TTiffLzwEncoderState* fLzwState = nullptr;
    std::unique_ptr<TCcittEncoder> fCcitt;
    struct TDeflater;
    std::unique_ptr<TDeflater> fDeflater;
    bool fFailed = false;
};

} // namespace vellinor
