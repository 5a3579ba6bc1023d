// The save options dialog's model: pages and their values as the record gives
// them, the TIFF ties, what "OK" writes (and what it leaves), the numeric
// edits, and the previews made through the front end.

#include "io/previews/PreviewsModel.h"

#include "image/TIEBitmap.h"
#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "io/TIOProgressRec.h"
#include "platform/Stream.h"
#include "tests/support/Codecs.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>

namespace vellinor {
namespace {

using testing::CodecOf;
using testing::TCodecOverride;
using testing::WriterOutput;

// Each test builds a model with Open over the fixture's record and source. The model writes its
// decoded preview into result, and previews and progress count its OnPreviewed and OnProgress
// calls.
class PreviewsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 40 × 30 gradient: red x * 6 up to 234, green y * 8 up to 232, blue (x * y) & 0xFF.
        // Most pixels therefore differ, so colour reduction shows.
        source.Setup(40, 30, ie24RGB);
        for (int y = 0; y < source.Height(); ++y)
            for (int x = 0; x < source.Width(); ++x)
                source.SetRGB(x, y,
                              TRGB{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8),
                                   static_cast<uint8_t>((x * y) & 0xFF)});
    }

    // Each call replaces the previous model, destroying it without Apply. The lock member is read
    // at this point, so a test must set it before calling Open.
    TPreviewsModel& Open(TIOPreviewsPages pages, bool lzw = true) {
        TIEPreviewsSetup setup;
        setup.Params = &record;
        setup.Source = &source;
        setup.Pages = pages;
        setup.LockPreview = lock;
        setup.ShowApplyButton = true;
        // The third argument says whether an LZW compressor exists, which decides whether the TIFF
        // list has an LZW row.
        model = std::make_unique<TPreviewsModel>(setup, result, lzw);
        // The callbacks capture this, so they count into the fixture for as long as the model
        // lives.
        model->OnPreviewed = [this] { ++previews; };
        model->OnProgress = [this](int percent) { progress.push_back(percent); };
        return *model;
    }

    TIOParamsVals record;
    TIEBitmap source;
    TIEBitmap result;
    bool lock = false;
    std::unique_ptr<TPreviewsModel> model;
    int previews = 0;
    std::vector<int> progress;
};

using P = TPreviewsPage;

TEST_F(PreviewsModelTest, GifSixteenColoursAndOkStoreBitsFourAndFormatTwo) {
    TPreviewsModel& m = Open(ppgGif);
    ASSERT_EQ(m.VisiblePages(), std::vector<P>{P::Gif});
    EXPECT_EQ(m.ActivePage(), P::Gif);
    EXPECT_EQ(m.ValueText(P::Gif, pfColors), "256"); // 8 x 3 after start-up
    // Choosing 16 colours stores 4 bits, since 2^4 = 16.
    EXPECT_TRUE(m.SetValueText(P::Gif, pfColors, "16"));
    m.Apply();
    EXPECT_EQ(record.BitsPerSample, 4);
    EXPECT_EQ(record.SamplesPerPixel, 3); // the GIF page has no samples
    EXPECT_EQ(record.FileFormat, iofGIF);
}

TEST_F(PreviewsModelTest, AJpegPreviewIsDecodedOnlyAsFinelyAsItIsShown) {
    // The source is replaced before Open, so every preview in the loop works on a 640 × 480
    // picture.
    source.Setup(640, 480, ie24RGB);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            source.SetRGB(x, y, TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90});
    struct Case {
        int shownWidth, shownHeight, expectedWidth;
    } cases[] = {{0, 0, 640}, {80, 60, 80}, {150, 100, 160}, {300, 200, 320}, {400, 400, 640}};
    std::string fullSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shownWidth) + " x " + std::to_string(c.shownHeight));
        TPreviewsModel& m = Open(ppgJpeg);
        m.SetShownSize(c.shownWidth, c.shownHeight);
        m.Preview();
        EXPECT_EQ(result.Width(), c.expectedWidth);
        // Heights follow the 4:3 source, e.g. 160 × 3 / 4 = 120.
        EXPECT_EQ(result.Height(), c.expectedWidth * 3 / 4);
        // The size is the whole picture's, however finely it is shown.
        const std::string size = m.CompressedSizeText(P::Jpeg);
        if (fullSize.empty()) fullSize = size;
        EXPECT_EQ(size, fullSize);
    }
}

