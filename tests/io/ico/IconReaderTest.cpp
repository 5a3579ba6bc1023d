/*
 * Checks icon and cursor loading through TIEImageIO::LoadBuffer on files built in memory by
 * IconFile, mostly from FourBitIcon and ThirtyTwoBitIcon entries. Load runs an optional setup on
 * the parameters before the load, so reader options such as backgrounds and frame indexes take
 * effect, and keeps the TIEImageIO alive behind a pointer for inspection. Tests cover empty
 * directories, BMP and PNG content, mask rows against alpha bytes, one-bit icons, frame selection,
 * the probes, truncated data and directory fields that disagree with the bitmap header.
 */
#include "../bmp/BmpFixture.h"
#include "IconFixture.h"
#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/TIEImageIO.h"
#include "io/TIOProgressRec.h"
#include "io/ico/IconCodec.h"
#include "io/png/PngCodec.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>
#include <memory>

using namespace vellinor;
using namespace vellinor::testing;

namespace {

struct TLoaded {
    TIEImageIO io;
    TIEBitmap& Bitmap() { return *io.IEBitmap(); }
};

std::unique_ptr<TLoaded> Load(const std::vector<uint8_t>& bytes, TIOFormatId format = iofICO,
                              void (*setup)(TIOParamsVals&) = nullptr) {
    auto loaded = std::make_unique<TLoaded>();
    // setup must run before LoadBuffer, since that is when the reader reads options such as
    // IcoBackground or IcoFrameIndex.
    if (setup != nullptr) setup(loaded->io.Params());
    loaded->io.LoadBuffer(bytes, format);
    return loaded;
}

// 16 x 16, 4 bits: palette entry 1 red, 2 green; every pixel colour 1, except
// a green top row.
TIconImageFixture FourBitIcon() {
    TIconImageFixture image;
    // Sixteen BGRA quads, all black to start; byte 2 of a quad is red, byte 1 green.
    image.Palette.assign(16 * 4, 0);
    image.Palette[1 * 4 + 2] = 255; // red
    image.Palette[2 * 4 + 1] = 255; // green
    image.Blank();
    for (int y = 0; y < 16; ++y)
        std::fill(image.ColorRow(y), image.ColorRow(y) + 8, y == 0 ? 0x22 : 0x11);
    return image;
}

// 2 x 2, 32 bits: BGRA per pixel in file order (bottom row first).
TIconImageFixture ThirtyTwoBitIcon(std::vector<uint8_t> bgra) {
    TIconImageFixture image;
    image.Width = 2;
    image.Height = 2;
    image.BitCount = 32;
    // Blank sizes the mask rows for 2 x 2, all opaque; the 16 given bytes then replace the colour
    // rows, which need no padding at 8 bytes a row.
    image.Blank();
    image.ColorRows = std::move(bgra);
    return image;
}

} // namespace

// An icon directory that names no image holds no picture: the load fails
// with that reason, rather than giving a picture of 0 x 0.
TEST(IconReader, AnIconOfNoImagesIsARefusedRead) {
    for (const TIOFormatId format : {iofICO, iofCUR}) {
        SCOPED_TRACE(static_cast<int>(format));
        TIEImageIO io;
        // Six zero bytes: a directory header with an image count of 0 and no entries.
        io.LoadBuffer(std::vector<uint8_t>(6, 0), format);
        EXPECT_TRUE(io.AbortFlag);
        EXPECT_NE(io.AbortReason.find("holds no picture"), std::string::npos) << io.AbortReason;
    }
}

