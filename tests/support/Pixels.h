#pragma once
// Comparing pictures in tests: the same size and the same colour at every
// pixel, whatever the pixel formats.

#include "image/TIEBitmap.h"

#include <gtest/gtest.h>

namespace vellinor::testing {

inline void ExpectSamePixels(TIEBitmap& a, TIEBitmap& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.ReadAsRGB(x, y), b.ReadAsRGB(x, y)) << x << "," << y;
}

} // namespace vellinor::testing
