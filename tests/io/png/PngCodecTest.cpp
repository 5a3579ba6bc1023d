// The PNG codec through the front end, on memory streams: round trips of
// each output kind, the reader's colour types, transparency, resolution,
// damaged files and the writer's failures.

#include "io/png/PngCodec.h"

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "platform/BufferedStream.h"
#include "platform/Stream.h"
#include "tests/io/png/PngTestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace vellinor {
namespace {

using pngtest::MakePng;
using pngtest::TPngSpec;

// Saves io's bitmap as PNG into a fresh memory stream and returns its bytes. The EXPECT checks
// that each save made through this helper did not abort, so tests that expect a failed save call
// the front end directly instead.
std::vector<uint8_t> Save(TIEImageIO& io) {
    TMemoryStream stream;
    io.SaveStreamByFormat(stream, iofPNG);
    EXPECT_FALSE(io.AbortFlag);
    return stream.Data();
}

// Decodes the bytes into io's own bitmap and parameters. It asserts nothing, so each caller checks
// AbortFlag itself and reads the result back through io.IEBitmap() and io.Params().
void Load(TIEImageIO& io, const std::vector<uint8_t>& bytes) {
    io.LoadBuffer(bytes, iofPNG);
}

// Many colours, deterministic.
void PaintColours(TIEBitmap& b) {
    // Each channel is a different function of position. For example, pixel (5, 2) gets (45, 26,
    // 10) and pixel (63, 20) gets (567 % 256, 260 % 256, 1260 % 256) = (55, 4, 236), which are the
    // values the truncation test checks.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetRGB(x, y, MakeRGB(x * 9 % 256, y * 13 % 256, (x * y) % 256));
}

// Compares colour only, through ReadAsRGB, so palette and RGB bitmaps can be compared with each
// other. Alpha is checked separately by the tests that need it, and a size mismatch fails before
// any pixel is read.
bool SamePixels(TIEBitmap& a, TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!(a.ReadAsRGB(x, y) == b.ReadAsRGB(x, y))) return false;
    return true;
}

struct TRoundTripCase {
    const char* Name;
    // SamplesPerPixel and BitsPerSample are what the writer is asked for, while ColorType and
    // Depth are what the IHDR must then hold. The two need not match, as the GreyFromDepth4 case
    // shows.
    int SamplesPerPixel;
    int BitsPerSample;
    void (*Paint)(TIEBitmap&);
    int ColorType; // stored in the file
    int Depth;
};

void PaintFewColours(TIEBitmap& b) {
    // Four colours, far fewer than 256, so an 8-bit palette can hold them exactly. The index (x /
    // 3 + y) % 4 makes runs of three pixels that shift by one each row.
    const TRGB colours[] = {MakeRGB(200, 10, 10), MakeRGB(10, 200, 10), MakeRGB(10, 10, 200),
                            MakeRGB(250, 250, 0)};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetRGB(x, y, colours[(x / 3 + y) % 4]);
}

void PaintGrey(TIEBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // Grey levels step by 7 across and 3 down, so most are not multiples of 17 and would
            // not survive 4-bit samples. The GreyFromDepth4 case therefore expects the writer to
            // store 8 bits.
            const auto v = static_cast<uint8_t>((x * 7 + y * 3) % 256);
            b.SetRGB(x, y, MakeRGB(v, v, v));
        }
}

void PaintTwoColours(TIEBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetRGB(x, y, (x + y) % 3 == 0 ? MakeRGB(250, 240, 10) : MakeRGB(20, 30, 90));
}

void PaintBlackAndWhite(TIEBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetRGB(x, y, (x * y) % 5 == 1 ? MakeRGB(255, 255, 255) : MakeRGB(0, 0, 0));
}

class PngRoundTrip : public ::testing::TestWithParam<TRoundTripCase> {};

TEST_P(PngRoundTrip, KeepsEveryPixel) {
    const TRoundTripCase& c = GetParam();
    TIEImageIO io;
    TIEBitmap& bitmap = *io.IEBitmap();
    // 37 is not a multiple of 8, so one-bit rows end in a partly used byte.
    bitmap.Setup(37, 11, ie24RGB);
    c.Paint(bitmap);
    // The copy is taken before saving because the load below replaces the picture held by io.
    TIEBitmap original;
    original.CopyFrom(bitmap);
    io.Params().SamplesPerPixel = c.SamplesPerPixel;
    io.Params().BitsPerSample = c.BitsPerSample;
    const std::vector<uint8_t> file = Save(io);
    EXPECT_EQ(pngtest::StoredColorType(file), c.ColorType);
    EXPECT_EQ(pngtest::StoredDepth(file), c.Depth);
    Load(io, file);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_TRUE(SamePixels(original, *io.IEBitmap()));
    // None of the painted pictures has alpha, so the loaded one must not gain an alpha plane from
    // the colour type chosen.
    EXPECT_FALSE(io.IEBitmap()->HasAlphaPlane());
}