TEST(IconReader, IcoThatIsReallyABitmapLoadsAsBmp) {
    TBmpFixture bmp;
    // Bottom row first, BGR with 2 padding bytes per row: the bottom row is red then green, the
    // top row blue then white.
    bmp.Pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    auto loaded = Load(bmp.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    // Content read as a bitmap still reports the format the caller asked for.
    EXPECT_EQ(loaded->io.Params().FileFormat, iofICO);
    ASSERT_EQ(loaded->Bitmap().Width(), 2);
    EXPECT_EQ(loaded->Bitmap().ReadAsRGB(0, 1), MakeRGB(255, 0, 0)); // bottom-left
    EXPECT_EQ(loaded->Bitmap().ReadAsRGB(1, 0), MakeRGB(255, 255, 255));
}

TEST(IconReader, FourBitCornerTransparentTakesTheBackground) {
    TIconImageFixture image = FourBitIcon();
    // The bottom-right 4 x 4 corner, rows and columns 12-15, is marked transparent.
    for (int y = 12; y < 16; ++y)
        for (int x = 12; x < 16; ++x)
            image.SetTransparent(x, y);
    auto loaded = Load(IconFile({image}), iofICO,
                       [](TIOParamsVals& p) { p.IcoBackground = MakeRGB(10, 20, 30); });
    ASSERT_FALSE(loaded->io.AbortFlag);
    TIEBitmap& bitmap = loaded->Bitmap();
    ASSERT_EQ(bitmap.Width(), 16);
    ASSERT_EQ(bitmap.Height(), 16);
    ASSERT_TRUE(bitmap.HasAlphaPlane());
    EXPECT_EQ(bitmap.ReadAsRGB(0, 0), MakeRGB(0, 255, 0));
    EXPECT_EQ(bitmap.ReadAsRGB(5, 5), MakeRGB(255, 0, 0));
    EXPECT_EQ(bitmap.GetAlpha(5, 5), 255);
    // A transparent pixel takes IcoBackground as its colour and alpha 0; (11, 12) lies just
    // outside the corner and stays opaque.
    EXPECT_EQ(bitmap.ReadAsRGB(15, 15), MakeRGB(10, 20, 30));
    EXPECT_EQ(bitmap.GetAlpha(15, 15), 0);
    EXPECT_EQ(bitmap.GetAlpha(12, 12), 0);
    EXPECT_EQ(bitmap.GetAlpha(11, 12), 255);
    EXPECT_EQ(loaded->io.Params().BitsPerSample, 4);
    EXPECT_EQ(loaded->io.Params().SamplesPerPixel, 1);
    EXPECT_EQ(loaded->io.Params().PaletteCount(), 16);
    // The header's 3780 pixels per metre is reported as 96 dpi.
    EXPECT_EQ(loaded->io.Params().ResolutionX(), 96);
}

TEST(IconReader, AllOpaqueMaskGivesNoAlphaPlane) {
    auto loaded = Load(IconFile({FourBitIcon()}));
    ASSERT_FALSE(loaded->io.AbortFlag);
    // With no mask bit set no pixel is transparent, so no alpha plane is added.
    EXPECT_FALSE(loaded->Bitmap().HasAlphaPlane());
}

TEST(IconReader, ThirtyTwoBitAlphaBytesOrMaskRows) {
    // Real alpha: the fourth bytes.
    auto withAlpha = Load(IconFile(
        {ThirtyTwoBitIcon({0, 0, 255, 10, 0, 255, 0, 128, 255, 0, 0, 255, 255, 255, 255, 0})}));
    ASSERT_FALSE(withAlpha->io.AbortFlag);
    // File order is bottom row first: (0, 1) is B 0, G 0, R 255, A 10 and (1, 1) green with A 128;
    // the top row holds blue with A 255 and white with A 0.
    TIEBitmap& a = withAlpha->Bitmap();
    ASSERT_TRUE(a.HasAlphaPlane());
    EXPECT_EQ(a.GetAlpha(0, 1), 10);
    EXPECT_EQ(a.GetAlpha(1, 1), 128);
    EXPECT_EQ(a.GetAlpha(0, 0), 255);
    EXPECT_EQ(a.GetAlpha(1, 0), 0);
    EXPECT_EQ(a.ReadAsRGB(0, 1), MakeRGB(255, 0, 0));
    EXPECT_EQ(withAlpha->io.Params().SamplesPerPixel, 4);

    // Fourth bytes all 0: the mask rows decide (top-right transparent).
    TIconImageFixture old =
        ThirtyTwoBitIcon({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 9, 9, 9, 0});
    // Every fourth byte is 0, so the loader falls back to the mask rows, where only (1, 0),
    // top-right, is set.
    old.SetTransparent(1, 0);
    auto fromMask = Load(IconFile({old}));
    TIEBitmap& b = fromMask->Bitmap();
    ASSERT_TRUE(b.HasAlphaPlane());
    EXPECT_EQ(b.GetAlpha(1, 0), 0);
    EXPECT_EQ(b.GetAlpha(0, 0), 255);
    EXPECT_EQ(b.GetAlpha(0, 1), 255);
    // Top-left comes from bytes 8-11, B 255: blue.
    EXPECT_EQ(b.ReadAsRGB(0, 0), MakeRGB(0, 0, 255));
}

TEST(IconReader, OneBitIconStaysBlackAndWhite) {
    TIconImageFixture image;
    image.Width = 8;
    image.Height = 2;
    image.BitCount = 1;
    // Palette index 0 is black, index 1 white.
    image.Palette = {0, 0, 0, 0, 255, 255, 255, 0};
    image.Blank();
    image.ColorRow(0)[0] = 0xF0; // top row: four white, four black
    image.SetTransparent(7, 1);  // a black pixel made transparent turns white
    auto loaded = Load(IconFile({image}));
    TIEBitmap& bitmap = loaded->Bitmap();
    // The result stays ie1g with GetBit true for white: (0, 0) white, (4, 0) black, row 1 black
    // except (7, 1), which the mask turned white with alpha 0.
    ASSERT_EQ(bitmap.PixelFormat(), ie1g);
    EXPECT_TRUE(bitmap.GetBit(0, 0));
    EXPECT_FALSE(bitmap.GetBit(4, 0));
    EXPECT_FALSE(bitmap.GetBit(6, 1));
    EXPECT_TRUE(bitmap.GetBit(7, 1));
    ASSERT_TRUE(bitmap.HasAlphaPlane());
    EXPECT_EQ(bitmap.GetAlpha(7, 1), 0);
}

TEST(IconReader, FrameIndexCountsSizedEntriesAndSizesAreReported) {
    TIconImageFixture small = FourBitIcon();
    TIconImageFixture big = ThirtyTwoBitIcon(std::vector<uint8_t>(16, 200));
    big.Width = 256; // a size byte of 0: skipped by the index
    big.Height = 256;
    // Blank runs again after the size change so the rows fit 256 x 256; every colour byte is then
    // set to 77.
    big.Blank();
    big.ColorRows.assign(big.ColorRows.size(), 77);
    TIconImageFixture two = ThirtyTwoBitIcon(std::vector<uint8_t>(16, 50));
    const std::vector<uint8_t> file = IconFile({small, big, two});

    // The 256 entry is skipped, so index 1 picks the third entry, the 2 x 2 one whose bytes are
    // all 50.
    auto second = Load(file, iofICO, [](TIOParamsVals& p) { p.IcoFrameIndex = 1; });
    ASSERT_FALSE(second->io.AbortFlag);
    EXPECT_EQ(second->Bitmap().Width(), 2);
    EXPECT_EQ(second->Bitmap().ReadAsRGB(0, 0), MakeRGB(50, 50, 50));
    const TIOParamsVals& p = second->io.Params();
    EXPECT_EQ(p.IcoSizes[0].Width, 16);
    EXPECT_EQ(p.IcoBitCounts[0], 4);
    EXPECT_EQ(p.IcoSizes[1].Width, 0); // nothing recorded for the 256 entry
    EXPECT_EQ(p.IcoSizes[2].Height, 2);
    EXPECT_EQ(p.IcoBitCounts[2], 32);

    // Outside the directory: nothing changes, and no failure.
    TLoaded outside;
    // The first load leaves the 16-wide icon in the bitmap; IcoFrameIndex 3 is then set for the
    // second load, where only indexes 0 and 1 exist.
    outside.io.LoadBuffer(IconFile({FourBitIcon()}), iofICO);
    outside.io.Params().IcoFrameIndex = 3;
    outside.io.LoadBuffer(file, iofICO);
    EXPECT_FALSE(outside.io.AbortFlag);
    EXPECT_EQ(outside.Bitmap().Width(), 16);
}

TEST(IconReader, PngEntryAndPngFileLoadThroughThePngReader) {
    TIEBitmap source(3, 2, ie24RGB);
    source.FillAll(0);
    source.SetRGB(2, 1, MakeRGB(1, 2, 3));
    TIOParamsVals params;
    TMemoryStream png;
    bool abort = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &abort;
    WritePngStream(png, source, params, nullptr, progress);
    ASSERT_FALSE(abort);
    TIconImageFixture image;
    image.Width = 3;
    image.Height = 2;
    image.Raw = png.Data();
    // In a directory entry, and as the whole file (favicons often are).
    for (int caseIndex = 0; const std::vector<uint8_t>& file : {IconFile({image}), png.Data()}) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        auto loaded = Load(file);
        ASSERT_FALSE(loaded->io.AbortFlag);
        EXPECT_EQ(loaded->io.Params().FileFormat, iofICO);
        ASSERT_EQ(loaded->Bitmap().Width(), 3);
        EXPECT_EQ(loaded->Bitmap().ReadAsRGB(2, 1), MakeRGB(1, 2, 3));
    }
}