TEST_F(PreviewsModelTest, WithoutOkTheRecordIsNeverTouched) {
    record.JpegQuality = 77;
    TPreviewsModel& m = Open(ppgJpeg);
    EXPECT_EQ(m.Value(P::Jpeg, pfQuality), 77);
    EXPECT_TRUE(m.SetValue(P::Jpeg, pfQuality, 12)); // the track bar moved
    m.Preview();
    // Destroying the model without Apply stands for Cancel, so neither the quality nor FileFormat
    // may change.
    model.reset(); // "Cancel"
    EXPECT_EQ(record.JpegQuality, 77);
    EXPECT_EQ(record.FileFormat, iofUnknown);
}

TEST_F(PreviewsModelTest, TiffListsAreTied) {
    struct Step {
        TPreviewsFieldId field;
        const char* chosen;
        const char* compression; // shown afterwards
        const char* colors;
    } steps[] = {
        {pfCompression, "G4FAX", "G4FAX", "2"},
        {pfColors, "256", "UNCOMPRESSED", "256"},
        {pfCompression, "JPEG", "JPEG", "16777216"},
        {pfColors, "256", "JPEG", "256"}, // only 2 and 16 undo JPEG
        {pfColors, "16", "UNCOMPRESSED", "16"},
        {pfCompression, "CCITT1D", "CCITT1D", "2"},
        {pfColors, "2", "CCITT1D", "2"},
        {pfCompression, "LZW", "LZW", "2"},
        {pfColors, "16777216", "LZW", "16777216"}, // LZW keeps its colours
    };
    // All steps run on one model in order, so each starts from the state the previous step left. A
    // colour choice can reset the compression, and a compression choice can force the colours.
    TPreviewsModel& m = Open(ppgTiff);
    for (int caseIndex = 0; const Step& s : steps) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        m.SetValueText(P::Tiff, s.field, s.chosen);
        EXPECT_EQ(m.ValueText(P::Tiff, pfCompression), s.compression) << s.chosen;
        EXPECT_EQ(m.ValueText(P::Tiff, pfColors), s.colors) << s.chosen;
    }
}

TEST_F(PreviewsModelTest, TiffCompressionChoicesSetThePhotometricThatOkWrites) {
    const struct {
        const char* compression;
        int code;
        int photometric;
        int bits, samples;
    } cases[] = {
        {"G3FAX2D", 3, 1, 1, 1},
        {"JPEG", 7, 6, 8, 3},
        {"ZIP", 9, 2, 8, 3}, // neither tie: the record's photometric stays
    };
    for (int caseIndex = 0; const auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // The record is reset before each Open because Apply writes into it. For ZIP this leaves
        // photometric 2 untouched.
        record.TiffPhotometric = 2;
        record.TiffCompression = 0;
        TPreviewsModel& m = Open(ppgTiff);
        m.SetValueText(P::Tiff, pfCompression, c.compression);
        m.Apply();
        EXPECT_EQ(record.TiffCompression, c.code) << c.compression;
        EXPECT_EQ(record.TiffPhotometric, c.photometric) << c.compression;
        // The fax choice stores one bit and one sample, and JPEG stores eight bits and three
        // samples.
        EXPECT_EQ(record.BitsPerSample, c.bits) << c.compression;
        EXPECT_EQ(record.SamplesPerPixel, c.samples) << c.compression;
        EXPECT_EQ(record.FileFormat, iofTIFF);
    }
}

