#pragma once
// The two-colour conversion shared by the writers of bilevel output (BMP,
// GIF, PCX, PNG, TIFF): a picture of at most two distinct colours becomes an
// ie1g bitmap whose bit 0 is the darker colour.

#include "platform/Color.h"

namespace vellinor {

class TIEBitmap;

// Scans source row by row (stopping after the row where a third colour
// appears). With two colours: dest becomes ie1g of the same size, the
// darker colour (grey level 21/71/8 per cent, rounded; on a tie the one met
// first) as bit 0, and color0/color1 receive the two colours; true. With one
// colour: black or white is paired with the other, any other colour is both
// color0 and color1 (every bit 0); true. Otherwise false and dest is
// untouched.
bool MakeTwoColorBitmap(TIEBitmap& source, TIEBitmap& dest, TRGB& color0, TRGB& color1);

// Whether a two-colour palette (entry 0, entry 1) is plain black and white,
// which bilevel data stand for without a palette.
constexpr bool IsBlackAndWhite(TRGB color0, TRGB color1) {
    return color0 == TRGB{0, 0, 0} && color1 == TRGB{255, 255, 255};
}

// The rounded grey level used to order the two colours.
int RoundedGrayLevel(TRGB color);

} // namespace vellinor
