/*
 * Tests the GIF LZW encoder and decoder against each other and against hand-built code streams.
 * Encode runs GifLzwCompress into a memory stream. Decode feeds bytes to GifLzwDecompress from
 * offset 1 of a buffer and reports failure when the decoder leaves the stream where it began.
 * Noise makes repeatable pixel data with adjustable runs. The cases cover round trips, sub-block
 * layout, interlaced row order, a full code table, the code being defined, rejected streams and
 * streams the decoder accepts in part.
 */
#include "io/gif/GifLzw.h"

#include "GifFixtures.h"
#include "io/gif/GifInterlace.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>
#include <random>

namespace vellinor {
namespace {

using testing::SubBlocks;
using testing::TLzwCodeBuilder;

std::vector<uint8_t> Encode(const std::vector<uint8_t>& indexes, int width, int height, int bits,
                            bool interlaced = false) {
    TMemoryStream stream;
    GifLzwCompress(stream, height, width, bits, indexes, interlaced);
    return stream.Data();
}

// Decodes bytes; returns false when the decoder put the stream back.
bool Decode(const std::vector<uint8_t>& bytes, int width, int height, std::vector<uint8_t>& out,
            bool interlaced = false, int64_t* endPosition = nullptr) {
    std::vector<uint8_t> file = {0xAA}; // data start at a non-zero position
    file.insert(file.end(), bytes.begin(), bytes.end());
    TMemoryStream stream(file);
    stream.SetPosition(1);
    // Filling with 0xEE shows any pixel the decoder leaves untouched; the tests expect 0 at pixels
    // the data do not reach.
    out.assign(static_cast<size_t>(width) * height, 0xEE);
    GifLzwDecompress(stream, height, width, out, interlaced);
    // endPosition is relative to bytes, so a full read of well-formed data ends at bytes.size().
    if (endPosition != nullptr) *endPosition = stream.Position() - 1;
    // Failure is detected only as the position being back at 1.
    return stream.Position() != 1;
}

std::vector<uint8_t> Noise(size_t count, int bits, unsigned seed, int runBias) {
    std::mt19937 random(seed);
    std::vector<uint8_t> v(count);
    uint8_t last = 0;
    for (auto& x : v) {
        // runBias is the percentage chance of repeating the previous value; otherwise a value
        // below 2^bits is drawn, e.g. 0 to 7 for 3 bits. Fixed seeds keep each run the same.
        if (static_cast<int>(random() % 100) >= runBias)
            last = static_cast<uint8_t>(random() % (1u << bits));
        x = last;
    }
    return v;
}

TEST(GifLzw, RoundTripsEveryDepthAndShape) {
    struct Case {
        int width, height, bits, runBias;
    };
    // Sizes that fill the table several times, odd widths, one pixel, noise and runs.
    const Case cases[] = {{1, 1, 1, 0},      {7, 3, 1, 50},     {300, 200, 2, 30}, {513, 97, 3, 0},
                          {256, 256, 4, 80}, {1000, 50, 5, 10}, {640, 480, 6, 60}, {333, 333, 7, 0},
                          {800, 600, 8, 0},  {800, 600, 8, 95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " bits " << c.bits);
        const auto pixels = Noise(static_cast<size_t>(c.width) * c.height, c.bits,
                                  static_cast<unsigned>(c.width * 31 + c.bits), c.runBias);
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(::testing::PrintToString(interlaced));
            const auto bytes = Encode(pixels, c.width, c.height, c.bits, interlaced);
            // The minimum code size byte is never below 2, so 1-bit images are written with size
            // 2.
            EXPECT_EQ(bytes[0], std::max(c.bits, 2));
            std::vector<uint8_t> out;
            int64_t end = 0;
            ASSERT_TRUE(Decode(bytes, c.width, c.height, out, interlaced, &end));
            EXPECT_EQ(out, pixels);
            // The decoder must stop right after the zero-length terminator block.
            EXPECT_EQ(end, static_cast<int64_t>(bytes.size()))
                << "stream left after the terminator";
        }
    }
}

TEST(GifLzw, EncoderWritesSubBlocksOf254Bytes) {
    const auto pixels = Noise(100000, 8, 7, 0);
    const auto bytes = Encode(pixels, 1000, 100, 8);
    // Starts after the minimum code size byte and walks the block lengths until the terminator.
    size_t at = 1;
    std::vector<int> lengths;
    while (at < bytes.size() && bytes[at] != 0) {
        lengths.push_back(bytes[at]);
        at += 1 + bytes[at];
    }
    ASSERT_EQ(at + 1, bytes.size()) << "one zero terminator ends the data";
    ASSERT_GT(lengths.size(), 2u);
    // Every block but the last is 254 bytes long, not the 255 the format allows.
    for (size_t i = 0; i + 1 < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], 254);
    EXPECT_LE(lengths.back(), 254);
}

