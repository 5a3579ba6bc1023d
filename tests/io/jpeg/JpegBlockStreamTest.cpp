// The one-pass coefficient path on its own: the rows it decodes are the
// reader's rows; a band patched through the ring of rows writes the very
// file the whole-picture patch writes; the picture of DC terms is the picture
// at an eighth; a damaged source ends in a refusal, not a crash or a hang.

#include "io/jpeg/JpegBlockStream.h"

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/jpeg/JpegBlockPatch.h"
#include "io/jpeg/JpegTestFiles.h"
#include "platform/Stream.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellinor {
namespace {

using jpegtest::MakeJpeg;
using jpegtest::TJpegSpec;

// Pairs the label that SCOPED_TRACE prints with the spec that MakeJpeg turns into the source file.
struct TCase {
    const char* Name;
    TJpegSpec Spec;
};

// Photo-like sources of an awkward size in each layout the path keeps.
std::vector<TCase> Cases() {
    // 1003 x 701 is a multiple of neither 8 nor 16, so every layout ends in partial MCUs at the
    // right and bottom edges. The luma factors (1,1), (2,2) and (2,1) give 4:4:4, 4:2:0 and 4:2:2.
    auto spec = [](int h, int v) {
        TJpegSpec s;
        s.Width = 1003;
        s.Height = 701;
        s.LumaH = h;
        s.LumaV = v;
        s.Textured = true;
        s.Quality = 90;
        return s;
    };
    std::vector<TCase> cases = {{"4:4:4", spec(1, 1)},
                                {"4:2:0 with restarts", spec(2, 2)},
                                {"progressive 4:2:2", spec(2, 1)},
                                {"grey", spec(1, 1)},
                                {"CMYK", spec(1, 1)},
                                {"YCCK 4:2:0", spec(2, 2)}};
    // The lambda sets only the fields all cases share; the flags that tell them apart are set here
    // by index, so these indices must follow the order of the list above. The YCCK case sets Cmyk
    // as well as Ycck.
    cases[1].Spec.RestartRows = 1;
    cases[2].Spec.Progressive = true;
    cases[3].Spec.Grey = true;
    cases[4].Spec.Cmyk = true;
    cases[5].Spec.Cmyk = cases[5].Spec.Ycck = true;
    return cases;
}

// The reader's picture, 24-bit.
void Decode(const std::vector<uint8_t>& bytes, TIEBitmap& picture) {
    // The front-end reader is the reference. The abort check is an EXPECT, so a failed load still
    // copies whatever bitmap is there. Converting to ie24RGB lets grey and CMYK rows compare as 3
    // bytes per pixel too.
    TIEImageIO io;
    io.LoadBuffer(bytes, iofJPEG);
    EXPECT_FALSE(io.AbortFlag);
    picture.CopyFrom(*io.IEBitmap());
    picture.ConvertTo(ie24RGB);
}

// A case's file and the reader's picture of it, made once for every test.
struct TSource {
    TCase Case;
    std::vector<uint8_t> Bytes;
    TIEBitmap Full;
};

const std::vector<std::unique_ptr<TSource>>& Sources() {
    // Built on the first call by a lambda run once, so each of the six pictures is made and
    // decoded once and then shared by every test below.
    static const std::vector<std::unique_ptr<TSource>> sources = [] {
        std::vector<std::unique_ptr<TSource>> made;
        for (const TCase& c : Cases()) {
            auto source = std::make_unique<TSource>();
            source->Case = c;
            source->Bytes = MakeJpeg(c.Spec);
            Decode(source->Bytes, source->Full);
            made.push_back(std::move(source));
        }
        return made;
    }();
    return sources;
}

// A red bar across rows [top, top + 30) of a band whose first row is at
// bandTop, from column 100 to 399.
void DrawBar(TIEBitmap& band, int bandTop, int top) {
    // y counts picture rows and band row y - bandTop is drawn only when it lies inside the band.
    // For a band starting at 600, picture row 610 is band row 10; with bandTop 0 the same rows 610
    // to 639 are drawn on the whole picture.
    for (int y = top; y < top + 30; ++y)
        for (int x = 100; x < 400; ++x)
            if (y - bandTop >= 0 && y - bandTop < band.Height())
                band.SetRGB(x, y - bandTop, MakeRGB(220, 20, 30));
}

// The bar drawn through the stream: rows 600 to 650 decoded, the bar at
// row 610 patched in, the rest read and written. False when a step failed.
bool StampBar(const std::vector<uint8_t>& bytes, TJpegBlockStream& stream, TMemoryStream& out) {
    // DecodeRows takes top and bottom by reference and may widen them, so Patch gets the top that
    // came back. The bar's rows 610 to 639 lie inside 600 to 650 either way.
    int top = 600, bottom = 650;
    TIEBitmap original, stamped;
    // The calls run in the order Open, DecodeRows, Patch, Finish; the && chain stops at the first
    // step that fails.
    if (!stream.Open(bytes, out) || !stream.DecodeRows(top, bottom, original)) return false;
    stamped.CopyFrom(original);
    DrawBar(stamped, top, 610);
    return stream.Patch(original, stamped, top) && stream.Finish();
}

TEST(JpegBlockStream, DecodedRowsAreTheReadersRows) {
    for (const auto& source : Sources()) {
        const TCase& c = source->Case;
        const std::vector<uint8_t>& bytes = source->Bytes;
        ASSERT_FALSE(bytes.empty()) << c.Name;
        TIEBitmap& full = source->Full;
        // A band at the top edge, one starting at row 37 (not on an MCU boundary), and one ending
        // at the last row.
        for (auto [top, bottom] : {std::pair{0, 40}, {37, 200}, {650, 701}}) {
            SCOPED_TRACE(std::string(c.Name) + ", rows " + std::to_string(top) + " to " +
                         std::to_string(bottom));
            TMemoryStream out;
            TJpegBlockStream stream;
            ASSERT_TRUE(stream.Open(bytes, out)) << stream.Reason();
            // These start as the asked range and come back at least as wide, which the two checks
            // below confirm.
            int first = top, end = bottom;
            TIEBitmap rows;
            ASSERT_TRUE(stream.DecodeRows(first, end, rows)) << stream.Reason();
            EXPECT_LE(first, top);
            EXPECT_GE(end, bottom);
            ASSERT_EQ(rows.Height(), end - first);
            // Counts the rows whose 3 x width bytes differ; band row y - first is picture row y.
            int differing = 0;
            for (int y = first; y < end; ++y)
                differing += std::memcmp(rows.Row(y - first), full.Row(y),
                                         3 * static_cast<size_t>(full.Width())) != 0;
            EXPECT_EQ(differing, 0);
            EXPECT_TRUE(stream.Finish()) << stream.Reason();
        }
    }
}

TEST(JpegBlockStream, ABandPatchedThroughTheRingWritesWhatTheWholePicturePatchWrites) {
    for (const auto& source : Sources()) {
        const TCase& c = source->Case;
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t>& bytes = source->Bytes;
        TIEBitmap& full = source->Full;
        TIEBitmap stampedFull;
        stampedFull.CopyFrom(full);
        DrawBar(stampedFull, 0, 610);
        // The reference result: the whole decoded picture and its stamped copy patched in one
        // call. The stream must match its MCU counts and every byte it writes.
        const TJpegBlockPatchResult whole = PatchJpegBlocks({bytes, &full, &stampedFull});
        ASSERT_TRUE(whole.Done) << whole.Reason;

        TMemoryStream out;
        TJpegBlockStream stream;
        ASSERT_TRUE(StampBar(bytes, stream, out)) << stream.Reason();
        EXPECT_GT(stream.McusReplaced(), 0);
        EXPECT_EQ(stream.McusReplaced(), whole.McusReplaced);
        EXPECT_EQ(stream.McusTotal(), whole.McusTotal);
        // The sizes are asserted first, so std::equal never reads past the end of out's data.
        ASSERT_EQ(out.Data().size(), whole.Bytes.size());
        EXPECT_TRUE(std::equal(whole.Bytes.begin(), whole.Bytes.end(), out.Data().begin()));
    }
}

TEST(JpegBlockStream, ThePatchedFileShowsTheBarAndNothingElseChanged) {
    for (const auto& source : Sources()) {
        const TCase& c = source->Case;
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t>& bytes = source->Bytes;
        TIEBitmap& full = source->Full;
        TMemoryStream out;
        TJpegBlockStream stream;
        ASSERT_TRUE(StampBar(bytes, stream, out)) << stream.Reason();
        TIEBitmap result;
        Decode(out.Data(), result);
        ASSERT_EQ(result.Width(), full.Width());
        ASSERT_EQ(result.Height(), full.Height());
        // Away from the bar's MCUs (and their upsampling neighbours) every
        // pixel is the old one.
        int changedAway = 0;
        // Rows 576 to 671 are skipped: these are the 16-row MCU rows 608 to 639 that hold the bar,
        // plus 32 rows on either side.
        for (int y = 0; y < full.Height(); ++y) {
            if (y >= 576 && y < 672) continue;
            changedAway +=
                std::memcmp(result.Row(y), full.Row(y), 3 * static_cast<size_t>(full.Width())) != 0;
        }
        EXPECT_EQ(changedAway, 0);
        // Inside the bar, its red (in grey, its lightness), as closely as the
        // file's quality allows.
        const int red = c.Spec.Grey ? 81 : 220, green = c.Spec.Grey ? 81 : 20,
                  blue = c.Spec.Grey ? 81 : 30;
        double error = 0;
        int samples = 0;
        // These are the bar's rows 610 to 639 and columns 100 to 399 with 4 pixels trimmed off
        // each side, so the blur at its edges is left out.
        for (int y = 614; y < 636; ++y)
            for (int x = 104; x < 396; ++x) {
                const TRGB p = result.GetRGB(x, y);
                error += std::abs(p.r - red) + std::abs(p.g - green) + std::abs(p.b - blue);
                samples += 3;
            }
        EXPECT_LT(error / samples, 12.0);
    }
}

TEST(JpegBlockStream, TheDcPictureIsThePictureAtAnEighth) {
    for (const auto& source : Sources()) {
        const TCase& c = source->Case;
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t>& bytes = source->Bytes;
        TIEBitmap& full = source->Full;
        TMemoryStream out;
        TJpegBlockStream stream;
        // Open and then Finish with nothing decoded or patched in between; DcPicture is read after
        // Finish.
        ASSERT_TRUE(stream.Open(bytes, out));
        ASSERT_TRUE(stream.Finish()) << stream.Reason();
        TIEBitmap dc;
        ASSERT_TRUE(stream.DcPicture(dc));
        // One DC pixel per 8 x 8 block, rounded up: 1003 wide gives 126 and 701 high gives 88.
        ASSERT_EQ(dc.Width(), (full.Width() + 7) / 8);
        ASSERT_EQ(dc.Height(), (full.Height() + 7) / 8);
        double error = 0;
        int samples = 0;
        // The last DC row and column are skipped because their blocks are partial (1003 = 125 x 8
        // + 3). Each DC pixel is compared, channel by channel, with the mean of its 64 pixels.
        for (int y = 0; y + 1 < dc.Height(); ++y)
            for (int x = 0; x + 1 < dc.Width(); ++x) {
                int sum[3] = {};
                for (int dy = 0; dy < 8; ++dy)
                    for (int dx = 0; dx < 8; ++dx) {
                        const uint8_t* p = full.Row(8 * y + dy) + 3 * (8 * x + dx);
                        for (int k = 0; k < 3; ++k)
                            sum[k] += p[k];
                    }
                for (int k = 0; k < 3; ++k)
                    error += std::abs(sum[k] / 64.0 - dc.Row(y)[3 * x + k]);
                samples += 3;
            }
        EXPECT_LT(error / samples, 4.0);
    }
}

TEST(JpegBlockStream, ADamagedSourceIsRefusedNotCrashed) {
    TJpegSpec spec;
    spec.Width = 640;
    spec.Height = 480;
    spec.Textured = true;
    const std::vector<uint8_t> bytes = MakeJpeg(spec);
    {
        SCOPED_TRACE("not a JPEG");
        // 2000 bytes of 0x5A hold no start of image, so Open must fail and give a reason.
        const std::vector<uint8_t> garbage(2000, 0x5A);
        TMemoryStream out;
        TJpegBlockStream stream;
        EXPECT_FALSE(stream.Open(garbage, out));
        EXPECT_FALSE(stream.Reason().empty());
    }
    {
        SCOPED_TRACE("cut short");
        // Only the first 60% of the file is kept: Open still reads the headers, but rows 400 to
        // 480 lie past the data. The test passes if a step fails, or if the stream reports a
        // warning about its source.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() * 6 / 10);
        TMemoryStream out;
        TJpegBlockStream stream;
        ASSERT_TRUE(stream.Open(cut, out));
        int top = 400, bottom = 480;
        TIEBitmap rows;
        const bool decoded = stream.DecodeRows(top, bottom, rows);
        const bool finished = decoded && stream.Finish();
        EXPECT_TRUE(!finished || stream.SourceWarned());
    }
    {
        SCOPED_TRACE("left unfinished");
        TMemoryStream out;
        TJpegBlockStream stream;
        ASSERT_TRUE(stream.Open(bytes, out));
        int top = 0, bottom = 16;
        TIEBitmap rows;
        EXPECT_TRUE(stream.DecodeRows(top, bottom, rows));
        // Destroyed here with its writer waiting at the band: it must stop.
    }
}

} // namespace
} // namespace vellinor
