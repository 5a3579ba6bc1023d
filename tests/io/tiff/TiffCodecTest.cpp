// The TIFF reader and writer: round trips of every compression at the depths
// the options page offers, sample layouts, byte orders, resolution units,
// multi-page files and appending, and files that lie about themselves.

#include "io/tiff/TiffCodec.h"

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/TIEImageIO.h"
#include "io/jpeg/JpegCodec.h"
#include "io/tiff/TiffDirectory.h"
#include "platform/BufferedStream.h"
#include "platform/Stream.h"
#include "tests/io/tiff/TiffFixture.h"
#include "tests/support/Pixels.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <zlib.h>
#include <zstd.h>

namespace vellinor {
namespace {

using testing::TTiffBuilder;

// Bundles an image reader with shortcuts to the bitmap it decoded and the parameters the read
// filled in. Tests hold it on the heap because Load hands it back as a unique_ptr.
struct TLoaded {
    TIEImageIO io;
    TIEBitmap& Bitmap() { return *io.IEBitmap(); }
    TIOParamsVals& Params() { return io.Params(); }
};

// Sets the frame index and the native-format switch before LoadBuffer, so both govern that read.
// Load asserts nothing, so each caller checks io.AbortFlag itself. With native true, depths such
// as 16-bit grey stay in formats like ie16g instead of being converted, as
// NativeFormatsKeepTheirDepth checks.
std::unique_ptr<TLoaded> Load(const std::vector<uint8_t>& bytes, int frame = 0,
                              bool native = false) {
    auto loaded = std::make_unique<TLoaded>();
    loaded->io.Params().SetFrameIndex(frame);
    loaded->io.SetNativePixelFormat(native);
    loaded->io.LoadBuffer(bytes, iofTIFF);
    return loaded;
}

// Writes one page into a fresh memory stream with append off. It expects a return of 1 and a clear
// abort flag when the save should work, and 0 with the flag set when it should not. The bytes come
// back either way. params is passed by reference because the writer writes back what it actually
// used, which several tests then inspect.
std::vector<uint8_t> Save(TIEBitmap& bitmap, TIOParamsVals& params, bool expectSuccess = true) {
    TMemoryStream out;
    bool abort = false;
    TIOProgressRec progress;
    // The writer reports failure through this pointer, so it must point at a bool that outlives
    // the call.
    progress.AbortFlagRef = &abort;
    EXPECT_EQ(WriteTiffStream(out, false, &bitmap, progress, params), expectSuccess ? 1 : 0);
    EXPECT_EQ(abort, !expectSuccess);
    return out.Data();
}

// The first directory of a file, for looking at the tags written.
struct TParsed {
    // Declared before Directory so the stream is built from the bytes before the constructor body
    // parses them.
    TMemoryStream Stream;
    TTiffDirectory Directory;
    explicit TParsed(const std::vector<uint8_t>& bytes) : Stream(bytes) {
        TTiffHeader header;
        // The header at offset 0 gives the byte order and the first directory's offset. A failure
        // here is recorded as a test failure, but construction still goes on.
        EXPECT_TRUE(ReadTiffHeader(Stream, 0, header));
        Directory = TTiffDirectory(Stream, 0, header);
        EXPECT_TRUE(Directory.Load(header.FirstIfd));
    }
};

// A colour picture with at most `colours` distinct colours (0: any).
std::unique_ptr<TIEBitmap> Picture(int colours, int width = 61, int height = 37) {
    // With colours 0 the channels are x*4, y*7 and x*y, each wrapped to a byte by the cast.
    // Otherwise every pixel takes a palette index in blocks 5 wide and 4 high. For example, (12,
    // 9) gives 12/5 + 9/4*3 = 8, taken modulo colours. The first channel, i*37 % 256, differs for
    // every index below 256 because 37 is odd, so each index gets its own colour.
    auto b = std::make_unique<TIEBitmap>(width, height, ie24RGB);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            TRGB c{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 7),
                   static_cast<uint8_t>((x * y) % 256)};
            if (colours > 0) {
                const int i = (x / 5 + y / 4 * 3) % colours;
                c = TRGB{static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i * 11),
                         static_cast<uint8_t>(255 - i * 13 % 256)};
            }
            b->SetRGB(x, y, c);
        }
    }
    return b;
}

using testing::ExpectSamePixels;

// Compression is the writer's own parameter value, not the TIFF tag code. Bits, Samples and
// FillOrder go straight into BitsPerSample, SamplesPerPixel and TiffFillOrder.
struct TRoundTrip {
    uint8_t Compression; // TiffCompression
    int Bits, Samples;
    int FillOrder;
};

class TiffRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(TiffRoundTrip, ReadsBackWhatWasWritten) {
    const TRoundTrip c = GetParam();
    // Colour sources allow any colour. Grey sources use 2^Bits colours, capped at 256 on the next
    // line: 2 for 1 bit, 16 for 4 bits, 256 for 8 bits. Each index can then land on one palette
    // entry.
    const int colours = c.Samples == 3 ? 0 : 1 << c.Bits;
    auto source = Picture(std::min(colours, 256));
    // A 1-bit case converts the picture to black and white, so fax and 1-bit coding get a bilevel
    // source.
    if (c.Bits == 1) source->ConvertTo(ie1g);
    TIOParamsVals params;
    params.TiffCompression = c.Compression;
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    params.TiffFillOrder = c.FillOrder;
    const auto bytes = Save(*source, params);
    auto loaded = Load(bytes);
    ASSERT_FALSE(loaded->io.AbortFlag);
    ExpectSamePixels(*source, loaded->Bitmap());
    // The reader must report exactly the compression, depth and sample count that were asked for.
    // So none of the instantiated combinations may fall back to another layout.
    EXPECT_EQ(loaded->Params().TiffCompression, c.Compression);
    EXPECT_EQ(loaded->Params().BitsPerSample, c.Bits);
    EXPECT_EQ(loaded->Params().SamplesPerPixel, c.Samples);
}

// There are 22 cases. Writer values 0, 5, 8 and 9 run at 1, 4 and 8 bits of grey and at 8-bit RGB.
// Values 1 to 4 run only at 1 bit. Fill order 2 appears only with values 3 and 4, because outside
// fax coding the writer resets it to 1.
INSTANTIATE_TEST_SUITE_P(
    OptionsPageChoices, TiffRoundTrip,
    ::testing::Values(TRoundTrip{0, 1, 1, 1}, TRoundTrip{0, 4, 1, 1}, TRoundTrip{0, 8, 1, 1},
                      TRoundTrip{0, 8, 3, 1}, TRoundTrip{5, 1, 1, 1}, TRoundTrip{5, 4, 1, 1},
                      TRoundTrip{5, 8, 1, 1}, TRoundTrip{5, 8, 3, 1}, TRoundTrip{8, 1, 1, 1},
                      TRoundTrip{8, 4, 1, 1}, TRoundTrip{8, 8, 1, 1}, TRoundTrip{8, 8, 3, 1},
                      TRoundTrip{9, 1, 1, 1}, TRoundTrip{9, 4, 1, 1}, TRoundTrip{9, 8, 1, 1},
                      TRoundTrip{9, 8, 3, 1}, TRoundTrip{1, 1, 1, 1}, TRoundTrip{2, 1, 1, 1},
                      TRoundTrip{3, 1, 1, 1}, TRoundTrip{4, 1, 1, 1}, TRoundTrip{4, 1, 1, 2},
                      TRoundTrip{3, 1, 1, 2}));

TEST(TiffWriter, LzwColourHasPredictorAndSortedTags) {
    auto source = Picture(0);
    TIOParamsVals params;
    params.TiffCompression = 5;
    TParsed file(Save(*source, params));
    // Tag 317 (Predictor) must be 2, horizontal differencing, and tag 259 (Compression) must be 5,
    // LZW.
    EXPECT_EQ(file.Directory.Int(317, 0), 2);
    EXPECT_EQ(file.Directory.Int(259, 0), 5);
    // The check uses a strict less-than, so the tags must be in ascending order with no tag
    // repeated.
    const auto& entries = file.Directory.Entries();
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].Tag, entries[i].Tag);
    // Values longer than their field sit at even offsets.
    for (int caseIndex = 0; const auto& e : entries) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // A negative ValuePosition is skipped, so only values stored outside their entry are held
        // to even offsets.
        const int64_t at = file.Directory.ValuePosition(e);
        if (at >= 0) {
            EXPECT_EQ(at % 2, 0) << e.Tag;
        }
    }
}

