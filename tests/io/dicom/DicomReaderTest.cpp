/*
 * Tests the DICOM reader through TIEImageIO::LoadBuffer on streams built with TDicomFixture, and
 * also calls the tag dictionary, RLE and lossless JPEG decoders directly. Most tests build a tiny
 * image, load it with Load and compare 16-bit grey words, RGB pixels or parameters against values
 * worked out by hand. Others compare two codings of one picture with each other, with fixture
 * files under VELLINOR_SOURCE_DIR, or with gzip-compressed PAM references in the corpus. The
 * corpus test is skipped when the corpus directory is absent. Each load lives in its own TLoaded,
 * so a test can inspect several results side by side.
 */
#include "DicomFixture.h"
#include "LosslessJpegEncoder.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/dicom/DicomDictionary.h"
#include "io/dicom/DicomFrame.h"
#include "io/dicom/DicomRle.h"
#include "io/dicom/LosslessJpeg.h"
#include "io/jp2/J2kCodec.h"
#include "platform/Stream.h"
#include "tests/support/Pixels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <zlib.h>

using namespace vellinor;
using namespace vellinor::testing;
using TSyntax = TDicomFixture::TSyntax;

namespace {

constexpr const char* kExplicitLittle = "1.2.840.10008.1.2.1";
constexpr const char* kImplicitLittle = "1.2.840.10008.1.2";
constexpr const char* kExplicitBig = "1.2.840.10008.1.2.2";

// Owns the TIEImageIO so the bitmap and parameters of one load can be read together; Bitmap()
// dereferences io.IEBitmap() without a null check.
struct TLoaded {
    TIEImageIO io;
    TIEBitmap& Bitmap() { return *io.IEBitmap(); }
};

// Heap allocation lets a test keep several loads alive at once. Load does not look at AbortFlag;
// each test checks it itself.
std::unique_ptr<TLoaded> Load(const std::vector<uint8_t>& bytes) {
    auto loaded = std::make_unique<TLoaded>();
    loaded->io.LoadBuffer(bytes, iofDICOM);
    return loaded;
}

std::string CorpusFile(const std::string& name) {
    return std::string(VELLINOR_CORPUS_DIR) + "/" + name;
}

// A file that cannot be opened reads as an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The RGBA samples of a gzip-compressed reference PAM.
struct TReference {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
};

// A failed gzopen or a missing ENDHDR line returns the zero-sized reference. Pixel bytes start
// right after the 7 characters of "ENDHDR\n" and are read as 4 bytes per pixel.
TReference ReadReference(const std::string& path) {
    TReference ref;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return ref;
    std::string data;
    char buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<size_t>(n));
    gzclose(file);
    const size_t end = data.find("ENDHDR\n");
    if (end == std::string::npos) return ref;
    const std::string header = data.substr(0, end);
    // Finds "NAME " in the header and parses the integer after it, so "WIDTH 64\n" gives 64; a
    // missing field gives 0.
    auto field = [&](const std::string& name) {
        const size_t at = header.find(name + " ");
        return at == std::string::npos ? 0 : std::stoi(header.substr(at + name.size() + 1));
    };
    ref.Width = field("WIDTH");
    ref.Height = field("HEIGHT");
    ref.Rgba.assign(data.begin() + static_cast<std::ptrdiff_t>(end + 7), data.end());
    return ref;
}

// Mean absolute difference of R, G, B against the reference.
double MeanDifference(TIEBitmap& bitmap, const TReference& ref) {
    double sum = 0;
    for (int y = 0; y < ref.Height; ++y) {
        for (int x = 0; x < ref.Width; ++x) {
            const TRGB c = bitmap.ReadAsRGB(x, y);
            const uint8_t* r = ref.Rgba.data() + (static_cast<size_t>(y) * ref.Width + x) * 4;
            // The fourth, alpha, byte of each reference pixel is skipped.
            sum += std::abs(c.r - r[0]) + std::abs(c.g - r[1]) + std::abs(c.b - r[2]);
        }
    }
    // Dividing by three samples per pixel makes this a per-sample mean, so 1.0 means an average
    // error of one level.
    return sum / (3.0 * ref.Width * ref.Height);
}