// The lambda turns each case's Name into the test's suffix, so a failure names its case, e.g.
// EachOutputKind/PngRoundTrip.KeepsEveryPixel/Palette.
INSTANTIATE_TEST_SUITE_P(
    EachOutputKind, PngRoundTrip,
    ::testing::Values(
        TRoundTripCase{"Rgb", 3, 8, PaintColours, PNG_COLOR_TYPE_RGB, 8},
        TRoundTripCase{"Palette", 1, 8, PaintFewColours, PNG_COLOR_TYPE_PALETTE, 8},
        TRoundTripCase{"Grey", 1, 8, PaintGrey, PNG_COLOR_TYPE_GRAY, 8},
        TRoundTripCase{"GreyFromDepth4", 1, 4, PaintGrey, PNG_COLOR_TYPE_GRAY, 8},
        TRoundTripCase{"TwoColours", 1, 1, PaintTwoColours, PNG_COLOR_TYPE_PALETTE, 1},
        TRoundTripCase{"BlackAndWhite", 1, 1, PaintBlackAndWhite, PNG_COLOR_TYPE_GRAY, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// One bit: two colours other than black and white become a two-entry palette
// (the darker first), black and white stay grey.
TEST(PngCodec, TwoColourPictureWritesTheDarkerColourAsZero) {
    TIEImageIO io;
    TIEBitmap& bitmap = *io.IEBitmap();
    bitmap.Setup(9, 4, ie24RGB);
    PaintTwoColours(bitmap);
    io.Params().SamplesPerPixel = 1;
    io.Params().BitsPerSample = 1;
    const std::vector<uint8_t> file = Save(io);
    // Matches the PLTE chunk type followed directly by its first six data bytes: entry 0 is the
    // darker (20, 30, 90) and entry 1 is the yellow (250, 240, 10). The length and CRC around them
    // are not matched.
    const uint8_t plte[] = {'P', 'L', 'T', 'E', 20, 30, 90, 250, 240, 10};
    EXPECT_NE(std::search(file.begin(), file.end(), std::begin(plte), std::end(plte)), file.end());
}

TEST(PngCodec, RgbaRoundTripKeepsAlpha) {
    TIEImageIO io;
    TIEBitmap& bitmap = *io.IEBitmap();
    bitmap.Setup(20, 7, ie24RGB);
    PaintColours(bitmap);
    // The alpha value x * 12 + y is different for every pixel, because y stays below 12. It still
    // fits a byte: its largest value, at (19, 6), is 234.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 20; ++x)
            bitmap.SetAlpha(x, y, static_cast<uint8_t>(x * 12 + y));
    TIEBitmap original;
    original.CopyFrom(bitmap);
    // No samples or bits are set, so the RGBA colour type expected next can only come from the
    // bitmap's alpha.
    const std::vector<uint8_t> file = Save(io);
    EXPECT_EQ(pngtest::StoredColorType(file), PNG_COLOR_TYPE_RGB_ALPHA);
    Load(io, file);
    ASSERT_FALSE(io.AbortFlag);
    TIEBitmap& loaded = *io.IEBitmap();
    EXPECT_TRUE(SamePixels(original, loaded));
    ASSERT_TRUE(loaded.HasAlphaPlane());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(loaded.GetAlpha(x, y), x * 12 + y);
    // Loading records four samples in the parameters, which is why the second save, with nothing
    // else set, keeps the alpha channel.
    EXPECT_EQ(io.Params().SamplesPerPixel, 4);
    // Saving the loaded picture writes RGBA again.
    EXPECT_EQ(pngtest::StoredColorType(Save(io)), PNG_COLOR_TYPE_RGB_ALPHA);
}

TEST(PngCodec, PaletteWithMaskMakesEntryZeroTransparent) {
    TIEImageIO io;
    TIEBitmap& bitmap = *io.IEBitmap();
    bitmap.Setup(12, 5, ie24RGB);
    PaintFewColours(bitmap);
    // Only row 2 is given zero alpha. The checks compare it with row 1, which must come back
    // opaque and with its colours intact.
    for (int x = 0; x < 12; ++x)
        bitmap.SetAlpha(x, 2, 0);
    io.Params().SamplesPerPixel = 1;
    io.Params().BitsPerSample = 8;
    const std::vector<uint8_t> file = Save(io);
    EXPECT_EQ(pngtest::StoredColorType(file), PNG_COLOR_TYPE_PALETTE);
    // This copy is taken after the save, just before Load replaces io's bitmap.
    TIEBitmap original;
    original.CopyFrom(bitmap);
    Load(io, file);
    TIEBitmap& loaded = *io.IEBitmap();
    ASSERT_TRUE(loaded.HasAlphaPlane());
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(loaded.GetAlpha(x, 2), 0);
        EXPECT_EQ(loaded.GetAlpha(x, 1), 255);
        EXPECT_EQ(loaded.ReadAsRGB(x, 1), original.ReadAsRGB(x, 1));
    }
}

// Half-transparent pixels keep their opacity in palette output: exactly
// when the picture's colours and opacities fit the palette, closely (mean and
// largest error bounded) when they must be clustered.
TEST(PngCodec, PaletteKeepsEachEntrysOwnOpacity) {
    struct TCase {
        const char* Name;
        int Colours; // distinct colours across the picture
        double MeanError;
        int LargestError;
    };
    // Three colours times 64 opacity levels give at most 192 distinct colour–opacity pairs, which
    // fits a 256-entry palette, so the exact case must lose nothing. With 200 colours the pairs
    // cannot fit and must be clustered.
    for (const TCase& c : {TCase{"exact", 3, 0, 0}, TCase{"clustered", 200, 8, 48}}) {
        SCOPED_TRACE(c.Name);
        TIEImageIO io;
        TIEBitmap& bitmap = *io.IEBitmap();
        bitmap.Setup(64, 16, ie24RGB);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                // The colour index advances by 16 per column and by 1 per row, so colours mix
                // within each column instead of following the opacity.
                const int i = (x * 16 + y) % c.Colours;
                // In 255 - i * 3 % 256 the % binds before the minus, so green is 255 minus (3i mod
                // 256).
                bitmap.SetRGB(x, y, MakeRGB(i * 7 % 256, 255 - i * 3 % 256, 40));
                // A soft edge: opacity falling across the picture, 0 at the left.
                bitmap.SetAlpha(x, y, static_cast<uint8_t>(std::min(255, x * 4)));
            }
        io.Params().SamplesPerPixel = 1;
        io.Params().BitsPerSample = 8;
        TIEBitmap original;
        original.CopyFrom(bitmap);
        const std::vector<uint8_t> file = Save(io);
        ASSERT_EQ(pngtest::StoredColorType(file), PNG_COLOR_TYPE_PALETTE);
        Load(io, file);
        TIEBitmap& loaded = *io.IEBitmap();
        ASSERT_TRUE(loaded.HasAlphaPlane());
        // Alpha errors are averaged over all 1024 pixels, but colour errors only over visible
        // ones, since a fully transparent pixel's colour is not compared. The largest error mixes
        // both kinds, taking the colour error as a per-channel average.
        double alphaErrors = 0, colourErrors = 0;
        int largest = 0, visible = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                const int alphaError = std::abs(loaded.GetAlpha(x, y) - original.GetAlpha(x, y));
                alphaErrors += alphaError;
                largest = std::max(largest, alphaError);
                if (original.GetAlpha(x, y) == 0) {
                    ASSERT_EQ(loaded.GetAlpha(x, y), 0) << x << "," << y;
                    continue;
                }
                // A visible pixel must not be clustered into a fully transparent entry.
                ASSERT_GT(loaded.GetAlpha(x, y), 0) << x << "," << y;
                const TRGB want = original.ReadAsRGB(x, y), got = loaded.ReadAsRGB(x, y);
                const int colourError =
                    std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b);
                colourErrors += colourError / 3.0;
                largest = std::max(largest, colourError / 3);
                ++visible;
            }
        // For the exact case all three bounds are zero, so any change of opacity or colour fails.
        EXPECT_LE(alphaErrors / (64 * 16), c.MeanError);
        EXPECT_LE(colourErrors / visible, c.MeanError);
        EXPECT_LE(largest, c.LargestError);
    }
}

