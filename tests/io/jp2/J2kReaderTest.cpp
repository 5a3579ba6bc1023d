/*
 * Encodes small synthetic images with EncodeFixture, patches some of them with extra or altered
 * JP2 boxes, and reads them back through ReadBytes or ReadJ2kStream. The tests check how the
 * reader maps precision, sign, subsampling, colour space, palettes and opacity onto TIEBitmap
 * pixels and TIOParamsVals fields. Further tests cover preview mode, reading from a stream offset,
 * per-row progress reports and aborting, refused streams leaving the bitmap untouched, and the
 * IsJp2Stream and IsJ2kStream probes.
 */
#include "io/jp2/J2kCodec.h"
#include "io/jp2/J2kFixtures.h"
#include "io/jp2/J2kRows.h"
#include "io/jp2/YCbCrTables.h"
#include "platform/Stream.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vellinor::test {
namespace {

// Calls sample(x, y) row by row, so Samples holds width x height values in row-major order. Other
// TFixtureComponent fields keep their defaults, and callers set Dx, Dy, Signed or Alpha
// afterwards.
TFixtureComponent Component(uint32_t width, uint32_t height, uint32_t precision,
                            int32_t (*sample)(uint32_t x, uint32_t y)) {
    TFixtureComponent c;
    c.Precision = precision;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            c.Samples.push_back(sample(x, y));
    return c;
}

// Both a capture (resc) and a display (resd) resolution box are tried. The params start at 72 and
// 96 so that the expected 300 cannot come from leftover values. Pixel x = 7 has sample 7 x 30 =
// 210.
TEST(J2kReader, Jp2LoadsAt300DpiWhateverItsResolutionBoxSays) {
    const auto gray = Component(8, 8, 8, [](uint32_t x, uint32_t y) { return int32_t(x * 30); });
    const std::vector<uint8_t> plain = EncodeFixture({gray}, 8, 8, OPJ_CLRSPC_GRAY, true);
    // Capture and display resolution of 2835 pixels per metre (72 dpi).
    const std::vector<uint8_t> resolution = {0x0B, 0x13, 0, 1, 0x0B, 0x13, 0, 1, 0, 0};
    const std::vector<uint8_t> file =
        AddToJp2Header(plain, MakeBox("res ", MakeBox("resc", resolution)));
    const std::vector<uint8_t> withDisplay =
        AddToJp2Header(plain, MakeBox("res ", MakeBox("resd", resolution)));
    for (int caseIndex = 0; const auto* bytes : {&file, &withDisplay}) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.SetResolutionX(72);
        params.SetResolutionY(96);
        ASSERT_TRUE(ReadBytes(*bytes, bitmap, params));
        EXPECT_EQ(params.ResolutionX(), 300);
        EXPECT_EQ(params.ResolutionY(), 300);
        EXPECT_EQ(bitmap.Width(), 8);
        EXPECT_EQ(bitmap.GetRGB(7, 0).r, 210);
    }
}

TEST(J2kReader, TwelveBitGreyKeepsItsTopEightBits) {
    const auto gray = Component(16, 4, 12, [](uint32_t x, uint32_t y) {
        return int32_t(x * 255 + y * 17); // up to 4076 of 4095
    });
    TIEBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(ReadBytes(EncodeFixture({gray}, 16, 4, OPJ_CLRSPC_GRAY, false), bitmap, params));
    EXPECT_EQ(params.BitsPerSample, 12);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    ASSERT_EQ(bitmap.PixelFormat(), ie24RGB);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // The expected value is the sample shifted right by 12 - 8 = 4 bits. For x = 15, y = 3
            // that is (3825 + 51) >> 4 = 242. Grey is stored as ie24RGB with equal r, g and b.
            const uint8_t expected = static_cast<uint8_t>((x * 255 + y * 17) >> 4);
            const TRGB pixel = bitmap.GetRGB(int(x), int(y));
            ASSERT_EQ(pixel.r, expected) << x << "," << y;
            ASSERT_EQ(pixel.g, expected);
            ASSERT_EQ(pixel.b, expected);
        }
    }
}

