#pragma once
// What the tests of the formats read and written through libraries (WebP,
// HEIC, AVIF, JPEG XL) share: the formats by extension, pictures to write, a
// real ICC profile, and saving and reading back through the front end.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "platform/Stream.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <string>
#include <vector>

namespace vellinor::testing {

inline TIOFormatId FormatOf(const std::string& extension) {
    return TIEImageIO::SaveFormatOfExtension(extension);
}

// Smooth colours, as a photo has: every channel changes across the picture.
inline void PaintGradient(TIEBitmap& picture, int width, int height) {
    picture.Setup(width, height, ie24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetRGB(x, y,
                           TRGB{static_cast<uint8_t>(40 + x * 160 / width),
                                static_cast<uint8_t>(60 + y * 150 / height),
                                static_cast<uint8_t>(200 - (x + y) * 100 / (width + height))});
}

// An alpha plane: opaque left half, a ramp in the right half, a fully
// transparent bottom-right corner.
inline void PaintAlpha(TIEBitmap& picture) {
    TIEBitmap& alpha = *picture.AlphaPlane();
    const int w = picture.Width(), h = picture.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int a = x < w / 2 ? 255 : 255 - (x - w / 2) * 200 / (w / 2);
            if (x >= 3 * w / 4 && y >= 3 * h / 4) a = 0;
            alpha.Row(y)[x] = static_cast<uint8_t>(a);
        }
    alpha.RecheckOpaque();
}

// A Display P3 profile made by lcms2: a real profile that is not sRGB.
inline std::vector<uint8_t> DisplayP3Profile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Saves io's picture and record in a format; the file's bytes.
inline std::vector<uint8_t> Saved(TIEImageIO& io, TIOFormatId format) {
    TMemoryStream stream;
    io.SaveStreamByFormat(stream, format);
    EXPECT_FALSE(io.AbortFlag) << io.AbortReason;
    return stream.Data();
}

// The mean absolute difference of the colours of two pictures of one size.
inline double MeanDifference(TIEBitmap& a, TIEBitmap& b) {
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const TRGB p = a.ReadAsRGB(x, y), q = b.ReadAsRGB(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * a.Width() * a.Height());
}

} // namespace vellinor::testing
