// WritePngStream: the output plan (PngOutputPlan.h) decides what is written;
// this file hands it to libpng row by row.

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/PhotoMetadata.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/IptcBlock.h"
#include "io/png/PngCodec.h"
#include "io/png/PngLibraryGlue.h"
#include "io/png/PngOutputPlan.h"
#include "io/png/PngRawProfile.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <string>
#include <vector>

namespace vellinor {

namespace {

constexpr size_t kCompressionBufferSize = 65536;

// A keyword as PNG allows it: Latin-1 printable characters, no leading,
// trailing or doubled spaces, 1 to 79 bytes; "" when nothing is left.
std::string PngKeyword(const std::string& key) {
    std::string out;
    for (const char c : key) {
        const auto byte = static_cast<uint8_t>(c);
        const bool printable = (byte >= 32 && byte <= 126) || byte >= 161;
        if (!printable) continue;
        if (byte == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (out.size() > 79) out.resize(79);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Bytes as the user may read them in a note: printable ASCII, others \xNN.
std::string Visible(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 32 && byte <= 126) {
            out += c;
        } else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

// The text chunks handed to libpng, their keywords made what PNG allows
// (libpng refuses the rest); a keyword with nothing left is left out. What
// was changed is said in notes.
struct TPngTexts {
    std::vector<std::string> Keys;
    std::vector<png_text> Chunks;
    std::string Notes;
    TPngTexts(const std::vector<std::string>& keys, const std::vector<std::string>& values) {
        const size_t count = std::min(keys.size(), values.size());
        Keys.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            Keys.push_back(PngKeyword(keys[i]));
            if (Keys.back() != keys[i]) {
                Notes += (Notes.empty() ? "" : "; ") +
                         (Keys.back().empty()
                              ? "the text chunk \"" + Visible(keys[i]) + "\" was left out"
                              : "the text keyword \"" + Visible(keys[i]) + "\" was written as \"" +
                                    Visible(Keys.back()) + "\"");
            }
        }
        for (size_t i = 0; i < count; ++i) {
            if (Keys[i].empty()) continue;
            png_text text{};
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            text.key = const_cast<char*>(Keys[i].c_str());
            text.text = const_cast<char*>(values[i].c_str());
            text.text_length = values[i].size();
            Chunks.push_back(text);
        }
    }
};

// What a photo carries beyond its pixels: the ICC profile (iCCP), the EXIF
// block (eXIf, the TIFF structure without its "Exif" header), the XMP
// packet (iTXt "XML:com.adobe.xmp") and the IPTC datasets (zTXt "Raw profile
// type iptc").
struct TPngMetadata {
    std::vector<uint8_t> Icc;
    std::vector<uint8_t> Exif;
    std::string Xmp;
    png_text XmpText{};
    std::string Iptc;
    png_text IptcText{};

    explicit TPngMetadata(TIOParamsVals& params) {
        TPhotoMetadata photo = TPhotoMetadata::ToWrite(params);
        Icc = std::move(photo.Icc);
        Exif = std::move(photo.ExifTiff);
        Xmp = std::move(photo.Xmp);
        XmpText.compression = PNG_ITXT_COMPRESSION_NONE;
        XmpText.key = const_cast<char*>("XML:com.adobe.xmp");
        XmpText.text = Xmp.data();
        XmpText.itxt_length = Xmp.size();
        XmpText.lang = const_cast<char*>("");
        XmpText.lang_key = const_cast<char*>("");
        const std::vector<uint8_t> iptc = BuildIptcBlock(params.IptcInfo, false);
        if (!iptc.empty()) Iptc = RawProfileText("IPTC profile", iptc);
        IptcText.compression = PNG_TEXT_COMPRESSION_zTXt;
        IptcText.key = const_cast<char*>("Raw profile type iptc");
        IptcText.text = Iptc.data();
        IptcText.text_length = Iptc.size();
    }
};

// Plain values and pointers: the setjmp frame (RunWrite) reaches everything
// with a destructor through these pointers into WritePngStream's frame.
struct TPngWriteJob {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TPngOutputPlan* Plan = nullptr;
    TIOParamsVals* Params = nullptr;
    TIOProgressRec* Progress = nullptr;
    TPngTexts* Texts = nullptr;
    TPngMetadata* Metadata = nullptr;
    std::vector<png_color>* Palette = nullptr;
    std::vector<uint8_t>* RowBuffer = nullptr;
};

int FilterFlag(uint8_t filter) {
    switch (filter) {
    case 1:
        return PNG_FILTER_SUB;
    case 2:
        return PNG_FILTER_PAETH;
    case 3:
        return PNG_ALL_FILTERS;
    default:
        return PNG_FILTER_NONE;
    }
}

png_uint_32 PixelsPerMetre(int dpi) {
    return PixelsPerMetreOf<png_uint_32>(std::max(dpi, 0));
}

void WriteHeader(TPngWriteJob& job) {
    png_structp png = job.Png;
    png_infop info = job.Info;
    const TPngOutputPlan& plan = *job.Plan;
    const TIOParamsVals& params = *job.Params;
    TIEBitmap& source = *plan.Source;
    png_set_IHDR(png, info, static_cast<png_uint_32>(source.Width()),
                 static_cast<png_uint_32>(source.Height()), plan.Depth, plan.ColorType,
                 params.PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A resolution the source did not give is not written as if it had.
    if (!params.ResolutionUnknown)
        png_set_pHYs(png, info, PixelsPerMetre(params.ResolutionX()),
                     PixelsPerMetre(params.ResolutionY()), PNG_RESOLUTION_METER);
    if (plan.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, job.Palette->data(), static_cast<int>(job.Palette->size()));
        // Trailing opaque entries need no tRNS value.
        std::vector<png_byte> alphas(plan.Alphas.begin(), plan.Alphas.end());
        while (!alphas.empty() && alphas.back() == 255)
            alphas.pop_back();
        if (!alphas.empty())
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    png_color_16 background{};
    bool hasBackground = true;
    if (plan.BackgroundIndex) {
        background.index = static_cast<png_byte>(*plan.BackgroundIndex);
    } else if (plan.BackgroundGray) {
        background.gray = static_cast<png_uint_16>(*plan.BackgroundGray);
    } else if (plan.BackgroundColor) {
        background.red = plan.BackgroundColor->r;
        background.green = plan.BackgroundColor->g;
        background.blue = plan.BackgroundColor->b;
    } else {
        hasBackground = false;
    }
    if (hasBackground) png_set_bKGD(png, info, &background);
    if (!job.Texts->Chunks.empty()) {
        png_set_text(png, info, job.Texts->Chunks.data(),
                     static_cast<int>(job.Texts->Chunks.size()));
    }
    TPngMetadata& metadata = *job.Metadata;
    if (!metadata.Icc.empty()) {
        // A profile libpng finds wrong is left out with a warning, not an error.
        png_set_benign_errors(png, 1);
        png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, metadata.Icc.data(),
                     static_cast<png_uint_32>(metadata.Icc.size()));
    }
    if (!metadata.Exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(metadata.Exif.size()),
                       metadata.Exif.data());
    if (!metadata.Xmp.empty()) png_set_text(png, info, &metadata.XmpText, 1);
    if (!metadata.Iptc.empty()) png_set_text(png, info, &metadata.IptcText, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterFlag(params.PngFilter));
    png_set_compression_level(png, std::clamp(params.PngCompression, 0, 9));
    png_set_compression_buffer_size(png, kCompressionBufferSize);
    png_write_info(png, info);
    if (plan.ColorType == PNG_COLOR_TYPE_RGB || plan.ColorType == PNG_COLOR_TYPE_RGB_ALPHA) {
        png_set_bgr(png);
    }
    if (plan.Depth == 16) png_set_swap(png);
}

// The bytes of row y as libpng takes them.
const uint8_t* MakeRow(TPngWriteJob& job, int y) {
    const TPngOutputPlan& plan = *job.Plan;
    TIEBitmap& source = *plan.Source;
    uint8_t* row = source.Row(y);
    const int width = source.Width();
    uint8_t* out = job.RowBuffer->data();
    switch (plan.Rows) {
    case TPngRowSource::Rgb:
    case TPngRowSource::OwnIndices:
    case TPngRowSource::GrayDirect:
        return row;
    case TPngRowSource::RgbAlpha: {
        // No mask: an alpha channel asked for on an opaque picture.
        const uint8_t* alpha = plan.Mask != nullptr ? plan.Mask->ScanLine(y) : nullptr;
        for (int x = 0; x < width; ++x, row += 3, out += 4) {
            out[0] = row[0];
            out[1] = row[1];
            out[2] = row[2];
            out[3] = alpha != nullptr ? alpha[x] : 255;
        }
        return job.RowBuffer->data();
    }
    case TPngRowSource::QuantizedIndices:
    case TPngRowSource::GrayQuantized:
        plan.Quantizer->MapRow(reinterpret_cast<const TRGB*>(row), out, width);
        return out;
    case TPngRowSource::RgbaIndices:
        plan.RgbaPalette->MapRow(reinterpret_cast<const TRGB*>(row), plan.Mask->ScanLine(y), out,
                                 width);
        return out;
    }
    return row;
}

void WriteRows(TPngWriteJob& job) {
    TIOProgressRec& progress = *job.Progress;
    const int height = job.Plan->Source->Height();
    const int passes = job.Params->PngInterlaced ? png_set_interlace_handling(job.Png) : 1;
    progress.SetUnits(passes * height);
    int counter = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_write_row(job.Png, MakeRow(job, y));
            progress.Report(progress.PercentOf(++counter));
            if (progress.Aborted()) return;
        }
    }
}

// The only frame with a setjmp; false when libpng raised an error.
[[gnu::noinline]] bool RunWrite(TPngWriteJob* job) {
    if (setjmp(png_jmpbuf(job->Png)) != 0) return false;
    WriteHeader(*job);
    WriteRows(*job);
    // Everything was written before the pixels; libpng would write eXIf again.
    if (!job->Progress->Aborted()) png_write_end(job->Png, nullptr);
    return true;
}

// With libpng's own reason, where it gave one.
[[noreturn]] void RaiseCreateError(const TPngErrorContext& errors) {
    throw EInvalidGraphic(errors.Message[0] != 0
                              ? std::string("Error on creating PNG: ") + errors.Message
                              : std::string("Error on creating PNG"));
}

} // namespace

void WritePngStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    const TIEMask* alphaMask, TIOProgressRec& progress) {
    if (bitmap.IsVoid()) {
        progress.Abort();
        return;
    }
    TPngOutputPlan plan;
    if (!PlanPngOutput(bitmap, params, alphaMask, plan)) {
        progress.Abort();
        return;
    }
    std::vector<png_color> palette;
    for (const TRGB& c : plan.Palette)
        palette.push_back(png_color{c.r, c.g, c.b});
    std::vector<uint8_t> rowBuffer(static_cast<size_t>(plan.Source->Width()) * 4);
    TPngTexts texts(params.PngTextKeys, params.PngTextValues);
    if (!texts.Notes.empty()) progress.Warn(texts.Notes);
    TPngMetadata metadata(params);

    TPngErrorContext errors;
    errors.Progress = &progress;
    TPngWriteRecord record(stream, errors);
    if (!record.Valid()) RaiseCreateError(errors);
    TPngWriteJob job;
    job.Png = record.Png;
    job.Info = record.Info;
    job.Plan = &plan;
    job.Params = &params;
    job.Progress = &progress;
    job.Texts = &texts;
    job.Metadata = &metadata;
    job.Palette = &palette;
    job.RowBuffer = &rowBuffer;
    if (!RunWrite(&job)) RaiseCreateError(errors);
}

} // namespace vellinor
