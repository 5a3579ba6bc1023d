// ReadPngStream: libpng's transformations bring every colour type to the
// rows of the target format; the glue moves rows, alpha and parameters.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/ExifBlock.h"
#include "io/jpeg/IptcBlock.h"
#include "io/png/PngCodec.h"
#include "io/png/PngLibraryGlue.h"
#include "io/png/PngRawProfile.h"
#include "platform/Stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace vellinor {

namespace {

// Deflate expands at most 1032 times.
constexpr double kMaxDeflateRatio = 1032.0;

// Decides whether libpng writes straight into the bitmap row, or into job.Buffer, from which
// ReadRow converts the row.
enum class TRowKind {
    Direct,       // libpng writes into the bitmap row
    FourChannels, // blue, green, red, alpha through a buffer
    PaletteBits,  // 1-bit palette indices through a buffer
};

// Everything the libpng calls work on. Plain values and pointers only: this
// lives in the frame of ReadPngStream, and RunRead (the setjmp frame) reaches
// it through a pointer, so a longjmp skips no destructor.
struct TPngReadJob {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TStream* Stream = nullptr;
    TIEBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
    TIOProgressRec* Progress = nullptr;
    // Holds one converted row, or one row per image row when the file is interlaced (see
    // SetupBitmap).
    std::vector<uint8_t>* Buffer = nullptr; // owned by the caller's frame
    bool Preview = false;

