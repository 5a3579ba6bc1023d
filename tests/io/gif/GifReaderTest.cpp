/*
 * Tests ReadGifStream and the TIEImageIO front end on GIF files built by BuildGif or edited byte
 * by byte. The GifReader fixture reads a buffer into its bitmap, parameters and mask. It captures
 * the abort flag, the warning text and each reported progress percent, resetting them before every
 * read. The tests check frame selection and counting, the pixel format chosen from the palette,
 * transparency masks and preview reads. They also cover minimum code sizes 0 and 1, and how
 * damaged or cut-off files either fail or keep the pixels their data define.
 */
#include "GifFixtures.h"
#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/gif/GifCodec.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

namespace vellinor {
namespace {

using testing::BuildGif;
using testing::Rgb;
using testing::TGifControl;
using testing::TGifFile;
using testing::TGifImage;
using testing::TLzwCodeBuilder;

const TRGB kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255), kRed = Rgb(255, 0, 0),
           kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255);

class GifReader : public ::testing::Test {
protected:
    // Reads bytes; returns the abort flag.
    bool Read(const std::vector<uint8_t>& bytes, bool preview = false,
              bool ignoreTransparency = false) {
        // Each call starts from a fresh stream and cleared outputs, so a test can read several
        // files in a row; bitmap and params carry over, and tests set params fields before
        // reading.
        TMemoryStream stream(bytes);
        abort = false;
        TIOProgressRec progress;
        progress.AbortFlagRef = &abort;
        warning.clear();
        progress.WarningRef = &warning;
        // Records every percent the reader reports, in order.
        progress.ProgressProc = [this](void*, int percent) { reported.push_back(percent); };
        reported.clear();
        mask.reset();
        // frameCount receives the number of images in the file even when the selected one is
        // missing.
        ReadGifStream(stream, bitmap, frameCount, params, progress, preview, mask,
                      ignoreTransparency);
        return abort;
    }

    TIEBitmap bitmap;
    TIOParamsVals params;
    std::unique_ptr<TIEMask> mask;
    int frameCount = -1;
    bool abort = false;
    std::string warning;
    std::vector<int> reported;
};

// Builds an image at the origin; indexes must hold width x height entries unless Data is set.
TGifImage Image(int width, int height, std::vector<uint8_t> indexes) {
    TGifImage image;
    image.Width = width;
    image.Height = height;
    image.Indexes = std::move(indexes);
    return image;
}

TEST_F(GifReader, SelectsTheImageByFrameIndexAndCountsThemAll) {
    TGifFile file;
    file.ScreenWidth = 10;
    file.ScreenHeight = 10;
    file.GlobalTable = {kBlack, kWhite, kRed, kGreen};
    file.Images.push_back(Image(2, 1, {0, 1}));
    // Control fields in order: delay, transparent flag, transparent index, disposal.
    file.Images[0].Control = TGifControl{10, true, 1, 1};
    file.Images.push_back(Image(3, 2, {2, 3, 2, 3, 2, 3}));
    file.Images[1].Left = 4;
    file.Images[1].Top = 5;
    file.Images[1].Control = TGifControl{77, false, 3, 3};
    file.Images.push_back(Image(1, 1, {0}));
    file.Images[2].Control = TGifControl{99, true, 0, 2};
    // Frames count from 0, so index 1 is the 3 x 2 image at (4, 5).
    params.GifFrameIndex = 1;

    ASSERT_FALSE(Read(BuildGif(file)));
    EXPECT_EQ(frameCount, 3);
    EXPECT_EQ(params.FrameCount(), 3);
    ASSERT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
    // Indexes 2 and 3 alternate, giving red then green along each row and red at (1, 1).
    EXPECT_EQ(bitmap.GetRGB(0, 0), kRed);
    EXPECT_EQ(bitmap.GetRGB(1, 0), kGreen);
    EXPECT_EQ(bitmap.GetRGB(1, 1), kRed);
    // The control block in front of the second image, not the others.
    EXPECT_EQ(params.GifDelayTime, 77);
    EXPECT_FALSE(params.GifTransparent);
    EXPECT_EQ(params.GifDisposal, 3);
    // The transparent colour is table entry 3, green, even though the flag is off.
    EXPECT_EQ(params.GifTransparentColor, kGreen);
    EXPECT_EQ(params.GifXPos, 4);
    EXPECT_EQ(params.GifYPos, 5);
    EXPECT_EQ(params.Width, 3);
    // Four table entries give 2 bits per sample.
    EXPECT_EQ(params.BitsPerSample, 2);
    EXPECT_EQ(params.PaletteCount(), 4);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    EXPECT_EQ(params.GifScreenWidth, 10);
    // For this file progress is reported at 0, 30, 70 and 100.
    EXPECT_EQ(reported, (std::vector<int>{0, 30, 70, 100}));

    // An image the file does not hold: failure, the images still counted.
    params.GifFrameIndex = 3;
    EXPECT_TRUE(Read(BuildGif(file)));
    EXPECT_EQ(frameCount, 3);
}