TEST(J2kReader, PrecisionIsReducedByTheShiftRule) {
    struct TCase {
        uint32_t Precision;
        bool Signed;
        int32_t Sample;
        uint8_t Expected;
    };
    // Expected results of J2kSampleTo8. Narrow samples are shifted up: 1-bit 1 gives 128, and
    // 4-bit 15 gives 240. Wide samples are shifted down: 9-bit 511 gives 255, and 16-bit 0x1234
    // gives 0x12. Signed samples are offset by half their range first: 12-bit 0 becomes 2048, and
    // 2048 >> 4 is 128. The 32-bit -1 is expected as all ones, so its top byte is 255.
    const TCase cases[] = {
        {1, false, 1, 128},   {4, false, 15, 240},       {8, false, 77, 77},
        {9, false, 511, 255}, {16, false, 0x1234, 0x12}, {32, false, -1, 255},
        {8, true, -128, 0},   {8, true, 127, 255},       {12, true, 0, 128},
    };
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        EXPECT_EQ(J2kSampleTo8(c.Sample, c.Precision, c.Signed), c.Expected)
            << c.Precision << (c.Signed ? " signed " : " ") << c.Sample;
    }
}

TEST(J2kReader, SignedGreyIsMovedToTheUnsignedRange) {
    const auto gray = Component(4, 2, 8, [](uint32_t x, uint32_t y) {
        return int32_t(x * 80) - 128 + int32_t(y); // -128 .. 113
    });
    auto signedGray = gray;
    signedGray.Signed = true;
    TIEBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(
        ReadBytes(EncodeFixture({signedGray}, 4, 2, OPJ_CLRSPC_GRAY, false), bitmap, params));
    // Pixel (0,0) holds -128, which the offset of 128 moves to 0. Pixel (3,1) holds 240 - 128 + 1
    // = 113, which becomes 241.
    EXPECT_EQ(bitmap.GetRGB(0, 0).g, 0);
    EXPECT_EQ(bitmap.GetRGB(3, 1).g, 241);
}

// Runs once as JP2 and once as a bare code stream. Each chroma sample covers a 2 x 2 block, so
// pixel (x, y) takes Cb from (x / 2, y / 2).
TEST(J2kReader, SubsampledYCbCrIsStretchedToFullSize) {
    constexpr uint32_t kWidth = 8, kHeight = 6;
    auto luma = Component(kWidth, kHeight, 8, [](uint32_t, uint32_t) { return 100; });
    // 4:2:0: one chroma sample per 2 x 2 pixels; Cb differs per sample.
    auto cb = Component(kWidth / 2, kHeight / 2, 8,
                        [](uint32_t x, uint32_t y) { return int32_t(60 + 30 * x + 5 * y); });
    auto cr = Component(kWidth / 2, kHeight / 2, 8, [](uint32_t, uint32_t) { return 200; });
    cb.Dx = cb.Dy = cr.Dx = cr.Dy = 2;
    for (bool jp2 : {true, false}) {
        SCOPED_TRACE(::testing::PrintToString(jp2));
        std::vector<uint8_t> bytes =
            EncodeFixture({luma, cb, cr}, kWidth, kHeight, OPJ_CLRSPC_SYCC, jp2);
        TIEBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadBytes(bytes, bitmap, params)) << jp2;
        ASSERT_EQ(bitmap.Width(), int(kWidth));
        ASSERT_EQ(bitmap.Height(), int(kHeight));
        EXPECT_EQ(params.SamplesPerPixel, 3);
        // A bare code stream names no colour space, but its subsampled
        // chroma say what it holds.
        const TYCbCrTables& t = YCbCrTables();
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                // The expected colour comes from the same YCbCrTables lookups the reader uses. R
                // is Y + CrR[Cr], G is Y + CbG[Cb] + CrG[Cr], and B is Y + CbB[Cb], each clamped
                // to 0..255.
                const int cbValue = 60 + 30 * int(x / 2) + 5 * int(y / 2);
                const TRGB pixel = bitmap.GetRGB(int(x), int(y));
                ASSERT_EQ(pixel.r, std::clamp(100 + t.CrR[200], 0, 255)) << x << "," << y;
                ASSERT_EQ(pixel.g, std::clamp(100 + t.CbG[cbValue] + t.CrG[200], 0, 255));
                ASSERT_EQ(pixel.b, std::clamp(100 + t.CbB[cbValue], 0, 255));
            }
        }
    }
}

// e-sYCC (enumerated colour space 24) has equations of its own: Y 100,
// Cb 200, Cr 60 is red 5, green 124, blue 228 (sYCC would give other values).
TEST(J2kReader, ExtendedYccIsConvertedByItsOwnEquations) {
    auto luma = Component(4, 2, 8, [](uint32_t, uint32_t) { return 100; });
    auto cb = Component(4, 2, 8, [](uint32_t, uint32_t) { return 200; });
    auto cr = Component(4, 2, 8, [](uint32_t, uint32_t) { return 60; });
    std::vector<uint8_t> bytes = EncodeFixture({luma, cb, cr}, 4, 2, OPJ_CLRSPC_SYCC, true);
    // The colour box names sYCC (18); make it e-sYCC.
    const uint8_t colr[] = {'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0, 18};
    // Matches the colr box type, method 1 (enumerated), zero precedence and approximation, and the
    // four-byte enumeration. Offset 10 is the enumeration's low byte.
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(colr), std::end(colr));
    ASSERT_NE(at, bytes.end());
    at[10] = 24;
    TIEBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(ReadBytes(bytes, bitmap, params));
    EXPECT_EQ(bitmap.GetRGB(3, 1), MakeRGB(5, 124, 228));
}