TEST(PngCodec, InterlacedFileRoundTrips) {
    TIEImageIO io;
    io.IEBitmap()->Setup(33, 19, ie24RGB);
    PaintColours(*io.IEBitmap());
    // Only row 3 is semi-transparent; the check at (5, 4) shows the other rows come back opaque.
    for (int x = 0; x < 33; ++x)
        io.IEBitmap()->SetAlpha(x, 3, 77);
    TIEBitmap original;
    original.CopyFrom(*io.IEBitmap());
    // Interlacing is asked for on save and then cleared, so the true value read back after the
    // load can only come from the file.
    io.Params().PngInterlaced = true;
    const std::vector<uint8_t> file = Save(io);
    io.Params().PngInterlaced = false;
    Load(io, file);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_TRUE(io.Params().PngInterlaced);
    EXPECT_TRUE(SamePixels(original, *io.IEBitmap()));
    EXPECT_EQ(io.IEBitmap()->GetAlpha(5, 3), 77);
    EXPECT_EQ(io.IEBitmap()->GetAlpha(5, 4), 255);
}

TEST(PngCodec, FourBitGreyLoadsAsRgbWithItsDepth) {
    TPngSpec spec;
    spec.ColorType = PNG_COLOR_TYPE_GRAY;
    spec.Depth = 4;
    spec.Width = 4;
    spec.Height = 1;
    spec.Rows = {{0x0F, 0x5A}}; // 0, 15, 5, 10
    TIEImageIO io;
    Load(io, MakePng(spec));
    ASSERT_FALSE(io.AbortFlag);
    // By default 4-bit grey loads as 24-bit RGB, while the parameters still report the file's 4
    // bits and one sample.
    EXPECT_EQ(io.IEBitmap()->PixelFormat(), ie24RGB);
    EXPECT_EQ(io.Params().BitsPerSample, 4);
    EXPECT_EQ(io.Params().SamplesPerPixel, 1);
    // Each 4-bit level is scaled by 17 to fill a byte: 15 → 255, 5 → 85 and 10 → 170.
    const int expected[] = {0, 255, 85, 170};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(io.IEBitmap()->ReadAsRGB(x, 0), MakeRGB(expected[x], expected[x], expected[x]));
}