TEST(CursorReader, HotSpotPaletteAndTransparency) {
    TIconImageFixture image = FourBitIcon();
    image.HotSpotX = 5;
    image.HotSpotY = 7;
    image.SetTransparent(0, 0);
    // Type 2 makes IconFile write the hot spot where an icon entry holds planes and bit count.
    auto loaded = Load(IconFile({image}, 2), iofCUR,
                       [](TIOParamsVals& p) { p.CurBackground = MakeRGB(1, 1, 1); });
    ASSERT_FALSE(loaded->io.AbortFlag);
    const TIOParamsVals& p = loaded->io.Params();
    EXPECT_EQ(p.FileFormat, iofCUR);
    EXPECT_EQ(p.CurHotSpotX, 5);
    EXPECT_EQ(p.CurHotSpotY, 7);
    EXPECT_EQ(p.BitsPerSample, 4);
    EXPECT_EQ(p.SamplesPerPixel, 1);
    // (0, 0) is masked and takes CurBackground; (1, 0) keeps the top row's green.
    EXPECT_EQ(loaded->Bitmap().ReadAsRGB(0, 0), MakeRGB(1, 1, 1));
    EXPECT_EQ(loaded->Bitmap().GetAlpha(0, 0), 0);
    EXPECT_EQ(loaded->Bitmap().ReadAsRGB(1, 0), MakeRGB(0, 255, 0));
}

