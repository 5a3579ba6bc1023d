// libFuzzer target: the CCITT decoders on arbitrary strips (the first bytes
// choose the width, the scheme and the fill order); every decoded row is
// then encoded with the same scheme and must decode back to itself.

#include "io/tiff/CcittDecoder.h"
#include "io/tiff/CcittEncoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = 1 + (data[0] | (data[1] << 8)) % 7000;
    const auto scheme = static_cast<TCcittScheme>(data[2] % 3);
    const bool twoD = (data[2] & 4) != 0;
    const int fillOrder = (data[2] & 8) ? 2 : 1;
    const std::span<const uint8_t> strip(data + 3, size - 3);
    const size_t rowBytes = static_cast<size_t>(width + 7) / 8;
    const int rows = 1 + static_cast<int>(size % 40);

    TCcittDecoder decoder(strip, width, scheme, twoD, fillOrder);
    std::vector<std::vector<uint8_t>> decoded(static_cast<size_t>(rows),
                                              std::vector<uint8_t>(rowBytes));
    TCcittEncoder encoder(scheme, twoD, width, fillOrder);
    for (auto& row : decoded) {
        decoder.DecodeRow(row.data());
        // The encoder takes white as 0 bits; padding bits stay white.
        for (auto& b : row)
            b = static_cast<uint8_t>(~b);
        if (width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
        encoder.EncodeRow(row.data());
    }
    encoder.Finish();

    TCcittDecoder again(encoder.Output(), width, scheme, twoD, fillOrder);
    std::vector<uint8_t> row(rowBytes);
    for (const auto& expected : decoded) {
        again.DecodeRow(row.data());
        for (auto& b : row)
            b = static_cast<uint8_t>(~b);
        if (width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
        if (row != expected) std::abort();
    }
    return 0;
}