// A transparent grey level beyond the bit depth is masked to it, as libpng
// does: level 2 of a 1-bit file is level 0.
TEST(PngCodec, GreyTrnsBeyondTheDepthIsMaskedToIt) {
    // Both the default RGB load and the native pixel format must apply the masked transparent
    // level.
    for (const bool native : {false, true}) {
        SCOPED_TRACE(native);
        TPngSpec spec;
        spec.ColorType = PNG_COLOR_TYPE_GRAY;
        spec.Depth = 1;
        spec.Width = 8;
        spec.Height = 1;
        spec.TransparentGray = 2;
        // 0xF0 is 1111 0000, so the first four pixels are level 1 (white) and the rest level 0
        // (black). The tRNS level 2 masked to one bit is 2 & 1 = 0, so the black half is the
        // transparent one.
        spec.Rows = {{0xF0}}; // four white, four black
        TIEImageIO io;
        io.SetNativePixelFormat(native);
        Load(io, MakePng(spec));
        ASSERT_FALSE(io.AbortFlag);
        TIEBitmap& b = *io.IEBitmap();
        ASSERT_TRUE(b.HasAlphaPlane());
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(b.GetAlpha(x, 0), x < 4 ? 255 : 0) << x;
    }
}

TEST(PngCodec, PaletteWithTrnsLoadsWithAlpha) {
    // Depths 1, 4 and 8 pack the same indices differently; each row below encodes the pattern 1,
    // 0, 1, 0, … at its own depth.
    for (const int depth : {1, 4, 8}) {
        SCOPED_TRACE(::testing::PrintToString(depth));
        TPngSpec spec;
        spec.ColorType = PNG_COLOR_TYPE_PALETTE;
        spec.Depth = depth;
        spec.Width = 8;
        spec.Height = 1;
        spec.Palette = {{10, 20, 30}, {200, 100, 50}};
        // Entry 0 gets alpha 0 and entry 1 gets 128, so pixel 0 (entry 1) is half-transparent and
        // pixel 1 (entry 0) is fully transparent.
        spec.PaletteAlpha = {0, 128};
        // Pixels alternate between entries 1 and 0.
        if (depth == 1) spec.Rows = {{0xAA}};
        if (depth == 4) spec.Rows = {{0x10, 0x10, 0x10, 0x10}};
        if (depth == 8) spec.Rows = {{1, 0, 1, 0, 1, 0, 1, 0}};
        TIEImageIO io;
        Load(io, MakePng(spec));
        ASSERT_FALSE(io.AbortFlag) << depth;
        TIEBitmap& b = *io.IEBitmap();
        ASSERT_TRUE(b.HasAlphaPlane()) << depth;
        EXPECT_EQ(b.GetAlpha(0, 0), 128) << depth;
        EXPECT_EQ(b.GetAlpha(1, 0), 0) << depth;
        EXPECT_EQ(b.ReadAsRGB(0, 0), MakeRGB(200, 100, 50)) << depth;
        // The count comes from PLTE and is 2 at every depth, not the 2, 16 or 256 indices each
        // depth could address.
        EXPECT_EQ(io.Params().PaletteCount(), 2);
    }
}