// Strips of about 512 KiB of row data: 3000 x 3 bytes a row, 58 rows a strip
// for 350 rows gives 6 strips and a seventh for the rest; deflate keeps one.
TEST(TiffWriter, StripsHoldAboutHalfAMegabyte) {
    // Each row is 3000 x 3 = 9000 bytes. 58 rows make 522000 bytes, just under 524288, while 59
    // rows would make 531000. 350 rows are 6 x 58 = 348 plus 2, which gives the seventh strip its
    // 2 rows.
    auto source = Picture(0, 3000, 350);
    struct TCase {
        uint8_t Compression;
        size_t Strips;
        int64_t RowsPerStrip;
    };
    for (int caseIndex = 0; const TCase& c : {TCase{0, 7, 58}, TCase{8, 7, 58}, TCase{9, 1, 350}}) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TIOParamsVals params;
        params.TiffCompression = c.Compression;
        const std::vector<uint8_t> bytes = Save(*source, params);
        TParsed file(bytes);
        // Tags 273 (StripOffsets) and 279 (StripByteCounts) must both have one value per strip,
        // and tag 278 (RowsPerStrip) must carry the row count.
        EXPECT_EQ(file.Directory.Count(273), c.Strips) << int{c.Compression};
        EXPECT_EQ(file.Directory.Count(279), c.Strips) << int{c.Compression};
        EXPECT_EQ(file.Directory.Int(278, 0), c.RowsPerStrip) << int{c.Compression};
        auto loaded = Load(bytes);
        ASSERT_FALSE(loaded->io.AbortFlag);
        ExpectSamePixels(*source, loaded->Bitmap());
    }
}

// CCITT is not for palette pictures: the save is uncompressed and says so
// in the parameters.
TEST(TiffWriter, CcittOnAPaletteImageFallsBackToUncompressed) {
    // Writer values 1 and 4 are tried on a picture with 200 colours and 8-bit, one-sample output.
    for (uint8_t compression : {1, 4}) {
        SCOPED_TRACE(::testing::PrintToString(compression));
        auto source = Picture(200);
        TIOParamsVals params;
        params.TiffCompression = compression;
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 1;
        TParsed file(Save(*source, params));
        // The writer rewrites the parameter to 0, so a caller reading params after the save sees
        // the fallback.
        EXPECT_EQ(params.TiffCompression, 0);
        EXPECT_EQ(file.Directory.Int(259, 0), 1);
        EXPECT_EQ(file.Directory.Int(262, -1), 3); // palette
    }
}

// JPEG and deflate take grey and palette pictures as they take colour ones:
// JPEG codes them in colour, deflate keeps their samples.
TEST(TiffWriter, JpegAndDeflateTakeGreyAndPalettePictures) {
    // Name labels the trace, Compression is the writer's value, and Grey picks a grey source over
    // a 200-colour one. Code and Samples are what tags 259 and 277 must hold afterwards.
    struct TCase {
        const char* Name;
        uint8_t Compression;
        bool Grey;
        int Code;    // Compression tag
        int Samples; // written
    };
    // JPEG (tag code 7) writes three samples even for one-sample input. Deflate (code 32946) keeps
    // one.
    for (const TCase& c :
         {TCase{"JPEG, palette", 7, false, 7, 3}, TCase{"JPEG, grey", 7, true, 7, 3},
          TCase{"deflate, palette", 10, false, 32946, 1},
          TCase{"deflate, grey", 10, true, 32946, 1}}) {
        SCOPED_TRACE(c.Name);
        auto source = Picture(c.Grey ? 0 : 200);
        if (c.Grey) source->ConvertTo(ie8g);
        TIOParamsVals params;
        params.TiffCompression = c.Compression;
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 1;
        TParsed file(Save(*source, params));
        EXPECT_EQ(file.Directory.Int(259, 0), c.Code);
        EXPECT_EQ(file.Directory.Int(277, 0), c.Samples);
        // SamplesPerPixel is written back too, so for JPEG it changes from the requested 1 to 3.
        EXPECT_EQ(params.SamplesPerPixel, c.Samples);
    }
}

// A grey photometric asked for on a colour picture writes grey levels, not
// a palette.
TEST(TiffWriter, GreyPhotometricOnAColourPictureWritesGrey) {
    // One and three samples are both requested. With photometric 1, BlackIsZero, the file holds
    // one sample either way.
    for (const int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        auto source = Picture(0);
        TIOParamsVals params;
        params.TiffPhotometric = 1;
        params.BitsPerSample = 8;
        params.SamplesPerPixel = samples;
        const auto bytes = Save(*source, params);
        TParsed file(bytes);
        EXPECT_EQ(file.Directory.Int(262, -1), 1);
        EXPECT_EQ(file.Directory.Int(277, 0), 1);
        auto loaded = Load(bytes);
        ASSERT_FALSE(loaded->io.AbortFlag);
        // The sample read back must be neutral grey and lie between the smallest and largest
        // channel of the source pixel. Any weighted mix of the channels passes, so no particular
        // grey formula is fixed.
        const TRGB c = source->GetRGB(30, 20), g = loaded->Bitmap().ReadAsRGB(30, 20);
        EXPECT_EQ(g.r, g.g);
        EXPECT_EQ(g.g, g.b);
        EXPECT_GE(g.r, std::min({c.r, c.g, c.b}));
        EXPECT_LE(g.r, std::max({c.r, c.g, c.b}));
    }
}

// Tiles, separate planes and a reversed bit order (outside fax coding) are
// not written: the parameters say what was.
TEST(TiffWriter, LayoutsNotWrittenAreSaidInTheParameters) {
    // Tiles, separate planes and fill order 2 are all requested on an LZW save, one of the layouts
    // where reversed bit order is not written.
    auto source = Picture(0);
    TIOParamsVals params;
    params.TiffCompression = 5;
    params.TiffTileSize = 256;
    params.TiffPlanarConfig = 2;
    params.TiffFillOrder = 2;
    TParsed file(Save(*source, params));
    // All three parameters are reset: tile size to -1 and planar configuration and fill order to
    // 1. The file has no tag 322 (TileWidth), and tags 284 and 266 are 1 or absent, since Int
    // falls back to 1.
    EXPECT_EQ(params.TiffTileSize, -1);
    EXPECT_EQ(params.TiffPlanarConfig, 1);
    EXPECT_EQ(params.TiffFillOrder, 1);
    EXPECT_FALSE(file.Directory.Has(322));
    EXPECT_EQ(file.Directory.Int(284, 1), 1);
    EXPECT_EQ(file.Directory.Int(266, 1), 1);
}

// One bit of two colours other than black and white: a two-entry palette,
// uncompressed when fax coding was asked for (fax data is black and white).
TEST(TiffWriter, TwoColoursOtherThanBlackAndWhiteKeepTheirColours) {
    // Writer values 0, 4, 5 and 8 are tried on a two-colour picture at 1 bit per sample.
    for (uint8_t compression : {0, 4, 5, 8}) {
        SCOPED_TRACE(::testing::PrintToString(compression));
        auto source = Picture(2);
        TIOParamsVals params;
        params.TiffCompression = compression;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        const std::vector<uint8_t> bytes = Save(*source, params);
        TParsed file(bytes);
        EXPECT_EQ(file.Directory.Int(262, -1), 3); // palette
        EXPECT_EQ(file.Directory.Int(258, -1), 1);
        // Values 0 and 4 both store tag code 1, no compression; 4 is the fax request that falls
        // back. Value 5 stores LZW (5) and value 8 stores PackBits (32773).
        EXPECT_EQ(file.Directory.Int(259, -1), compression == 4   ? 1
                                               : compression == 0 ? 1
                                               : compression == 5 ? 5
                                                                  : 32773);
        auto loaded = Load(bytes);
        ASSERT_FALSE(loaded->io.AbortFlag);
        ExpectSamePixels(*source, loaded->Bitmap());
    }
}

// Each CCITT group carries its own options tag and not the other group's.
TEST(TiffWriter, CcittFilesCarryOnlyTheirGroupsOptionsTag) {
    // A 40 x 12 bilevel checkerboard of 5 x 3 blocks: a bit is set where x/5 + y/3 is even.
    auto source = std::make_unique<TIEBitmap>(40, 12, ie1g);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x / 5 + y / 3) % 2 == 0) source->SetBit(x, y, true);
    struct TCase {
        uint8_t Compression;
        int64_t Stored;
        int64_t T4Options; // -1: absent
        int64_t T6Options;
    };
    // Writer values 2 and 3 both store code 3, Group 3. They differ in tag 292 (T4Options): 0 for
    // one-dimensional and 1, the two-dimensional bit, for value 3. Value 4 stores code 4, Group 4,
    // with tag 293 (T6Options) 0. A -1 means the tag must be absent.
    for (const TCase& c : {TCase{2, 3, 0, -1}, TCase{3, 3, 1, -1}, TCase{4, 4, -1, 0}}) {
        SCOPED_TRACE(::testing::PrintToString(c.Compression));
        TIOParamsVals params;
        params.TiffCompression = c.Compression;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        const auto bytes = Save(*source, params);
        TParsed file(bytes);
        EXPECT_EQ(file.Directory.Int(259, 0), c.Stored);
        EXPECT_EQ(file.Directory.Int(292, -1), c.T4Options);
        EXPECT_EQ(file.Directory.Int(293, -1), c.T6Options);
        auto loaded = Load(bytes);
        ASSERT_FALSE(loaded->io.AbortFlag);
        ExpectSamePixels(*source, loaded->Bitmap());
    }
}

