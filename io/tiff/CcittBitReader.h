#pragma once
// Bits of a CCITT strip, most significant first (fill order 2: each byte
// reversed). Never reads past the data: bits beyond it read as zeros.

#include "io/tiff/BitReversal.h"

#include <cstdint>
#include <span>

namespace vellinor {

class TCcittBitReader {
public:
    TCcittBitReader(std::span<const uint8_t> data, int64_t startBit, int fillOrder)
        : fData(data), fReverse(fillOrder == 2), fTotalBits(static_cast<int64_t>(data.size()) * 8) {
        Seek(startBit);
    }

    int64_t Position() const { return fPosition; }
    bool AtEnd() const { return fPosition >= fTotalBits; }
    int64_t BitsLeft() const { return fTotalBits - fPosition; }

    // The next n bits (n <= 32), right-aligned.
    uint32_t Peek(int n) {
        if (fCount < n) Refill();
        return static_cast<uint32_t>(fBits >> (64 - n));
    }
    void Skip(int n) {
        if (fCount < n) Refill();
        fBits <<= n;
        fCount -= n;
        fPosition += n;
    }
    uint32_t Read(int n) {
        const uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // Moves to the next byte boundary.
    void AlignToByte() { Skip(static_cast<int>((8 - (fPosition & 7)) & 7)); }

    void Seek(int64_t bit) {
        fPosition = bit < 0 ? 0 : bit;
        fNextByte = static_cast<size_t>(fPosition >> 3);
        fBits = 0;
        fCount = 0;
        Refill();
        const int skip = static_cast<int>(fPosition & 7);
        fBits <<= skip;
        fCount -= skip;
    }

private:
    uint8_t ByteAt(size_t i) const {
        if (i >= fData.size()) return 0;
        return fReverse ? kBitReversal[fData[i]] : fData[i];
    }
    void Refill() {
        while (fCount <= 56) {
            fBits |= static_cast<uint64_t>(ByteAt(fNextByte++)) << (56 - fCount);
            fCount += 8;
        }
    }

    std::span<const uint8_t> fData;
    bool fReverse;
    int64_t fTotalBits;
    int64_t fPosition = 0;
    size_t fNextByte = 0;
    uint64_t fBits = 0; // most significant bit = the bit at fPosition
    int fCount = 0;
};

} // namespace vellinor
