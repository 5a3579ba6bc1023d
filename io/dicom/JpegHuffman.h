#pragma once
// The entropy-coded side of a JPEG stream: reading bits across stuffed zero
// bytes and stopping at markers, and decoding Huffman codes from the tables
// of a DHT segment.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vellinor {

class TJpegBitReader {
public:
    TJpegBitReader(std::span<const uint8_t> data, size_t position)
        : fData(data), fPosition(position) {}

    // n <= 16 bits, most significant first; zeros once a marker is reached.
    uint32_t Bits(int n);
    uint32_t PeekBits(int n);
    void Skip(int n) {
        fBuffer <<= n;
        fCount -= n;
    }
    // Drops what is buffered and steps over the restart marker ahead (if any).
    void Restart();
    // Where the entropy-coded data ends (the next marker) once it was read up to.
    size_t Position() const { return fPosition; }
    // True when a marker stopped the data before the bits asked for.
    bool Exhausted() const { return fMarkerReached && fCount < fPadBits; }

private:
    void Fill();

    std::span<const uint8_t> fData;
    size_t fPosition;
    uint64_t fBuffer = 0;
    int fCount = 0;   // bits in fBuffer
    int fPadBits = 0; // of which zeros added past the data
    bool fMarkerReached = false;
};

class TJpegHuffmanTable {
public:
    // counts[i]: codes of length i + 1; symbols in code order. False for a
    // table that is not a prefix code.
    bool Build(std::span<const uint8_t, 16> counts, std::span<const uint8_t> symbols);
    bool Defined() const { return fDefined; }
    // The next symbol; -1 for a code not in the table.
    int Decode(TJpegBitReader& bits) const;

private:
    static constexpr int kLookupBits = 9;
    bool fDefined = false;
    // (length << 8 | symbol) for codes of up to kLookupBits bits; 0: longer.
    std::array<uint16_t, 1 << kLookupBits> fLookup{};
    std::array<int32_t, 18> fMaxCode{};
    std::array<int32_t, 17> fValueOffset{};
    std::vector<uint8_t> fSymbols;
};

// The signed value of `category` extra bits (the JPEG "extend" rule).
inline int32_t ExtendJpegValue(uint32_t bits, int category) {
    if (category == 0) return 0;
    return bits < (1u << (category - 1)) ? static_cast<int32_t>(bits) - (1 << category) + 1
                                         : static_cast<int32_t>(bits);
}

} // namespace vellinor