TEST(PngCodec, NativeFormatKeepsPaletteAndSixteenBitGrey) {
    TPngSpec palette;
    palette.ColorType = PNG_COLOR_TYPE_PALETTE;
    palette.Width = 3;
    palette.Height = 1;
    palette.Palette = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
    // Three palette entries but only two tRNS values. PNG treats an entry without a value as
    // opaque, so entry 2 (pixel 0) reads 255 and entry 1 (pixel 1) reads 0.
    palette.PaletteAlpha = {255, 0};
    palette.Rows = {{2, 1, 0}};
    TIEImageIO io;
    io.SetNativePixelFormat(true);
    Load(io, MakePng(palette));
    ASSERT_FALSE(io.AbortFlag);
    TIEBitmap& b = *io.IEBitmap();
    ASSERT_EQ(b.PixelFormat(), ie8p);
    // In ie8p the bitmap keeps the file's indices, so the pixel reads as the raw index 2 and the
    // colour is found through the palette.
    EXPECT_EQ(b.GetByte(0, 0), 2);
    EXPECT_EQ(b.GetPaletteColor(1), MakeRGB(200, 100, 50));
    ASSERT_TRUE(b.HasAlphaPlane());
    EXPECT_EQ(b.GetAlpha(1, 0), 0);
    EXPECT_EQ(b.GetAlpha(0, 0), 255);

    TPngSpec grey;
    grey.ColorType = PNG_COLOR_TYPE_GRAY;
    grey.Depth = 16;
    grey.Width = 2;
    grey.Height = 1;
    // PNG's 16-bit samples are big-endian, so the bytes 12 34 and FF 01 become the words 0x1234
    // and 0xFF01. The same io is reused, and this load replaces the palette picture.
    grey.Rows = {{0x12, 0x34, 0xFF, 0x01}};
    Load(io, MakePng(grey));
    ASSERT_FALSE(io.AbortFlag);
    ASSERT_EQ(io.IEBitmap()->PixelFormat(), ie16g);
    EXPECT_EQ(io.IEBitmap()->GetWord(0, 0), 0x1234);
    EXPECT_EQ(io.IEBitmap()->GetWord(1, 0), 0xFF01);
}

TEST(PngCodec, ResolutionFromPhysOrDefault) {
    TPngSpec spec;
    spec.Width = 1;
    spec.Height = 1;
    spec.Rows = {{1, 2, 3}};
    TIEImageIO io;
    Load(io, MakePng(spec));
    // Without a pHYs chunk the reader is expected to report 300 dpi.
    EXPECT_EQ(io.Params().ResolutionX(), 300);
    // 2835 pixels per metre × 0.0254 = 72.009 dpi, which is read as 72.
    spec.PixelsPerMetre = 2835; // 72.009 dpi
    Load(io, MakePng(spec));
    EXPECT_EQ(io.Params().ResolutionX(), 72);
    // 11811 × 0.0254 = 299.9994 dpi, which is expected as 300, so the conversion rounds rather
    // than truncates.
    spec.PixelsPerMetre = 11811;
    Load(io, MakePng(spec));
    EXPECT_EQ(io.Params().ResolutionY(), 300);
}