TEST_F(PreviewsModelTest, TheLzwRowExistsOnlyWithACompressor) {
    {
        TPreviewsModel& m = Open(ppgTiff, true);
        const TPreviewsField& list = *m.Info(P::Tiff).Field(pfCompression);
        EXPECT_EQ(list.Items,
                  (std::vector<std::string>{"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D",
                                            "G4FAX", "LZW", "JPEG", "PACKBITS", "ZIP"}));
        // With a compressor the list has nine rows, and row 5 is LZW, stored as code 5.
        EXPECT_TRUE(m.SetValue(P::Tiff, pfCompression, 5));
        m.Apply();
        EXPECT_EQ(record.TiffCompression, 5);
    }
    {
        TPreviewsModel& m = Open(ppgTiff, false);
        const TPreviewsField& list = *m.Info(P::Tiff).Field(pfCompression);
        EXPECT_EQ(list.Items,
                  (std::vector<std::string>{"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D",
                                            "G4FAX", "JPEG", "PACKBITS", "ZIP"}));
        // A stored LZW value, which cannot be written now, shows as PACKBITS.
        EXPECT_EQ(m.ValueText(P::Tiff, pfCompression), "PACKBITS");
        // Rows after G4FAX are one lower and still store their own codes.
        EXPECT_TRUE(m.SetValue(P::Tiff, pfCompression, 5));
        EXPECT_EQ(m.ValueText(P::Tiff, pfCompression), "JPEG");
        m.Apply();
        // Row 5 is JPEG in the shorter list, yet Apply stores JPEG's own code 7, so rows map to
        // codes rather than to positions.
        EXPECT_EQ(record.TiffCompression, 7);
    }
}

TEST_F(PreviewsModelTest, ValuesShownComeFromTheRecord) {
    struct Case {
        TPreviewsPage page;
        TPreviewsFieldId field;
        int bits, samples, tiffCompression;
        const char* shown;
    } cases[] = {
        {P::Tiff, pfColors, 1, 1, 0, "2"},
        {P::Tiff, pfColors, 2, 1, 0, "16"},
        {P::Tiff, pfColors, 3, 1, 0, "16"},
        {P::Tiff, pfColors, 7, 1, 0, "256"},
        {P::Tiff, pfColors, 8, 3, 0, "16777216"},
        {P::Tiff, pfColors, 8, 3, 4, "2"},        // CCITT shows two colours
        {P::Tiff, pfColors, 1, 1, 7, "16777216"}, // JPEG shows true colour
        {P::Tiff, pfCompression, 8, 3, 6, "UNCOMPRESSED"},
        {P::Tiff, pfCompression, 8, 3, 10, "ZIP"},
        {P::Tiff, pfCompression, 8, 3, 11, "UNCOMPRESSED"},
        {P::Bmp, pfColors, 1, 1, 0, "B/W"},
        {P::Bmp, pfColors, 4, 1, 0, "16"},
        {P::Bmp, pfColors, 8, 1, 0, "256"},
        {P::Bmp, pfColors, 5, 3, 0, "16M"},
        {P::Pcx, pfColors, 4, 1, 0, "16"},
        {P::Pcx, pfColors, 8, 3, 0, "16M"},
        {P::Png, pfColors, 1, 1, 0, "B/W"},
        {P::Png, pfColors, 4, 1, 0, "256"},
        {P::Png, pfColors, 16, 1, 0, "256"},
        {P::Png, pfColors, 8, 4, 0, "16M"},
        {P::Gif, pfColors, 1, 1, 0, "B/W"},
        {P::Gif, pfColors, 5, 1, 0, "32"},
        {P::Gif, pfColors, 8, 3, 0, "256"},
        {P::Gif, pfColors, 16, 1, 0, "256"},
    };
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // The record is written before Open(ppgAll), so the text shown comes from the record
        // alone. In between, bit counts show as the next larger row, e.g. TIFF 2 or 3 bits as "16"
        // and 7 bits as "256". TIFF compression 4 forces "2" and 7 forces true colour, whatever
        // the bits.
        record.BitsPerSample = c.bits;
        record.SamplesPerPixel = c.samples;
        record.TiffCompression = static_cast<uint8_t>(c.tiffCompression);
        TPreviewsModel& m = Open(ppgAll);
        // Compression codes 6 and 11 have no row and show as UNCOMPRESSED, while 10 shows as ZIP.
        EXPECT_EQ(m.ValueText(c.page, c.field), c.shown)
            << m.Info(c.page).Caption << " " << c.bits << "x" << c.samples << " compression "
            << c.tiffCompression;
    }
}