TEST(IconProbes, DirectoryRules) {
    const std::vector<uint8_t> icon = IconFile({FourBitIcon()});
    const std::vector<uint8_t> cursor = IconFile({FourBitIcon()}, 2);
    // Whatever it answers, each probe must leave the stream at position 0.
    auto probe = [](std::vector<uint8_t> bytes, bool (*test)(TStream&)) {
        TSpanStream stream{std::span<const uint8_t>(bytes)};
        stream.Seek(0, TSeekOrigin::soBeginning);
        const bool result = test(stream);
        EXPECT_EQ(stream.Position(), 0);
        return result;
    };
    EXPECT_TRUE(probe(icon, ProbeIcon));
    EXPECT_FALSE(probe(icon, ProbeCursor));
    EXPECT_TRUE(probe(cursor, ProbeCursor));
    std::vector<uint8_t> reserved = icon;
    // Byte 3 of the first entry is its reserved byte; a non-zero value is rejected.
    reserved[6 + 3] = 1;
    EXPECT_FALSE(probe(reserved, ProbeIcon));
    std::vector<uint8_t> inside = icon;
    // Entry 0's image offset set to 10, inside the 22 bytes of header and directory.
    Put32(inside, 6 + 12, 10); // image offset inside the directory
    EXPECT_FALSE(probe(inside, ProbeIcon));
    // Only the header and one directory entry, with no image data behind them.
    EXPECT_FALSE(probe(std::vector<uint8_t>(icon.begin(), icon.begin() + 22), ProbeIcon));
}