TEST_F(GifReader, TwoEntryPalettesBlackWhiteIsBilevelWhiteBlackIsColour) {
    TGifFile file;
    file.ScreenWidth = 9;
    file.Images.push_back(Image(9, 1, {0, 1, 1, 0, 0, 0, 0, 0, 1}));
    // Nine 1-bit pixels span two bytes of a packed row.
    file.Images[0].Bits = 1;

    file.GlobalTable = {kBlack, kWhite};
    ASSERT_FALSE(Read(BuildGif(file)));
    // A black-then-white table gives a 1-bit bitmap: the first eight indexes 0,1,1,0,0,0,0,0 pack
    // to 0x60, and pixel 8 sets the top bit of the next byte.
    ASSERT_EQ(bitmap.PixelFormat(), ie1g);
    EXPECT_EQ(bitmap.Row(0)[0], 0x60);
    EXPECT_EQ(bitmap.Row(0)[1] & 0x80, 0x80);
    EXPECT_EQ(params.BitsPerSample, 1);

    file.GlobalTable = {kWhite, kBlack};
    ASSERT_FALSE(Read(BuildGif(file)));
    // The reversed table is read as 24-bit colour rather than 1-bit.
    ASSERT_EQ(bitmap.PixelFormat(), ie24RGB);
    EXPECT_EQ(bitmap.GetRGB(0, 0), kWhite);
    EXPECT_EQ(bitmap.GetRGB(1, 0), kBlack);

    // The local table wins over the global one, swapped red and blue read right.
    file.Images[0].LocalTable = {kRed, kBlue};
    // NativeFormat keeps the indexes in an 8-bit paletted bitmap; pixel 2 has index 1, and only
    // the two local entries count as used.
    params.NativeFormat = true;
    ASSERT_FALSE(Read(BuildGif(file)));
    ASSERT_EQ(bitmap.PixelFormat(), ie8p);
    EXPECT_EQ(bitmap.GetPaletteColor(0), kRed);
    EXPECT_EQ(bitmap.GetPaletteColor(1), kBlue);
    EXPECT_EQ(bitmap.Row(0)[2], 1);
    EXPECT_EQ(bitmap.PaletteUsed, 2);
}

TEST_F(GifReader, TransparentIndexGivesAMaskExactlyAtItsPixels) {
    TGifFile file;
    file.ScreenWidth = 4;
    file.ScreenHeight = 2;
    file.GlobalTable = {kBlack, kWhite, kRed, kGreen};
    file.Images.push_back(Image(4, 2, {0, 2, 1, 2, 3, 3, 2, 0}));
    file.Images[0].Control = TGifControl{0, true, 2, 0};
    ASSERT_FALSE(Read(BuildGif(file)));
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(params.GifTransparent);
    EXPECT_EQ(params.GifTransparentColor, kRed);
    // 255 where the index is not 2, 0 where it is.
    const std::vector<uint8_t> expected = {255, 0, 255, 0, 255, 255, 0, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask->GetPixel(x, y), expected[static_cast<size_t>(y * 4 + x)])
                << x << "," << y;

    ASSERT_FALSE(Read(BuildGif(file), false, true));
    EXPECT_EQ(mask, nullptr) << "transparency ignored";

    // A transparent index that no pixel uses yields no mask.
    file.Images[0].Control->TransparentIndex = 1;
    file.Images[0].Indexes = {0, 2, 0, 2, 3, 3, 2, 0}; // index 1 unused
    ASSERT_FALSE(Read(BuildGif(file)));
    EXPECT_EQ(mask, nullptr);
}