// Old-style JPEG (6) is asked for but new-style written: readers warn about
// every old-style file. The parameters say what was written.
TEST(TiffWriter, JpegStripsRoundTripAColourPicture) {
    // A smooth 64 x 48 gradient whose green channel is y*5, gentle enough for lossy coding to stay
    // close.
    auto source = std::make_unique<TIEBitmap>(64, 48, ie24RGB);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            source->SetRGB(x, y,
                           TRGB{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 90});
    for (uint8_t compression : {7, 6}) {
        SCOPED_TRACE(::testing::PrintToString(compression));
        TIOParamsVals params;
        params.TiffCompression = compression;
        const auto bytes = Save(*source, params);
        // Both requests come back as 7 in the parameters, so asking for 6 ends up as new-style
        // JPEG.
        EXPECT_EQ(params.TiffCompression, 7);
        TParsed file(bytes);
        EXPECT_EQ(file.Directory.Int(259, 0), 7);
        // Tag 262 value 6 is YCbCr.
        EXPECT_EQ(file.Directory.Int(262, -1), 6); // YCbCr
        auto loaded = Load(bytes);
        ASSERT_FALSE(loaded->io.AbortFlag);
        EXPECT_EQ(loaded->Params().TiffCompression, 7);
        ASSERT_EQ(loaded->Bitmap().Width(), 64);
        ASSERT_EQ(loaded->Bitmap().Height(), 48);
        // JPEG is lossy, so the test takes the mean absolute green difference over all 3072 pixels
        // and requires it to stay under 3 levels.
        double difference = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                difference += std::abs(loaded->Bitmap().GetRGB(x, y).g - source->GetRGB(x, y).g);
        EXPECT_LT(difference / (64 * 48), 3) << int(compression);
    }
}

// The segments of a baseline JPEG: quantization tables by number, Huffman
// tables (counts and values) by class and number, and the entropy-coded data.
struct TJpegParts {
    // Each map is keyed by the table number, the low four bits of the table's first byte. Dc and
    // Ac hold the 16 code counts followed by the symbol values, without that first byte.
    std::map<int, std::vector<uint8_t>> Quantization;
    std::map<int, std::vector<uint8_t>> Dc, Ac;
    std::vector<uint8_t> Scan;
};

// Starts at 2 to step over the start-of-image marker. Each segment is FF, a marker byte and a
// big-endian length that counts itself, so the body runs from p+4 to p+2+length. The walk stops at
// a byte that is not FF, at a stream too short for another header, or after the scan header.
TJpegParts SplitJpeg(const std::vector<uint8_t>& jpeg) {
    TJpegParts parts;
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        const int marker = jpeg[p + 1];
        const size_t length = static_cast<size_t>(jpeg[p + 2] << 8 | jpeg[p + 3]);
        const std::vector<uint8_t> body(jpeg.begin() + static_cast<std::ptrdiff_t>(p + 4),
                                        jpeg.begin() + static_cast<std::ptrdiff_t>(p + 2 + length));
        if (marker == 0xDB) {
            // Steps over 65-byte entries: one byte of precision and number, then 64 one-byte
            // values. So it expects 8-bit quantization tables.
            for (size_t i = 0; i + 65 <= body.size(); i += 65)
                parts.Quantization[body[i] & 15].assign(
                    body.begin() + static_cast<std::ptrdiff_t>(i + 1),
                    body.begin() + static_cast<std::ptrdiff_t>(i + 65));
        } else if (marker == 0xC4) {
            // Each Huffman entry is a class and number byte, 16 counts and as many values as the
            // counts add up to. Counts summing to 12 make a 29-byte entry, and i moves on by that
            // much.
            for (size_t i = 0; i + 17 <= body.size();) {
                size_t values = 0;
                for (size_t k = 0; k < 16; ++k)
                    values += body[i + 1 + k];
                // Class 0 in the high four bits is a DC table. Anything else goes to the AC map.
                auto& table = (body[i] >> 4) == 0 ? parts.Dc : parts.Ac;
                table[body[i] & 15].assign(body.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                           body.begin() +
                                               static_cast<std::ptrdiff_t>(i + 17 + values));
                i += 17 + values;
            }
        } else if (marker == 0xDA) {
            // The entropy-coded data starts right after the scan header. It runs to two bytes
            // before the end, leaving out the closing end-of-image marker, which must be the last
            // two bytes.
            parts.Scan.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(p + 2 + length),
                              jpeg.end() - 2);
            break;
        }
        p += 2 + length;
    }
    return parts;
}

// Old-style JPEG of the first kind: the tables in JPEGQTables, JPEGDCTables
// and JPEGACTables, the strip only entropy-coded data, no RowsPerStrip.
// The JPEG stream decoded with chroma upsampled smoothly (libjpeg's way) or
// each sample repeated over its block (libtiff's raw way).
std::unique_ptr<TIEBitmap> DecodeJpeg(const std::vector<uint8_t>& jpeg, bool smooth) {
    // The decoded picture is returned even if the decode aborted. The abort is recorded as a test
    // failure.
    auto picture = std::make_unique<TIEBitmap>();
    TMemoryStream stream(jpeg);
    TIOParamsVals params;
    bool aborted = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &aborted;
    TJpegReadOptions options;
    // Switches the JPEG reader between smooth chroma upsampling and repeating each chroma sample.
    options.FancyUpsampling = smooth;
    ReadJpegStream(stream, *picture, params, progress, options);
    EXPECT_FALSE(aborted);
    return picture;
}

// Tables in tags, as the oldest writers left them. With YCbCrSubSampling
// tagged, libtiff (and Pillow through it) repeats each chroma sample over
// its block; without the tag, libjpeg upsamples it smoothly.
TEST(TiffReader, OldStyleJpegWithTablesInTags) {
    auto source = Picture(0, 64, 48);
    TIEImageIO encoder;
    encoder.IEBitmap()->CopyFrom(*source);
    TMemoryStream jpegStream;
    // The library's own JPEG writer makes the stream. Its tables and scan are then moved into tags
    // and a strip.
    encoder.SaveStreamByFormat(jpegStream, iofJPEG);
    ASSERT_FALSE(encoder.AbortFlag);
    const std::vector<uint8_t> jpeg = jpegStream.Data();

    const TJpegParts parts = SplitJpeg(jpeg);
    // One luma and one chroma table of each kind are needed, because threeOf looks up table
    // numbers 0 and 1.
    ASSERT_EQ(parts.Quantization.size(), 2u);
    ASSERT_EQ(parts.Dc.size(), 2u);
    ASSERT_FALSE(parts.Scan.empty());
    TTiffBuilder b;
    const uint32_t strip = b.Data(parts.Scan);
    // Stores tables 0 and 1 in the file once each and returns three offsets, one for each of Y, Cb
    // and Cr. The two chroma components share the chroma offset.
    auto threeOf = [&b](const std::map<int, std::vector<uint8_t>>& tables) {
        const uint32_t luma = b.Data(tables.at(0)), chroma = b.Data(tables.at(1));
        return std::vector<uint64_t>{luma, chroma, chroma};
    };
    // A 64 x 48 picture with three 8-bit samples. Compression 6 and photometric 6 make it
    // old-style JPEG in YCbCr, and the scan is the only strip. Tag 512 (JPEGProc) is 1, baseline,
    // and tags 519 to 521 point at the quantization, DC and AC tables.
    b.Tag(256, 4, {64});
    b.Tag(257, 4, {48});
    b.Tag(258, 3, {8, 8, 8});
    b.Tag(259, 3, {6});
    b.Tag(262, 3, {6});
    b.Tag(273, 4, {strip});
    b.Tag(277, 3, {3});
    b.Tag(279, 4, {parts.Scan.size()});
    b.Tag(512, 3, {1});
    b.Tag(519, 4, threeOf(parts.Quantization));
    b.Tag(520, 4, threeOf(parts.Dc));
    b.Tag(521, 4, threeOf(parts.Ac));
    // The same builder is reused, so the tagged case must run first: tag 530 is added and then
    // removed. A tagged file must match the repeated-sample decode, and an untagged one the smooth
    // decode.
    for (const bool tagged : {true, false}) {
        SCOPED_TRACE(tagged ? "subsampling tagged" : "no subsampling tag");
        // Our JPEG writer samples chroma 2 x 2, the tag's default.
        if (tagged)
            b.Tag(530, 3, {2, 2});
        else
            b.Remove(530);
        auto loaded = Load(b.Bytes());
        ASSERT_FALSE(loaded->io.AbortFlag) << loaded->io.AbortReason;
        ExpectSamePixels(*DecodeJpeg(jpeg, !tagged), loaded->Bitmap());
    }
    // The two ways differ, so the test tells them apart.
    auto smooth = DecodeJpeg(jpeg, true), repeated = DecodeJpeg(jpeg, false);
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            differing += smooth->ReadAsRGB(x, y) == repeated->ReadAsRGB(x, y) ? 0 : 1;
    EXPECT_GT(differing, 100);
}

