/*
 * Exercises the GIF writer by writing bitmaps into memory with WriteGifStream, reading the bytes
 * back with ReadGifStream, and comparing pixels, parameters and raw bytes at fixed GIF89a offsets.
 * Write collects the bytes, the abort flag and each percent the progress callback reported.
 * ReadBack decodes into a heap-held TReadBack, with NativeFormat chosen by the caller; native
 * reads are used wherever a test looks at palette indexes or the mask. The fill helpers build
 * pictures with a known, small number of colours or with far too many for one table, so tests can
 * tell exact round trips from quantized ones. Several tests also check what the writer put back
 * into the TIOParamsVals it was given.
 */
#include "GifFixtures.h"
#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/gif/GifCodec.h"
#include "platform/BufferedStream.h"
#include "platform/Stream.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace vellinor {
namespace {

using testing::Rgb;

// Outcome of one write: Aborted is raised through the progress record's abort flag, Bytes is the
// whole stream, and Reported holds the percentages in the order the callback received them.
struct TWritten {
    bool Aborted = false;
    std::vector<uint8_t> Bytes;
    std::vector<int> Reported;
};

TWritten Write(TIEBitmap& bitmap, TIOParamsVals& params) {
    TWritten result;
    TMemoryStream stream;
    TIOProgressRec progress;
    // progress is local, so these references into result are used only while WriteGifStream runs.
    progress.AbortFlagRef = &result.Aborted;
    progress.ProgressProc = [&](void*, int percent) { result.Reported.push_back(percent); };
    WriteGifStream(stream, bitmap, params, progress);
    result.Bytes = stream.Data();
    return result;
}

struct TReadBack {
    bool Aborted = false;
    TIEBitmap Bitmap;
    TIOParamsVals Params;
    std::unique_ptr<TIEMask> Mask;
};

std::unique_ptr<TReadBack> ReadBack(const std::vector<uint8_t>& bytes, bool native) {
    auto back = std::make_unique<TReadBack>();
    // Set before the read: with true a palette picture comes back as ie8p with its own indexes,
    // which the index checks below rely on; with false the tests compare RGB.
    back->Params.NativeFormat = native;
    TMemoryStream stream(bytes);
    TIOProgressRec progress;
    progress.AbortFlagRef = &back->Aborted;
    int frames = 0;
    ReadGifStream(stream, back->Bitmap, frames, back->Params, progress, false, back->Mask, false);
    return back;
}

// A picture with `colors` distinct colours spread over it.
void FillWithColours(TIEBitmap& bitmap, int width, int height, int colors) {
    bitmap.Setup(width, height, ie24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Index i cycles through 0..colors-1 and the green channel equals i, so each i gives a
            // distinct colour even where i * 37 wraps in the red byte. With colors = 2, pixel (0,
            // 0) has i = 0, colour (0, 0, 255).
            const int i = (x * 7 + y * 13) % colors;
            bitmap.SetRGB(x, y,
                          Rgb(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i),
                              static_cast<uint8_t>(255 - i)));
        }
}

// Many colours: a quantizer has to choose.
void FillWithGradient(TIEBitmap& bitmap, int width, int height) {
    // Red follows x, green follows y and blue (x + y) mod 256, giving far more colours than a
    // 256-entry table holds.
    bitmap.Setup(width, height, ie24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetRGB(x, y,
                          Rgb(static_cast<uint8_t>(x * 255 / width),
                              static_cast<uint8_t>(y * 255 / height),
                              static_cast<uint8_t>((x + y) & 255)));
}

// Compares through ReadAsRGB, so bitmaps of different pixel formats (ie1g against ie24RGB, ie8p
// against its decoded form) can match; differing sizes never do.
bool SamePixels(TIEBitmap& a, TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!(a.ReadAsRGB(x, y) == b.ReadAsRGB(x, y))) return false;
    return true;
}

