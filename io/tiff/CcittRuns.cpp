#include "io/tiff/CcittRuns.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vellinor {

namespace {

// The first position from `from` on whose pixel is black (or white), else width.
int NextOf(const uint8_t* row, int width, int from, bool black, bool whiteIsOne) {
    // After the flip a set bit marks the pixel looked for.
    const uint8_t flip = (black == whiteIsOne) ? 0xFF : 0x00;
    int byte = from >> 3;
    const int bytes = (width + 7) >> 3;
    if (byte >= bytes) return width;
    unsigned v = static_cast<uint8_t>(row[byte] ^ flip) & (0xFFu >> (from & 7));
    while (v == 0) {
        if (++byte >= bytes) return width;
        v = static_cast<uint8_t>(row[byte] ^ flip);
    }
    const int position = byte * 8 + std::countl_zero(static_cast<uint8_t>(v));
    return std::min(position, width);
}

// Clears pixels [from, to) of a row.
void ClearRun(uint8_t* row, int from, int to) {
    if (from >= to) return;
    const int first = from >> 3, last = (to - 1) >> 3;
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
    changes.clear();
    int position = 0;
    bool black = false;
    while (position < width) {
        position = NextOf(row, width, position, !black, whiteIsOne);
        if (position >= width) break;
        changes.push_back(position);
        black = !black;
    }
    CloseChanges(changes, width);
}

void ChangesToRow(const TCcittChanges& changes, int width, uint8_t* row) {
    const int bytes = (width + 7) >> 3;
    std::memset(row, 0xFF, static_cast<size_t>(bytes));
    for (size_t i = 0; i + 1 < changes.size(); i += 2) {
        const int from = std::clamp(changes[i], 0, width);
        if (from >= width) break;
        ClearRun(row, from, std::clamp(changes[i + 1], 0, width));
    }
}

} // namespace vellinor
