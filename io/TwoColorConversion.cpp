/*
 * Turns a picture of at most two distinct colours into a packed 1-bit ie1g bitmap. One pass sets a
 * bit in a scratch buffer for every pixel that differs from the first colour met. The buffer is
 * then copied into dest, inverted when the second colour is darker by RoundedGrayLevel, so bit 0
 * holds the darker colour, or the first one on a tie.
 */
#include "io/TwoColorConversion.h"

#include "image/TIEBitmap.h"

#include <cstring>
#include <vector>

namespace vellinor {

// The weights sum to 100, so the result stays within 0..255: white gives (25500 + 50) / 100 = 255,
// and pure red gives (5355 + 50) / 100 = 54.
int RoundedGrayLevel(TRGB c) {
    const int weighted = 21 * c.r + 71 * c.g + 8 * c.b;
    return (weighted + 50) / 100;
}

bool MakeTwoColorBitmap(TIEBitmap& source, TIEBitmap& dest, TRGB& color0, TRGB& color1) {
    const int width = source.Width(), height = source.Height();
    if (source.IsVoid()) return false;
    const bool direct = source.PixelFormat() == ie24RGB;
    TRGB first{}, second{};
    int colors = 0;
    // Zero-filled, so only pixels that differ from the first colour need a write; bit 7 of each
    // byte is the leftmost of its eight pixels.
    std::vector<uint8_t> bits(static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height));
    const size_t packed = static_cast<size_t>((width + 7) / 8);
    for (int y = 0; y < height && colors < 3; ++y) {
        const auto* row = reinterpret_cast<const TRGB*>(source.Row(y));
        uint8_t* out = bits.data() + packed * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            const TRGB c = direct ? row[x] : source.ReadAsRGB(x, y);
            if (colors == 0) {
                first = c;
                colors = 1;
            }
            if (c == first) continue;
            if (colors == 1) {
                second = c;
                colors = 2;
            } else if (!(c == second)) {
                colors = 3;
            }
            out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    if (colors == 0 || colors > 2) return false;
    // One colour: black or white pairs with the other, so the picture stays
    // plain bilevel; any other colour fills both entries and keeps its hue.
    if (colors == 1) {
        const TRGB black{0, 0, 0}, white{255, 255, 255};
        second = first == white ? black : first == black ? white : first;
    }
    // A single colour other than black or white has equal grey levels, so nothing is inverted and
    // every bit stays 0.
    const bool invert = RoundedGrayLevel(second) < RoundedGrayLevel(first);
    if (!dest.Setup(width, height, ie1g)) return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dest.Row(y);
        const uint8_t* in = bits.data() + packed * static_cast<size_t>(y);
        for (size_t i = 0; i < packed; ++i)
            row[i] = invert ? static_cast<uint8_t>(~in[i]) : in[i];
        // Example: width 13 leaves 5 pixels in the last byte, and 0xFF00 >> 5 truncates to 0xF8,
        // clearing the three pad bits that the inversion set.
        if (invert && (width & 7) != 0) {
            // Keep the bits past the last pixel clear.
            row[packed - 1] = static_cast<uint8_t>(row[packed - 1] & (0xFF00 >> (width & 7)));
        }
    }
    color0 = invert ? second : first;
    color1 = invert ? first : second;
    return true;
}

} // namespace vellinor