TEST(TiffWriter, BlackAndWhiteG4IsWhiteIsZero) {
    auto source = Picture(2);
    // The two-colour picture is made black and white first, so Group 4 coding applies instead of
    // the palette fallback.
    source->ConvertTo(ie1g);
    TIOParamsVals params;
    params.TiffCompression = 4;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    TParsed file(Save(*source, params));
    EXPECT_EQ(file.Directory.Int(259, 0), 4);
    // Photometric 0 is WhiteIsZero.
    EXPECT_EQ(file.Directory.Int(262, -1), 0);
}

TEST(TiffWriter, AlphaBecomesAFourthUnassociatedSample) {
    auto source = Picture(0, 20, 10);
    TIEBitmap* alpha = source->AlphaPlane();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            alpha->Row(y)[x] = static_cast<uint8_t>(x * 12);
    TIOParamsVals params;
    params.TiffCompression = 5;
    const auto bytes = Save(*source, params);
    TParsed file(bytes);
    EXPECT_EQ(file.Directory.Int(277, 0), 4);
    // Tag 338 (ExtraSamples) value 2 marks the fourth sample as unassociated alpha.
    EXPECT_EQ(file.Directory.Int(338, 0), 2);
    EXPECT_EQ(params.SamplesPerPixel, 4); // what was written
    auto loaded = Load(bytes);
    ExpectSamePixels(*source, loaded->Bitmap());
    ASSERT_TRUE(loaded->Bitmap().HasAlphaPlane());
    EXPECT_EQ(loaded->Bitmap().AlphaPlane()->Row(3)[7], 84);
}

// The bytes are written first into memory and then into a counting stream with the same
// parameters. The two sizes must match for each writer value, including the compressed ones. Only
// the size is compared.
TEST(TiffWriter, WritesTheSameBytesIntoACountingStream) {
    for (uint8_t compression : {0, 5, 8, 9}) {
        SCOPED_TRACE(::testing::PrintToString(compression));
        auto source = Picture(0, 300, 200);
        TIOParamsVals params;
        params.TiffCompression = compression;
        const auto bytes = Save(*source, params);
        TCountingStream counting;
        bool abort = false;
        TIOProgressRec progress;
        progress.AbortFlagRef = &abort;
        EXPECT_EQ(WriteTiffStream(counting, false, source.get(), progress, params), 1);
        EXPECT_FALSE(abort);
        EXPECT_EQ(counting.Size(), static_cast<int64_t>(bytes.size())) << int(compression);
    }
}

TEST(TiffWriter, AppendAtFrameIndexZeroMakesTheFirstPage) {
    auto a = Picture(0, 8, 8), b = Picture(3, 9, 5), c = Picture(5, 4, 6);
    TIOParamsVals params;
    TMemoryStream file;
    bool abort = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &abort;
    // The first write has append off and returns 1. Each append returns the number of pages in the
    // file after it, which is 2 and then 3.
    ASSERT_EQ(WriteTiffStream(file, false, a.get(), progress, params), 1);
    // Frame index 1 places the second page after the first.
    params.TiffFrameIndex = 1;
    // Each append starts from the beginning of the stream, where the existing file's header is.
    file.Seek(0, TSeekOrigin::soBeginning);
    ASSERT_EQ(WriteTiffStream(file, true, b.get(), progress, params), 2);
    // Frame index 0 puts the third page in front, so the pages end up in the order c, a, b. The
    // expected array below follows that order.
    params.TiffFrameIndex = 0;
    file.Seek(0, TSeekOrigin::soBeginning);
    ASSERT_EQ(WriteTiffStream(file, true, c.get(), progress, params), 3);
    ASSERT_FALSE(abort);
    TIEBitmap* expected[] = {c.get(), a.get(), b.get()};
    for (int frame = 0; frame < 3; ++frame) {
        auto loaded = Load(file.Data(), frame);
        ASSERT_FALSE(loaded->io.AbortFlag);
        EXPECT_EQ(loaded->Params().FrameCount(), 3);
        ExpectSamePixels(*expected[frame], loaded->Bitmap());
    }
}

TEST(TiffWriter, AppendRefusesBigEndianAndOtherStreams) {
    auto a = Picture(0, 4, 4);
    TIOParamsVals params;
    // The two cases are a big-endian TIFF from the builder and a stream that begins with BM, so it
    // is not TIFF.
    for (int caseIndex = 0;
         const std::vector<uint8_t>& bytes :
         {TTiffBuilder(true).Bytes(), std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0, 0}}) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TMemoryStream file(bytes);
        bool abort = false;
        TIOProgressRec progress;
        progress.AbortFlagRef = &abort;
        // The append must return 0, set the abort flag and leave the stream's bytes exactly as
        // they were.
        EXPECT_EQ(WriteTiffStream(file, true, a.get(), progress, params), 0);
        EXPECT_TRUE(abort);
        EXPECT_EQ(file.Data(), bytes);
    }
}

TEST(TiffReader, BigEndianSixteenBitGreyTakesHighBytes) {
    // Read big-endian, these are the 16-bit samples 0x1234, 0xABCD and 0x0ABC.
    const std::vector<uint8_t> pixels = {0x12, 0x34, 0xAB, 0xCD, 0x0A, 0xBC};
    for (bool molli : {false, true}) {
        SCOPED_TRACE(::testing::PrintToString(molli));
        TTiffBuilder b(true);
        b.Image(3, 1, 1, 16, 1, pixels);
        // Tag 305 (Software) is set to this string. For that writer's files the reader takes bits
        // 4 to 11 of each sample, treating it as 12-bit: 0x1234 gives 0x23, 0xABCD gives 0xBC and
        // 0x0ABC gives 0xAB. Plain files take the high byte.
        if (molli) b.Ascii(305, "Look@Molli v1.1 (c)");
        auto loaded = Load(b.Bytes());
        ASSERT_FALSE(loaded->io.AbortFlag);
        ASSERT_EQ(loaded->Bitmap().PixelFormat(), ie24RGB);
        // The bool molli picks the row, so false checks high bytes and true checks bits 4 to 11.
        const uint8_t expected[2][3] = {{0x12, 0xAB, 0x0A}, {0x23, 0xBC, 0xAB}};
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(loaded->Bitmap().GetRGB(x, 0).g, expected[molli][x]) << x;
    }
}

// Sets a LONG tag of the first directory of a little-endian file.
void PatchLong(std::vector<uint8_t>& file, uint16_t tag, uint32_t value) {
    // Reads the first directory's offset from header bytes 4 to 7 and the entry count that starts
    // it. Entries are 12 bytes: tag, type, count, then the value at +8. The values are copied as
    // host integers, so this relies on both the file and the host being little-endian. Only a LONG
    // held inside its entry can be patched. A wrong type stops the function through ASSERT_EQ.
    uint32_t ifd = 0;
    std::memcpy(&ifd, file.data() + 4, 4);
    uint16_t count = 0;
    std::memcpy(&count, file.data() + ifd, 2);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* entry = file.data() + ifd + 2 + 12 * i;
        uint16_t t = 0, type = 0;
        std::memcpy(&t, entry, 2);
        std::memcpy(&type, entry + 2, 2);
        if (t != tag) continue;
        ASSERT_EQ(type, 4) << tag;
        std::memcpy(entry + 8, &value, 4);
        return;
    }
    ADD_FAILURE() << "no tag " << tag;
}

