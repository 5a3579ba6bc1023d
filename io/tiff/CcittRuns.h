#pragma once
// A bilevel row as its changing elements: the positions where the colour
// changes, starting white (so even entries begin black runs, odd ones white
// runs), followed by sentinels at the width. The CCITT coders work on these.

#include <cstdint>
#include <vector>

namespace vellinor {

using TCcittChanges = std::vector<int32_t>;

// Sentinels appended after the changes of a row.
constexpr int kCcittSentinels = 3;

// The changes of a packed row of width pixels whose 1 bits are white
// (whiteIsOne) or black (!whiteIsOne).
void RowToChanges(const uint8_t* row, int width, bool whiteIsOne, TCcittChanges& changes);

// Writes the row from its changes: white as 1 bits, black as 0 bits (the
// decoders' output), padding bits of the last byte white.
void ChangesToRow(const TCcittChanges& changes, int width, uint8_t* row);

// Appends the sentinels.
inline void CloseChanges(TCcittChanges& changes, int width) {
    for (int i = 0; i < kCcittSentinels; ++i)
        changes.push_back(width);
}

} // namespace vellinor
