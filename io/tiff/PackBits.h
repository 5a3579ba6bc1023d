#pragma once
// PackBits (TIFF compression 32773): a control byte n in 0..127 copies the
// next n + 1 bytes, -127..-1 repeats the next byte 1 - n times, -128 is
// skipped.

#include <cstdint>
#include <span>
#include <vector>

namespace vellinor {

// Decodes a strip row by row; a packet may continue into the next row.
class TPackBitsDecoder {
public:
    explicit TPackBitsDecoder(std::span<const uint8_t> data) : fData(data) {}
    // Fills out; bytes the data does not reach are zeros.
    void Decode(std::span<uint8_t> out);

private:
    std::span<const uint8_t> fData;
    size_t fPosition = 0;
    int fLiteralLeft = 0; // bytes of a literal packet not yet copied
    int fRunLeft = 0;     // repeats of fRunByte not yet written
    uint8_t fRunByte = 0;
};

// Appends one row: runs of 4 to 128 equal bytes as (1 - n, byte), the rest
// as literal packets of at most 128 bytes.
void PackBitsEncodeRow(std::span<const uint8_t> row, std::vector<uint8_t>& out);

} // namespace vellinor