// A fax strip whose height field claims far more rows than its data codes:
// the rows the data reached are read, the picture is truncated, and nothing
// is decoded past the end of the data.
TEST(TiffReader, AFaxStripThatEndsBeforeItsClaimedRowsIsTruncated) {
    for (const uint8_t compression : {2, 3, 4}) {
        SCOPED_TRACE(static_cast<int>(compression));
        auto source = Picture(0, 64, 20);
        source->ConvertTo(ie1g);
        TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TiffCompression = compression;
        std::vector<uint8_t> file = Save(*source, params);
        // Setting both ImageLength (257) and RowsPerStrip (278) to 50000 keeps the 20 coded rows
        // in one strip that claims 50000.
        PatchLong(file, 257, 50000);
        PatchLong(file, 278, 50000);
        auto loaded = Load(file);
        ASSERT_FALSE(loaded->io.AbortFlag) << loaded->io.AbortReason;
        // The read does not abort. It sets a warning that counts the decoded rows against the
        // claimed ones and keeps the claimed height.
        EXPECT_EQ(loaded->io.Warning, "truncated: 20 of 50000 rows");
        TIEBitmap& b = loaded->Bitmap();
        ASSERT_EQ(b.Height(), 50000);
        // Samples rows 0, 7 and 14 at every fifth column, all within the 20 rows the data really
        // codes.
        for (int y = 0; y < 20; y += 7)
            for (int x = 0; x < 64; x += 5)
                EXPECT_EQ(b.GetBit(x, y), source->GetBit(x, y)) << x << "," << y;
    }
}

// BitsPerSample may list more values than there are samples; as libtiff
// does, the first SamplesPerPixel of them count.
TEST(TiffReader, BitsPerSampleValuesBeyondTheSamplesAreIgnored) {
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60};
    TTiffBuilder b;
    // Two RGB pixels of 8 bits with photometric 2. The second pixel, 40, 50, 60, reads as TRGB{60,
    // 50, 40} because TRGB is blue, green, red.
    b.Image(2, 1, 3, 8, 2, pixels);
    // The fourth value, 16, has no sample to belong to and must not cause an abort.
    b.Tag(258, 3, {8, 8, 8, 16});
    auto loaded = Load(b.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag) << loaded->io.AbortReason;
    EXPECT_EQ(loaded->Bitmap().GetRGB(1, 0), (TRGB{60, 50, 40}));
}

// ZSTD strips, and signed 16-bit grey moved up by half the range: -32768
// reads as 0, 0 as 32768.
TEST(TiffReader, ZstdSignedSixteenBitGrey) {
    const std::vector<int16_t> samples = {-32768, -1, 0, 1, 32767, 1234};
    std::vector<uint8_t> raw;
    for (const int16_t s : samples) {
        // Each sample is stored little-endian, low byte first, matching the builder's byte order.
        const auto u = static_cast<uint16_t>(s);
        raw.push_back(static_cast<uint8_t>(u));
        raw.push_back(static_cast<uint8_t>(u >> 8));
    }
    std::vector<uint8_t> packed(ZSTD_compressBound(raw.size()));
    // Compresses at level 9 and then shrinks the buffer to the size actually produced.
    packed.resize(ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 9));
    TTiffBuilder b;
    // Compression code 50000 is ZSTD. Six samples fill the 3 x 2 grey picture.
    b.Image(3, 2, 1, 16, 1, packed, 50000);
    b.Tag(339, 3, {2}); // SampleFormat: signed
    for (const bool native : {false, true}) {
        SCOPED_TRACE(native);
        auto loaded = Load(b.Bytes(), 0, native);
        ASSERT_FALSE(loaded->io.AbortFlag) << loaded->io.AbortReason;
        TIEBitmap& bitmap = loaded->Bitmap();
        for (size_t i = 0; i < samples.size(); ++i) {
            const int x = static_cast<int>(i % 3), y = static_cast<int>(i / 3);
            // The sum is taken in int and always lands in 0 to 65535. For example, -1 gives 32767
            // and 1234 gives 34002, which is 0x84D2.
            const auto level = static_cast<uint16_t>(samples[i] + 32768);
            if (native) {
                ASSERT_EQ(bitmap.PixelFormat(), ie16g);
                uint16_t value;
                std::memcpy(&value, bitmap.Row(y) + 2 * x, 2);
                EXPECT_EQ(value, level) << i;
            } else {
                // Without the native format only the high byte survives: 34002 reads as 132.
                EXPECT_EQ(bitmap.ReadAsRGB(x, y).g, level >> 8) << i;
            }
        }
    }
}

// Fill order 2 reverses the bits of every byte, whatever the sample depth.
TEST(TiffReader, FillOrderTwoReversesEveryByteOfDeepSamples) {
    // Reverses the eight bits of one byte. The test data is built from it so that undoing fill
    // order 2 gives the plain bytes back.
    auto reversed = [](uint8_t b) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i)
            r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
        return r;
    };
    for (int compression : {1, 32773}) {
        SCOPED_TRACE(compression);
        // Once each byte is reversed back, the pairs read as little-endian 0x1234 and 0xFF80.
        // Their high bytes, 0x12 and 0xFF, are the expected greys, so bit reversal comes before
        // the bytes are joined into 16-bit samples.
        std::vector<uint8_t> data = {reversed(0x34), reversed(0x12), reversed(0x80),
                                     reversed(0xFF)};
        // The PackBits header byte is reversed as well, so the reader must undo the fill order
        // before PackBits decoding.
        if (compression == 32773) data.insert(data.begin(), reversed(3)); // a literal run of 4
        TTiffBuilder b;
        b.Image(2, 1, 1, 16, 1, data, compression);
        b.Tag(266, 3, {2});
        auto loaded = Load(b.Bytes());
        ASSERT_FALSE(loaded->io.AbortFlag);
        EXPECT_EQ(loaded->Bitmap().GetRGB(0, 0), (TRGB{0x12, 0x12, 0x12}));
        EXPECT_EQ(loaded->Bitmap().GetRGB(1, 0), (TRGB{0xFF, 0xFF, 0xFF}));
    }
}

TEST(TiffReader, CentimetreResolutionBecomesInches) {
    TTiffBuilder b;
    b.Image(1, 1, 1, 8, 1, {7});
    // Tags 282 and 283 are RATIONALs of 118/1 and 59/1. Tag 296 (ResolutionUnit) value 3 means
    // centimetres.
    b.Tag(282, 5, {118, 1});
    b.Tag(283, 5, {59, 1});
    b.Tag(296, 3, {3});
    auto loaded = Load(b.Bytes());
    // 118 x 2.54 = 299.72 and 59 x 2.54 = 149.86. The integer resolutions drop the fraction and
    // give 299 and 149, while the Exif value keeps 299.72.
    EXPECT_EQ(loaded->Params().ResolutionX(), 299);
    EXPECT_EQ(loaded->Params().ResolutionY(), 149);
    EXPECT_NEAR(loaded->Params().ExifResolutionX, 299.72, 1e-9);
}

// Two pixels written with the given photometric, sample count and depth, and the two colours they
// must read as.
struct TLayoutCase {
    const char* Name;
    int Photometric, Samples, Bits;
    std::vector<uint8_t> Pixels; // two pixels
    TRGB First, Second;
};