TEST(PngCodec, TextBackgroundAndResolutionRoundTrip) {
    TIEImageIO io;
    io.IEBitmap()->Setup(3, 3, ie24RGB);
    PaintColours(*io.IEBitmap());
    // params is a reference to io's own parameters, so the load below overwrites the very values
    // set here, and the checks read what came from the file.
    TIOParamsVals& params = io.Params();
    // The third key is empty, so that pair is left out of the file and only two pairs come back.
    params.PngTextKeys = {"Title", "Author", ""};
    params.PngTextValues = {"A picture", "Somebody", "left out: no keyword"};
    params.PngBackground = MakeRGB(1, 2, 3);
    params.SetResolutionX(150);
    params.SetResolutionY(96);
    const std::vector<uint8_t> file = Save(io);
    // The background is cleared before loading, so (1, 2, 3) afterwards must have been read from
    // the file.
    params.PngBackground = TRGB{};
    Load(io, file);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_EQ(params.PngTextKeys, (std::vector<std::string>{"Title", "Author"}));
    EXPECT_EQ(params.PngTextValues, (std::vector<std::string>{"A picture", "Somebody"}));
    EXPECT_EQ(params.PngBackground, MakeRGB(1, 2, 3));
    EXPECT_EQ(params.ResolutionX(), 150);
    EXPECT_EQ(params.ResolutionY(), 96);
}

// Keywords libpng would refuse are made what PNG allows (Latin-1 printable,
// single spaces inside, 1 to 79 bytes), or the chunk is left out; the save
// goes through and says what it changed.
TEST(PngCodec, TextKeywordsAreMadeWhatPngAllows) {
    TIEImageIO io;
    io.IEBitmap()->Setup(3, 3, ie24RGB);
    PaintColours(*io.IEBitmap());
    TIOParamsVals& params = io.Params();
    // DEL and 0x94 are not printable Latin-1, and a lone space is empty once trimmed, so these
    // three are left out. The spaced title is trimmed and its doubled spaces are joined, and the
    // 90-byte key is cut to 79 bytes.
    params.PngTextKeys = {"\x7f", "\x94", " ", "  Title  of  it ", std::string(90, 'k'), "Author"};
    params.PngTextValues = {"a", "b", "c", "d", "e", "f"};
    const std::vector<uint8_t> file = Save(io);
    // The warning quotes a left-out key with escapes such as \x7f, and it quotes a changed key in
    // both its old and new forms.
    EXPECT_NE(io.Warning.find("the text chunk \"\\x7f\" was left out"), std::string::npos)
        << io.Warning;
    EXPECT_NE(io.Warning.find("\"  Title  of  it \" was written as \"Title of it\""),
              std::string::npos)
        << io.Warning;
    Load(io, file);
    ASSERT_FALSE(io.AbortFlag);
    // Three chunks come back in the order they were saved, with the values d, e and f kept beside
    // the adjusted keys.
    EXPECT_EQ(params.PngTextKeys,
              (std::vector<std::string>{"Title of it", std::string(79, 'k'), "Author"}));
    EXPECT_EQ(params.PngTextValues, (std::vector<std::string>{"d", "e", "f"}));
}

// Rows are filtered adaptively unless a filter is asked for: a photo's PNG
// is about a third smaller than unfiltered.
TEST(PngCodec, RowsAreFilteredAdaptivelyByDefault) {
    TIEImageIO io;
    io.IEBitmap()->Setup(200, 150, ie24RGB);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            io.IEBitmap()->SetRGB(x, y,
                                  MakeRGB(static_cast<uint8_t>(x + y), static_cast<uint8_t>(2 * y),
                                          static_cast<uint8_t>(x * 3 + (x * y) % 7)));
    // PngFilter is 3 by default, and that is the adaptive save measured here; 0 gives the
    // unfiltered file to compare against.
    EXPECT_EQ(io.Params().PngFilter, 3);
    const size_t adaptive = Save(io).size();
    io.Params().PngFilter = 0;
    const size_t none = Save(io).size();
    // adaptive * 3 < none * 2 holds when the adaptive file is under two thirds the size of the
    // unfiltered one. For example, 20000 bytes against 30001 passes.
    EXPECT_LT(adaptive * 3, none * 2) << adaptive << " against " << none;
}

// Four samples asked for on an opaque picture: an alpha channel of 255.
TEST(PngCodec, FourSamplesAskedForWriteAnOpaqueAlphaChannel) {
    TIEImageIO io;
    io.IEBitmap()->Setup(5, 4, ie24RGB);
    PaintColours(*io.IEBitmap());
    TIEBitmap source;
    source.CopyFrom(*io.IEBitmap());
    io.Params().SamplesPerPixel = 4;
    const std::vector<uint8_t> file = Save(io);
    // Byte 25 is the IHDR colour type: 8 signature bytes, then the chunk's 4-byte length and
    // 4-byte type, then width (4), height (4) and depth (1).
    EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB_ALPHA); // IHDR colour type
    Load(io, file);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_TRUE(SamePixels(source, *io.IEBitmap()));
    EXPECT_EQ(io.IEBitmap()->GetAlpha(2, 2), 255);
}

