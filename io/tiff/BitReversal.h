#pragma once
// Fill order 2 stores the bits of each byte least significant first; every
// coder that honours it reverses bytes through this table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vellinor {

constexpr std::array<uint8_t, 256> MakeBitReversalTable() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (i & (1 << bit)) r |= 0x80 >> bit;
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
    }
    return table;
}

inline constexpr std::array<uint8_t, 256> kBitReversal = MakeBitReversalTable();

inline void ReverseBits(std::span<uint8_t> bytes) {
    for (uint8_t& b : bytes)
        b = kBitReversal[b];
}

} // namespace vellinor
