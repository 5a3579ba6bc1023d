#pragma once
// Comparing pictures in tests: the same size and the same colour at every
// pixel, whatever the pixel formats; where a stamp changed a picture.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace vellinor::testing {

inline void ExpectSamePixels(TIEBitmap& a, TIEBitmap& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.ReadAsRGB(x, y), b.ReadAsRGB(x, y)) << x << "," << y;
}

// The top-left corner of the pixels a stamp changed clearly (the sum of the
// channels' differences above 90) between two files of one size; the
// picture's width and height when none changed.
struct TChangeCorner {
    int Left = 0, Top = 0;
};
inline TChangeCorner FirstChange(const std::string& stamped, const std::string& source) {
    TIEImageIO a, b;
    a.LoadFile(stamped);
    b.LoadFile(source);
    EXPECT_FALSE(a.AbortFlag || b.AbortFlag) << stamped << " / " << source;
    TIEBitmap& p = *a.IEBitmap();
    TIEBitmap& q = *b.IEBitmap();
    TChangeCorner corner{q.Width(), q.Height()};
    for (int y = 0; y < std::min(p.Height(), q.Height()); ++y)
        for (int x = 0; x < std::min(p.Width(), q.Width()); ++x) {
            const TRGB c = p.GetRGB(x, y), d = q.GetRGB(x, y);
            if (std::abs(c.r - d.r) + std::abs(c.g - d.g) + std::abs(c.b - d.b) > 90) {
                corner.Left = std::min(corner.Left, x);
                corner.Top = std::min(corner.Top, y);
            }
        }
    return corner;
}

} // namespace vellinor::testing