TEST_F(PreviewsModelTest, ColourRowsStoreTheirBitsAndSamples) {
    struct Case {
        TPreviewsPage page;
        const char* row;
        int bits, samples;
    } cases[] = {
        {P::Tiff, "16", 4, 1},       {P::Bmp, "B/W", 1, 1}, {P::Bmp, "16M (32bit)", 8, 3},
        {P::Pcx, "256", 8, 1},       {P::Png, "256", 8, 1}, {P::Png, "B/W", 1, 1},
        {P::Tiff, "16777216", 8, 3}, {P::Pcx, "16M", 8, 3},
    };
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // 2 bits and 7 samples match no row, so the stored values can only come from the row
        // chosen.
        record.BitsPerSample = 2;
        record.SamplesPerPixel = 7;
        // BuildPreviewsPages(true) is indexed by page and gives that page's bit, so each case
        // opens only its own page.
        TPreviewsModel& m = Open(BuildPreviewsPages(true)[static_cast<size_t>(c.page)].Bit);
        m.SetValueText(c.page, pfColors, c.row);
        // Confirms the row text was accepted before Apply writes it; "16M (32bit)" on BMP still
        // stores 8 × 3.
        ASSERT_EQ(m.ValueText(c.page, pfColors), c.row);
        m.Apply();
        EXPECT_EQ(record.BitsPerSample, c.bits) << c.row;
        EXPECT_EQ(record.SamplesPerPixel, c.samples) << c.row;
    }
}

TEST_F(PreviewsModelTest, OkWritesOnlyTheShowingPageWithEveryFieldOfItsFormat) {
    record.TiffJpegQuality = 55; // not on the short page: goes back unchanged
    record.JpegProgressive = true;
    record.FileFormat = iofTIFF;
    TPreviewsModel& m = Open(ppgAll);
    EXPECT_EQ(m.VisiblePages().size(), 11u); // the seven, then WebP, HEIC, AVIF, JPEG XL
    EXPECT_EQ(m.ActivePage(), P::Tiff);      // the page of FileFormat
    m.SetActivePage(P::Jpeg);
    // The JPEG page's quality is edited, then TIFF is shown again, so Apply writes the TIFF page
    // only.
    m.SetValue(P::Jpeg, pfQuality, 20);
    m.SetActivePage(P::Tiff);
    m.SetValueText(P::Tiff, pfCompression, "PACKBITS");
    m.Apply();
    // PACKBITS stores code 8.
    EXPECT_EQ(record.TiffCompression, 8);
    EXPECT_EQ(record.TiffJpegQuality, 55);
    EXPECT_EQ(record.JpegQuality, 80); // another page's change is not written
    EXPECT_TRUE(record.JpegProgressive);
    EXPECT_EQ(record.FileFormat, iofTIFF);
    // The JPEG page still holds its own change for a later "OK".
    m.SetActivePage(P::Jpeg);
    // Showing the JPEG page and applying again writes the 20 it held and switches FileFormat to
    // JPEG.
    m.Apply();
    EXPECT_EQ(record.JpegQuality, 20);
    EXPECT_EQ(record.FileFormat, iofJPEG);
}

