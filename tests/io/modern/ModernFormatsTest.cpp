// WebP, HEIC, AVIF and JPEG XL through the front end: each keeps a picture
// within its loss (lossless modes exactly), keeps alpha, and gives the
// photo's EXIF, XMP and ICC profile back as they went in.

#include "tests/io/modern/ModernFormats.h"

#include "io/heif/HeifCodec.h"
#include "io/jxl/JxlCodec.h"
#include "io/webp/WebpCodec.h"

#include <cstring>
#include <functional>

namespace vellinor {
namespace {

using namespace testing;

// Each row gives a format by the extension that picks its reader and writer, plus the largest mean
// absolute differences the loss tests accept for colour and for alpha.
struct TFormatCase {
    const char* Extension;
    double ColourLoss; // mean absolute difference allowed on the gradient
    double AlphaLoss;
};

// The alpha tests add 0.5 to AlphaLoss. WebP's 0 thus requires its alpha back with a mean
// difference under half a level, even though its colour is lossy by default.
constexpr TFormatCase kFormats[] = {
    {".webp", 3.0, 0.0}, {".heic", 4.0, 3.0}, {".avif", 4.0, 3.0}, {".jxl", 3.0, 2.0}};

// A 96 x 64 gradient without alpha, saved at each format's default settings, must stay within its
// colour loss. It must also come back with no transparent pixels and report three samples per
// pixel.
TEST(ModernFormats, EachKeepsAPictureWithinItsLoss) {
    for (const TFormatCase& format : kFormats) {
        SCOPED_TRACE(format.Extension);
        TIEImageIO io;
        PaintGradient(*io.IEBitmap(), 96, 64);
        const std::vector<uint8_t> file = Saved(io, FormatOf(format.Extension));
        TIEImageIO back;
        back.LoadBuffer(file, FormatOf(format.Extension));
        ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
        EXPECT_LE(MeanDifference(*io.IEBitmap(), *back.IEBitmap()), format.ColourLoss);
        EXPECT_FALSE(back.IEBitmap()->HasTransparentPixels());
        EXPECT_EQ(back.Params().SamplesPerPixel, 3);
    }
}

TEST(ModernFormats, AlphaIsKept) {
    for (const TFormatCase& format : kFormats) {
        SCOPED_TRACE(format.Extension);
        TIEImageIO io;
        PaintGradient(*io.IEBitmap(), 96, 64);
        PaintAlpha(*io.IEBitmap());
        TIEImageIO back;
        back.LoadBuffer(Saved(io, FormatOf(format.Extension)), FormatOf(format.Extension));
        ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
        ASSERT_TRUE(back.IEBitmap()->HasAlphaPlane());
        // Four samples per pixel shows the reader counted the alpha plane as a channel.
        EXPECT_EQ(back.Params().SamplesPerPixel, 4);
        TIEBitmap& in = *io.IEBitmap()->AlphaPlane();
        TIEBitmap& out = *back.IEBitmap()->AlphaPlane();
        double sum = 0;
        for (int y = 0; y < in.Height(); ++y)
            for (int x = 0; x < in.Width(); ++x)
                sum += std::abs(in.Row(y)[x] - out.Row(y)[x]);
        EXPECT_LE(sum / (in.Width() * in.Height()), format.AlphaLoss + 0.5);
        // In 96 x 64, pixel (90, 60) is past 3 * 96 / 4 = 72 and 3 * 64 / 4 = 48, inside the fully
        // transparent corner. Pixel (2, 2) is in the opaque left half; each allows 8 levels of
        // loss.
        EXPECT_LE(out.Row(60)[90], 8) << "the transparent corner";
        EXPECT_GE(out.Row(2)[2], 247) << "the opaque half";
    }
}

TEST(ModernFormats, LosslessModesGiveThePixelsBackExactly) {
    const struct {
        const char* Extension;
        // Lossless is switched on through each format's own field group, so one loop serves both
        // formats. HEIC and AVIF have no case in this list.
        std::function<void(TIOParamsVals&)> Lossless;
    } cases[] = {
        {".webp", [](TIOParamsVals& p) { p.Group<TWebpFields>().WebpLossless = true; }},
        {".jxl", [](TIOParamsVals& p) { p.Group<TJxlFields>().JxlLossless = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Extension);
        TIEImageIO io;
        PaintGradient(*io.IEBitmap(), 80, 50);
        PaintAlpha(*io.IEBitmap());
        c.Lossless(io.Params());
        TIEImageIO back;
        back.LoadBuffer(Saved(io, FormatOf(c.Extension)), FormatOf(c.Extension));
        ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
        EXPECT_EQ(MeanDifference(*io.IEBitmap(), *back.IEBitmap()), 0.0);
        TIEBitmap& in = *io.IEBitmap()->AlphaPlane();
        TIEBitmap& out = *back.IEBitmap()->AlphaPlane();
        // Alpha is checked with ASSERT pixel by pixel, so the first mismatch ends the case and
        // prints its x, y.
        for (int y = 0; y < in.Height(); ++y)
            for (int x = 0; x < in.Width(); ++x)
                ASSERT_EQ(in.Row(y)[x], out.Row(y)[x]) << x << "," << y;
    }
}

TEST(ModernFormats, SixteenBitsGoThroughLosslessJpegXlExactly) {
    TIEImageIO io;
    TIEBitmap& picture = *io.IEBitmap();
    picture.Setup(40, 30, ieRGB48);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            auto* p = reinterpret_cast<uint16_t*>(picture.Row(y)) + 3 * x;
            // The largest values stay inside 16 bits: 39 * 1601 + 7 = 62446, 29 * 2111 + 3 =
            // 61222, and blue falls to 65535 - 39 * 29 * 37 = 23688 at its lowest.
            p[0] = static_cast<uint16_t>(x * 1601 + 7); // low bytes that 8 bits lose
            p[1] = static_cast<uint16_t>(y * 2111 + 3);
            p[2] = static_cast<uint16_t>(65535 - x * y * 37);
        }
    io.Params().Group<TJxlFields>().JxlLossless = true;
    TIEImageIO back;
    // The native pixel format keeps the loaded picture 48-bit. Each row's 40 * 6 bytes (three
    // 2-byte samples per pixel) are then compared byte for byte.
    back.SetNativePixelFormat(true);
    back.LoadBuffer(Saved(io, FormatOf(".jxl")), FormatOf(".jxl"));
    ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
    ASSERT_EQ(back.IEBitmap()->PixelFormat(), ieRGB48);
    EXPECT_EQ(back.Params().BitsPerSample, 16);
    for (int y = 0; y < 30; ++y)
        ASSERT_EQ(std::memcmp(picture.Row(y), back.IEBitmap()->Row(y), 40 * 6), 0) << y;
}

TEST(ModernFormats, ExifXmpAndTheProfileComeBack) {
    const std::vector<uint8_t> profile = DisplayP3Profile();
    // An ICC header alone is 128 bytes, so a larger profile also carries its tags.
    ASSERT_GT(profile.size(), 128u);
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">modern</x:xmpmeta>";
    for (const TFormatCase& format : kFormats) {
        SCOPED_TRACE(format.Extension);
        TIEImageIO io;
        PaintGradient(*io.IEBitmap(), 64, 48);
        TIOParamsVals& p = io.Params();
        p.HasExif = true;
        p.ExifMake = "Vellinor";
        p.ExifModel = "Test Camera X100";
        p.ExifDateTimeOriginal = "2024:05:06 07:08:09";
        p.ExifCopyright = "(c) Osterlind";
        p.ExifGPSLatitudeRef = "N";
        p.ExifGPSLatitude = {59, 20, 0};
        p.XmpPacket = xmp;
        // The profile is attached as the input profile and must come back byte for byte beside
        // EXIF and XMP.
        p.GetInputIcc().Raw = profile;
        TIEImageIO back;
        back.LoadBuffer(Saved(io, FormatOf(format.Extension)), FormatOf(format.Extension));
        ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
        const TIOParamsVals& q = back.Params();
        EXPECT_TRUE(q.HasExif);
        EXPECT_EQ(q.ExifMake, "Vellinor");
        EXPECT_EQ(q.ExifModel, "Test Camera X100");
        EXPECT_EQ(q.ExifDateTimeOriginal, "2024:05:06 07:08:09");
        EXPECT_EQ(q.ExifCopyright, "(c) Osterlind");
        EXPECT_EQ(q.ExifGPSLatitudeRef, "N");
        EXPECT_EQ(q.ExifGPSLatitude[0], 59);
        EXPECT_EQ(q.XmpPacket, xmp);
        ASSERT_TRUE(back.Params().HasInputIcc());
        EXPECT_EQ(back.Params().GetInputIcc().Raw, profile) << "byte for byte";
        // The samples are in the profile's colours, as they went in.
        EXPECT_LE(MeanDifference(*io.IEBitmap(), *back.IEBitmap()), format.ColourLoss);
    }
}

TEST(ModernFormats, AShortFileIsReadAsPartOrRefusedWithItsReason) {
    for (const TFormatCase& format : kFormats) {
        SCOPED_TRACE(format.Extension);
        TIEImageIO io;
        PaintGradient(*io.IEBitmap(), 96, 64);
        std::vector<uint8_t> file = Saved(io, FormatOf(format.Extension));
        // Cut to two thirds, the reader may abort with a non-empty reason or return a partial
        // picture with a warning that mentions truncation. A silent success fails both branches.
        file.resize(file.size() * 2 / 3);
        TIEImageIO back;
        back.LoadBuffer(file, FormatOf(format.Extension));
        if (back.AbortFlag)
            EXPECT_FALSE(back.AbortReason.empty());
        else
            EXPECT_NE(back.Warning.find("truncated"), std::string::npos) << back.Warning;
    }
}

} // namespace
} // namespace vellinor
