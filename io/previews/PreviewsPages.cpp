/*
 * Describes the save options pages and converts between a parameters record and the small integers
 * each page's controls hold. BuildPreviewsPages places the built-in pages at the index of their
 * own page id and appends one page per registered codec that declares options controls and a page
 * bit. PageValuesFromRecord reads a record into a page's values, WritePageValues writes them back,
 * and CopyPageFormatFields copies a format's group of fields between records; built-in pages use
 * per-format switches and colour or compression tables, codec pages the codec's named settings as
 * text. ApplyPageTies keeps the TIFF lists consistent, and PreviewColorCount turns a colour row
 * into the preview's count.
 */
#include "io/previews/PreviewsPages.h"

#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"

#include <algorithm>
#include <cmath>

namespace vellinor {

namespace {

// One row of a colour list: what it stores and what the preview reduces to.
struct TColorRow {
    const char* Caption;
    // Bits and Samples go into BitsPerSample and SamplesPerPixel when the row is written; Colors
    // is what PreviewColorCount reports.
    int Bits;
    int Samples;
    int Colors; // 0 = true colour
};

// Array order is list order: the row index a colour list holds selects an entry here, and the
// *ColorRow functions return indexes into these same arrays.
constexpr TColorRow kTiffColors[] = {
    {"2", 1, 1, 2}, {"16", 4, 1, 16}, {"256", 8, 1, 256}, {"16777216", 8, 3, 0}};
// Both 16M rows store the same bits and samples, so a record written from the 32-bit row reads
// back as row 3.
constexpr TColorRow kBmpColors[] = {{"B/W", 1, 1, 2},
                                    {"16", 4, 1, 16},
                                    {"256", 8, 1, 256},
                                    {"16M", 8, 3, 0},
                                    {"16M (32bit)", 8, 3, 0}};
constexpr TColorRow kPcxColors[] = {
    {"B/W", 1, 1, 2}, {"16", 4, 1, 16}, {"256", 8, 1, 256}, {"16M", 8, 3, 0}};
constexpr TColorRow kPngColors[] = {{"B/W", 1, 1, 2}, {"256", 8, 1, 256}, {"16M", 8, 3, 0}};
// GIF: row i stores BitsPerSample i + 1 and keeps SamplesPerPixel.
constexpr const char* kGifColors[] = {"B/W", "4", "8", "16", "32", "64", "128", "256"};
// Must match the length of kGifColors; GIF rows are clamped to it when read, written and counted.
constexpr int kGifRows = 8;

struct TCompressionRow {
    const char* Caption;
    uint8_t Code;
};
// Each row pairs a caption with the code written into the record's compression field; the list
// value is the row index, not the code.
constexpr TCompressionRow kNoneOrRle[] = {{"UNCOMPRESSED", 0}, {"RLE", 1}};
constexpr TCompressionRow kTiffCompressions[] = {
    {"UNCOMPRESSED", 0}, {"CCITT1D", 1}, {"G3FAX1D", 2},  {"G3FAX2D", 3}, {"G4FAX", 4},
    {"LZW", 5},          {"JPEG", 7},    {"PACKBITS", 8}, {"ZIP", 9},
};
// Codes the TIFF logic tests by value; deflate has no row and is only mapped when a record is
// read.
constexpr uint8_t kTiffLzw = 5;
constexpr uint8_t kTiffJpeg = 7;
constexpr uint8_t kTiffPackBits = 8;
constexpr uint8_t kTiffZip = 9;
constexpr uint8_t kTiffDeflate = 10;

// The quality fallback for unreadable text; the rate field holds the record's rate times
// kRateScale.
constexpr int kQualityDefault = 50;
constexpr int kRateScale = 1000;

// Codes 1 to 4 are the four fax rows of kTiffCompressions; ApplyPageTies and PageValuesFromRecord
// force two colours for them.
bool IsCcitt(uint8_t code) {
    return code >= 1 && code <= 4;
}

template <size_t N>
std::vector<std::string> Captions(const TColorRow (&rows)[N]) {
    std::vector<std::string> captions;
    for (const TColorRow& row : rows)
        captions.emplace_back(row.Caption);
    return captions;
}

template <size_t N>
const TColorRow& RowAt(const TColorRow (&rows)[N], int row) {
    // Out-of-range rows give the first or last row instead of indexing past the array, e.g. row 7
    // of kPngColors gives 16M.
    return rows[std::clamp(row, 0, static_cast<int>(N) - 1)];
}

// The built-in pages' controls show fields of the record's own groups, not
// settings by name.
TPreviewsField ListField(TPreviewsFieldId id, const char* caption, std::vector<std::string> items) {
    return OptionsList(id, caption, "", std::move(items), {});
}

TPreviewsField NumberField(TPreviewsFieldId id, const char* caption, int max, int fallback) {
    return OptionsNumber(id, caption, "", 0, max, fallback);
}

TPreviewsField CheckField(TPreviewsFieldId id, const char* caption,
                          std::vector<TPreviewsFieldId> disables) {
    return OptionsCheck(id, caption, "", std::move(disables));
}

template <typename Rows>
TPreviewsField CompressionField(const Rows& rows, bool withLzw) {
    // Items and Codes are built side by side so a row's caption and code share an index; without
    // an LZW compressor the LZW row is left out and later rows move up by one.
    TPreviewsField field = ListField(pfCompression, "&Compression:", {});
    for (const TCompressionRow& row : rows) {
        if (row.Code == kTiffLzw && !withLzw) continue;
        field.Items.emplace_back(row.Caption);
        field.Codes.push_back(row.Code);
    }
    // Max is the last row index: 8 with all nine TIFF rows, 7 without LZW.
    field.Max = static_cast<int>(field.Items.size()) - 1;
    return field;
}

TPreviewsField ColorsField(std::vector<std::string> items) {
    return ListField(pfColors, "C&olors:", std::move(items));
}

// Colour rows shown for (BitsPerSample, SamplesPerPixel). A combination no
// row names (16-bit grey, CMYK, ...) shows the row nearest to it: 256 colours
// for one sample, true colour otherwise.
int TiffColorRow(int bits, int samples) {
    // Example: 4 bits with 1 sample gives row 1 (16), 16 bits with 1 sample row 2 (256), 8 bits
    // with 4 samples row 3 (true colour).
    if (samples == 1) {
        if (bits == 1) return 0;
        if (bits >= 2 && bits <= 4) return 1;
        return 2;
    }
    return 3;
}

// Unlike TIFF, only exactly 4 bits maps to 16 colours; 2 bits with one sample shows as 256.
int BmpColorRow(int bits, int samples) {
    if (samples == 1) {
        if (bits == 1) return 0;
        if (bits == 4) return 1;
        return 2;
    }
    return 3;
}

int PcxColorRow(int bits, int samples) {
    return BmpColorRow(bits, samples);
}

// PNG has no 16-colour row: any one-sample depth other than 1 bit shows as 256.
int PngColorRow(int bits, int samples) {
    if (samples == 1) return bits == 1 ? 0 : 1;
    return 2;
}

// Row i stands for i + 1 bits: 8 bits gives row 7 (256), and 0 or fewer bits gives row 0.
int GifColorRow(int bits) {
    return std::clamp(bits - 1, 0, kGifRows - 1);
}

// -1 when the code has no row; callers turn that into row 0 or a neighbouring row.
int CompressionRow(const TPreviewsField& list, int code) {
    const auto it = std::find(list.Codes.begin(), list.Codes.end(), code);
    return it == list.Codes.end() ? -1 : static_cast<int>(it - list.Codes.begin());
}

// Codes without a row of their own show the nearest one: LZW without a
// compressor as PACKBITS, deflate as ZIP, old-style JPEG (never written) and
// unknown codes as no compression.
int TiffCompressionRow(const TPreviewsField& list, uint8_t code) {
    int row = CompressionRow(list, code);
    if (row < 0 && code == kTiffLzw) row = CompressionRow(list, kTiffPackBits);
    if (row < 0 && code == kTiffDeflate) row = CompressionRow(list, kTiffZip);
    // Any remaining miss becomes row 0, the UNCOMPRESSED row.
    return std::max(row, 0);
}

int CodeOfRow(const TPreviewsField& list, int row) {
    // Clamping to 0..Max keeps an out-of-range row on a code the list really has.
    return list.Codes[static_cast<size_t>(std::clamp(row, 0, list.Max))];
}

template <size_t N>
void WriteColorRow(const TColorRow (&rows)[N], int row, TIOParamsVals& record) {
    // Only bits and samples are stored; the preview's colour count comes from the same row through
    // PreviewColorCount.
    const TColorRow& chosen = RowAt(rows, row);
    record.BitsPerSample = chosen.Bits;
    record.SamplesPerPixel = chosen.Samples;
}

// The colour choice is written to these two fields, so each colour page copies them along with its
// group.
void CopyColorFields(const TIOParamsVals& from, TIOParamsVals& to) {
    to.BitsPerSample = from.BitsPerSample;
    to.SamplesPerPixel = from.SamplesPerPixel;
}

// --- Pages codecs declare: each control shows one of the codec's settings.

const TIOParamField* SettingOf(const TPreviewsPageInfo& page, const TPreviewsField& control) {
    // Finds the codec by the page's file format on each call and matches the control's ParamName;
    // if either is missing the result is null and the control is skipped on read and write.
    const TIECodec* codec = FindCodec(page.FileFormat);
    if (codec == nullptr) return nullptr;
    for (const TIOParamField& field : codec->ParamFields)
        if (field.Name == control.ParamName) return &field;
    return nullptr;
}

int ControlValueOf(const TPreviewsField& control, const std::string& text) {
    // A check reads a boolean setting; text that does not parse counts as off.
    if (control.IsCheck) {
        bool on = false;
        return ParseParamBoolean(text, on) && on ? 1 : 0;
    }
    int64_t number = 0;
    const bool parsed = ParseParamInteger(text, number);
    // Lists store the code in the setting; the value is the row whose code matches, row 0 when
    // unparsed or unknown.
    if (control.IsList()) {
        const auto it = std::find(control.Codes.begin(), control.Codes.end(), number);
        return parsed && it != control.Codes.end() ? static_cast<int>(it - control.Codes.begin())
                                                   : 0;
    }
    // Unparsed or out-of-range numbers fall back to DefaultNumber rather than being clamped.
    return parsed && number >= control.Min && number <= control.Max ? static_cast<int>(number)
                                                                    : control.DefaultNumber;
}

// The inverse of ControlValueOf: checks as true or false, lists as their row's code, numbers as
// digits.
std::string ControlText(const TPreviewsField& control, int value) {
    if (control.IsCheck) return value != 0 ? "true" : "false";
    if (control.IsList())
        return std::to_string(
            control.Codes[static_cast<size_t>(std::clamp(value, 0, control.Max))]);
    return std::to_string(value);
}

// Controls without a matching setting keep the default held by TPreviewsPageValues.
TPreviewsPageValues CodecPageValues(const TPreviewsPageInfo& page, const TIOParamsVals& record) {
    TPreviewsPageValues values;
    for (const TPreviewsField& control : page.Fields)
        if (const TIOParamField* setting = SettingOf(page, control))
            values[control.Id] = ControlValueOf(control, setting->Get(record));
    return values;
}

void WriteCodecPage(const TPreviewsPageInfo& page, const TPreviewsPageValues& values,
                    TIOParamsVals& record) {
    for (const TPreviewsField& control : page.Fields) {
        const TIOParamField* setting = SettingOf(page, control);
        // Settings without a setter are left as they are in the record.
        if (setting != nullptr && setting->Set)
            setting->Set(record, ControlText(control, values[control.Id]));
    }
}

// Copies every setting the codec declares, not only those shown by a control, through its text
// form.
void CopyCodecSettings(const TPreviewsPageInfo& page, const TIOParamsVals& from,
                       TIOParamsVals& to) {
    const TIECodec* codec = FindCodec(page.FileFormat);
    if (codec == nullptr) return;
    for (const TIOParamField& field : codec->ParamFields)
        if (field.Set) field.Set(to, field.Get(from));
}

void AddCodecPages(std::vector<TPreviewsPageInfo>& pages) {
    for (const TIECodec& codec : RegisteredCodecs()) {
        if (codec.OptionsControls.empty() || codec.OptionsPage == 0) continue;
        TPreviewsPageInfo info;
        // The page id is its index, so Info and the model's parallel vectors can index by it;
        // codec pages number on after the built-in ones in registration order.
        info.Page = static_cast<TPreviewsPage>(pages.size());
        info.IsCodecPage = true;
        // An empty OptionsCaption falls back to the codec's Description.
        info.Caption = !codec.OptionsCaption.empty() ? codec.OptionsCaption : codec.Description;
        info.Bit = codec.OptionsPage;
        info.FileFormat = codec.FormatId;
        info.EncodeFormat = codec.FormatId;
        info.Kind = TPreviewKind::EncodeAndDecode;
        info.Fields = codec.OptionsControls;
        pages.push_back(std::move(info));
    }
}

} // namespace

const TPreviewsField* TPreviewsPageInfo::Field(TPreviewsFieldId id) const {
    for (const TPreviewsField& field : Fields)
        if (field.Id == id) return &field;
    return nullptr;
}

std::vector<TPreviewsPageInfo> BuildPreviewsPages(bool tiffLzwInstalled) {
    // Sized up front so each built-in page lands at its own id's index whatever the order of the
    // calls below; AddCodecPages then appends.
    std::vector<TPreviewsPageInfo> pages(kBuiltInPageCount);
    // Fills one built-in page in place; FileFormat is what Apply records, EncodeFormat what the
    // preview encodes.
    auto page = [&](TPreviewsPage id, const char* caption, TIOPreviewsPages bit,
                    TIOFormatId fileFormat, TIOFormatId encodeFormat, TPreviewKind kind,
                    std::vector<TPreviewsField> fields) {
        TPreviewsPageInfo& info = pages[static_cast<size_t>(id)];
        info.Page = id;
        info.Caption = caption;
        info.Bit = bit;
        info.FileFormat = fileFormat;
        info.EncodeFormat = encodeFormat;
        info.Kind = kind;
        info.Fields = std::move(fields);
    };
    page(TPreviewsPage::Jpeg, "JPEG", ppgJpeg, iofJPEG, iofJPEG, TPreviewKind::EncodeAndDecode,
         {CheckField(pfKeepBlocks, "&Keep original quality outside the mark", {pfQuality}),
          NumberField(pfQuality, "&Quality:", 100, kQualityDefault)});
    page(TPreviewsPage::Tiff, "TIFF", ppgTiff, iofTIFF, iofTIFF, TPreviewKind::ReduceColors,
         {CompressionField(kTiffCompressions, tiffLzwInstalled),
          ColorsField(Captions(kTiffColors))});
    page(TPreviewsPage::Gif, "GIF", ppgGif, iofGIF, iofGIF, TPreviewKind::ReduceColors,
         {ListField(pfColors, "&Colors:", {std::begin(kGifColors), std::end(kGifColors)})});
    page(TPreviewsPage::Bmp, "BMP", ppgBmp, iofBMP, iofBMP, TPreviewKind::ReduceColors,
         {CompressionField(kNoneOrRle, false), ColorsField(Captions(kBmpColors))});
    page(TPreviewsPage::Pcx, "PCX", ppgPcx, iofPCX, iofPCX, TPreviewKind::ReduceColors,
         {CompressionField(kNoneOrRle, false), ColorsField(Captions(kPcxColors))});
    page(TPreviewsPage::Png, "PNG", ppgPng, iofPNG, iofPNG, TPreviewKind::ReduceColors,
         {ColorsField(Captions(kPngColors))});
    // "OK" on this page names the code stream format; the preview writes a
    // JP2 file, as the save dialog's row does.
    page(TPreviewsPage::Jpeg2000, "JPEG2000", ppgJpeg2000, iofJ2K, iofJP2,
         TPreviewKind::EncodeAndDecode, {NumberField(pfRate, "&Rate:", kRateScale, 0)});
    AddCodecPages(pages);
    return pages;
}

TPreviewsPageValues PageValuesFromRecord(const TPreviewsPageInfo& page,
                                         const TIOParamsVals& record) {
    if (page.IsCodecPage) return CodecPageValues(page, record);
    TPreviewsPageValues values;
    // Copied for every page, but only the TIFF page's ties change it and only its write puts it
    // back.
    values.TiffPhotometric = record.TiffPhotometric;
    const int bits = record.BitsPerSample;
    const int samples = record.SamplesPerPixel;
    switch (page.Page) {
    case TPreviewsPage::Jpeg:
        values[pfQuality] = std::clamp(record.JpegQuality, 0, 100);
        values[pfKeepBlocks] = record.JpegKeepBlocks ? 1 : 0;
        break;
    case TPreviewsPage::Tiff: {
        values[pfCompression] =
            TiffCompressionRow(*page.Field(pfCompression), record.TiffCompression);
        values[pfColors] = TiffColorRow(bits, samples);
        // The compression overrides the stored colours: a fax code shows two colours and JPEG true
        // colour, as ApplyPageTies would set them.
        if (IsCcitt(record.TiffCompression)) values[pfColors] = 0;
        if (record.TiffCompression == kTiffJpeg) values[pfColors] = 3;
        break;
    }
    case TPreviewsPage::Gif:
        values[pfColors] = GifColorRow(bits);
        break;
    case TPreviewsPage::Bmp:
        values[pfCompression] =
            std::max(CompressionRow(*page.Field(pfCompression), record.BmpCompression), 0);
        values[pfColors] = BmpColorRow(bits, samples);
        break;
    case TPreviewsPage::Pcx:
        values[pfCompression] =
            std::max(CompressionRow(*page.Field(pfCompression), record.PcxCompression), 0);
        values[pfColors] = PcxColorRow(bits, samples);
        break;
    case TPreviewsPage::Png:
        values[pfColors] = PngColorRow(bits, samples);
        break;
    case TPreviewsPage::Jpeg2000: {
        // A NaN or infinite rate reads as 0; e.g. 0.25 becomes 250 and 1.5 is clamped to 1000.
        const double rate = std::isfinite(record.J2000Rate) ? record.J2000Rate : 0;
        values[pfRate] = static_cast<int>(
            std::clamp(std::nearbyint(rate * kRateScale), 0.0, static_cast<double>(kRateScale)));
        break;
    }
    }
    return values;
}

void WritePageValues(const TPreviewsPageInfo& page, const TPreviewsPageValues& values,
                     TIOParamsVals& record) {
    if (page.IsCodecPage) {
        WriteCodecPage(page, values, record);
        return;
    }
    switch (page.Page) {
    case TPreviewsPage::Jpeg:
        record.JpegQuality = values[pfQuality];
        record.JpegKeepBlocks = values[pfKeepBlocks] != 0;
        break;
    case TPreviewsPage::Tiff: {
        record.TiffCompression =
            static_cast<uint8_t>(CodeOfRow(*page.Field(pfCompression), values[pfCompression]));
        record.TiffPhotometric = values.TiffPhotometric;
        WriteColorRow(kTiffColors, values[pfColors], record);
        break;
    }
    case TPreviewsPage::Gif:
        // Row 2 ("8") writes BitsPerSample 3; SamplesPerPixel is left as it was.
        record.BitsPerSample = std::clamp(values[pfColors], 0, kGifRows - 1) + 1;
        break;
    case TPreviewsPage::Bmp:
        record.BmpCompression =
            static_cast<uint8_t>(CodeOfRow(*page.Field(pfCompression), values[pfCompression]));
        WriteColorRow(kBmpColors, values[pfColors], record);
        break;
    case TPreviewsPage::Pcx:
        record.PcxCompression =
            static_cast<uint8_t>(CodeOfRow(*page.Field(pfCompression), values[pfCompression]));
        WriteColorRow(kPcxColors, values[pfColors], record);
        break;
    case TPreviewsPage::Png:
        WriteColorRow(kPngColors, values[pfColors], record);
        break;
    case TPreviewsPage::Jpeg2000:
        // A held value of 250 writes a rate of 0.25.
        record.J2000Rate = values[pfRate] / static_cast<double>(kRateScale);
        break;
    }
}

void CopyPageFormatFields(const TPreviewsPageInfo& page, const TIOParamsVals& from,
                          TIOParamsVals& to) {
    if (page.IsCodecPage) {
        CopyCodecSettings(page, from, to);
        return;
    }
    switch (page.Page) {
    case TPreviewsPage::Jpeg:
        // Assigning through the base-class reference copies only that format's group of fields.
        static_cast<TIOJpegFields&>(to) = from;
        break;
    case TPreviewsPage::Tiff:
        static_cast<TIOTiffFields&>(to) = from;
        CopyColorFields(from, to);
        break;
    case TPreviewsPage::Gif:
        static_cast<TIOGifFields&>(to) = from;
        // GIF's colour choice is only BitsPerSample, so SamplesPerPixel is not copied.
        to.BitsPerSample = from.BitsPerSample;
        break;
    case TPreviewsPage::Bmp:
        static_cast<TIOBmpFields&>(to) = from;
        CopyColorFields(from, to);
        break;
    case TPreviewsPage::Pcx:
        static_cast<TIOPcxFields&>(to) = from;
        CopyColorFields(from, to);
        break;
    case TPreviewsPage::Png:
        static_cast<TIOPngFields&>(to) = from;
        CopyColorFields(from, to);
        break;
    case TPreviewsPage::Jpeg2000:
        static_cast<TIOJ2000Fields&>(to) = from;
        break;
    }
}

void ApplyPageTies(const TPreviewsPageInfo& page, TPreviewsPageValues& values,
                   TPreviewsFieldId changed) {
    if (page.Page != TPreviewsPage::Tiff) return;
    constexpr int kTwoColors = 0;
    constexpr int kSixteenColors = 1;
    constexpr int kTrueColor = 3;
    constexpr uint8_t kBlackIsZero = 1;
    constexpr uint8_t kYCbCr = 6;
    const TPreviewsField& compression = *page.Field(pfCompression);
    // code is the compression after the edit, so a compression change is judged by its new code.
    const int code = CodeOfRow(compression, values[pfCompression]);
    const int uncompressed = CompressionRow(compression, 0);
    // Example: choosing G4FAX sets two colours and BlackIsZero; choosing JPEG sets true colour and
    // YCbCr.
    if (changed == pfCompression) {
        if (IsCcitt(static_cast<uint8_t>(code))) {
            values[pfColors] = kTwoColors;
            values.TiffPhotometric = kBlackIsZero;
        } else if (code == kTiffJpeg) {
            values[pfColors] = kTrueColor;
            values.TiffPhotometric = kYCbCr;
        }
    } else if (changed == pfColors) {
        const int colors = values[pfColors];
        // Example: 256 colours while on G4FAX moves compression to UNCOMPRESSED; JPEG stays only
        // with 256 colours or true colour.
        if (colors != kTwoColors && (code == 0 || IsCcitt(static_cast<uint8_t>(code))))
            values[pfCompression] = uncompressed;
        if ((colors == kTwoColors || colors == kSixteenColors) && code == kTiffJpeg)
            values[pfCompression] = uncompressed;
    }
}

int PreviewColorCount(const TPreviewsPageInfo& page, const TPreviewsPageValues& values) {
    const int row = values[pfColors];
    if (page.IsCodecPage) return 0;
    switch (page.Page) {
    case TPreviewsPage::Tiff:
        // 0 asks the preview for true colour.
        return RowAt(kTiffColors, row).Colors;
    case TPreviewsPage::Gif:
        // Row i gives 2 to the power i + 1: row 0 gives 2 (black and white), row 2 gives 8, row 7
        // gives 256.
        return 1 << (std::clamp(row, 0, kGifRows - 1) + 1);
    case TPreviewsPage::Bmp:
        return RowAt(kBmpColors, row).Colors;
    case TPreviewsPage::Pcx:
        return RowAt(kPcxColors, row).Colors;
    case TPreviewsPage::Png:
        return RowAt(kPngColors, row).Colors;
    case TPreviewsPage::Jpeg:
    // These pages encode and decode instead of reducing colours, so they leave the count at 0.
    case TPreviewsPage::Jpeg2000:
        break;
    }
    return 0;
}

} // namespace vellinor