// Searches the file's bytes as text for the four letters, without walking the chunk structure.
bool HasChunk(const std::vector<uint8_t>& file, const char* type) {
    const std::string bytes(file.begin(), file.end());
    return bytes.find(type) != std::string::npos;
}

// A photo's resolution stays what the source said: an eXIf's when there is
// no pHYs, and none at all when the source gave none.
TEST(PngCodec, TheSourcesResolutionIsKeptAndAMissingOneStaysMissing) {
    {
        SCOPED_TRACE("240 dpi in eXIf, no pHYs");
        TIEImageIO io;
        io.IEBitmap()->Setup(8, 8, ie24RGB);
        // The eXIf carries 240 dpi, and ResolutionUnknown makes the save leave out pHYs, as the
        // two checks below require.
        io.Params().HasExif = true;
        io.Params().ExifResolutionX = io.Params().ExifResolutionY = 240;
        io.Params().ExifResolutionUnit = 2;
        io.Params().ResolutionUnknown = true;
        const std::vector<uint8_t> source = Save(io);
        ASSERT_TRUE(HasChunk(source, "eXIf"));
        ASSERT_FALSE(HasChunk(source, "pHYs"));
        TIEImageIO read;
        Load(read, source);
        ASSERT_FALSE(read.AbortFlag);
        EXPECT_EQ(read.Params().ResolutionX(), 240);
        // The reader takes the resolution from eXIf and marks it known. A second save and load
        // must keep 240 both as the resolution and in the Exif fields.
        EXPECT_FALSE(read.Params().ResolutionUnknown);
        const std::vector<uint8_t> again = Save(read);
        Load(read, again);
        EXPECT_EQ(read.Params().ResolutionX(), 240);
        EXPECT_DOUBLE_EQ(read.Params().ExifResolutionX, 240);
    }
    {
        SCOPED_TRACE("no resolution at all");
        TPngSpec spec;
        // The default spec is 4 × 3 RGB at 8 bits, so it needs three rows of 12 bytes. No
        // PixelsPerMetre is set, so the file has no pHYs.
        spec.Rows.assign(3, std::vector<uint8_t>(12, 80));
        TIEImageIO read;
        Load(read, MakePng(spec));
        ASSERT_FALSE(read.AbortFlag);
        EXPECT_TRUE(read.Params().ResolutionUnknown);
        // A resolution that stays unknown after loading must not turn into a pHYs chunk on the
        // next save.
        EXPECT_FALSE(HasChunk(Save(read), "pHYs"));
    }
}

TEST(PngCodec, TruncatedFileKeepsDecodedRowsAndZeroesTheRest) {
    TIEImageIO io;
    io.IEBitmap()->Setup(64, 64, ie24RGB);
    PaintColours(*io.IEBitmap());
    // With compression 0 the pixel data stays about as large as the raw rows, so halving the file
    // cuts roughly through the middle of the picture.
    io.Params().PngCompression = 0;
    std::vector<uint8_t> file = Save(io);
    file.resize(file.size() / 2);
    Load(io, file);
    // A truncated load aborts but keeps the full 64-row bitmap. Rows 2 and 20 were decoded before
    // the cut and match PaintColours, while row 63 is zero.
    EXPECT_TRUE(io.AbortFlag);
    TIEBitmap& b = *io.IEBitmap();
    ASSERT_EQ(b.Height(), 64);
    EXPECT_EQ(b.ReadAsRGB(5, 2), MakeRGB(45, 26, 10));
    EXPECT_EQ(b.ReadAsRGB(63, 20), MakeRGB(55, 4, 236));
    EXPECT_EQ(b.ReadAsRGB(5, 63), TRGB{});
}

TEST(PngCodec, CorruptFilesFailWithoutThrowing) {
    TIEImageIO io;
    io.IEBitmap()->Setup(8, 8, ie24RGB);
    std::vector<uint8_t> file = Save(io);
    // Offset 0 is in the signature, 12 is the IHDR chunk type, 20 is the height field, and size -
    // 10 falls inside the closing 12-byte IEND chunk. Each flip with 0x55 must fail the load
    // without an exception.
    for (size_t at : {size_t{0}, size_t{12}, size_t{20}, file.size() - 10}) {
        SCOPED_TRACE(::testing::PrintToString(at));
        std::vector<uint8_t> bad = file;
        bad[at] ^= 0x55;
        EXPECT_NO_THROW(Load(io, bad));
        EXPECT_TRUE(io.AbortFlag) << at;
    }
    // An empty buffer must also abort rather than throw.
    EXPECT_NO_THROW(Load(io, {}));
    EXPECT_TRUE(io.AbortFlag);
}