// Reads the xth 16-bit word of row y in host byte order, so it is meaningful only for ie16g
// bitmaps.
uint16_t Word(TIEBitmap& bitmap, int x, int y) {
    return reinterpret_cast<const uint16_t*>(bitmap.Row(y))[x];
}

// A 16-bit grey image of the given stored values, one row.
TDicomFixture GreyRow(TSyntax syntax, const char* uid, const std::vector<uint16_t>& values,
                      bool preamble = true) {
    // One row whose width is the number of values, with 16 bits allocated and 12 stored, plus
    // Image's defaults of one unsigned MONOCHROME2 sample.
    TDicomFixture f(syntax, uid, preamble);
    f.Image(1, static_cast<int>(values.size()), 16, 12);
    f.NativeWords(values);
    return f;
}

} // namespace

TEST(DicomDictionary, KnownContextAndDelimitationTags) {
    // Unknown and ambiguous tags still yield a VR code rather than an empty string.
    EXPECT_EQ(DicomDictionaryVR(0x0028, 0x0010), "US");
    EXPECT_EQ(DicomDictionaryVR(0x0010, 0x0010), "PN");
    EXPECT_EQ(DicomDictionaryVR(0x7FE0, 0x0010), "xs"); // OB or OW
    EXPECT_EQ(DicomDictionaryVR(0xFFFE, 0xE000), "!!");
    EXPECT_EQ(DicomDictionaryVR(0xFFFE, 0xE0DD), "!!");
    EXPECT_EQ(DicomDictionaryVR(0x6002, 0x3000), "xs"); // a repeating overlay group
    EXPECT_EQ(DicomDictionaryVR(0x0009, 0x0010), "LO"); // private creator
    EXPECT_EQ(DicomDictionaryVR(0x0123, 0x4567), "xs"); // unknown
}

TEST(DicomReader, WithoutPreambleReadsFromTheFirstByte) {
    for (bool preamble : {true, false}) {
        SCOPED_TRACE(::testing::PrintToString(preamble));
        // Without the preamble the stream starts at the transfer syntax tag.
        TDicomFixture f =
            GreyRow(TSyntax::ExplicitLittle, kExplicitLittle, {0, 100, 200}, preamble);
        auto loaded = Load(f.Bytes());
        ASSERT_FALSE(loaded->io.AbortFlag) << preamble;
        TIEBitmap& bitmap = loaded->Bitmap();
        ASSERT_EQ(bitmap.PixelFormat(), ie16g);
        ASSERT_EQ(bitmap.Width(), 3);
        // No window: stretched from the smallest to the largest value.
        EXPECT_EQ(Word(bitmap, 0, 0), 0);
        // 100 is halfway from 0 to 200: 0.5 x 65535 = 32767.5, which lands on 32767.
        EXPECT_EQ(Word(bitmap, 1, 0), 32767);
        EXPECT_EQ(Word(bitmap, 2, 0), 65535);
        const TIOParamsVals& p = loaded->io.Params();
        EXPECT_EQ(p.FileFormat, iofDICOM);
        // BitsPerSample reports the 12 bits stored, not the 16 allocated.
        EXPECT_EQ(p.BitsPerSample, 12);
        EXPECT_EQ(p.Width, 3);
        EXPECT_EQ(p.FrameCount(), 1);
        ASSERT_FALSE(p.DicomTags.empty());
        EXPECT_EQ(p.DicomTags.front().Group, 2);
        EXPECT_EQ(p.DicomTags.front().VR, "UI");
        // The 19-character UID is odd in length, so Text padded it with a NUL, which is the last
        // byte of the value.
        EXPECT_EQ(p.DicomTags.front().Value.back(), 0); // terminated
    }
}