TEST(GifLzw, InterlacedDataIsStoredInTheFourPasses) {
    const int width = 3, height = 11;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint8_t>(y));
    // Read back without de-interlacing: the rows in storage order.
    std::vector<uint8_t> stored;
    ASSERT_TRUE(Decode(Encode(pixels, width, height, 4, true), width, height, stored, false));
    // Interlace passes: every eighth row from 0 (0, 8), every eighth from 4 (4), every fourth from
    // 2 (2, 6, 10), then the odd rows.
    const int expectedOrder[] = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};
    for (int s = 0; s < height; ++s)
        EXPECT_EQ(stored[static_cast<size_t>(s) * width], expectedOrder[s]) << "stored row " << s;
    EXPECT_EQ(GifStoredRowOrder(height, true),
              std::vector<int>(std::begin(expectedOrder), std::end(expectedOrder)));
}

// 1 + 4090 literal codes after the clear fill the table of a 2-bit stream
// exactly up to code 4095.
TLzwCodeBuilder FullTable() {
    TLzwCodeBuilder codes(2);
    codes.Clear();
    codes.Code(1);
    // Next free runs from 6 to 4096, so out[0] is 1 and out[1] to out[4090] are 2.
    while (codes.NextFree() < 4096)
        codes.Code(2);
    return codes;
}

TEST(GifLzw, FullTableKeepsDecodingUntilAClearCode) {
    const int width = 5000;
    std::vector<uint8_t> out;
    {
        // No clear code: the full table stays in use, as other decoders keep it.
        TLzwCodeBuilder codes = FullTable();
        // Code 3 adds no entry because next free is already 4096; it is still written at 12 bits.
        codes.Code(3);
        codes.Code(6); // the first entry: 1 2
        codes.End();
        ASSERT_TRUE(Decode(codes.Bytes(), width, 1, out));
        EXPECT_EQ(out[4090], 2);
        EXPECT_EQ(out[4091], 3);
        EXPECT_EQ(out[4092], 1);
        EXPECT_EQ(out[4093], 2);
        EXPECT_EQ(out[4094], 0) << "pixels the data does not reach are 0";
    }
    {
        TLzwCodeBuilder codes = FullTable();
        // The clear is written at 12 bits, then codes drop back to 3 bits, so 3 is read as a
        // literal and lands at out[4091].
        codes.Clear();
        codes.Code(3);
        codes.End();
        ASSERT_TRUE(Decode(codes.Bytes(), width, 1, out));
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[1], 2);
        EXPECT_EQ(out[4090], 2);
        EXPECT_EQ(out[4091], 3) << "the literal after the clear";
        EXPECT_EQ(out[4092], 0) << "pixels the data does not reach are 0";
        EXPECT_EQ(out[width - 1], 0);
    }
    {
        // The classic encoder may end right after the table filled.
        TLzwCodeBuilder codes = FullTable();
        codes.End();
        EXPECT_TRUE(Decode(codes.Bytes(), width, 1, out));
    }
}

TEST(GifLzw, DecodesTheCodeBeingDefinedAndGrowsTheCodeSize) {
    // 2-bit stream: 0, 1 (new 6 = "01"), 6 (new 7 = "10", the size grows to
    // 4 bits), 8 = the entry being defined ("01" + "0"), then a literal.
    TLzwCodeBuilder codes(2);
    codes.Clear();
    codes.Code(0);
    codes.Code(1);
    codes.Code(6);
    codes.Code(8);
    codes.Code(3);
    codes.End();
    std::vector<uint8_t> out;
    // Width 9 leaves the last pixel unwritten: the codes yield 1 + 1 + 2 + 3 + 1 = 8 pixels.
    ASSERT_TRUE(Decode(codes.Bytes(), 9, 1, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 0, 1, 0, 1, 0, 3, 0}));
}