TEST_F(GifReader, FrontEndTurnsTheMaskIntoTheAlphaPlane) {
    TGifFile file;
    file.ScreenWidth = 2;
    file.GlobalTable = {kBlack, kWhite};
    file.Images.push_back(Image(2, 1, {1, 0}));
    // Index 0 is transparent, so pixel (0, 0) with index 1 is opaque and (1, 0) is clear.
    file.Images[0].Control = TGifControl{0, true, 0, 0};
    const auto bytes = BuildGif(file);
    TIEImageIO io;
    // LoadBuffer reports failure through io.AbortFlag; the reader's mask shows up as the bitmap's
    // alpha plane.
    io.LoadBuffer(bytes, iofGIF);
    ASSERT_FALSE(io.AbortFlag);
    ASSERT_TRUE(io.IEBitmap()->HasAlphaPlane());
    EXPECT_EQ(io.IEBitmap()->GetAlpha(0, 0), 255);
    EXPECT_EQ(io.IEBitmap()->GetAlpha(1, 0), 0);
    // Detected by content as well.
    io.LoadBuffer(bytes, iofUnknown);
    EXPECT_FALSE(io.AbortFlag);
}

TEST_F(GifReader, PreviewReadsTheParametersOnly) {
    TGifFile file;
    file.ScreenWidth = 6;
    file.GlobalTable = {kBlack, kWhite, kRed, kGreen};
    // Data long enough to hold bytes that look like a trailer or a separator.
    std::vector<uint8_t> noise(6 * 500);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 29 & 3);
    file.Images.push_back(Image(6, 500, noise));
    file.Images.push_back(Image(1, 1, {0}));
    // Both comments come before the first image; the 300-character one needs two sub-blocks.
    file.CommentsBeforeImages = {"first", std::string(300, 'x')};
    // Preview read with transparency ignored.
    ASSERT_FALSE(Read(BuildGif(file), true, true));
    EXPECT_TRUE(bitmap.IsVoid());
    EXPECT_EQ(params.Width, 6);
    // Counting both frames shows the first image's data were skipped whole, not cut short at a
    // byte that looks like a trailer or separator.
    EXPECT_EQ(frameCount, 2);
    EXPECT_EQ(params.PaletteCount(), 4);
    // Each non-empty sub-block is one string.
    EXPECT_EQ(params.GifComments,
              (std::vector<std::string>{"first", std::string(255, 'x'), std::string(45, 'x')}));
}