TEST(DicomReader, CtWindowCentre40Width400) {
    // Rescale -1024 + v; window 40 / 400: x <= -160 gives 0, x >= 239 full.
    const std::vector<int> hounsfield = {-1000, -161, -160, 40, 239, 240, 1000};
    std::vector<uint16_t> stored;
    // The intercept -1024 with slope 1 written below maps these stored values back to the listed
    // Hounsfield numbers.
    for (int h : hounsfield)
        stored.push_back(static_cast<uint16_t>(h + 1024));
    TDicomFixture f(TSyntax::ExplicitLittle, kExplicitLittle);
    f.Image(1, static_cast<int>(stored.size()), 16, 12);
    // Two centres are given, and the expected 32849 is computed with the first, 40; "40\50" is
    // five bytes, padded by Text to six.
    f.Text(0x0028, 0x1050, "DS", "40\\50");
    f.Text(0x0028, 0x1051, "DS", "400");
    f.Text(0x0028, 0x1052, "DS", "-1024");
    f.Text(0x0028, 0x1053, "DS", "1");
    f.NativeWords(stored);
    auto loaded = Load(f.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    TIEBitmap& bitmap = loaded->Bitmap();
    EXPECT_EQ(Word(bitmap, 0, 0), 0);
    // -160 gives (-199.5 / 399 + 0.5) = 0 and 239 gives 1, and values at or past these ends clamp.
    EXPECT_EQ(Word(bitmap, 1, 0), 0);
    EXPECT_EQ(Word(bitmap, 2, 0), 0);
    EXPECT_EQ(Word(bitmap, 3, 0), 32849); // ((40 - 39.5) / 399 + 0.5) x 65535
    EXPECT_EQ(Word(bitmap, 4, 0), 65535);
    EXPECT_EQ(Word(bitmap, 5, 0), 65535);
    EXPECT_EQ(Word(bitmap, 6, 0), 65535);
}

TEST(DicomReader, SignedValuesAndMonochrome1) {
    TDicomFixture f(TSyntax::ExplicitLittle, kExplicitLittle);
    // "MONOCHROME1 " already has even length, so Text adds nothing; the plain "MONOCHROME1" below
    // is padded to the same twelve bytes.
    f.Image(1, 3, 16, 16, 1, "MONOCHROME1 ", 1);
    f.NativeWords({0x8000, 0xFFFF, 0x7FFF}); // -32768, -1, 32767
    auto loaded = Load(f.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    // Stretched (-32768 -> 0, 32767 -> 65535), then inverted.
    EXPECT_EQ(Word(loaded->Bitmap(), 0, 0), 65535);
    EXPECT_EQ(Word(loaded->Bitmap(), 1, 0), 65535 - 32767);
    EXPECT_EQ(Word(loaded->Bitmap(), 2, 0), 0);

    TDicomFixture bytes(TSyntax::ImplicitLittle, kImplicitLittle);
    // Eight bits allocated, six stored, implicit VR: the samples are shifted up by the two unused
    // bits rather than stretched, otherwise 63 would reach 255 before inversion.
    bytes.Image(1, 2, 8, 6, 1, "MONOCHROME1");
    bytes.NativeBytes({0, 63});
    auto eight = Load(bytes.Bytes());
    ASSERT_EQ(eight->Bitmap().PixelFormat(), ie8g);
    EXPECT_EQ(eight->Bitmap().Row(0)[0], 255);       // 0 << 2, inverted
    EXPECT_EQ(eight->Bitmap().Row(0)[1], 255 - 252); // 63 << 2, inverted
}

TEST(DicomReader, BigEndianAndImplicitGiveTheSamePicture) {
    const std::vector<uint16_t> values = {5, 4000, 17, 300, 3000, 1};
    // The little-endian load serves as the reference and is not checked for AbortFlag itself.
    auto little = Load(GreyRow(TSyntax::ExplicitLittle, kExplicitLittle, values).Bytes());
    auto big = Load(GreyRow(TSyntax::ExplicitBig, kExplicitBig, values).Bytes());
    auto implicit = Load(GreyRow(TSyntax::ImplicitLittle, kImplicitLittle, values).Bytes());
    ASSERT_FALSE(big->io.AbortFlag);
    ASSERT_FALSE(implicit->io.AbortFlag);
    ASSERT_EQ(big->Bitmap().Width(), 6);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(Word(big->Bitmap(), x, 0), Word(little->Bitmap(), x, 0)) << x;
        EXPECT_EQ(Word(implicit->Bitmap(), x, 0), Word(little->Bitmap(), x, 0)) << x;
    }
    // 4000 is the largest value, so each syntax stretches it to full scale.
    EXPECT_EQ(Word(big->Bitmap(), 1, 0), 65535);
}

// Eight-bit samples in big-endian OW come pairwise swapped, the pairs
// counted from the element's start: with 27-byte frames the second frame
// begins inside a word.
TEST(DicomReader, BigEndianOwBytesOfColourFramesOfOddSize) {
    std::vector<uint8_t> samples;
    // Two 3 x 3 RGB frames of 27 bytes each.
    for (int i = 0; i < 2 * 27; ++i)
        samples.push_back(static_cast<uint8_t>(i * 4 + 1));
    std::vector<uint8_t> stored = samples;
    stored.push_back(0); // padding to an even length
    // Swapping each byte pair gives what a big-endian OW word stream holds, so the reader has to
    // swap back to recover the samples; frame 1 starts at byte 27, the second byte of word 13.
    for (size_t i = 0; i + 1 < stored.size(); i += 2)
        std::swap(stored[i], stored[i + 1]);
    for (int frame : {0, 1}) {
        SCOPED_TRACE(frame);
        TDicomFixture f(TSyntax::ExplicitBig, kExplicitBig);
        f.Text(0x0028, 0x0008, "IS", "2");
        f.Image(3, 3, 8, 8, 3, "RGB");
        // Element writes these pre-swapped bytes unchanged under VR OW.
        f.Element(0x7FE0, 0x0010, "OW", stored);
        auto loaded = std::make_unique<TLoaded>();
        // The frame index is set on Params before LoadBuffer, which is why Load is not used here.
        loaded->io.Params().SetFrameIndex(frame);
        loaded->io.LoadBuffer(f.Bytes(), iofDICOM);
        ASSERT_FALSE(loaded->io.AbortFlag) << loaded->io.AbortReason;
        for (int p = 0; p < 9; ++p) {
            // Pixel p of the frame sits at column p % 3, row p / 3, and its samples start at frame
            // x 27 + p x 3.
            const size_t at = static_cast<size_t>(frame * 27 + p * 3);
            EXPECT_EQ(loaded->Bitmap().ReadAsRGB(p % 3, p / 3),
                      MakeRGB(samples[at], samples[at + 1], samples[at + 2]))
                << "pixel " << p;
        }
    }
}

TEST(DicomReader, BigEndianWordsOfThirtyTwoBitSamples) {
    // OW swaps in 16-bit units: a 32-bit sample is two words, low word first.
    TDicomFixture f(TSyntax::ExplicitBig, kExplicitBig);
    f.Image(1, 3, 32, 32);
    // 70000 is 0x11170, that is low word 0x1170 and high word 0x0001; 65536 is low word 0 and high
    // word 1.
    f.NativeWords({0x1170, 0x0001, 0x0005, 0x0000, 0x0000, 0x0001}); // 70000, 5, 65536
    auto loaded = Load(f.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    // Thirty-two-bit samples come out as a 16-bit grey bitmap, stretched from 5 to 70000.
    ASSERT_EQ(loaded->Bitmap().PixelFormat(), ie16g);
    EXPECT_EQ(Word(loaded->Bitmap(), 0, 0), 65535);
    EXPECT_EQ(Word(loaded->Bitmap(), 1, 0), 0);
    EXPECT_EQ(Word(loaded->Bitmap(), 2, 0), 61355); // (65536 - 5) / (70000 - 5) x 65535
}

TEST(DicomReader, ColourPlanesAndOneBitData) {
    for (int planar : {0, 1}) {
        SCOPED_TRACE(::testing::PrintToString(planar));
        TDicomFixture f(TSyntax::ExplicitLittle, kExplicitLittle);
        f.Image(1, 2, 8, 8, 3, "RGB");
        f.UnsignedShort(0x0028, 0x0006, static_cast<uint16_t>(planar));
        // Planar configuration 0 interleaves R, G, B per pixel. 1 stores the R plane (10, 40),
        // then G (20, 50), then B (30, 60), so both give the same two pixels.
        f.NativeBytes(planar == 0 ? std::vector<uint8_t>{10, 20, 30, 40, 50, 60}
                                  : std::vector<uint8_t>{10, 40, 20, 50, 30, 60});
        auto loaded = Load(f.Bytes());
        ASSERT_EQ(loaded->Bitmap().PixelFormat(), ie24RGB);
        EXPECT_EQ(loaded->Bitmap().ReadAsRGB(0, 0), MakeRGB(10, 20, 30)) << planar;
        EXPECT_EQ(loaded->Bitmap().ReadAsRGB(1, 0), MakeRGB(40, 50, 60)) << planar;
    }
    TDicomFixture mask(TSyntax::ExplicitLittle, kExplicitLittle);
    // Two rows of eight one-bit pixels, one byte per row: 0x80 sets bit 7 of row 1, which is pixel
    // (7, 1).
    mask.Image(2, 8, 1, 1);
    mask.NativeBytes({0x01, 0x80}); // bit 0 is the first pixel
    auto loaded = Load(mask.Bytes());
    ASSERT_EQ(loaded->Bitmap().PixelFormat(), ie1g);
    EXPECT_TRUE(loaded->Bitmap().GetBit(0, 0));
    EXPECT_FALSE(loaded->Bitmap().GetBit(1, 0));
    EXPECT_TRUE(loaded->Bitmap().GetBit(7, 1));
}

TEST(DicomReader, PaletteColourThroughItsTables) {
    // Tables of 16-bit entries from stored value 1 on; 8-bit entries two to
    // a word; 8-bit entries one to a word in the low byte.
    for (int layout = 0; layout < 3; ++layout) {
        // In layout 1 the big-endian word 0x140A still yields entry 10 (its low byte) before entry
        // 20 (its high byte), even though the high byte comes first in the stream.
        TDicomFixture f(layout == 1 ? TSyntax::ExplicitBig : TSyntax::ExplicitLittle,
                        layout == 1 ? kExplicitBig : kExplicitLittle);
        f.Image(1, 4, 8, 8, 1, "PALETTE COLOR");
        const uint16_t bits = layout == 0 ? 16 : 8;
        for (uint16_t e = 0x1101; e <= 0x1103; ++e)
            f.Words(0x0028, e, "US", {4, 1, bits});
        const std::vector<std::vector<uint16_t>> tables[3] = {
            {{0x0A00, 0x1400, 0x1E00, 0x2800},
             {0x3200, 0x3C00, 0x4600, 0x5000},
             {0x6400, 0x6E00, 0x7800, 0x8200}},
            {{0x140A, 0x281E}, {0x3C32, 0x5046}, {0x6E64, 0x8278}},
            {{10, 20, 30, 40}, {50, 60, 70, 80}, {100, 110, 120, 130}}};
        for (int c = 0; c < 3; ++c)
            f.Words(0x0028, static_cast<uint16_t>(0x1201 + c), "OW", tables[layout][c]);
        // Stored 1 and 2 take the first two entries. 9 is past the fourth entry and 0 is below the
        // first, and the expectations show them clamped to the last and first entries.
        f.NativeBytes({1, 2, 9, 0}); // beyond the table at both ends
        auto loaded = Load(f.Bytes());
        ASSERT_FALSE(loaded->io.AbortFlag) << layout;
        ASSERT_EQ(loaded->Bitmap().PixelFormat(), ie24RGB);
        EXPECT_EQ(loaded->Bitmap().ReadAsRGB(0, 0), MakeRGB(10, 50, 100)) << layout;
        EXPECT_EQ(loaded->Bitmap().ReadAsRGB(1, 0), MakeRGB(20, 60, 110)) << layout;
        EXPECT_EQ(loaded->Bitmap().ReadAsRGB(2, 0), MakeRGB(40, 80, 130)) << layout;
        EXPECT_EQ(loaded->Bitmap().ReadAsRGB(3, 0), MakeRGB(10, 50, 100)) << layout;
    }
}

TEST(DicomReader, FailuresRaiseTheAbortFlag) {
    // No pixel data at all (a report).
    TDicomFixture report(TSyntax::ExplicitLittle, kExplicitLittle);
    // The stream holds the meta element and a patient name, but no pixel data element.
    report.Text(0x0010, 0x0010, "PN", "Doe^John");
    EXPECT_TRUE(Load(report.Bytes())->io.AbortFlag);
    // Encapsulated data whose fragment item is missing.
    TDicomFixture broken(TSyntax::ExplicitLittle, "1.2.840.10008.1.2.5");
    broken.Image(1, 1, 8, 8);
    // Only the empty offset table item and the delimiter follow the pixel data tag.
    broken.Encapsulated({}, true);
    EXPECT_TRUE(Load(broken.Bytes())->io.AbortFlag);
    // A coding without a decoder here.
    TDicomFixture j2k(TSyntax::ExplicitLittle, "1.2.840.10008.1.2.4.90");
    j2k.Image(1, 1, 8, 8);
    j2k.Encapsulated({{1, 2, 3, 4}});
    EXPECT_TRUE(Load(j2k.Bytes())->io.AbortFlag);
}

TEST(DicomRle, PackBitsRunsLiteralsAndNoOp) {
    // 2 copies the next three bytes, 0xFE (-2) repeats 9 three times, 0x80 is skipped and 0 copies
    // one byte. That makes seven bytes, and the eighth requested byte comes back as 0.
    const std::vector<uint8_t> coded = {2, 1, 2, 3, 0xFE, 9, 0x80, 0, 7};
    EXPECT_EQ(UnpackBitsSegment(coded, 8), (std::vector<uint8_t>{1, 2, 3, 9, 9, 9, 7, 0}));
}

TEST(DicomRle, SixteenBitsFromHighAndLowSegments) {
    std::vector<uint8_t> data(64, 0);
    data[0] = 2;      // two segments
    data[4] = 64;     // high bytes
    data[8] = 64 + 3; // low bytes
    // Each segment is a two-byte literal (control 1): high bytes 0x12, 0xAB at offset 64 and low
    // bytes 0x34, 0xCD at offset 67, so value 0 is 0x12 << 8 | 0x34.
    data.insert(data.end(), {1, 0x12, 0xAB, 1, 0x34, 0xCD});
    TDicomFrame frame;
    ASSERT_TRUE(DecodeDicomRleFrame(data, 2, 1, 1, 16, frame));
    EXPECT_EQ(frame.Values[0], 0x1234u);
    EXPECT_EQ(frame.Values[1], 0xABCDu);
}

TEST(LosslessJpeg, EveryPredictorWithAndWithoutRestarts) {
    const int w = 7, h = 5;
    std::vector<uint16_t> samples;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            samples.push_back(static_cast<uint16_t>((x * 9001 + y * 4099 + x * y * 31) & 0xFFF));
    for (int predictor = 1; predictor <= 7; ++predictor) {
        // 3 does not divide the width 7 and 7 equals it, alongside 0.
        for (int restart : {0, 3, 7}) {
            SCOPED_TRACE(::testing::PrintToString(restart));
            const auto coded = EncodeLosslessJpeg(samples, w, h, 1, 12, predictor, restart);
            TDicomFrame frame;
            ASSERT_TRUE(DecodeLosslessJpeg(coded, frame)) << predictor << " " << restart;
            ASSERT_EQ(frame.Width, w);
            EXPECT_EQ(frame.BitsStored, 12);
            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ(frame.Values[i], samples[i]) << predictor << " " << restart << " " << i;
        }
    }
}

TEST(LosslessJpeg, SixteenBitsAndColourThroughTheReader) {
    // The extremes 0 and 65535 check that 16-bit precision loses nothing.
    std::vector<uint16_t> wide = {0, 65535, 32768, 1, 40000, 12345};
    const auto coded16 = EncodeLosslessJpeg(wide, 3, 2, 1, 16, 1);
    TDicomFrame frame;
    ASSERT_TRUE(DecodeLosslessJpeg(coded16, frame));
    for (size_t i = 0; i < wide.size(); ++i)
        EXPECT_EQ(frame.Values[i], wide[i]);

    const std::vector<uint16_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7};
    TDicomFixture f(TSyntax::ExplicitLittle, "1.2.840.10008.1.2.4.70");
    f.Image(2, 2, 8, 8, 3, "RGB");
    f.Encapsulated({EncodeLosslessJpeg(rgb, 2, 2, 3, 8, 4, 2)});
    auto loaded = Load(f.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    EXPECT_EQ(loaded->Bitmap().ReadAsRGB(0, 0), MakeRGB(255, 0, 0));
    EXPECT_EQ(loaded->Bitmap().ReadAsRGB(1, 0), MakeRGB(0, 255, 0));
    // Pixel (1, 1) is the fourth sample triple, 9, 8, 7.
    EXPECT_EQ(loaded->Bitmap().ReadAsRGB(1, 1), MakeRGB(9, 8, 7));

    // Cut short: the samples decoded stay, and the reader fails.
    std::vector<uint8_t> cut = EncodeLosslessJpeg(wide, 3, 2, 1, 16, 1);
    // Keeping half the bytes leaves the stream short, and the decoder must report failure.
    cut.resize(cut.size() / 2);
    TDicomFrame partial;
    EXPECT_FALSE(DecodeLosslessJpeg(cut, partial));
}

// Lossless JPEG transforms no colours: YBR_FULL samples are converted as
// uncompressed ones are.
TEST(LosslessJpeg, YbrFullSamplesBecomeTheSameColoursAsUncompressed) {
    const std::vector<uint16_t> ybr = {76, 85, 255, 150, 44, 21, 29, 255, 107, 128, 128, 128};
    TDicomFixture coded(TSyntax::ExplicitLittle, "1.2.840.10008.1.2.4.70");
    coded.Image(2, 2, 8, 8, 3, "YBR_FULL");
    coded.Encapsulated({EncodeLosslessJpeg(ybr, 2, 2, 3, 8, 4, 2)});
    TDicomFixture raw(TSyntax::ExplicitLittle, kExplicitLittle);
    raw.Image(2, 2, 8, 8, 3, "YBR_FULL");
    // The same twelve values written uncompressed; all of them fit in a byte.
    raw.NativeBytes(std::vector<uint8_t>(ybr.begin(), ybr.end()));
    auto fromCoded = Load(coded.Bytes());
    auto fromRaw = Load(raw.Bytes());
    ASSERT_FALSE(fromCoded->io.AbortFlag);
    ASSERT_FALSE(fromRaw->io.AbortFlag);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(fromCoded->Bitmap().ReadAsRGB(x, y), fromRaw->Bitmap().ReadAsRGB(x, y))
                << x << "," << y;
    EXPECT_GE(fromRaw->Bitmap().ReadAsRGB(0, 0).r, 250) << "Y 76, Cr 255 is red";
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Colour JPEG-LS as CharLS writes it (samples interleaved pixel by pixel),
// lossless and near-lossless, RGB and YBR_FULL, against the same picture
// uncompressed (tests/data/dicom/make_fixtures.py made them with gdcmconv).
TEST(JpegLs, SampleInterleavedColourMatchesTheUncompressedPicture) {
    const std::filesystem::path folder =
        std::filesystem::path(VELLINOR_SOURCE_DIR) / "tests/data/dicom";
    struct TCase {
        const char* Coded;
        const char* Raw;
        int Near; // the largest error each sample may have
    };
    for (const TCase& c : {TCase{"rgb-jpeg-ls.dcm", "rgb-raw.dcm", 0},
                           TCase{"rgb-jpeg-ls-near2.dcm", "rgb-raw.dcm", 2},
                           TCase{"ybr-jpeg-ls.dcm", "ybr-raw.dcm", 0}}) {
        SCOPED_TRACE(c.Coded);
        auto coded = Load(FileBytes(folder / c.Coded));
        auto raw = Load(FileBytes(folder / c.Raw));
        ASSERT_FALSE(coded->io.AbortFlag) << coded->io.AbortReason;
        ASSERT_FALSE(raw->io.AbortFlag);
        ASSERT_EQ(coded->Bitmap().Width(), 40);
        ASSERT_EQ(coded->Bitmap().Height(), 30);
        // largest is the worst single-sample difference over every pixel and channel, compared
        // with the case's Near.
        int largest = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const TRGB a = coded->Bitmap().ReadAsRGB(x, y), b = raw->Bitmap().ReadAsRGB(x, y);
                largest = std::max(
                    {largest, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        EXPECT_LE(largest, c.Near);
    }
}

// 16-bit grey whose errors need the longest codes (the escape after up to
// 47 zero bits), lossless and near-lossless (NEAR 3), against the raw
// picture and DCMTK's own decode of the same stream (make_fixtures.py).
TEST(JpegLs, SixteenBitGreyLosslessAndNearLossless) {
    const std::filesystem::path folder =
        std::filesystem::path(VELLINOR_SOURCE_DIR) / "tests/data/dicom";
    for (const auto& [coded, expected] :
         {std::pair{"grey16-jpeg-ls.dcm", "grey16-raw.dcm"},
          std::pair{"grey16-jpeg-ls-near3.dcm", "grey16-near3-decoded.dcm"}}) {
        SCOPED_TRACE(coded);
        auto a = Load(FileBytes(folder / coded));
        auto b = Load(FileBytes(folder / expected));
        ASSERT_FALSE(a->io.AbortFlag) << a->io.AbortReason;
        ASSERT_FALSE(b->io.AbortFlag) << b->io.AbortReason;
        // A clean decode must also leave Warning empty.
        EXPECT_EQ(a->io.Warning, "");
        ExpectSamePixels(a->Bitmap(), b->Bitmap());
    }
}

TEST(DicomReader, Jpeg2000ColourAndDamagedStream) {
    TIEBitmap picture;
    picture.Setup(3, 2, ie24RGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.SetRGB(x, y, MakeRGB(40 * x + 1, 100 * y + 2, 7 * x + 30 * y));
    TIOParamsVals params; // the default rate is lossless
    bool abort = false;
    TIOProgressRec progress;
    // WriteJ2kStream reports failure through the flag this pointer names.
    progress.AbortFlagRef = &abort;
    TMemoryStream coded;
    WriteJ2kStream(coded, picture, params, j2kCodeStream, progress);
    ASSERT_FALSE(abort);

    TDicomFixture f(TSyntax::ExplicitLittle, "1.2.840.10008.1.2.4.90");
    // Image takes rows first: 2 rows of 3 columns match the 3 x 2 picture.
    f.Image(2, 3, 8, 8, 3, "YBR_RCT");
    f.Encapsulated({coded.Data()});
    auto loaded = Load(f.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    ASSERT_EQ(loaded->Bitmap().PixelFormat(), ie24RGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(loaded->Bitmap().ReadAsRGB(x, y), picture.ReadAsRGB(x, y)) << x << "," << y;

    std::vector<uint8_t> cut = coded.Data();
    // A third of the codestream is kept, under a different transfer syntax and YBR_ICT, and
    // loading must abort.
    cut.resize(cut.size() / 3);
    TDicomFixture damaged(TSyntax::ExplicitLittle, "1.2.840.10008.1.2.4.91");
    damaged.Image(2, 3, 8, 8, 3, "YBR_ICT");
    damaged.Encapsulated({cut});
    EXPECT_TRUE(Load(damaged.Bytes())->io.AbortFlag);
}

TEST(DicomCorpus, CompressedSlicesMatchTheReferences) {
    const std::string dir = CorpusFile("dcm");
    // The corpus is optional; without it the test is skipped rather than failed.
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "corpus absent";
    // RLE, JPEG-LS, JPEG 2000 and native coding of the same MR slice decode alike.
    auto native = Load(ReadFile(CorpusFile("dcm/MR_small_implicit.dcm")));
    for (const char* name : {"dcm/MR_small_RLE.dcm", "dcm/MR_small_jpeg_ls_lossless.dcm",
                             "dcm/MR_small_jp2klossless.dcm"}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        auto coded = Load(ReadFile(CorpusFile(name)));
        ASSERT_FALSE(coded->io.AbortFlag) << name;
        ASSERT_EQ(coded->Bitmap().Width(), 64) << name;
        // Every 16-bit word of the 64 x 64 slice must match exactly.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(Word(coded->Bitmap(), x, y), Word(native->Bitmap(), x, y))
                    << name << " " << x << "," << y;
    }
    // These files are compared with gzip-compressed PAM references, where a per-sample mean below
    // one level passes even when individual samples differ.
    for (const char* name : {"SC_rgb_rle.dcm", "SC_rgb_jpeg_gdcm.dcm", "MR_small_RLE.dcm",
                             "SC_rgb_jls_lossy_line.dcm", "JPEG-lossy.dcm"}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        auto loaded = Load(ReadFile(CorpusFile(std::string("dcm/") + name)));
        ASSERT_FALSE(loaded->io.AbortFlag) << name;
        const TReference ref =
            ReadReference(CorpusFile(std::string("ref/dcm/") + name + ".pam.gz"));
        ASSERT_EQ(loaded->Bitmap().Width(), ref.Width) << name;
        ASSERT_EQ(loaded->Bitmap().Height(), ref.Height) << name;
        EXPECT_LT(MeanDifference(loaded->Bitmap(), ref), 1.0) << name;
    }
}