// A codec's own page shows its settings by name and writes them back.
TEST_F(PreviewsModelTest, ACodecPageShowsAndWritesTheCodecsSettings) {
    const TIOFormatId avif = TIEImageIO::SaveFormatOfExtension(".avif");
    const TIOFormatId jxl = TIEImageIO::SaveFormatOfExtension(".jxl");
    record.FileFormat = avif;
    // OptionsPageOf gives each format's page bit. With FileFormat set to AVIF, the AVIF page is
    // the one shown first.
    TPreviewsModel& m = Open(OptionsPageOf(avif) | OptionsPageOf(jxl));
    ASSERT_EQ(m.VisiblePages().size(), 2u);
    const P avifPage = m.ActivePage();
    ASSERT_EQ(m.Info(avifPage).FileFormat, avif);
    EXPECT_EQ(m.Value(avifPage, pfQuality), 80);
    EXPECT_EQ(m.ValueText(avifPage, pfBitDepth), "8");
    EXPECT_EQ(m.ValueText(avifPage, pfChroma), "4:2:0");
    m.SetValueText(avifPage, pfBitDepth, "10");
    m.SetValueText(avifPage, pfChroma, "4:4:4");
    m.SetValue(avifPage, pfQuality, 65);
    m.Apply();
    // The lambda, called at once, turns the record's name–value list into a map. at() throws for a
    // missing name, which fails the test.
    const std::map<std::string, std::string> written = [&] {
        std::map<std::string, std::string> fields;
        for (const auto& [name, value] : ListParams(record))
            fields[name] = value;
        return fields;
    }();
    EXPECT_EQ(written.at("AvifBitDepth"), "10");
    // The page shows "4:4:4", but the record stores "444".
    EXPECT_EQ(written.at("AvifChroma"), "444");
    EXPECT_EQ(written.at("AvifQuality"), "65");
    EXPECT_EQ(record.FileFormat, avif);
    // JPEG XL's quality is unset (the distance rules): the page shows the
    // quality of distance 1.0.
    const P jxlPage = m.VisiblePages().back();
    EXPECT_EQ(m.Value(jxlPage, pfQuality), 90);
    EXPECT_EQ(m.Value(jxlPage, pfLossless), 0);
}

TEST_F(PreviewsModelTest, ApplyIsDisabledUntilTheNextChange) {
    TPreviewsModel& m = Open(ppgBmp);
    // ShowApplyButton is set in Open, so Apply is visible. After Apply it stays disabled until
    // some value changes.
    EXPECT_TRUE(m.ApplyVisible());
    m.SetValueText(P::Bmp, pfCompression, "RLE");
    m.Apply();
    // RLE stores BmpCompression 1.
    EXPECT_EQ(record.BmpCompression, 1);
    EXPECT_EQ(record.FileFormat, iofBMP);
    EXPECT_FALSE(m.ApplyEnabled());
    m.SetValueText(P::Bmp, pfColors, "16");
    EXPECT_TRUE(m.ApplyEnabled());
}

TEST_F(PreviewsModelTest, TheFirstVisiblePageShowsWhenFileFormatHasNone) {
    record.FileFormat = iofGIF;
    TPreviewsModel& m = Open(ppgPng | ppgJpeg);
    // Pages are listed in the model's own order, JPEG before PNG, whatever order the flags were
    // given in.
    EXPECT_EQ(m.VisiblePages(), (std::vector<P>{P::Jpeg, P::Png}));
    EXPECT_EQ(m.ActivePage(), P::Jpeg);
    m.SetActivePage(P::Gif); // not visible
    EXPECT_EQ(m.ActivePage(), P::Jpeg);
}