class TiffLayouts : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(TiffLayouts, ConvertToColour) {
    const TLayoutCase& c = GetParam();
    TTiffBuilder b;
    b.Image(2, 1, c.Samples, c.Bits, c.Photometric, c.Pixels);
    // 48 ColorMap values are 16 red, 16 green and 16 blue levels for 4-bit indexes. Only red entry
    // 1 is non-zero, so index 1 is full red and every other index is black. Only the palette4 case
    // uses photometric 3.
    if (c.Photometric == 3)
        b.Tag(320, 3, {0, 65535, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto loaded = Load(b.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    EXPECT_EQ(loaded->Bitmap().GetRGB(0, 0), c.First);
    EXPECT_EQ(loaded->Bitmap().GetRGB(1, 0), c.Second);
}

// TRGB is blue, green, red.
INSTANTIATE_TEST_SUITE_P(
    Samples, TiffLayouts,
    ::testing::Values(
        TLayoutCase{"grey2", 1, 1, 2, {0x6C}, {85, 85, 85}, {170, 170, 170}},
        TLayoutCase{"grey4WhiteIsZero", 0, 1, 4, {0x3F}, {204, 204, 204}, {0, 0, 0}},
        TLayoutCase{"grey16", 1, 1, 16, {0x34, 0x12, 0xFF, 0x80}, {18, 18, 18}, {128, 128, 128}},
        TLayoutCase{"rgb16", 2, 3, 16, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}, {3, 2, 1}, {6, 5, 4}},
        TLayoutCase{"cmyk", 5, 4, 8, {0, 0, 0, 0, 255, 0, 0, 0}, {255, 255, 255}, {255, 255, 0}},
        TLayoutCase{"lab", 8, 3, 8, {255, 0, 0, 0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
        TLayoutCase{"palette4", 3, 1, 4, {0x10}, {0, 0, 255}, {0, 0, 0}},
        TLayoutCase{"greyAlpha", 1, 2, 8, {10, 255, 20, 0}, {10, 10, 10}, {20, 20, 20}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Samples of `bits` bits packed most significant first, rows padded to bytes.
std::vector<uint8_t> PackSamples(const std::vector<int>& samples, int perRow, int bits) {
    // Rows are rounded up to whole bytes. For example, 13 x 7 = 91 one-bit samples make 12 bytes.
    // The shift puts each sample just below the samples before it in its byte. Bits must divide 8
    // so that no sample crosses a byte, and the sample count must be a multiple of perRow.
    const int rowBytes = (perRow * bits + 7) / 8;
    std::vector<uint8_t> out(samples.size() / static_cast<size_t>(perRow) *
                             static_cast<size_t>(rowBytes));
    for (size_t i = 0; i < samples.size(); ++i) {
        const size_t row = i / static_cast<size_t>(perRow);
        const size_t bit = (i % static_cast<size_t>(perRow)) * static_cast<size_t>(bits);
        out[row * static_cast<size_t>(rowBytes) + bit / 8] |=
            static_cast<uint8_t>(samples[i] << (8 - bits - static_cast<int>(bit % 8)));
    }
    return out;
}

// Many sub-byte samples per pixel, chunky and in planes (the fast unpacking
// paths): both read as the samples say, RGB being the first three of seven.
TEST(TiffReader, SubByteSamplesInPlanesMatchChunky) {
    // Seven samples with photometric 2 are RGB plus four extra samples. Widths of 13 leave partly
    // filled bytes at the end of every row.
    const int width = 13, height = 3, samples = 7;
    for (int bits : {1, 2, 4}) {
        SCOPED_TRACE(bits);
        const int max = (1 << bits) - 1;
        std::vector<int> chunky;
        std::vector<std::vector<int>> planes(samples);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int s = 0; s < samples; ++s) {
                    // The same value goes into the interleaved list and into its plane, so both
                    // files hold identical samples.
                    const int v = (x * 3 + y * 5 + s * 7) % (max + 1);
                    chunky.push_back(v);
                    planes[static_cast<size_t>(s)].push_back(v);
                }
        TTiffBuilder chunkyFile;
        chunkyFile.Image(width, height, samples, bits, 2,
                         PackSamples(chunky, width * samples, bits));
        // Four ExtraSamples values of 0 mark the four samples after RGB as unspecified.
        chunkyFile.Tag(338, 3, {0, 0, 0, 0});
        TTiffBuilder planarFile;
        // The image is built with no data. Tags 273 and 279 are then replaced with one strip per
        // plane, and tag 284 is set to 2, separate planes.
        planarFile.Image(width, height, samples, bits, 2, {});
        std::vector<uint64_t> offsets, counts;
        for (const auto& plane : planes) {
            const auto packed = PackSamples(plane, width, bits);
            offsets.push_back(planarFile.Data(packed));
            counts.push_back(packed.size());
        }
        planarFile.Tag(273, 4, offsets);
        planarFile.Tag(279, 4, counts);
        planarFile.Tag(284, 3, {2});
        planarFile.Tag(338, 3, {0, 0, 0, 0});
        auto fromChunky = Load(chunkyFile.Bytes());
        auto fromPlanes = Load(planarFile.Bytes());
        ASSERT_FALSE(fromChunky->io.AbortFlag);
        ASSERT_FALSE(fromPlanes->io.AbortFlag);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
                auto level = [&](int s) {
                    // Scales a sample to 8 bits as v * 255 / max. A 2-bit value of 1 gives 85.
                    return static_cast<uint8_t>((x * 3 + y * 5 + s * 7) % (max + 1) * 255 / max);
                };
                const TRGB expected{level(2), level(1), level(0)};
                EXPECT_EQ(fromChunky->Bitmap().GetRGB(x, y), expected);
                EXPECT_EQ(fromPlanes->Bitmap().GetRGB(x, y), expected);
            }
    }
}

TEST(TiffReader, AssociatedAlphaIsDividedOut) {
    TTiffBuilder b;
    b.Image(1, 1, 4, 8, 2, {50, 100, 25, 128});
    // ExtraSamples 1 makes the fourth sample associated, premultiplied, alpha.
    b.Tag(338, 3, {1});
    auto loaded = Load(b.Bytes());
    ASSERT_TRUE(loaded->Bitmap().HasAlphaPlane());
    EXPECT_EQ(loaded->Bitmap().AlphaPlane()->Row(0)[0], 128);
    // Each colour is divided by alpha/255 and truncated. 50 x 255 / 128 gives 99 for red, 100
    // gives 199 for green and 25 gives 49 for blue, written blue first as TRGB{49, 199, 99}.
    EXPECT_EQ(loaded->Bitmap().GetRGB(0, 0), (TRGB{49, 199, 99}));
}

TEST(TiffReader, YCbCrUnitsAndSubsamplingRules) {
    // 2 x 1 units: Y0 Y1 Cb Cr; grey when Cb = Cr = 128.
    const std::vector<uint8_t> units = {10, 200, 128, 128, 60, 60, 255, 128};
    // Rebuilds the four-pixel YCbCr file with the given tag 530 (YCbCrSubSampling) values, so each
    // call tests one subsampling pair.
    auto make = [&](uint64_t h, uint64_t v) {
        TTiffBuilder b;
        b.Image(4, 1, 3, 8, 6, units);
        b.Tag(530, 3, {h, v});
        return b.Bytes();
    };
    auto loaded = Load(make(2, 1));
    ASSERT_FALSE(loaded->io.AbortFlag);
    // The first unit has Cb = Cr = 128, so its two pixels keep their luma as grey.
    EXPECT_EQ(loaded->Bitmap().GetRGB(0, 0), (TRGB{10, 10, 10}));
    EXPECT_EQ(loaded->Bitmap().GetRGB(1, 0), (TRGB{200, 200, 200}));
    // Blue = Y + 1.772 x 127, clamped; red = Y; green = Y - 0.34414 x 127.
    EXPECT_EQ(loaded->Bitmap().GetRGB(2, 0), (TRGB{255, 16, 60}));
    // 0 counts as 2; 3 is no subsampling factor.
    EXPECT_FALSE(Load(make(0, 1))->io.AbortFlag);
    // A factor of 3 aborts the read.
    EXPECT_TRUE(Load(make(3, 1))->io.AbortFlag);
}

TEST(TiffReader, MissingStripByteCountsReadToTheEnd) {
    TTiffBuilder b;
    // PackBits: 4 copies of 9, then a literal 1, 2.
    b.Image(6, 1, 1, 8, 1, {0xFD, 9, 0x01, 1, 2}, 32773);
    // With tag 279 removed, the strip has no length. It is read to the end of the file, which must
    // still give all six pixels.
    b.Remove(279);
    auto loaded = Load(b.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    EXPECT_EQ(loaded->Bitmap().GetRGB(3, 0).r, 9);
    EXPECT_EQ(loaded->Bitmap().GetRGB(5, 0).r, 2);
}

TEST(TiffReader, RowsAStripDoesNotHoldStayDefined) {
    // The strip begins two bytes before the end of the file.
    TTiffBuilder b;
    // A 2 x 4 grey image whose strip gets an offset only after the file's size has been measured.
    b.Image(2, 4, 1, 8, 1, {});
    b.Tag(279, 4, {1000000}); // a count far beyond the file
    const size_t size = b.Bytes().size();
    // Changing a single LONG keeps the file the same size, so the offset points at its last two
    // bytes.
    b.Tag(273, 4, {size - 2});
    const auto bytes = b.Bytes();
    auto loaded = Load(bytes);
    EXPECT_FALSE(loaded->io.AbortFlag);
    // Only the first row's two pixels have data, and pixel 1 is the file's last byte. The rows
    // past the data must read as zero without an abort.
    EXPECT_EQ(loaded->Bitmap().GetRGB(1, 0).r, bytes.back());
    for (int y = 1; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(loaded->Bitmap().GetRGB(x, y), (TRGB{0, 0, 0}));
}

TEST(TiffReader, FrameBeyondTheLastDirectoryAborts) {
    TTiffBuilder b;
    b.Image(1, 1, 1, 8, 1, {1});
    // Chains a second directory as the second page. Frame 1 exists and frame 2 does not.
    b.NextDirectory();
    b.Image(1, 1, 1, 8, 1, {2});
    EXPECT_FALSE(Load(b.Bytes(), 1)->io.AbortFlag);
    EXPECT_TRUE(Load(b.Bytes(), 2)->io.AbortFlag);
}

TEST(TiffReader, DirectoryLoopsEndTheWalk) {
    for (size_t target : {0, 1}) {
        SCOPED_TRACE(::testing::PrintToString(target));
        TTiffBuilder b;
        b.Image(1, 1, 1, 8, 1, {1});
        b.NextDirectory();
        b.Image(1, 1, 1, 8, 1, {2});
        // The second directory's next link is made to point back at directory 0 or at itself. The
        // walk must stop there, count two frames and still read page 2.
        b.Link(1, target); // back to the first, or to itself
        auto loaded = Load(b.Bytes(), 1);
        EXPECT_FALSE(loaded->io.AbortFlag);
        EXPECT_EQ(loaded->Params().FrameCount(), 2);
        EXPECT_EQ(loaded->Bitmap().GetRGB(0, 0).r, 2);
    }
}

// A SubIFD replaces its parent when asked for; one that names itself as its
// own child is read once; a missing index leaves the parent.
TEST(TiffReader, SubIndexReadsTheChildDirectory) {
    TTiffBuilder b;
    b.Image(1, 1, 1, 8, 1, {1});
    // Tag 330 (SubIFDs) in the first directory points at directory 1. Directory 1 is added with
    // NextDirectory(false), which leaves it out of the page chain, so the file still counts one
    // frame.
    b.DirectoryTag(330, 1);
    b.NextDirectory(false);
    b.Image(1, 1, 1, 8, 1, {2});
    // The child's SubIFDs tag names itself, so a walk that follows it would loop.
    b.DirectoryTag(330, 1);
    // Sub index 0 reads the child, whose pixel is 2. Index 3, with no such child, and -1 both
    // leave the parent, whose pixel is 1.
    for (const auto& [index, value] : {std::pair{0, 2}, std::pair{3, 1}, std::pair{-1, 1}}) {
        SCOPED_TRACE(::testing::Message() << "index=" << ::testing::PrintToString(index)
                                          << " value=" << ::testing::PrintToString(value));
        // Built by hand instead of through Load, because Load has no way to set TiffSubIndex
        // before the read.
        TLoaded loaded;
        loaded.Params().TiffSubIndex = index;
        loaded.io.LoadBuffer(b.Bytes(), iofTIFF);
        EXPECT_FALSE(loaded.io.AbortFlag) << index;
        EXPECT_EQ(loaded.Params().FrameCount(), 1) << index;
        EXPECT_EQ(loaded.Bitmap().GetRGB(0, 0).r, value) << index;
    }
}

TEST(TiffReader, CorruptLzwAborts) {
    TTiffBuilder b;
    // Clear code, literal 65, then code 300, which is not defined yet.
    b.Image(4, 1, 1, 8, 1, {0x80, 0x10, 0x65, 0x90, 0x10}, 5);
    // The reader must abort on the undefined code instead of decoding past it.
    EXPECT_TRUE(Load(b.Bytes())->io.AbortFlag);
}

TEST(TiffReader, UnequalBitsPerSampleAborts) {
    TTiffBuilder b;
    b.Image(1, 1, 3, 8, 2, {1, 2, 3});
    // Depths of 8, 8 and 4 in one pixel are refused, while the lists in the tests around it are
    // read.
    b.Tag(258, 3, {8, 8, 4});
    EXPECT_TRUE(Load(b.Bytes())->io.AbortFlag);
}

// A BitsPerSample tag with fewer values than samples gives every sample the
// depth it names, as libtiff reads it.
TEST(TiffReader, FewerBitsPerSampleValuesThanSamples) {
    // One value or two values for three samples both make every sample 8 bits, so pixel 1, 2, 3
    // reads as TRGB{3, 2, 1}.
    for (const std::vector<uint64_t>& bits : {std::vector<uint64_t>{8}, {8, 8}}) {
        SCOPED_TRACE(bits.size());
        TTiffBuilder b;
        b.Image(1, 1, 3, 8, 2, {1, 2, 3});
        b.Tag(258, 3, bits);
        auto loaded = Load(b.Bytes());
        ASSERT_FALSE(loaded->io.AbortFlag) << loaded->io.AbortReason;
        EXPECT_EQ(loaded->Bitmap().GetRGB(0, 0), (TRGB{3, 2, 1}));
    }
}

TEST(TiffReader, NativeFormatsKeepTheirDepth) {
    TTiffBuilder b;
    // The bytes 0x34 and 0x12 are a little-endian 0x1234, which must survive whole in ie16g.
    b.Image(2, 1, 1, 16, 1, {0x34, 0x12, 0xFF, 0xFF});
    auto loaded = Load(b.Bytes(), 0, true);
    ASSERT_EQ(loaded->Bitmap().PixelFormat(), ie16g);
    EXPECT_EQ(loaded->Bitmap().GetWord(0, 0), 0x1234);
}

TEST(TiffReader, AutoOrientTurnsPictureAndAlpha) {
    TTiffBuilder b;
    // 2 x 1 RGBA: red (alpha 10), green (alpha 20); a quarter turn clockwise.
    b.Image(2, 1, 4, 8, 2, {255, 0, 0, 10, 0, 255, 0, 20});
    // ExtraSamples 2 gives unassociated alpha. Orientation 6 has stored rows running down the
    // picture's right side.
    b.Tag(338, 3, {2});
    b.Tag(274, 3, {6});
    auto loaded = std::make_unique<TLoaded>();
    loaded->io.Params().TiffAutoOrient = true;
    loaded->io.LoadBuffer(b.Bytes(), iofTIFF);
    ASSERT_FALSE(loaded->io.AbortFlag);
    // A 2 x 1 picture becomes 1 x 2. The stored first pixel, red, comes to the top, and the alpha
    // of the stored second pixel moves with it to row 1.
    ASSERT_EQ(loaded->Bitmap().Width(), 1);
    ASSERT_EQ(loaded->Bitmap().Height(), 2);
    EXPECT_EQ(loaded->Bitmap().GetRGB(0, 0), (TRGB{0, 0, 255}));
    ASSERT_TRUE(loaded->Bitmap().HasAlphaPlane());
    EXPECT_EQ(loaded->Bitmap().AlphaPlane()->Row(1)[0], 20);
}

TEST(TiffWriter, IptcDatasetsTravelInTheirTag) {
    auto source = Picture(0, 4, 4);
    TIOParamsVals params;
    // Two datasets are added in record 2. The read below finds three, one more than were added.
    params.IptcInfo.Add(2, 120, {'c', 'a', 'p'});
    params.IptcInfo.Add(2, 5, {'T'});
    const auto bytes = Save(*source, params);
    // Tag 33723 holds the IPTC block and is written as type 4, LONG.
    EXPECT_EQ(TParsed(bytes).Directory.Type(33723), 4); // LONG
    auto loaded = Load(bytes);
    // The block begins with the record-version dataset.
    const TIEIPTCInfoList& iptc = loaded->Params().IptcInfo;
    ASSERT_EQ(iptc.Count(), 3);
    ASSERT_GE(iptc.IndexOf(2, 120), 0);
    EXPECT_EQ(iptc.StringItem(iptc.IndexOf(2, 120)), "cap");
    EXPECT_EQ(iptc.StringItem(iptc.IndexOf(2, 5)), "T");
}

TEST(TiffWriter, ProfileAndXmpTravelInTheirTags) {
    auto source = Picture(0, 4, 4);
    TIOParamsVals params;
    // The profile is 300 bytes of value 7. It and the XMP text must come back byte for byte.
    params.GetInputIcc().Raw.assign(300, 7);
    params.XmpPacket = "<x:xmpmeta/>";
    auto loaded = Load(Save(*source, params));
    ASSERT_TRUE(loaded->Params().HasInputIcc());
    EXPECT_EQ(loaded->Params().GetInputIcc().Raw, std::vector<uint8_t>(300, 7));
    EXPECT_EQ(loaded->Params().XmpPacket, "<x:xmpmeta/>");
}

TEST(TiffWriter, NativeDeepFormatsRoundTripWithThePredictor) {
    TTiffBuilder b;
    // 3 x 1 RGB of 16 bits, and 2 x 1 CMYK of 8 bits.
    b.Image(3, 1, 3, 16, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    b.NextDirectory();
    b.Image(2, 1, 4, 8, 5, {10, 20, 30, 40, 50, 60, 70, 80});
    for (int frame = 0; frame < 2; ++frame) {
        auto original = Load(b.Bytes(), frame, true);
        ASSERT_FALSE(original->io.AbortFlag);
        // The loaded parameters are reused for the save, with only compression switched to LZW, so
        // the rest of what was read carries into the new file.
        TIOParamsVals& params = original->Params();
        params.TiffCompression = 5;
        const auto bytes = Save(original->Bitmap(), params);
        EXPECT_EQ(TParsed(bytes).Directory.Int(317, 0), 2);
        auto again = Load(bytes, 0, true);
        TIEBitmap& a = original->Bitmap();
        TIEBitmap& c = again->Bitmap();
        // Reloaded natively, the pixel format must be ieRGB48 or ieCMYK. Row 0, the only row, must
        // match the original byte for byte, predictor included.
        ASSERT_EQ(c.PixelFormat(), frame == 0 ? ieRGB48 : ieCMYK);
        ASSERT_EQ(c.Width(), a.Width());
        EXPECT_EQ(std::memcmp(a.Row(0), c.Row(0), static_cast<size_t>(a.PackedRowBytes())), 0);
    }
}

TEST(TiffReader, TileSizeReadsOneTileAsThePicture) {
    TTiffBuilder b;
    b.Tag(256, 4, {32});
    b.Tag(257, 4, {16});
    b.Tag(258, 3, {8});
    b.Tag(262, 3, {1});
    // Tags 322 and 323 make 16 x 16 tiles, so the 32 x 16 picture has two tiles, one filled with
    // 10 and one with 200.
    b.Tag(322, 4, {16});
    b.Tag(323, 4, {16});
    std::vector<uint8_t> first(256, 10), second(256, 200);
    b.Tag(324, 4, {b.Data(first), b.Data(second)});
    b.Tag(325, 4, {256, 256});
    auto loaded = std::make_unique<TLoaded>();
    // With TiffTileSize 1 the read yields the second tile alone: 16 wide and filled with 200.
    loaded->io.Params().TiffTileSize = 1;
    loaded->io.LoadBuffer(b.Bytes(), iofTIFF);
    ASSERT_FALSE(loaded->io.AbortFlag);
    EXPECT_EQ(loaded->Bitmap().Width(), 16);
    EXPECT_EQ(loaded->Bitmap().GetRGB(5, 5).r, 200);
}

TEST(TiffProbe, AcceptsTiffAndTellsCameraRawApart) {
    TTiffBuilder plain;
    plain.Image(1, 1, 1, 8, 1, {1});
    TMemoryStream a(plain.Bytes());
    EXPECT_TRUE(IsTiffStream(a));
    // Rewound because the first probe moved the stream position.
    a.Seek(0, TSeekOrigin::soBeginning);
    EXPECT_FALSE(IsRawTiffStream(a));

    TTiffBuilder dng;
    dng.Image(1, 1, 1, 8, 1, {1});
    // Tag 50706 (DNGVersion) as four BYTEs marks the file as camera raw.
    dng.Tag(50706, 1, {1, 4, 0, 0});
    TMemoryStream b(dng.Bytes());
    EXPECT_TRUE(IsRawTiffStream(b));

    // The header claims little-endian TIFF, but its first directory offset, 65535, lies beyond the
    // 10-byte stream, so it is rejected.
    TMemoryStream c(std::vector<uint8_t>{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0, 0, 0});
    EXPECT_FALSE(IsTiffStream(c));
}

// Variants of one picture in the corpus decode to the same pixels.
TEST(TiffCorpus, HopperVariantsDecodeAlike) {
    const std::filesystem::path dir = std::filesystem::path(VELLINOR_CORPUS_DIR) / "tiff";
    // Skipped, not failed, when the corpus directory has no TIFF files.
    if (!std::filesystem::exists(dir / "hopper.tif")) GTEST_SKIP() << "no corpus";
    TIEImageIO reference;
    reference.LoadFile((dir / "hopper.tif").string());
    ASSERT_FALSE(reference.AbortFlag);
    // LZW, BigTIFF and float-resolution variants must decode to the reference's exact pixels.
    for (const char* name : {"hopper_lzw.tif", "hopper_bigtiff.tif", "hopper_float_dpi_2.tif"}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        TIEImageIO io;
        io.LoadFile((dir / name).string());
        ASSERT_FALSE(io.AbortFlag) << name;
        ExpectSamePixels(*reference.IEBitmap(), *io.IEBitmap());
    }
}

// A corpus reference decode (.pam.gz, RGB_ALPHA): width, height and the
// RGBA bytes, or nothing when it cannot be read.
struct TReference {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
};
TReference ReadReference(const std::filesystem::path& file) {
    TReference ref;
    // Returns an empty reference when the file cannot be opened. The caller's size check then
    // decides.
    gzFile in = gzopen(file.string().c_str(), "rb");
    if (in == nullptr) return ref;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    // Reads the decompressed data in 64 KiB chunks until gzread returns 0 or less.
    for (int n; (n = gzread(in, chunk, sizeof chunk)) > 0;)
        data.insert(data.end(), chunk, chunk + n);
    gzclose(in);
    const std::string text(data.begin(), data.end());
    const size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos) return ref;
    std::istringstream header(text.substr(0, end));
    // Only the WIDTH and HEIGHT tokens are taken from the PAM header. Other keys are skipped, so
    // the caller checks that the data holds four bytes per pixel.
    for (std::string key; header >> key;) {
        if (key == "WIDTH") header >> ref.Width;
        if (key == "HEIGHT") header >> ref.Height;
    }
    // The pixels start seven bytes past the marker's position, the length of "ENDHDR\n".
    ref.Rgba.assign(data.begin() + static_cast<std::ptrdiff_t>(end + 7), data.end());
    return ref;
}

// Four pages with an Orientation tag: read in stored order by default (as the
// references hold them), and with TiffAutoOrient turned upright exactly.
TEST(TiffCorpus, OrientedG4PagesTurnUpright) {
    const std::filesystem::path corpus = VELLINOR_CORPUS_DIR;
    if (!std::filesystem::exists(corpus / "tiff" / "g4_orientation_3.tif"))
        GTEST_SKIP() << "no corpus";
    for (int orientation : {3, 4, 6, 8}) {
        const std::string leaf = "g4_orientation_" + std::to_string(orientation) + ".tif";
        const std::string name = (corpus / "tiff" / leaf).string();
        SCOPED_TRACE(name);
        const TReference ref = ReadReference(corpus / "ref" / "tiff" / (leaf + ".pam.gz"));
        ASSERT_EQ(ref.Rgba.size(), static_cast<size_t>(ref.Width) * ref.Height * 4);
        // Returns the first byte of each RGBA pixel, the red channel, which the test compares with
        // ReadAsRGB's r.
        const auto stored = [&ref](int x, int y) {
            return ref.Rgba[(static_cast<size_t>(y) * ref.Width + x) * 4];
        };

        TIEImageIO plain;
        plain.LoadFile(name);
        ASSERT_FALSE(plain.AbortFlag);
        EXPECT_EQ(plain.Params().Orientation(), orientation);
        TIEBitmap& asStored = *plain.IEBitmap();
        ASSERT_EQ(asStored.Width(), ref.Width);
        ASSERT_EQ(asStored.Height(), ref.Height);

        TIEImageIO io;
        io.Params().TiffAutoOrient = true;
        io.LoadFile(name);
        ASSERT_FALSE(io.AbortFlag);
        TIEBitmap& upright = *io.IEBitmap();
        // Orientations 5 to 8 swap rows and columns, so the upright picture's width is the stored
        // height.
        const bool turned = orientation >= 5;
        ASSERT_EQ(upright.Width(), turned ? ref.Height : ref.Width);
        ASSERT_EQ(upright.Height(), turned ? ref.Width : ref.Height);
        int differingStored = 0;
        int differingUpright = 0;
        for (int y = 0; y < ref.Height; ++y)
            for (int x = 0; x < ref.Width; ++x)
                differingStored += asStored.ReadAsRGB(x, y).r != stored(x, y);
        // Where each upright pixel is stored, by the TIFF Orientation rules.
        for (int y = 0; y < upright.Height(); ++y)
            for (int x = 0; x < upright.Width(); ++x) {
                int sx = x, sy = y;
                // Maps each upright pixel to its stored position. Case 3 is a half turn and case 4
                // a vertical flip. In case 6, upright (0, 0) comes from stored (0, Height - 1),
                // the bottom-left corner. In case 8, it comes from stored (Width - 1, 0).
                switch (orientation) {
                case 3:
                    sx = ref.Width - 1 - x;
                    sy = ref.Height - 1 - y;
                    break;
                case 4:
                    sy = ref.Height - 1 - y;
                    break;
                case 6:
                    sx = y;
                    sy = ref.Height - 1 - x;
                    break;
                case 8:
                    sx = ref.Width - 1 - y;
                    sy = x;
                    break;
                }
                differingUpright += upright.ReadAsRGB(x, y).r != stored(sx, sy);
            }
        // The plain read must match the reference exactly as stored, and the auto-oriented read
        // must match it pixel for pixel through the mapping.
        EXPECT_EQ(differingStored, 0);
        EXPECT_EQ(differingUpright, 0);
    }
}

} // namespace
} // namespace vellinor
