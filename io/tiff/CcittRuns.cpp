/*
 * Converts between packed bilevel rows and their lists of colour-change positions. RowToChanges
 * scans a row 64 pixels at a time and closes the list with sentinels. ChangesToRow fills a row
 * white and then clears the black runs back into it.
 */
#include "io/tiff/CcittRuns.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vellinor {

namespace {

// Clears pixels [from, to) of a row.
void ClearRun(uint8_t* row, int from, int to) {
    if (from >= to) return;
    const int first = from >> 3, last = (to - 1) >> 3;
    // head keeps the bits from `from` to the end of its byte and tail keeps the bits up to to - 1,
    // so clearing 3 to 5 within one byte clears 0x1F & 0xF8 = 0x18.
    const auto head = static_cast<uint8_t>(0xFF >> (from & 7));
    const auto tail = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
    if (first == last) {
        row[first] &= static_cast<uint8_t>(~(head & tail));
        return;
    }
    row[first] &= static_cast<uint8_t>(~head);
    if (last > first + 1) std::memset(row + first + 1, 0, static_cast<size_t>(last - first - 1));
    row[last] &= static_cast<uint8_t>(~tail);
}

} // namespace

void RowToChanges(const uint8_t* row, int width, bool whiteIsOne, TCcittChanges& changes) {
    // 64 pixels at a time: a set bit of `black ^ (black shifted by one)` is a
    // change of colour; the row starts white.
    changes.clear();
    const int bytes = (std::max(width, 0) + 7) >> 3;
    uint64_t previous = 0; // the last pixel of the word before, black = 1
    for (int byte = 0; byte < bytes; byte += 8) {
        uint64_t black = 0;
        const int n = std::min(8, bytes - byte);
        if (n == 8) {
            // The big-endian load puts the row's first pixel in bit 63.
            std::memcpy(&black, row + byte, 8);
            if constexpr (std::endian::native == std::endian::little)
                black = __builtin_bswap64(black);
        } else {
            for (int k = 0; k < n; ++k)
                black |= uint64_t{row[byte + k]} << (56 - 8 * k);
        }
        if (whiteIsOne) black = ~black;
        uint64_t change = black ^ ((black >> 1) | (previous << 63));
        previous = black & 1;
        const int base = byte * 8;
        const int inside = width - base;
        // Bits past the width are masked off, so padding never yields a change; a black run that
        // reaches the width ends at the sentinel instead.
        if (inside < 64) change &= ~uint64_t{0} << (64 - inside);
        while (change != 0) {
            const int z = std::countl_zero(change);
            changes.push_back(base + z);
            change &= ~(uint64_t{1} << (63 - z));
        }
    }
    CloseChanges(changes, width);
}

void ChangesToRow(const TCcittChanges& changes, int width, uint8_t* row) {
    const int bytes = (width + 7) >> 3;
    std::memset(row, 0xFF, static_cast<size_t>(bytes));
    for (size_t i = 0; i + 1 < changes.size(); i += 2) {
        // Even entries start black runs; the sentinels equal the width, so the loop stops there.
        const int from = std::clamp(changes[i], 0, width);
        if (from >= width) break;
        ClearRun(row, from, std::clamp(changes[i + 1], 0, width));
    }
}

} // namespace vellinor