// A text that does not convert counts as the field's default; a number
// outside the range is refused and the value in force stays (in order).
TEST_F(PreviewsModelTest, NumbersTypedThatDoNotConvertOrLieOutsideTheRange) {
    // All cases run on one model, so a refused or defaulted entry sets the value the next case
    // starts from.
    TPreviewsModel& m = Open(ppgJpeg | ppgJpeg2000);
    const struct {
        TPreviewsPage page;
        TPreviewsFieldId field;
        const char* typed;
        int value;
        const char* refusal;
    } cases[] = {
        {P::Jpeg, pfQuality, "abc", 50, ""},
        {P::Jpeg, pfQuality, "", 50, ""},
        {P::Jpeg, pfQuality, " 70 ", 70, ""},
        {P::Jpeg, pfQuality, "7x", 50, ""},
        {P::Jpeg, pfQuality, "250", 50, "from 0 to 100"},
        {P::Jpeg, pfQuality, "-4", 50, "from 0 to 100"},
        {P::Jpeg, pfQuality, "100", 100, ""},
        {P::Jpeg, pfQuality, "99999999999", 50, ""},
        {P::Jpeg2000, pfRate, "abc", 0, ""},
        {P::Jpeg2000, pfRate, "125", 125, ""},
        {P::Jpeg2000, pfRate, "5000", 125, "from 0 to 1000"},
    };
    // "7x" is not a whole number, so it becomes the default 50. "250" is refused with its range,
    // and the 50 stays. "99999999999" is too large to convert and also gives 50, without a
    // refusal. Any accepted entry clears the refusal text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m.SetValueText(c.page, c.field, c.typed);
        EXPECT_EQ(m.Value(c.page, c.field), c.value);
        EXPECT_EQ(m.Refusal(), c.refusal);
    }
    // "abc" resets the rate to its default 0, which Apply writes as 0.0 along with the JPEG 2000
    // format.
    m.SetValueText(P::Jpeg2000, pfRate, "abc");
    m.SetActivePage(P::Jpeg2000);
    m.Apply();
    EXPECT_DOUBLE_EQ(record.J2000Rate, 0.0);
    EXPECT_EQ(record.FileFormat, iofJ2K);
}

TEST_F(PreviewsModelTest, RateShowsInThousandths) {
    record.J2000Rate = 0.2506;
    TPreviewsModel& m = Open(ppgJpeg2000);
    // The rate is shown in thousandths, rounded: 0.2506 × 1000 = 250.6 → 251. Going back, 40 is
    // written as 0.04.
    EXPECT_EQ(m.Value(P::Jpeg2000, pfRate), 251);
    m.SetValue(P::Jpeg2000, pfRate, 40);
    m.Apply();
    EXPECT_DOUBLE_EQ(record.J2000Rate, 0.04);
}

TEST_F(PreviewsModelTest, SizesAndHeights) {
    TPreviewsModel& m = Open(ppgBmp);
    // 40 pixels × 3 bytes give 120 bytes a row, and 30 rows give 3600.
    EXPECT_EQ(m.OriginalSizeText(), std::to_string(source.RowBytes() * 30) + " bytes");
    EXPECT_EQ(m.OriginalSizeText(), "3600 bytes"); // 40 x 3 = 120 bytes a row
    // Before any preview the compressed size is unknown and shows as "---".
    EXPECT_EQ(m.CompressedSizeText(P::Bmp), "---");
    EXPECT_EQ(m.Caption(), "Parameters preview");
    // The heights scale with the screen's dots per inch: 360 × 144 / 96 = 540, and 122 × 120 / 96
    // = 152.5, which comes out as 152.
    EXPECT_EQ(ShortPagesHeights(96).PageArea, 122);
    EXPECT_EQ(ShortPagesHeights(96).Dialog, 360);
    EXPECT_EQ(ShortPagesHeights(120).PageArea, 152);
    EXPECT_EQ(ShortPagesHeights(144).Dialog, 540);
}