TEST(PngCodec, ParametersOnlyLeaveTheBitmap) {
    TPngSpec spec;
    spec.Width = 2;
    spec.Height = 1;
    spec.Rows = {{1, 2, 3, 4, 5, 6}};
    const std::vector<uint8_t> file = MakePng(spec);
    TIEImageIO io;
    // The 5 × 5 grey bitmap is a marker: reading parameters only must fill Width from the file (2)
    // and leave the bitmap 5 wide.
    io.IEBitmap()->Setup(5, 5, ie8g);
    TSpanStream stream(std::span<const uint8_t>(file.data(), file.size()));
    io.ReadStreamParamsByFormat(stream, iofPNG);
    EXPECT_FALSE(io.AbortFlag);
    EXPECT_EQ(io.Params().Width, 2);
    EXPECT_EQ(io.IEBitmap()->Width(), 5);
}

TEST(PngCodec, WriterErrorFailsWithItsReasonAndLeavesTheOldFile) {
    // A file is written first so the test can see that the failed save left it as it was.
    const auto path = std::filesystem::temp_directory_path() / "vellinor-png-writer-error.png";
    {
        std::ofstream old(path, std::ios::binary);
        old << "old contents";
    }
    TIEImageIO io;
    // Wider than libpng accepts.
    ASSERT_TRUE(io.IEBitmap()->Setup(1'000'001, 1, ie24RGB));
    // The writer's exception is a failed save with its message.
    EXPECT_NO_THROW(io.SaveFile(path.string()));
    EXPECT_TRUE(io.AbortFlag);
    // The reason must carry the writer's message, so it cannot be empty.
    EXPECT_FALSE(io.AbortReason.empty());
    std::ifstream in(path, std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(contents, "old contents");
    std::filesystem::remove(path);
}

TEST(PngCodec, RefusingStreamRaisesTheAbortFlag) {
    TIEImageIO io;
    io.IEBitmap()->Setup(40, 40, ie24RGB);
    PaintColours(*io.IEBitmap());
    // The stream writes into a fixed 100-byte buffer, too small for the 40 × 40 picture's PNG, so
    // the save must raise AbortFlag.
    std::vector<uint8_t> small(100);
    TSpanStream stream(std::span<uint8_t>(small.data(), small.size()));
    io.SaveStreamByFormat(stream, iofPNG);
    EXPECT_TRUE(io.AbortFlag);
}

TEST(PngCodec, CountingStreamGivesTheSizeOfTheFile) {
    TIEImageIO io;
    io.IEBitmap()->Setup(40, 40, ie24RGB);
    PaintColours(*io.IEBitmap());
    TCountingStream counting;
    io.SaveStreamByFormat(counting, iofPNG);
    EXPECT_FALSE(io.AbortFlag);
    // The counting stream must report exactly the number of bytes that Save then produces for the
    // same picture.
    EXPECT_EQ(counting.Size(), static_cast<int64_t>(Save(io).size()));
}

TEST(PngCodec, ProgressRisesToOneHundred) {
    TIEImageIO io;
    io.IEBitmap()->Setup(10, 50, ie24RGB);
    const std::vector<uint8_t> file = Save(io);
    std::vector<int> seen;
    // Records every percentage the reader reports. For 50 rows the test expects more than ten
    // reports, in rising order and ending at 100.
    io.OnProgress = [&](TIEImageIO&, int percent) { seen.push_back(percent); };
    Load(io, file);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_GT(seen.size(), 10u);
}

TEST(PngCodec, ProbeRecognisesTheSignatureAndRestoresThePosition) {
    TIEImageIO io;
    io.IEBitmap()->Setup(1, 1, ie24RGB);
    std::vector<uint8_t> file = Save(io);
    TMemoryStream stream(file);
    EXPECT_TRUE(IsPngStream(stream));
    // The probe reads the signature and must seek back, so a caller can decode from the start.
    EXPECT_EQ(stream.Position(), 0);
    // Changing the second byte breaks the signature, so the probe must refuse the stream.
    file[1] = 'X';
    TMemoryStream other(file);
    EXPECT_FALSE(IsPngStream(other));
}

} // namespace
} // namespace vellinor