TEST(GifLzw, ErrorsPutTheStreamBack) {
    std::vector<uint8_t> out;
    {
        SCOPED_TRACE("code above the next free code");
        TLzwCodeBuilder codes(2);
        codes.Clear();
        // Code 0 right after the clear adds no entry, so 7 is not yet defined.
        codes.Code(0);
        codes.Code(7); // next free is 6
        codes.End();
        EXPECT_FALSE(Decode(codes.Bytes(), 4, 1, out));
    }
    {
        SCOPED_TRACE("end code right after a clear with data left");
        TLzwCodeBuilder codes(2);
        codes.Clear();
        // The end code comes while all 4 pixels remain to be decoded, and more codes follow it.
        codes.End();
        for (int i = 0; i < 8; ++i)
            codes.Code(0);
        EXPECT_FALSE(Decode(codes.Bytes(), 4, 1, out));
    }
    // Sizes 12 and 200 are rejected; the data bytes after them are the same in both cases.
    for (uint8_t size : {uint8_t{12}, uint8_t{200}}) {
        SCOPED_TRACE(::testing::Message() << "minimum code size " << int(size));
        std::vector<uint8_t> bytes = {size};
        const auto blocks = SubBlocks({0x04, 0x00});
        bytes.insert(bytes.end(), blocks.begin(), blocks.end());
        EXPECT_FALSE(Decode(bytes, 4, 1, out));
    }
}

TEST(GifLzw, ToleratesWhatItCanDefine) {
    std::vector<uint8_t> out;
    {
        SCOPED_TRACE("more pixels than the image: the rest is dropped");
        const auto pixels = Noise(1000, 8, 3, 20);
        // Decoding into 30 x 3 keeps the first 90 pixels of the 100 x 10 data.
        ASSERT_TRUE(Decode(Encode(pixels, 100, 10, 8), 30, 3, out));
        EXPECT_TRUE(std::equal(out.begin(), out.end(), pixels.begin()));
    }
    {
        SCOPED_TRACE("data cut short: the rest is 0");
        const auto pixels = Noise(5000, 8, 5, 0);
        auto bytes = Encode(pixels, 100, 50, 8);
        // Halving the bytes drops the end code and the terminator; the first pixel still decodes
        // and the last is 0.
        bytes.resize(bytes.size() / 2);
        ASSERT_TRUE(Decode(bytes, 100, 50, out));
        EXPECT_EQ(out[0], pixels[0]);
        EXPECT_EQ(out.back(), 0);
    }
    {
        SCOPED_TRACE("no leading clear code; a first code past the table is 0");
        TLzwCodeBuilder codes(2);
        // The builder starts in the after-clear state, so 7 counts no entry; the decoder writes 0
        // for it, then 1, and the third pixel is not reached.
        codes.Code(7);
        codes.Code(1);
        codes.End();
        ASSERT_TRUE(Decode(codes.Bytes(), 3, 1, out));
        EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 0}));
    }
    {
        SCOPED_TRACE("empty data");
        // Minimum code size 2 and then the terminator: no codes at all, so every pixel is 0.
        ASSERT_TRUE(Decode({2, 0}, 2, 2, out));
        EXPECT_EQ(out, (std::vector<uint8_t>(4, 0)));
    }
    {
        SCOPED_TRACE("interlaced image of height 0 and a wide minimum code size");
        // Minimum size 11 gives a clear code of 2048 and 12-bit codes from the start, so 200 is a
        // literal.
        TLzwCodeBuilder codes(11);
        codes.Clear();
        codes.Code(200);
        codes.End();
        // An interlaced image of height 0 still reads through the stream without failing.
        EXPECT_TRUE(Decode(codes.Bytes(), 5, 0, out, true));
        ASSERT_TRUE(Decode(codes.Bytes(), 1, 1, out));
        EXPECT_EQ(out[0], 200);
    }
}

} // namespace
} // namespace vellinor