    png_uint_32 Width = 0, Height = 0;
    int Depth = 0, ColorType = 0, Interlace = 0;
    // Native: palette or grey samples stay ie8p, ie8g or ie16g instead of being expanded to
    // ie24RGB.
    bool Native = false;
    // The value returned by png_set_interlace_handling: 1 when the file is not interlaced, 7 for
    // Adam7.
    int Passes = 1;
    TRowKind Kind = TRowKind::Direct;
    TIEPixelFormat Format = ie24RGB;
    // Transparency the glue applies itself (native formats, 1-bit images).
    bool AlphaByIndex = false;
    // Opacity per palette index; entries that tRNS does not list stay 255.
    std::array<uint8_t, 256> IndexAlpha{};
    bool AlphaByGray = false;
    // The grey level that tRNS marks fully transparent, already masked to the bit depth.
    unsigned TransparentGray = 0;
    // How far the rows got: a file that ends early keeps them.
    bool RowsStarted = false;
    png_uint_32 RowsDone = 0; // of the last pass
    TPngErrorContext* Errors = nullptr;
};

// True for the grey and grey-alpha colour types, whose colour bit is clear.
bool IsGrayType(int colorType) {
    return (colorType & PNG_COLOR_MASK_COLOR) == 0 && colorType != PNG_COLOR_TYPE_PALETTE;
}

int SamplesOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// png_read_info reads every chunk before the image data, so the text, background and metadata
// reported next are only those that come before it.
void ReadHeader(TPngReadJob& job) {
    png_read_info(job.Png, job.Info);
    png_get_IHDR(job.Png, job.Info, &job.Width, &job.Height, &job.Depth, &job.ColorType,
                 &job.Interlace, nullptr, nullptr);
}

// The metadata a text chunk may carry: XMP (iTXt), and IPTC or EXIF as a
// raw profile. True when the chunk was one of them.
bool ReportMetadataText(const png_text& text, TIOParamsVals& params) {
    const std::string key = text.key != nullptr ? text.key : "";
    // iTXt entries have a compression of PNG_ITXT_COMPRESSION_NONE or more and keep their length
    // in itxt_length; the others use text_length. A null key or text becomes empty.
    const std::string value =
        text.text != nullptr ? std::string(text.text, text.compression >= PNG_ITXT_COMPRESSION_NONE
                                                          ? text.itxt_length
                                                          : text.text_length)
                             : std::string();
    if (key == "XML:com.adobe.xmp") {
        params.XmpPacket = value;
        return true;
    }
    if (key == "Raw profile type iptc") {
        // A malformed IPTC profile is dropped, yet the chunk still counts as metadata and never
        // shows up among the text keys.
        if (const auto bytes = RawProfileBytes(value)) ParseIptcBlock(params.IptcInfo, *bytes);
        return true;
    }
    if (key == "Raw profile type exif" || key == "Raw profile type APP1") {
        if (auto bytes = RawProfileBytes(value)) {
            static constexpr uint8_t kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
            // A profile without the six-byte "Exif" header gets it in front, so ParseExifBlock
            // always sees the same layout. ReportText reads the eXIf chunk before the text chunks,
            // and when params already hold EXIF this profile is not parsed.
            if (bytes->size() < 6 || !std::equal(kHeader, kHeader + 6, bytes->begin()))
                bytes->insert(bytes->begin(), kHeader, kHeader + 6);
            if (!params.HasExif) ParseExifBlock(*bytes, params);
        }
        return true;
    }
    return false;
}

// eXIf (the TIFF structure without the "Exif" header) and the ICC profile.
void ReportMetadataChunks(TPngReadJob& job) {
    TIOParamsVals& params = *job.Params;
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(job.Png, job.Info, &exifLength, &exif) != 0 && exif != nullptr) {
        // eXIf holds only the TIFF structure, so the same six-byte header is put in front before
        // parsing.
        std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
        block.insert(block.end(), exif, exif + exifLength);
        ParseExifBlock(block, params);
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    // A profile shorter than 128 bytes, the size of an ICC header, is ignored.
    if (png_get_iCCP(job.Png, job.Info, &name, &compression, &profile, &profileLength) != 0 &&
        profile != nullptr && profileLength >= 128)
        params.GetInputIcc().Raw.assign(profile, profile + profileLength);
}

void ReportText(TPngReadJob& job) {
    TIOParamsVals& params = *job.Params;
    // Cleared first, so keys from an earlier read do not remain; keys and values stay paired by
    // index.
    params.PngTextKeys.clear();
    params.PngTextValues.clear();
    png_textp text = nullptr;
    int count = 0;
    png_get_text(job.Png, job.Info, &text, &count);
    ReportMetadataChunks(job);
    for (int i = 0; i < count; ++i) {
        if (ReportMetadataText(text[i], params)) continue;
        // tEXt and zTXt only; iTXt is not read.
        if (text[i].compression != PNG_TEXT_COMPRESSION_NONE &&
            text[i].compression != PNG_TEXT_COMPRESSION_zTXt) {
            continue;
        }
        params.PngTextKeys.emplace_back(text[i].key != nullptr ? text[i].key : "");
        // The value is built with text_length rather than ending at the first zero byte.
        params.PngTextValues.emplace_back(text[i].text != nullptr ? text[i].text : "",
                                          text[i].text_length);
    }
}

void ReportBackground(TPngReadJob& job) {
    png_color_16p background = nullptr;
    if (png_get_bKGD(job.Png, job.Info, &background) == 0 || background == nullptr) return;
    // libpng fills red, green and blue for every colour type (the palette
    // entry, the grey value on all three).
    job.Params->PngBackground = TRGB{static_cast<uint8_t>(background->blue & 0xFF),
                                     static_cast<uint8_t>(background->green & 0xFF),
                                     static_cast<uint8_t>(background->red & 0xFF)};
}

// tRNS that libpng will not turn into an alpha channel: native palette and
// grey images keep their pixel format, 1-bit images are not expanded.
void PrepareOwnTransparency(TPngReadJob& job) {
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p gray = nullptr;
    if (png_get_tRNS(job.Png, job.Info, &alphas, &count, &gray) == 0) return;
    if (job.ColorType == PNG_COLOR_TYPE_PALETTE) {
        job.IndexAlpha.fill(255);
        // At most 256 entries are copied; entries beyond count keep 255.
        for (int i = 0; i < count && i < 256 && alphas != nullptr; ++i)
            job.IndexAlpha[static_cast<size_t>(i)] = alphas[i];
        job.AlphaByIndex = true;
    } else if (job.ColorType == PNG_COLOR_TYPE_GRAY && gray != nullptr) {
        // A level beyond the bit depth is masked to it, as libpng does.
        const unsigned levels = job.Depth >= 16 ? 0xFFFFu : (1u << job.Depth) - 1;
        job.TransparentGray = gray->gray & levels;
        job.AlphaByGray = true;
    }
}

void SetTransformations(TPngReadJob& job) {
    png_structp png = job.Png;
    const int depth = job.Depth;
    const bool palette = job.ColorType == PNG_COLOR_TYPE_PALETTE;
    const bool gray = IsGrayType(job.ColorType);
    // Native only on a NativeFormat request with 8- or 16-bit samples and the palette or plain
    // grey type; grey with alpha and RGB are always expanded.
    job.Native = job.Params->NativeFormat && (depth == 8 || depth == 16) &&
                 (palette || job.ColorType == PNG_COLOR_TYPE_GRAY);
    if (job.Native) {
        // png_set_swap stores 16-bit samples low byte first instead of PNG's high byte first.
        if (depth == 16) png_set_swap(png);
        PrepareOwnTransparency(job);
    } else {
        // A 1-bit palette is not expanded by libpng: it arrives as packed bits, and
        // ExpandPaletteBits turns it into colours.
        if (palette && depth >= 2) png_set_palette_to_rgb(png);
        if (job.ColorType == PNG_COLOR_TYPE_GRAY && depth >= 2 && depth <= 7) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        if (depth == 16) png_set_strip_16(png);
        if (depth >= 2 && depth <= 7) png_set_packing(png);
        if (gray && depth > 1) png_set_gray_to_rgb(png);
        // Above depth 1, colour comes in blue-green-red order and any tRNS becomes an alpha
        // channel, so rows have four channels. At depth 1 the glue applies tRNS itself, which lets
        // 1-bit grey stay ie1g.
        if (depth > 1) {
            png_set_bgr(png);
            png_set_tRNS_to_alpha(png);
        } else {
            PrepareOwnTransparency(job);
        }
    }
    job.Passes = png_set_interlace_handling(png);
    // Applies the transformations set above, so png_get_channels and png_get_rowbytes describe the
    // rows as they will be delivered.
    png_read_update_info(png, job.Info);

    const int channels = png_get_channels(png, job.Info);
    // Four channels come from RGBA, from grey with alpha after png_set_gray_to_rgb, or from an
    // expanded tRNS; all of them become ie24RGB plus an alpha plane.
    if (channels == 4) {
        job.Kind = TRowKind::FourChannels;
        job.Format = ie24RGB;
    } else if (!job.Native && palette && depth == 1) {
        job.Kind = TRowKind::PaletteBits;
        job.Format = ie24RGB;
    } else if (depth == 1 && !palette) {
        job.Format = ie1g;
    } else if (job.Native) {
        job.Format = palette ? ie8p : depth == 16 ? ie16g : ie8g;
    } else {
        job.Format = ie24RGB;
    }
    // The rows libpng will deliver must be exactly what the glue expects.
    const size_t width = job.Width;
    size_t expected = 0;
    switch (job.Kind) {
    case TRowKind::FourChannels:
        expected = width * 4;
        break;
    case TRowKind::PaletteBits:
        expected = (width + 7) / 8;
        break;
    case TRowKind::Direct:
        expected =
            static_cast<size_t>(TIEBitmap::ComputeRowBytes(static_cast<int>(width), job.Format, 8));
        break;
    }
    // png_error jumps back to the setjmp in RunRead, which fails the read.
    if (png_get_rowbytes(png, job.Info) != expected) png_error(png, "unexpected row layout");
}

int DotsPerInch(png_uint_32 pixelsPerUnit) {
    // pHYs counts pixels per metre: 2835 × 2.54 / 100 = 72.009, which rounds to 72.
    return static_cast<int>(std::nearbyint(static_cast<double>(pixelsPerUnit) * 2.54 / 100.0));
}

void ReportParams(TPngReadJob& job) {
    TIOParamsVals& params = *job.Params;
    params.Width = params.StoredWidth = static_cast<int32_t>(job.Width);
    params.Height = params.StoredHeight = static_cast<int32_t>(job.Height);
    // The file's own depth and samples are reported, not those of the bitmap: a 16-bit RGB file
    // reports 16 and 3 even though its rows were stripped to 8 bits.
    params.BitsPerSample = job.Depth;
    params.SamplesPerPixel = SamplesOf(job.ColorType);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    png_get_pHYs(job.Png, job.Info, &x, &y, &unit);
    // Without pHYs both values stay 0. A count below about 20 per metre also rounds to 0 dpi (19
    // gives 0.48), and zero on either axis falls through to the cases below.
    const int dpiX = DotsPerInch(x), dpiY = DotsPerInch(y);
    if (dpiX != 0 && dpiY != 0) {
        params.SetResolutionX(dpiX);
        params.SetResolutionY(dpiY);
    } else if (params.HasExif && params.ExifResolutionX >= 2 && params.ExifResolutionY >= 2) {
        // Without pHYs, the eXIf's resolution is the picture's.
        params.SetResolutionX(params.ExifResolutionX);
        params.SetResolutionY(params.ExifResolutionY);
    } else {
        // None given: the front end says so.
        params.SetResolutionX(0);
        params.SetResolutionY(0);
    }
    params.Palette.clear();
    png_colorp palette = nullptr;
    int count = 0;
    if (job.ColorType == PNG_COLOR_TYPE_PALETTE &&
        png_get_PLTE(job.Png, job.Info, &palette, &count) != 0) {
        for (int i = 0; i < count; ++i)
            params.Palette.push_back(TRGB{palette[i].blue, palette[i].green, palette[i].red});
    }
    params.PngInterlaced = job.Interlace == PNG_INTERLACE_ADAM7;
}

// Pixels that the rest of the stream can encode at best.
int64_t EncodablePixels(TPngReadJob& job) {
    // Each raw row holds the filter byte plus the packed pixels. Example: width 100 at 24 bits
    // gives 301 bytes, so at most 1032 × 100 / 301 ≈ 343 pixels per compressed byte.
    const double pixelBits = SamplesOf(job.ColorType) * job.Depth;
    const double rawRowBytes = 1.0 + std::ceil(job.Width * pixelBits / 8.0);
    const double pixelsPerByte = kMaxDeflateRatio * job.Width / rawRowBytes;
    return vellinor::EncodablePixels(BytesLeft(*job.Stream), pixelsPerByte);
}

bool SetupBitmap(TPngReadJob& job) {
    TIEBitmap& bitmap = *job.Bitmap;
    // A fresh, zeroed picture even when the size is the one it had: rows a
    // damaged file does not deliver stay zero.
    bitmap.FullReallocate = true;
    if (!SetupImage(bitmap, job.Width, job.Height, job.Format, *job.Progress,
                    EncodablePixels(job))) {
        return false;
    }
    if (job.Format == ie8p) {
        std::vector<TRGB>& palette = job.Params->Palette;
        // 1 << Depth entries (256 at depth 8). Entries that PLTE lacks stay zero, and PLTE entries
        // beyond that number are dropped.
        std::vector<TRGB> entries(size_t{1} << job.Depth);
        std::copy_n(palette.begin(), std::min(palette.size(), entries.size()), entries.begin());
        bitmap.SetPalette(entries);
    }
    // An interlaced read needs every row kept between passes, because libpng combines each pass
    // with the row it wrote before. Direct rows keep it in the bitmap itself; buffered kinds keep
    // one slot per row.
    const bool whole = job.Passes > 1;
    const size_t rows = whole ? job.Height : 1;
    if (job.Kind == TRowKind::FourChannels) {
        job.Buffer->assign(size_t{job.Width} * 4 * rows, 0);
    } else if (job.Kind == TRowKind::PaletteBits) {
        job.Buffer->assign((size_t{job.Width} + 7) / 8 * rows, 0);
    }
    // ReadRow writes alpha rows through AlphaPlane() without checking it, so a null plane fails
    // the setup here.
    if (job.Kind == TRowKind::FourChannels || job.AlphaByIndex || job.AlphaByGray) {
        if (bitmap.AlphaPlane() == nullptr) return false;
    }
    return true;
}

// Example: the bytes 10, 20, 30, 200 give the colour 10, 20, 30 and the alpha 200.
void SplitFourChannels(const uint8_t* bgra, uint8_t* bgr, uint8_t* alpha, png_uint_32 width) {
    for (png_uint_32 x = 0; x < width; ++x, bgra += 4, bgr += 3) {
        bgr[0] = bgra[0];
        bgr[1] = bgra[1];
        bgr[2] = bgra[2];
        alpha[x] = bgra[3];
    }
}

bool BitAt(const uint8_t* bits, png_uint_32 x) {
    // The first pixel is the byte's top bit: x = 9 reads byte 1 with the mask 0x40.
    return (bits[x >> 3] & (0x80 >> (x & 7))) != 0;
}

void ExpandPaletteBits(TPngReadJob& job, const uint8_t* bits, uint8_t* bgr, uint8_t* alpha) {
    const std::vector<TRGB>& palette = job.Params->Palette;
    // A missing palette entry reads as zero, which is black.
    const TRGB entry0 = palette.empty() ? TRGB{} : palette[0];
    const TRGB entry1 = palette.size() < 2 ? TRGB{} : palette[1];
    auto* out = reinterpret_cast<TRGB*>(bgr);
    for (png_uint_32 x = 0; x < job.Width; ++x) {
        const bool set = BitAt(bits, x);
        out[x] = set ? entry1 : entry0;
        if (alpha != nullptr) alpha[x] = job.IndexAlpha[set ? 1 : 0];
    }
}

// Alpha from the pixels of a row that libpng delivered directly.
void AlphaFromRow(const TPngReadJob& job, const uint8_t* row, uint8_t* alpha) {
    for (png_uint_32 x = 0; x < job.Width; ++x) {
        if (job.AlphaByIndex) {
            alpha[x] = job.IndexAlpha[row[x]];
        } else if (job.Format == ie1g) {
            // A 1-bit pixel is transparent when its bit equals the tRNS level, which is 0 or 1 at
            // this depth.
            alpha[x] = BitAt(row, x) == (job.TransparentGray != 0) ? 0 : 255;
        } else if (job.Format == ie16g) {
            uint16_t value;
            // memcpy reads the sample without needing the row to be aligned for uint16_t.
            std::memcpy(&value, row + 2 * x, 2);
            alpha[x] = value == job.TransparentGray ? 0 : 255;
        } else {
            alpha[x] = row[x] == job.TransparentGray ? 0 : 255;
        }
    }
}

void ReadRow(TPngReadJob& job, png_uint_32 y) {
    TIEBitmap& bitmap = *job.Bitmap;
    const bool whole = job.Passes > 1;
    uint8_t* row = bitmap.Row(static_cast<int>(y));
    switch (job.Kind) {
    case TRowKind::FourChannels: {
        // With several passes each row has its own slot in Buffer, which later passes complete;
        // every pass rewrites the bitmap row from that slot.
        uint8_t* buffer = job.Buffer->data() + (whole ? size_t{y} * job.Width * 4 : 0);
        png_read_row(job.Png, buffer, nullptr);
        SplitFourChannels(buffer, row, bitmap.AlphaPlane()->Row(static_cast<int>(y)), job.Width);
        break;
    }
    case TRowKind::PaletteBits: {
        uint8_t* buffer = job.Buffer->data() + (whole ? size_t{y} * ((job.Width + 7) / 8) : 0);
        png_read_row(job.Png, buffer, nullptr);
        uint8_t* alpha = job.AlphaByIndex ? bitmap.AlphaPlane()->Row(static_cast<int>(y)) : nullptr;
        ExpandPaletteBits(job, buffer, row, alpha);
        break;
    }
    case TRowKind::Direct:
        png_read_row(job.Png, row, nullptr);
        if (job.AlphaByIndex || job.AlphaByGray) {
            AlphaFromRow(job, row, bitmap.AlphaPlane()->Row(static_cast<int>(y)));
        }
        break;
    }
}

void ReadRows(TPngReadJob& job) {
    TIOProgressRec& progress = *job.Progress;
    // Units are rows times passes: 100 interlaced rows count 700.
    progress.SetUnits(static_cast<int>(job.Height) * job.Passes);
    int counter = 0, reported = -1;
    job.RowsStarted = true;
    for (int pass = 0; pass < job.Passes; ++pass) {
        for (png_uint_32 y = 0; y < job.Height; ++y) {
            ReadRow(job, y);
            // Only the last pass counts, since earlier passes leave rows incomplete.
            if (pass == job.Passes - 1) job.RowsDone = y + 1;
            // A false return stops the read and leaves the rows as they are.
            if (!progress.ReportUnitIfChanged(++counter, reported)) return;
        }
    }
}

// The only frame with a setjmp; its locals are plain values.
[[gnu::noinline]] void RunRead(TPngReadJob* job) {
    // setjmp returns non-zero when libpng's error handling jumps back here, from any call below.
    if (setjmp(png_jmpbuf(job->Png)) != 0) {
        const TPngErrorContext& errors = *job->Errors;
        // When the input ends once rows have begun, the rows read so far are kept and the progress
        // learns how many. An error before the rows, or any other message, fails the read instead.
        if (job->RowsStarted &&
            (errors.StreamEnded || std::strcmp(errors.Message, "Read Error") == 0)) {
            // Interlaced rows are all partial until the last pass.
            const bool rowsKnown = job->Passes == 1;
            job->Progress->Truncated(rowsKnown ? job->RowsDone : 0, rowsKnown ? job->Height : 0);
            job->Progress->Abort();
        } else {
            job->Progress->Fail(errors.Message[0] != 0 ? std::string("PNG: ") + errors.Message
                                                       : std::string("not a readable PNG file"));
        }
        return;
    }
    ReadHeader(*job);
    ReportText(*job);
    ReportBackground(*job);
    SetTransformations(*job);
    ReportParams(*job);
    // A preview stops after the header and the parameters; no bitmap is allocated.
    if (job->Preview) return;
    if (!SetupBitmap(*job)) return;
    ReadRows(*job);
    // Any alpha plane is marked non-opaque after the rows, whether or not it holds transparent
    // values.
    if (TIEBitmap* alpha = job->Bitmap->HasAlphaPlane() ? job->Bitmap->AlphaPlane() : nullptr) {
        alpha->Opaque = false;
    }
    // png_read_end reads the chunks after the image data; it is skipped when the read was aborted.
    if (!job->Progress->Aborted()) png_read_end(job->Png, nullptr);
}

} // namespace

void ReadPngStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                   TIOProgressRec& progress) {
    TPngErrorContext errors;
    errors.Progress = &progress;
    TPngReadRecord record(stream, errors);
    // A record that could not be set up aborts before any libpng read.
    if (!record.Valid()) {
        progress.Abort();
        return;
    }
    // The buffer and the error context live in this frame, outside RunRead, so their destructors
    // run normally even after a jump.
    std::vector<uint8_t> buffer;
    TPngReadJob job;
    job.Png = record.Png;
    job.Info = record.Info;
    job.Stream = &stream;
    job.Bitmap = &bitmap;
    job.Params = &params;
    job.Progress = &progress;
    job.Buffer = &buffer;
    job.Errors = &errors;
    job.Preview = preview;
    RunRead(&job);
}

bool IsPngStream(TStream& stream) {
    uint8_t signature[8] = {};
    const int64_t got = stream.Read(signature, 8);
    // Seeking back by the bytes read leaves the stream where it was; only the first four bytes of
    // the PNG signature are compared.
    if (got > 0) stream.Seek(-got, TSeekOrigin::soCurrent);
    return got == 8 && signature[0] == 137 && signature[1] == 'P' && signature[2] == 'N' &&
           signature[3] == 'G';
}

} // namespace vellinor