TEST(GifWriter, RoundTripsAtEveryBitDepth) {
    // Each depth gets exactly 1 << bits colours, so the table holds them all and the round trip
    // must be lossless.
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(::testing::Message() << "BitsPerSample " << bits);
        TIEBitmap picture;
        TIOParamsVals params;
        params.BitsPerSample = bits;
        if (bits == 1) {
            // Two colours: kept, the darker (blue) first.
            FillWithColours(picture, 37, 11, 2);
        } else {
            FillWithColours(picture, 61, 23, 1 << bits);
        }
        const TWritten written = Write(picture, params);
        ASSERT_FALSE(written.Aborted);
        EXPECT_EQ(written.Reported, (std::vector<int>{0, 30, 70, 100}));
        // Byte 10 is the logical screen's packed field: 0x80 flags a global colour table, bits 4-6
        // hold the colour resolution and bits 0-2 the table size, both bits - 1. For bits = 3:
        // 0x80 + 32 + 2 = 0xA2.
        EXPECT_EQ(written.Bytes[10], 0x80 + (bits - 1) * 16 + (bits - 1));
        const auto back = ReadBack(written.Bytes, false);
        ASSERT_FALSE(back->Aborted);
        EXPECT_EQ(back->Params.BitsPerSample, bits);
        EXPECT_TRUE(SamePixels(picture, back->Bitmap));
        if (bits == 1) {
            ASSERT_EQ(back->Params.PaletteCount(), 2);
            // Pixel (0, 0) has i = 0, colour (0, 0, 255), the darker of the two, so it must sit at
            // palette index 0.
            EXPECT_EQ(back->Params.Palette[0], picture.GetRGB(0, 0)) << "darker colour at 0";
        }
    }
}