TEST_F(PreviewsModelTest, BmpPreviewCountsTheEncodingAndReducesTheColours) {
    const struct {
        const char* colors;
        const char* compression;
        TIEPixelFormat shown;
        size_t maxColours;
    } cases[] = {
        {"16", "RLE", ie8p, 16},
        {"256", "UNCOMPRESSED", ie8p, 256},
        {"B/W", "UNCOMPRESSED", ie1g, 2},
        {"16M", "UNCOMPRESSED", ie24RGB, 40 * 30},
    };
    for (int caseIndex = 0; const auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TPreviewsModel& m = Open(ppgBmp);
        m.SetValueText(P::Bmp, pfColors, c.colors);
        m.SetValueText(P::Bmp, pfCompression, c.compression);
        // Progress is cleared so that only this preview's reports are checked.
        progress.clear();
        m.Preview();
        // Apply after Preview puts the page's settings into the record, so WriterOutput writes a
        // BMP with the same settings the preview used, and CompressedSize must equal that file's
        // length.
        m.Apply();
        EXPECT_EQ(m.CompressedSize(P::Bmp), int64_t(WriterOutput(source, record, iofBMP).size()))
            << c.colors;
        EXPECT_EQ(m.CompressedSizeText(P::Bmp),
                  std::to_string(m.CompressedSize(P::Bmp)) + " bytes");
        EXPECT_EQ(m.Caption(), "Parameters preview");
        ASSERT_EQ(result.Width(), 40);
        ASSERT_EQ(result.Height(), 30);
        EXPECT_EQ(result.PixelFormat(), c.shown) << c.colors;
        std::set<uint32_t> colours;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const TRGB p = result.ReadAsRGB(x, y);
                colours.insert(p.r << 16 | p.g << 8 | p.b);
            }
        // The preview must hold at most the row's colour count and more than half of it. 16
        // colours allows 9 to 16, B/W exactly 2, and 16M any count above 600 of the 1200 pixels.
        EXPECT_LE(colours.size(), c.maxColours) << c.colors;
        EXPECT_GT(colours.size(), c.maxColours / 2) << c.colors;
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), 100);
    }
    // Reducing colours for the preview must not change the source's pixel format.
    EXPECT_EQ(source.PixelFormat(), ie24RGB); // the source is left alone
}

TEST_F(PreviewsModelTest, EncodeAndDecodeRunsThroughTheRegisteredCodec) {
    // JPEG with the BMP routines: lossless, so the result is the source.
    const TCodecOverride jpeg(iofJPEG, CodecOf(iofBMP));
    TPreviewsModel& m = Open(ppgJpeg);
    m.Preview();
    EXPECT_EQ(m.Caption(), "Parameters preview");
    // A BMP of this picture is a 54-byte header (14 file bytes + 40 info bytes) plus 3600 bytes of
    // pixels. Its 120-byte rows are already a multiple of 4, so they need no padding.
    EXPECT_EQ(m.CompressedSize(P::Jpeg), 54 + 3600);
    ASSERT_EQ(result.Width(), 40);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(result.ReadAsRGB(x, y), source.ReadAsRGB(x, y));
    // Encoding fills 0..50, decoding 50..100.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    // The report of exactly 50 marks the end of encoding. Values strictly between 0 and 50, and
    // between 50 and 100, show that both halves report on their own.
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 50) != progress.end());
    EXPECT_TRUE(
        std::any_of(progress.begin(), progress.end(), [](int p) { return p > 0 && p < 50; }));
    EXPECT_TRUE(
        std::any_of(progress.begin(), progress.end(), [](int p) { return p > 50 && p < 100; }));
}

TEST_F(PreviewsModelTest, AFailedPreviewChangesTheCaptionOnly) {
    TIECodec aborting;
    // One writer aborts through its progress record and another throws; neither leaves a file to
    // decode.
    aborting.Write = [](TStream&, TIEBitmap&, TIOParamsVals&, TIOProgressRec& p) { p.Abort(); };
    TIECodec throwing;
    throwing.Write = [](TStream&, TIEBitmap&, TIOParamsVals&, TIOProgressRec&) {
        throw std::runtime_error("Error on creating PNG");
    };
    // A working writer without a reader gives a known size but no picture.
    TIECodec writeOnly = CodecOf(iofBMP);
    writeOnly.Read = nullptr;
    const struct {
        const char* what;
        TIECodec codec;
        bool sizeKnown;
    } cases[] = {
        {"no writer", TIECodec{}, false},
        {"aborting writer", aborting, false},
        {"throwing writer", throwing, false},
        {"no reader", writeOnly, true},
    };
    for (int caseIndex = 0; const auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        const TCodecOverride jpeg(iofJPEG, c.codec);
        // A 5 × 5 result from an earlier preview must be voided by the failed one.
        result.Setup(5, 5, ie24RGB); // an earlier preview
        TPreviewsModel& m = Open(ppgJpeg);
        EXPECT_NO_THROW(m.Preview()) << c.what;
        EXPECT_EQ(m.Caption(), "Result can not be shown but parameters may be entered") << c.what;
        EXPECT_TRUE(result.IsVoid()) << c.what;
        EXPECT_EQ(m.CompressedSizeText(P::Jpeg) != "---", c.sizeKnown) << c.what;
        // The parameters stay editable and "OK" still writes them.
        EXPECT_TRUE(m.SetValue(P::Jpeg, pfQuality, 33));
        m.Apply();
        EXPECT_EQ(record.JpegQuality, 33);
        // The quality is reset so that the next case's 33 is a change again and its Apply is
        // checked afresh.
        record.JpegQuality = 80;
    }
    // Back to a working codec: the caption is restored by the next preview.
    TPreviewsModel& m = Open(ppgBmp);
    {
        // The empty BMP codec lasts only for this block. The first Preview fails, and the second
        // runs with the registered codec and restores the caption.
        const TCodecOverride bmp(iofBMP, TIECodec{});
        m.Preview();
        EXPECT_EQ(m.Caption(), "Result can not be shown but parameters may be entered");
    }
    m.Preview();
    EXPECT_EQ(m.Caption(), "Parameters preview");
}