// CMYK (enumerated colour space 12) is ink, turned into light as OpenJPEG's
// tool does it: R = 255 (1 - C) (1 - K), truncated.
uint8_t Light(float ink, float black, float range) {
    // Ink and black are turned into fractions of range before multiplying. For ink 40, black 20
    // and range 255 this gives 255 x 0.8431 x 0.9216 = 198.1, which the cast truncates to 198.
    const float scale = 1.0F / range;
    return static_cast<uint8_t>(255.0F * (1.0F - ink * scale) * (1.0F - black * scale));
}

// The fixture is relabelled as enumerated colour space 12 after encoding. The four components stay
// visible in SamplesPerPixel even though the bitmap holds RGB.
TEST(J2kReader, CmykIsTurnedIntoRgb) {
    auto cyan = Component(6, 2, 8, [](uint32_t x, uint32_t) { return int32_t(x * 40); });
    auto magenta = Component(6, 2, 8, [](uint32_t, uint32_t y) { return int32_t(y * 200); });
    auto yellow = Component(6, 2, 8, [](uint32_t x, uint32_t) { return int32_t(255 - x * 30); });
    auto black = Component(6, 2, 8, [](uint32_t x, uint32_t y) { return int32_t((x + y) * 20); });
    const std::vector<uint8_t> bytes = WithEnumeratedColorSpace(
        EncodeFixture({cyan, magenta, yellow, black}, 6, 2, OPJ_CLRSPC_CMYK, true), 12);
    TIEBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(ReadBytes(bytes, bitmap, params));
    EXPECT_EQ(params.SamplesPerPixel, 4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) {
            const float k = float((x + y) * 20);
            EXPECT_EQ(bitmap.GetRGB(x, y),
                      MakeRGB(Light(float(x * 40), k, 255), Light(float(y * 200), k, 255),
                              Light(float(255 - x * 30), k, 255)))
                << x << "," << y;
        }
    }
}

// CMYK through a palette of 1-bit columns (pclr and cmap): OpenJPEG expands
// the indexes, each column a component of one bit.
TEST(J2kReader, CmykThroughAPaletteOfOneBitColumns) {
    // The single component is a 2-bit palette index cycling 0..3 along each row.
    auto indexes = Component(8, 8, 2, [](uint32_t x, uint32_t) { return int32_t(x % 4); });
    std::vector<uint8_t> bytes =
        WithEnumeratedColorSpace(EncodeFixture({indexes}, 8, 8, OPJ_CLRSPC_GRAY, true), 12);
    // Four entries of four 1-bit columns: none, cyan, magenta and yellow, black.
    const std::vector<uint8_t> entries = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1};
    // pclr: entry count 4 in two bytes, four columns, then one depth byte per column where 0 means
    // one unsigned bit. The 16 entry bytes follow, four per entry.
    std::vector<uint8_t> pclr = {0, 4, 4, 0, 0, 0, 0};
    pclr.insert(pclr.end(), entries.begin(), entries.end());
    std::vector<uint8_t> cmap;
    for (uint8_t column = 0; column < 4; ++column)
        cmap.insert(cmap.end(), {0, 0, 1, column});
    bytes = AddToJp2Header(bytes, MakeBox("pclr", pclr));
    bytes = AddToJp2Header(bytes, MakeBox("cmap", cmap));
    TIEBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(ReadBytes(bytes, bitmap, params));
    // A 1-bit column value of 1 counts as full ink. Index 0 has no ink and gives white, cyan
    // removes red, magenta plus yellow leave red, and full black gives black.
    EXPECT_EQ(bitmap.GetRGB(0, 0), MakeRGB(255, 255, 255));
    EXPECT_EQ(bitmap.GetRGB(1, 0), MakeRGB(0, 255, 255));
    EXPECT_EQ(bitmap.GetRGB(2, 0), MakeRGB(255, 0, 0));
    EXPECT_EQ(bitmap.GetRGB(3, 0), MakeRGB(0, 0, 0));
}