TEST(IconReader, TruncatedColourRowsFailButKeepTheRowsRead) {
    std::vector<uint8_t> file = IconFile({FourBitIcon()});
    // The mask is 4 bytes a row for 16 pixels, 64 bytes in all; colour rows are 8 bytes, and the
    // last 8 stored are the top 8 rows, so the bottom 8 remain.
    file.resize(file.size() - 16 * 4 - 8 * 8); // mask rows and the top rows gone
    auto loaded = Load(file);
    EXPECT_TRUE(loaded->io.AbortFlag);
    ASSERT_EQ(loaded->Bitmap().Width(), 16);
    // The bottom-left pixel, index 1 red, was read before the data ran out.
    EXPECT_EQ(loaded->Bitmap().ReadAsRGB(0, 15), MakeRGB(255, 0, 0));
}

// Directory sides that disagree with the bitmap header (the height doubled,
// as the header stores it, or another width) yield to the header.
TEST(IconReader, DirectorySidesThatDisagreeYieldToTheBitmapHeader) {
    const std::vector<uint8_t> good = IconFile({FourBitIcon()});
    auto reference = Load(good);
    ASSERT_FALSE(reference->io.AbortFlag);
    // Byte 6 is the first entry's width, byte 7 its height: height 32 (double the real 16), then
    // width 32, then width 8.
    for (auto [byte, value] : {std::pair{7, 32}, std::pair{6, 32}, std::pair{6, 8}}) {
        SCOPED_TRACE(::testing::Message() << "directory byte " << byte << " = " << value);
        std::vector<uint8_t> file = good;
        file[static_cast<size_t>(byte)] = static_cast<uint8_t>(value);
        auto loaded = Load(file);
        ASSERT_FALSE(loaded->io.AbortFlag) << loaded->io.AbortReason;
        ASSERT_EQ(loaded->Bitmap().Width(), 16);
        ASSERT_EQ(loaded->Bitmap().Height(), 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(loaded->Bitmap().ReadAsRGB(x, y), reference->Bitmap().ReadAsRGB(x, y))
                    << x << "," << y;
    }
}

namespace vellinor {
namespace {

// An entry of height 0 over a bitmap header that claims 16 million rows: 0
// means 256 (a 74-byte file once made a picture of 8 million rows).
TEST(IconReader, AHeaderClaimingMillionsOfRowsGivesAnIconSizedPicture) {
    const std::vector<uint8_t> bytes = {
        0x00, 0x00, 0x02, 0x00, 0x08, 0xfc, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00,
        0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x24, 0xff, 0x00, 0x7e, 0x00, 0x00,
        0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0xff, 0xff, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0xff, 0x00, 0x7e,
        0x00, 0x27, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    TIEImageIO io;
    // Loaded as a cursor with CurFrameIndex 1; only the resulting sizes are checked, not the abort
    // flag.
    io.Params().CurFrameIndex = 1;
    io.LoadBuffer(bytes, iofCUR);
    // Both the bitmap and the reported Height must stay within 256 rows.
    EXPECT_LE(io.IEBitmap()->Height(), 256);
    EXPECT_LE(io.Params().Height, 256);
}

} // namespace
} // namespace vellinor