TEST_F(PreviewsModelTest, EveryPageOfAMissingWriterStillOpensAndConfirms) {
    const TIOPreviewsPages pages[] = {ppgJpeg, ppgTiff, ppgGif,     ppgBmp,
                                      ppgPcx,  ppgPng,  ppgJpeg2000};
    for (TIOPreviewsPages bit : pages) {
        SCOPED_TRACE(::testing::PrintToString(bit));
        // FileFormat is reset, so the value Apply leaves can only come from the page.
        record.FileFormat = iofUnknown;
        TPreviewsModel& m = Open(bit);
        ASSERT_EQ(m.VisiblePages().size(), 1u);
        const TPreviewsPageInfo& info = m.Info(m.ActivePage());
        EXPECT_EQ(info.Bit, bit);
        m.Preview();
        const TIECodec* codec = FindCodec(info.EncodeFormat);
        // The codec is looked up by the page's EncodeFormat. The failure caption is required only
        // when no writer exists there.
        const bool canWrite = codec != nullptr && codec->Write;
        if (!canWrite) {
            EXPECT_EQ(m.Caption(), kPreviewFailedCaption) << info.Caption;
        }
        // Apply must store the page's FileFormat even when no preview could be made.
        m.Apply();
        EXPECT_EQ(record.FileFormat, info.FileFormat) << info.Caption;
    }
}

TEST_F(PreviewsModelTest, LockPreviewRecomputesOnlyRealChanges) {
    TPreviewsModel& m = Open(ppgBmp | ppgPcx);
    // While unlocked, Preview is enabled, and neither edits nor page changes compute anything.
    EXPECT_TRUE(m.PreviewEnabled());
    m.SetValueText(P::Bmp, pfColors, "16");
    m.SetActivePage(P::Pcx);
    EXPECT_EQ(previews, 0); // not locked: only "&Preview" computes
    m.Preview();
    EXPECT_EQ(previews, 1);

    // Locking computes one preview at once and disables the Preview button. After that, each
    // changed value or page switch computes one more, while re-entering the same value does not.
    m.SetLockPreview(true); // ticking brings the preview up to date
    EXPECT_FALSE(m.PreviewEnabled());
    EXPECT_EQ(previews, 2);
    m.SetValueText(P::Pcx, pfColors, "256");
    EXPECT_EQ(previews, 3);
    m.SetValueText(P::Pcx, pfColors, "256"); // no value changed
    EXPECT_EQ(previews, 3);
    m.SetActivePage(P::Bmp);
    EXPECT_EQ(previews, 4);
    // "---" is shown exactly when the size is negative, that is, not known.
    EXPECT_EQ(m.CompressedSizeText(P::Pcx) == "---", m.CompressedSize(P::Pcx) < 0);
}

} // namespace
} // namespace vellinor