// Precision 1 gives an ie1g bitmap rather than RGB, and the checkerboard sets bits where x + y is
// odd.
TEST(J2kReader, OneBitGreyLoadsAsBlackAndWhite) {
    const auto bits =
        Component(10, 3, 1, [](uint32_t x, uint32_t y) { return int32_t((x + y) % 2); });
    TIEBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(ReadBytes(EncodeFixture({bits}, 10, 3, OPJ_CLRSPC_GRAY, true), bitmap, params));
    ASSERT_EQ(bitmap.PixelFormat(), ie1g);
    EXPECT_EQ(params.BitsPerSample, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(bitmap.GetBit(x, y), (x + y) % 2 == 1) << x << "," << y;
}

// Opacity y x 85 runs from 0 in row 0 to 255 in row 3. Red at x = 3 is 180.
TEST(J2kReader, OpacityComponentBecomesTheAlphaPlane) {
    auto red = Component(4, 4, 8, [](uint32_t x, uint32_t) { return int32_t(x * 60); });
    auto green = Component(4, 4, 8, [](uint32_t, uint32_t) { return 10; });
    auto blue = Component(4, 4, 8, [](uint32_t, uint32_t) { return 20; });
    auto opacity = Component(4, 4, 8, [](uint32_t x, uint32_t y) { return int32_t(y * 85); });
    auto marked = opacity;
    marked.Alpha = 1;
    // Marked by a channel definition (JP2), or the one component beyond RGB.
    const std::vector<std::vector<uint8_t>> files = {
        EncodeFixture({red, green, blue, marked}, 4, 4, OPJ_CLRSPC_SRGB, true),
        EncodeFixture({red, green, blue, opacity}, 4, 4, OPJ_CLRSPC_SRGB, true),
        EncodeFixture({red, green, blue, opacity}, 4, 4, OPJ_CLRSPC_SRGB, false),
    };
    // The first file marks opacity with a channel definition. The other two, JP2 and bare code
    // stream, rely on a fourth component after RGB being taken as opacity.
    for (int caseIndex = 0; const auto& bytes : files) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TIEBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadBytes(bytes, bitmap, params));
        ASSERT_TRUE(bitmap.HasAlphaPlane());
        EXPECT_EQ(bitmap.GetAlpha(0, 0), 0);
        EXPECT_EQ(bitmap.GetAlpha(2, 3), 255);
        EXPECT_EQ(bitmap.GetRGB(3, 1).r, 180);
    }
    // With only three components no alpha plane is made.
    TIEBitmap opaque;
    TIOParamsVals params;
    ASSERT_TRUE(
        ReadBytes(EncodeFixture({red, green, blue}, 4, 4, OPJ_CLRSPC_SRGB, true), opaque, params));
    EXPECT_FALSE(opaque.HasAlphaPlane());
}

// The fourth ReadBytes argument asks for the header only. The params take the 12 x 5, 10-bit
// picture while the 3 x 3 bitmap keeps its size.
TEST(J2kReader, PreviewReportsTheHeaderAndLeavesTheBitmap) {
    const auto gray = Component(12, 5, 10, [](uint32_t x, uint32_t) { return int32_t(x); });
    TIEBitmap bitmap(3, 3, ie24RGB);
    TIOParamsVals params;
    ASSERT_TRUE(
        ReadBytes(EncodeFixture({gray}, 12, 5, OPJ_CLRSPC_GRAY, true), bitmap, params, true));
    EXPECT_EQ(params.Width, 12);
    EXPECT_EQ(params.Height, 5);
    EXPECT_EQ(params.StoredWidth, 12);
    EXPECT_EQ(params.BitsPerSample, 10);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    EXPECT_EQ(bitmap.Width(), 3);
}

// The 100 filler bytes come before the file, so the read succeeds only if it starts at the current
// position. Pixel (4,6) holds 4 + 60 = 64.
TEST(J2kReader, ReadsFromTheStreamPositionAndReportsEveryRow) {
    const auto gray =
        Component(5, 7, 8, [](uint32_t x, uint32_t y) { return int32_t(x + 10 * y); });
    const std::vector<uint8_t> file = EncodeFixture({gray}, 5, 7, OPJ_CLRSPC_GRAY, true);
    std::vector<uint8_t> bytes(100, 0xAB);
    bytes.insert(bytes.end(), file.begin(), file.end());
    TMemoryStream stream(bytes);
    stream.SetPosition(100);
    TIEBitmap bitmap;
    TIOParamsVals params;
    TProgressProbe progress;
    ReadJ2kStream(stream, bitmap, params, false, progress.Rec);
    ASSERT_FALSE(progress.Aborted);
    EXPECT_EQ(bitmap.GetRGB(4, 6).r, 64);
    // Each of the seven rows reports row x 100 / 7 before it is read, truncated: 6 x 100 / 7 =
    // 85.7 gives 85.
    const std::vector<int> expected = {0, 14, 28, 42, 57, 71, 85};
    EXPECT_EQ(progress.Reports, expected);
}