TEST(GifWriter, BilevelAndPaletteSourcesKeepTheirPixels) {
    TIOParamsVals params;
    TIEBitmap bilevel(19, 5, ie1g);
    // Sets bits at x = 0, 3, ..., 18, each on row x % 5; at 1 bit the picture must read back as
    // ie1g, at 8 bits as ie24RGB, with the same pixels either way.
    for (int x = 0; x < 19; x += 3)
        bilevel.SetBit(x, x % 5, true);
    for (int bits : {1, 8}) {
        SCOPED_TRACE(::testing::PrintToString(bits));
        params.BitsPerSample = bits;
        const auto back = ReadBack(Write(bilevel, params).Bytes, false);
        EXPECT_EQ(back->Bitmap.PixelFormat(), bits == 1 ? ie1g : ie24RGB);
        EXPECT_TRUE(SamePixels(bilevel, back->Bitmap)) << bits;
    }

    // An ie8p picture's own indexes, unless they do not fit the colours written.
    TIEBitmap indexed(16, 16, ie8p);
    // All 256 palette entries differ and each pixel holds its own index y * 16 + x, so an 8-bit
    // write must keep every index.
    for (int i = 0; i < 256; ++i)
        indexed.SetPaletteColor(i, Rgb(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            indexed.Row(y)[x] = static_cast<uint8_t>(y * 16 + x);
    params.BitsPerSample = 8;
    auto back = ReadBack(Write(indexed, params).Bytes, true);
    ASSERT_EQ(back->Bitmap.PixelFormat(), ie8p);
    EXPECT_EQ(back->Bitmap.Row(3)[5], 3 * 16 + 5);
    EXPECT_TRUE(SamePixels(indexed, back->Bitmap));
    // At 4 bits only 16 entries are written, so indexes are remapped; the test checks only that
    // each falls under 16.
    params.BitsPerSample = 4;
    back = ReadBack(Write(indexed, params).Bytes, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_LT(back->Bitmap.Row(y)[x], 16);
}

// Pixels under half opacity take the transparent index; the rest (128 and
// above) stay opaque.
TEST(GifWriter, AlphaPlaneBecomesTheLastIndexAt8Bits) {
    TIEBitmap picture;
    FillWithGradient(picture, 64, 48);
    // Columns 0-9 get alpha 0, 10-11 get 127, 12-13 get 128 and the rest 255, so the half-opacity
    // threshold falls between 127 and 128.
    TIEBitmap* alpha = picture.AlphaPlane();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            alpha->Row(y)[x] = x < 10 ? 0 : x < 12 ? 127 : x < 14 ? 128 : 255;
    TIOParamsVals params;
    params.BitsPerSample = 8;
    const TWritten written = Write(picture, params);
    ASSERT_FALSE(written.Aborted);
    EXPECT_TRUE(params.GifTransparent);
    // 0xF7 = 0x80 + 7 * 16 + 7: a global table of 2^(7+1) = 256 entries.
    EXPECT_EQ(written.Bytes[10], 0xF7) << "a full 256-entry table";
    // Graphic control block right after header and table.
    const size_t control = 13 + 3 * 256;
    ASSERT_EQ(written.Bytes[control], 0x21);
    ASSERT_EQ(written.Bytes[control + 1], 0xF9);
    // Offset +3 is the extension's packed byte, whose bit 0 flags a transparent index; +6 is that
    // index, here the last one, 255.
    EXPECT_EQ(written.Bytes[control + 3] & 1, 1);
    EXPECT_EQ(written.Bytes[control + 6], 255);

    const auto back = ReadBack(written.Bytes, true);
    ASSERT_FALSE(back->Aborted);
    ASSERT_NE(back->Mask, nullptr);
    std::set<int> opaqueIndexes;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int index = back->Bitmap.Row(y)[x];
            // Columns below 12 (alpha 0 and 127) must use index 255 with mask 0; columns 12 and up
            // must never use it.
            if (x < 12) {
                ASSERT_EQ(index, 255) << x << "," << y;
                ASSERT_EQ(back->Mask->GetPixel(x, y), 0);
            } else {
                ASSERT_LT(index, 255) << x << "," << y;
                opaqueIndexes.insert(index);
            }
        }
    // More than 128 distinct opaque indexes shows the gradient is quantized into the remaining 255
    // entries rather than a reduced table.
    EXPECT_GT(opaqueIndexes.size(), 128u) << "the 255 colours are used";
}

// One bit asked for on a picture with transparent pixels: two bits, so that
// the transparency has an index of its own, and the parameters say so.
TEST(GifWriter, OneBitWithTransparencyTakesTwoBits) {
    TIEBitmap picture;
    FillWithColours(picture, 8, 8, 2);
    TIEBitmap* alpha = picture.AlphaPlane();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            alpha->Row(y)[x] = x < 3 ? 0 : 255;
    TIOParamsVals params;
    params.BitsPerSample = 1;
    const TWritten written = Write(picture, params);
    ASSERT_FALSE(written.Aborted);
    // The writer raises the caller's BitsPerSample from 1 to 2 and sets GifTransparent, so the
    // parameters describe the file actually written.
    EXPECT_EQ(params.BitsPerSample, 2);
    EXPECT_TRUE(params.GifTransparent);
    const auto back = ReadBack(written.Bytes, true);
    ASSERT_FALSE(back->Aborted);
    ASSERT_NE(back->Mask, nullptr);
    // Row 4 stands for every row: columns 0-2 had alpha 0 and must read back as mask 0, the rest
    // as 255.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(back->Mask->GetPixel(x, 4), x < 3 ? 0 : 255) << x;
}

TEST(GifWriter, TransparencyComesFromTheAlphaPlaneOnly) {
    // A flag left by an earlier file must not make this picture's black transparent.
    TIEBitmap picture;
    FillWithColours(picture, 8, 8, 4);
    picture.SetRGB(0, 0, Rgb(0, 0, 0));
    TIOParamsVals params;
    // Stale flags ask for black to be transparent; with no alpha plane the writer clears
    // GifTransparent and the file carries no transparency.
    params.GifTransparent = true;
    params.GifTransparentColor = Rgb(0, 0, 0);
    const TWritten written = Write(picture, params);
    EXPECT_FALSE(params.GifTransparent);
    const auto back = ReadBack(written.Bytes, false);
    EXPECT_FALSE(back->Params.GifTransparent);
    EXPECT_EQ(back->Mask, nullptr);
}

// The logical screen is the position plus the size, in 16 bits: a position
// a read file brought that it cannot hold is moved in, and said.
TEST(GifWriter, PositionsTheScreenCannotHoldAreMovedIn) {
    TIEBitmap picture;
    FillWithColours(picture, 10, 4, 2);
    TIOParamsVals params;
    // 65530 plus width 10 gives 65540, past the 16-bit screen width; the writer moves x to 65535 -
    // 10 = 65525 and writes that back into params, while y = 7 plus height 4 gives a screen height
    // of 11.
    params.GifXPos = 65530;
    params.GifYPos = 7;
    const TWritten written = Write(picture, params);
    ASSERT_FALSE(written.Aborted);
    EXPECT_EQ(params.GifXPos, 65525);
    EXPECT_EQ(params.GifYPos, 7);
    // Bytes 6-7 and 8-9 are the little-endian logical screen width and height.
    EXPECT_EQ(written.Bytes[6] | written.Bytes[7] << 8, 65535) << "screen width";
    EXPECT_EQ(written.Bytes[8] | written.Bytes[9] << 8, 11) << "screen height";
}

TEST(GifWriter, CommentBlockOnlyWithTextBeforeTheTrailer) {
    TIEBitmap picture;
    FillWithColours(picture, 5, 5, 3);
    TIOParamsVals params;
    // No comment, or only empty ones: no comment extension at all (an empty
    // one makes giflib refuse the file).
    for (const std::vector<std::string>& comments :
         {std::vector<std::string>{}, std::vector<std::string>{"", ""}}) {
        SCOPED_TRACE(comments.size());
        params.GifComments = comments;
        const auto written = Write(picture, params);
        // Four bytes at least guards end() - 2 below; the last two bytes are the 0x00 ending the
        // image data and the 0x3B trailer, so nothing sits between image and trailer.
        ASSERT_GE(written.Bytes.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(written.Bytes.end() - 2, written.Bytes.end()),
                  (std::vector<uint8_t>{0x00, 0x3B}));
        // 0x21 0xFE opens a comment extension; it must appear nowhere in the output.
        const std::vector<uint8_t> label = {0x21, 0xFE};
        EXPECT_EQ(
            std::search(written.Bytes.begin(), written.Bytes.end(), label.begin(), label.end()),
            written.Bytes.end());
    }

    // Long comments go in several sub-blocks; an empty one is left out, as
    // its zero length would end the block.
    params.GifComments = {"made here", "", std::string(400, 'c')};
    const auto written = Write(picture, params);
    // The block opens with a 9-byte sub-block for "made here", skips the empty comment, then
    // starts the 400-character comment with a 255-byte sub-block.
    const std::vector<uint8_t> tail = {0x21, 0xFE, 9,   'm', 'a', 'd', 'e',
                                       ' ',  'h',  'e', 'r', 'e', 255};
    const auto at =
        std::search(written.Bytes.begin(), written.Bytes.end(), tail.begin(), tail.end());
    ASSERT_NE(at, written.Bytes.end());
    // From the block start to the end: the tail, 255 'c's, length byte 145, 145 'c's, then the
    // 0x00 block terminator and the 0x3B trailer, so the comment is the last block before the
    // trailer.
    EXPECT_EQ(static_cast<size_t>(written.Bytes.end() - at), tail.size() + 255 + 1 + 145 + 2);
    const auto back = ReadBack(written.Bytes, false);
    ASSERT_FALSE(back->Aborted);
    // The reader returns each sub-block as its own comment, so the 400 characters come back as
    // strings of 255 and 145.
    EXPECT_EQ(
        back->Params.GifComments,
        (std::vector<std::string>{"made here", std::string(255, 'c'), std::string(145, 'c')}));
}

TEST(GifWriter, InterlacedWriteReadsBackTheSameIndexes) {
    TIEBitmap indexed(23, 37, ie8p);
    // Thirty-two entries match BitsPerSample 5; index (x + 3y) % 32 differs between neighbouring
    // rows, so a row placed in the wrong interlace pass changes the bytes compared.
    for (int i = 0; i < 32; ++i)
        indexed.SetPaletteColor(i, Rgb(static_cast<uint8_t>(i * 8), 0, 0));
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 23; ++x)
            indexed.Row(y)[x] = static_cast<uint8_t>((x + 3 * y) % 32);
    TIOParamsVals params;
    params.BitsPerSample = 5;
    params.GifInterlaced = true;
    const auto written = Write(indexed, params);
    // Offset: 13 header bytes, 96 table bytes, an 8-byte graphic control extension, then the image
    // descriptor, whose byte 9 is the packed field with 0x40 as the interlace flag.
    EXPECT_EQ(written.Bytes[13 + 3 * 32 + 8 + 9] & 0x40, 0x40) << "descriptor flag";
    const auto back = ReadBack(written.Bytes, true);
    ASSERT_FALSE(back->Aborted);
    EXPECT_TRUE(back->Params.GifInterlaced);
    for (int y = 0; y < 37; ++y)
        ASSERT_EQ(0, std::memcmp(back->Bitmap.Row(y), indexed.Row(y), 23)) << "row " << y;
}

TEST(GifWriter, WritesAlikeIntoCountingAndMemoryStreams) {
    TIEBitmap picture;
    FillWithGradient(picture, 120, 80);
    TIOParamsVals params;
    // The same picture and params go to both streams; the counting stream's size must equal the
    // memory stream's byte count.
    const TWritten written = Write(picture, params);
    TCountingStream counting;
    bool aborted = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &aborted;
    WriteGifStream(counting, picture, params, progress);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(counting.Size(), static_cast<int64_t>(written.Bytes.size()));
}

TEST(GifWriter, FailuresRaiseTheAbortFlag) {
    TIEBitmap picture;
    FillWithGradient(picture, 100, 100);
    TIOParamsVals params;
    bool aborted = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &aborted;
    {
        SCOPED_TRACE("the stream is full within the image data");
        // Two thousand bytes cannot hold a 100 x 100 gradient's image data, so the write fails
        // partway and must raise the abort flag.
        std::vector<uint8_t> room(2000);
        TSpanStream full{std::span<uint8_t>(room)};
        WriteGifStream(full, picture, params, progress);
        EXPECT_TRUE(aborted);
    }
    {
        SCOPED_TRACE("no LZW compressor");
        aborted = false;
        // Both the global default and the params' compressor are cleared so none is available; the
        // default is restored before the check, so a failed expectation still leaves it set for
        // later tests.
        const TGifLzwCompressor saved = DefaultGifLzwCompressor;
        DefaultGifLzwCompressor = nullptr;
        params.GifLzwCompressor = nullptr;
        TMemoryStream stream;
        WriteGifStream(stream, picture, params, progress);
        DefaultGifLzwCompressor = saved;
        EXPECT_TRUE(aborted);
    }
    {
        SCOPED_TRACE("an empty bitmap");
        aborted = false;
        TIEBitmap empty;
        TMemoryStream stream;
        WriteGifStream(stream, empty, params, progress);
        EXPECT_TRUE(aborted);
    }
}

TEST(GifWriter, SavesAndLoadsThroughTheFrontEnd) {
    // The file lives in gtest's temporary directory and is removed right after loading, before any
    // assertion can end the test.
    const std::string name = ::testing::TempDir() + "/vellinor_gif_front_end.gif";
    TIEImageIO io;
    FillWithColours(*io.IEBitmap(), 40, 30, 100);
    io.Params().GifXPos = 7;
    io.SaveFile(name);
    ASSERT_FALSE(io.AbortFlag);
    TIEImageIO reader;
    reader.LoadFile(name);
    std::remove(name.c_str());
    ASSERT_FALSE(reader.AbortFlag);
    EXPECT_TRUE(SamePixels(*io.IEBitmap(), *reader.IEBitmap()));
    EXPECT_EQ(reader.Params().GifXPos, 7);
    // Screen width is position plus image width: 7 + 40 = 47.
    EXPECT_EQ(reader.Params().GifScreenWidth, 47) << "the screen holds the image at its place";
    EXPECT_EQ(reader.Params().FileFormat, iofGIF);
}

} // namespace
} // namespace vellinor