// Old encoders wrote minimum code sizes of 0 and 1, which Pillow and
// ImageMagick read: a first frame of one pixel with its own colour table,
// then a larger frame. Codes widen as giflib reads them (clear, the pixel,
// the end code one bit wider).
TEST_F(GifReader, MinimumCodeSizesZeroAndOneAreRead) {
    struct TCase {
        uint8_t Size;
        uint8_t Data; // clear, the pixel's index, end
        uint8_t Index;
    };
    // For index 1 the local table is swapped, so the pixel's colour is Rgb(10, 20, 30) in both
    // cases.
    for (const TCase c : {TCase{0, 0x09, 0}, TCase{1, 0x36, 1}}) {
        SCOPED_TRACE(::testing::Message() << "minimum code size " << int(c.Size));
        TGifFile file;
        file.ScreenWidth = 120;
        file.ScreenHeight = 124;
        file.GlobalTable = {kBlack, kWhite, kRed, kGreen};
        TGifImage first = Image(1, 1, {c.Index});
        first.Left = 5;
        first.Top = 6;
        first.LocalTable = {Rgb(10, 20, 30), Rgb(200, 100, 50)};
        if (c.Index == 1) std::swap(first.LocalTable[0], first.LocalTable[1]);
        // Hand-written data: the size byte, a one-byte sub-block, then the terminator.
        first.Data = std::vector<uint8_t>{c.Size, 1, c.Data, 0};
        file.Images.push_back(first);
        // The second frame is larger and uses global index 2; the default frame index reads the
        // first.
        file.Images.push_back(Image(120, 124, std::vector<uint8_t>(120 * 124, 2)));
        ASSERT_FALSE(Read(BuildGif(file))) << warning;
        EXPECT_EQ(warning, "");
        ASSERT_EQ(bitmap.Width(), 1);
        EXPECT_EQ(bitmap.ReadAsRGB(0, 0), Rgb(10, 20, 30));
    }
}

