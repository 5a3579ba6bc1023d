// libFuzzer target: the TIFF LZW decoder on arbitrary strips (the first two
// bytes choose the row length and the fill order), then the encoder and
// decoder on the input itself, which must come back unchanged.

#include "io/tiff/TiffLzw.h"
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int rowLength = 1 + (data[0] | ((data[1] & 0x7F) << 8)) % 5000;
    const int fillOrder = (data[1] & 0x80) ? 2 : 1;
    const std::span<const uint8_t> strip(data + 2, size - 2);
    if (!strip.empty()) {
        TTiffLzwDecoderState* state = nullptr;
        for (int row = 0; row < 64; ++row)
            if (TiffLzwDecompress(strip, rowLength, state, fillOrder) == nullptr) break;
        TiffLzwDecompress({}, rowLength, state, fillOrder);
    }

    TMemoryStream coded;
    TTiffLzwEncoderState* encoder = nullptr;
    for (size_t at = 0; at < size; at += static_cast<size_t>(rowLength))
        TiffLzwCompress(std::span(data + at, std::min<size_t>(rowLength, size - at)), coded,
                        encoder);
    TiffLzwCompress({}, coded, encoder);
    TTiffLzwDecoderState* state = nullptr;
    const uint8_t* back = TiffLzwDecompress(coded.Data(), static_cast<int>(size), state, 1);
    if (back == nullptr || std::memcmp(back, data, size) != 0) std::abort();
    TiffLzwDecompress({}, 1, state, 1);
    return 0;
}