TEST(J2kReader, AbortDuringTheRowsStopsThem) {
    const auto gray = Component(4, 50, 8, [](uint32_t, uint32_t) { return 200; });
    const std::vector<uint8_t> file = EncodeFixture({gray}, 4, 50, OPJ_CLRSPC_GRAY, false);
    TSpanStream stream{std::span<const uint8_t>(file)};
    TIEBitmap bitmap;
    TIOParamsVals params;
    TProgressProbe progress;
    // Setting Aborted on the third report stops the reader, so rows 0 to 2 hold 200. Row 3 reads 0
    // because no row after the abort is written.
    progress.Rec.ProgressProc = [&](void*, int percent) {
        progress.Reports.push_back(percent);
        if (progress.Reports.size() == 3) progress.Aborted = true;
    };
    ReadJ2kStream(stream, bitmap, params, false, progress.Rec);
    EXPECT_EQ(progress.Reports.size(), 3u);
    EXPECT_EQ(bitmap.GetRGB(0, 2).r, 200);
    EXPECT_EQ(bitmap.GetRGB(0, 3).r, 0);
}

// Streams the reader refuses; the bitmap must stay as it was.
TEST(J2kReader, RefusedStreamsLeaveTheBitmap) {
    const auto gray = Component(8, 8, 8, [](uint32_t x, uint32_t) { return int32_t(x); });
    const std::vector<uint8_t> good = EncodeFixture({gray}, 8, 8, OPJ_CLRSPC_GRAY, true);
    auto rgb = Component(8, 8, 8, [](uint32_t x, uint32_t) { return int32_t(x); });
    const std::vector<uint8_t> goodRgb =
        EncodeFixture({rgb, rgb, rgb}, 8, 8, OPJ_CLRSPC_SRGB, true);
    const std::vector<uint8_t> codeStream = EncodeFixture({gray}, 8, 8, OPJ_CLRSPC_GRAY, false);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    // The JP2 signature box alone is 12 bytes. The 20-byte code stream ends inside the SIZ
    // segment. Enumeration 12 is refused for three components, and 16 for one.
    std::vector<TCase> cases = {
        {"empty", {}},
        {"not JPEG 2000", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"code stream cut inside SIZ",
         std::vector<uint8_t>(codeStream.begin(), codeStream.begin() + 20)},
        {"CMYK colour space", WithEnumeratedColorSpace(goodRgb, 12)},
        {"RGB named for one component", WithEnumeratedColorSpace(good, 16)},
    };
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // The bitmap's size and one marked pixel show that a refused read changed nothing.
        TIEBitmap bitmap(2, 3, ie24RGB);
        bitmap.SetRGB(1, 1, TRGB{1, 2, 3});
        TIOParamsVals params;
        EXPECT_FALSE(ReadBytes(c.Bytes, bitmap, params)) << c.Name;
        EXPECT_EQ(bitmap.Width(), 2) << c.Name;
        EXPECT_EQ(bitmap.Height(), 3) << c.Name;
        EXPECT_EQ(bitmap.GetRGB(1, 1).g, 2) << c.Name;
    }
}

// Each probe must answer for its own container only and leave the position at 0, so both can be
// tried on one stream in turn.
TEST(J2kReader, ProbesReadTheSignaturesAndRestoreThePosition) {
    const auto gray = Component(4, 4, 8, [](uint32_t, uint32_t) { return 1; });
    for (bool jp2 : {true, false}) {
        SCOPED_TRACE(::testing::PrintToString(jp2));
        const std::vector<uint8_t> bytes = EncodeFixture({gray}, 4, 4, OPJ_CLRSPC_GRAY, jp2);
        TSpanStream stream{std::span<const uint8_t>(bytes)};
        EXPECT_EQ(IsJp2Stream(stream), jp2);
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(IsJ2kStream(stream), !jp2);
        EXPECT_EQ(stream.Position(), 0);
    }
    // This is the JP2 signature box minus its last byte, so the probe must fail when it runs out
    // of data.
    const std::vector<uint8_t> almost = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87};
    TSpanStream shortStream{std::span<const uint8_t>(almost)};
    EXPECT_FALSE(IsJp2Stream(shortStream));
}

} // namespace
} // namespace vellinor::test