TEST_F(GifReader, DamagedFilesFailOrLoadWhatIsDefined) {
    TGifFile file;
    file.ScreenWidth = 2;
    file.ScreenHeight = 2;
    file.GlobalTable = {kBlack, kWhite, kRed, kGreen};
    {
        SCOPED_TRACE("not a GIF");
        // Thirteen bytes of header and screen descriptor with a wrong signature.
        EXPECT_TRUE(Read({'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}));
        EXPECT_TRUE(bitmap.IsVoid());
    }
    {
        SCOPED_TRACE("a frame outside the logical screen loads by its own size");
        TGifFile outside = file;
        outside.Images.push_back(Image(3, 3, std::vector<uint8_t>(9, 2)));
        // Left and top lie far past the 2 x 2 screen.
        outside.Images[0].Left = 500;
        outside.Images[0].Top = 400;
        ASSERT_FALSE(Read(BuildGif(outside)));
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.GetRGB(2, 2), kRed);
    }
    // A 200 x 200 image whose LZW data take many sub-blocks.
    std::vector<uint8_t> busy(200 * 200);
    for (size_t i = 0; i < busy.size(); ++i)
        busy[i] = static_cast<uint8_t>((i * 7 + i / 13) % 4);
    {
        SCOPED_TRACE("data cut off: the rows not reached are index 0, no trailer needed");
        TGifFile cut = file;
        cut.Images.push_back(Image(200, 200, busy));
        auto bytes = BuildGif(cut);
        // Halving the bytes loses the end of the data and the trailer; the read still succeeds,
        // with a warning.
        bytes.resize(bytes.size() / 2);
        ASSERT_FALSE(Read(bytes));
        EXPECT_EQ(bitmap.GetRGB(1, 0), kGreen);
        EXPECT_EQ(bitmap.GetRGB(199, 199), kBlack);
        EXPECT_EQ(warning, "truncated: the file ends before its picture does");
    }
    {
        SCOPED_TRACE("whole data that end the file, without terminator or trailer");
        TGifFile ends = file;
        ends.Images.push_back(Image(200, 200, busy));
        // Without a trailer the last byte is the data terminator, which is then removed.
        ends.Trailer = false;
        auto bytes = BuildGif(ends);
        ASSERT_EQ(bytes.back(), 0); // the terminator
        bytes.pop_back();
        ASSERT_FALSE(Read(bytes));
        EXPECT_EQ(warning, "");
        // The last pixel decodes to its own index, and no warning is given.
        EXPECT_EQ(bitmap.GetRGB(199, 199), file.GlobalTable[busy.back()]);
    }
    {
        SCOPED_TRACE("an LZW error fails the image");
        TGifFile bad = file;
        bad.Images.push_back(Image(2, 2, {0, 1, 2, 3}));
        auto bytes = BuildGif(bad);
        // The minimum code size byte sits after header, table and descriptor.
        bytes[13 + 12 + 10] = 15;
        EXPECT_TRUE(Read(bytes));
    }
    {
        SCOPED_TRACE("a huge colour image without data behind it");
        TGifFile huge = file;
        huge.Images.push_back(Image(1, 1, {0}));
        auto bytes = BuildGif(huge);
        // Width sits at offsets 5 and 6 of the descriptor, after the separator, left and top;
        // height sits at 7 and 8, both little-endian.
        bytes[13 + 12 + 5] = 0xFF; // width 65535
        bytes[13 + 12 + 6] = 0xFF;
        bytes[13 + 12 + 7] = 0xFF; // height 65535
        bytes[13 + 12 + 8] = 0xFF;
        EXPECT_TRUE(Read(bytes));
    }
    {
        SCOPED_TRACE("a huge image of a few data bytes, whatever follows it");
        TGifFile huge = file;
        huge.Images.push_back(Image(1, 1, {0}));
        huge.Images.push_back(Image(1, 1, {1}));
        auto bytes = BuildGif(huge);
        bytes[13 + 12 + 5] = 0x2B; // 32299 x 7354
        bytes[13 + 12 + 6] = 0x7E;
        bytes[13 + 12 + 7] = 0xBA;
        bytes[13 + 12 + 8] = 0x1C;
        // Enough bytes behind the image to back the size, were they its data:
        // a comment of 160 full sub-blocks before the trailer.
        std::vector<uint8_t> comment = {0x21, 0xFE};
        for (int block = 0; block < 160; ++block) {
            comment.push_back(255);
            comment.insert(comment.end(), 255, 'x');
        }
        comment.push_back(0);
        // Inserted before the last byte, the trailer, so the second image and the comment follow
        // the oversized one.
        bytes.insert(bytes.end() - 1, comment.begin(), comment.end());
        // The 160 blocks of 255 bytes add 40800 bytes, far fewer than 32299 x 7354 pixels; the
        // read fails and leaves no bitmap of that width.
        EXPECT_TRUE(Read(bytes));
        EXPECT_TRUE(bitmap.IsVoid() || bitmap.Width() < 32299);
    }
}

// Literal codes for the first `count` pixels of a 4 x 4 image (indexes 1,
// 2, 3, 0, ...), with or without the end code; minimum code size,
// sub-blocks, terminator. (The bits padding the last byte can only add a
// pixel or two.)
std::vector<uint8_t> FirstPixels(int count, bool end) {
    // Minimum code size 2 gives 3-bit codes that widen as the table fills.
    TLzwCodeBuilder codes(2);
    codes.Clear();
    for (int i = 0; i < count; ++i)
        codes.Code((i + 1) % 4);
    if (end) codes.End();
    return codes.Bytes();
}

TEST_F(GifReader, DataThatStopBeforeTheLastPixelAreTruncated) {
    const struct {
        const char* Name;
        std::vector<uint8_t> Data;
        bool Whole;
    } cases[] = {
        {"every pixel, then the end code", FirstPixels(16, true), true},
        {"every pixel, no end code", FirstPixels(16, false), true},
        {"an end code after two pixels", FirstPixels(2, true), false},
        {"two pixels, no end code", FirstPixels(2, false), false},
        {"no data at all", {2, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGifFile file;
        file.ScreenWidth = 4;
        file.ScreenHeight = 4;
        file.GlobalTable = {kBlack, kWhite, kRed, kGreen};
        TGifImage image = Image(4, 4, {});
        image.Data = c.Data;
        file.Images.push_back(image);
        ASSERT_FALSE(Read(BuildGif(file)));
        // Only data reaching all 16 pixels read without a warning, whether or not an end code
        // follows.
        EXPECT_EQ(warning.empty(), c.Whole) << warning;
        // {2, 0} holds no codes, so the first pixel is checked only in the other cases.
        if (c.Data.size() > 2) EXPECT_EQ(bitmap.GetRGB(0, 0), kWhite);
    }
}

} // namespace
} // namespace vellinor
