// ReadJpegStream: the decompressor set up from the file and the parameters,
// scanlines into bitmap rows, then the saved segments and their metadata.

#include "image/ApplyOrientation.h"
#include "image/ColorConversions.h"
#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/ExifBlock.h"
#include "io/jpeg/IptcBlock.h"
#include "io/jpeg/JpegCodec.h"
#include "io/jpeg/JpegErrorManager.h"
#include "io/jpeg/JpegIccProfile.h"
#include "io/jpeg/JpegMarkerOrder.h"
#include "io/jpeg/JpegStreamScan.h"
#include "io/jpeg/JpegStreamSource.h"
#include "io/jpeg/XmpBlock.h"
#include "platform/Stream.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vellinor {

namespace {

// Huffman-coded JPEG data describes at most about this many pixels per byte
// (flat 8 x 8 blocks cost a few bits each); a header claiming far more than
// the data left can hold is not allocated for.
constexpr double kMaxPixelsPerByte = 1024.0;
// libjpeg's own buffers (progressive coefficients) stay below this.
constexpr long kLibraryMemoryLimit = 1L << 30;
// Real progressive files have a dozen scans; crafted ones can have thousands,
// each a pass over the whole picture.
constexpr int kMaxScans = 1000;

// Tells ReadRow how to turn one library scanline into a bitmap row. PathFor chooses it once per
// image, from the bitmap's pixel format and the library's output space.
enum class TRowPath {
    Direct,    // the library writes the bitmap row
    GrayToBgr, // one grey byte to blue, green, red
    CmykToBgr, // four bytes through the CMYK formula
    Other,     // an unusual component count
};

// Wraps the progress manager so that CheckScans can be installed as the library's progress
// monitor.
struct TScanLimit {
    jpeg_progress_mgr Base{};
};

// The library calls this monitor while decoding. Going past kMaxScans jumps out through
// RaiseJpegError, so the read ends just as it would on a library error.
void CheckScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        RaiseJpegError(cinfo, "Too many scans");
    }
}

// The decompressor, destroyed in the caller's frame whatever happened.
struct TDecompressor {
    jpeg_decompress_struct Info{};
    TJpegErrorManager Errors;
    TScanLimit ScanLimit;
    // Set just before jpeg_create_decompress. From then on the destructor destroys the
    // decompressor, including after an error inside create itself.
    bool Created = false;
    ~TDecompressor() {
        if (Created) jpeg_destroy_decompress(&Info);
    }
};

// What the setjmp frames work on: plain values and pointers into the frame
// of ReadJpegStream, so a longjmp skips no destructor.
struct TJpegReadJob {
    TDecompressor* Decompressor = nullptr;
    TJpegStreamSource* Source = nullptr;
    TStream* Stream = nullptr;
    TIEBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
    TIOProgressRec* Progress = nullptr;
    const TJpegReadOptions* Options = nullptr;
    // Holds one scanline for every path except Direct. DecodeRows sizes it to output_width times
    // output_components.
    std::vector<uint8_t>* RowBuffer = nullptr;
    // The bytes left from the start-of-image. SizeRefusal checks the picture's pixel count against
    // what this much data could encode.
    int64_t DataBytes = 0;
    TRowPath Path = TRowPath::Direct;
    // Scanlines read so far, and the value ReadJpegStream returns. It sits outside the setjmp
    // frame, so it survives a longjmp.
    int Rows = 0;
};

// The order matters. The error manager comes first, so an error during create already jumps to
// RunDecode. Then come the scan limit and the memory cap, then the source.
void CreateAndReadHeader(TJpegReadJob& job) {
    j_decompress_ptr info = &job.Decompressor->Info;
    info->err = InitJpegErrorManager(job.Decompressor->Errors, job.Progress);
    job.Decompressor->Created = true;
    jpeg_create_decompress(info);
    job.Decompressor->ScanLimit.Base.progress_monitor = CheckScans;
    info->progress = &job.Decompressor->ScanLimit.Base;
    info->mem->max_memory_to_use = kLibraryMemoryLimit;
    job.Source->Attach(info);
    const TJpegReadOptions& options = *job.Options;
    // For JPEG inside TIFF, the tables-only datastream is read first with require_image FALSE,
    // which loads the quantisation and Huffman tables. The source then moves to the image stream,
    // and the second header read keeps those tables.
    if (options.TablesStream != nullptr && options.TablesStream != job.Stream) {
        jpeg_read_header(info, FALSE);
        job.Source->SwitchTo(*job.Stream);
    }
    // The COM segment and all sixteen APPn segments are saved whole, up to 0xFFFF bytes, so
    // CollectMarkers can keep them for the next save. They must be requested before the header
    // read.
    jpeg_save_markers(info, JPEG_COM, 0xFFFF);
    for (int n = 0; n < 16; ++n)
        jpeg_save_markers(info, JPEG_APP0 + n, 0xFFFF);
    jpeg_read_header(info, TRUE);
}

void ChooseColorSpace(TJpegReadJob& job) {
    j_decompress_ptr info = &job.Decompressor->Info;
    TIOParamsVals& params = *job.Params;
    static constexpr J_COLOR_SPACE kDataSpaces[] = {JCS_RGB, JCS_GRAYSCALE, JCS_YCbCr, JCS_CMYK};
    static constexpr int kComponents[] = {3, 1, 3, 4};
    const int given = job.Options->DataColorSpace;
    // A container's colour space is used only when its component count fits. For example,
    // DataColorSpace 3 (CMYK) on a 3-component file is ignored, and the markers' space stays.
    if (given >= 0 && given < 4 && info->num_components == kComponents[given]) {
        info->jpeg_color_space = kDataSpaces[given];
    }
    switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE:
        params.JpegColorSpace = 1;
        params.SamplesPerPixel = 1;
        info->out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_RGB:
        // The library exchanges red and blue for us.
        params.JpegColorSpace = 0;
        params.SamplesPerPixel = 3;
        info->out_color_space = JCS_EXT_BGR;
        break;
    case JCS_YCbCr:
        params.JpegColorSpace = 2;
        params.SamplesPerPixel = 3;
        info->out_color_space = JCS_EXT_BGR;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        params.JpegColorSpace = info->jpeg_color_space == JCS_CMYK ? 3 : 4;
        params.SamplesPerPixel = 4;
        // CMYK and YCCK are both delivered as CMYK samples. The library converts YCCK only to
        // CMYK.
        info->out_color_space = JCS_CMYK;
        break;
    default:
        // Any other space passes through unconverted, and PathFor then chooses Other.
        info->out_color_space = info->jpeg_color_space;
        break;
    }
    // CMYK cannot be converted by the library; the glue does it.
    if (job.Options->ForceRgb && info->out_color_space == JCS_GRAYSCALE) {
        // With ForceRgb, the library expands grey to BGR itself. CMYK still goes through
        // CmykToBgr, because TargetFormat gives ie24RGB under ForceRgb.
        info->out_color_space = JCS_EXT_BGR;
    }
}

int ScaleDenominator(const TJpegReadJob& job) {
    const TIOParamsVals& params = *job.Params;
    const j_decompress_ptr info = &job.Decompressor->Info;
    switch (params.JpegScale) {
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
        return 8;
    case 0:
        if (params.Width > 0 && params.Height > 0) {
            // JpegScale 0 picks the largest reduction that still leaves the output at least the
            // requested Width by Height. For example, with 4000 x 3000 stored and 800 x 600 asked:
            // n = 3 gives 500 x 375, which is too small, and n = 2 gives 1000 x 750, which fits,
            // so the denominator is 4.
            for (int n = 3; n > 0; --n) {
                if (info->image_width >> n >= static_cast<unsigned>(params.Width) &&
                    info->image_height >> n >= static_cast<unsigned>(params.Height)) {
                    return 1 << n;
                }
            }
        }
        return 1;
    default:
        return 1;
    }
}

void ReportParams(TJpegReadJob& job) {
    j_decompress_ptr info = &job.Decompressor->Info;
    TIOParamsVals& params = *job.Params;
    params.BitsPerSample = 8;
    ChooseColorSpace(job);
    static constexpr J_DCT_METHOD kMethods[] = {JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT};
    // The index chooses ISLOW, IFAST or FLOAT. A value of 3 or more falls back to ISLOW.
    info->dct_method = kMethods[params.JpegDctMethod < 3 ? params.JpegDctMethod : 0];
    info->do_fancy_upsampling = job.Options->FancyUpsampling ? TRUE : FALSE;
    // density_unit 2 is dots per centimetre and is turned into dots per inch, so 118 becomes 299
    // (118 x 2.54 = 299.72, truncated). Other units are stored as given, including the 1 x 1
    // aspect-only default, which ParseMetadata may later replace from EXIF.
    if (info->density_unit == 2) {
        params.SetResolutionX(static_cast<int32_t>(info->X_density * 2.54));
        params.SetResolutionY(static_cast<int32_t>(info->Y_density * 2.54));
    } else {
        params.SetResolutionX(static_cast<int32_t>(info->X_density));
        params.SetResolutionY(static_cast<int32_t>(info->Y_density));
    }
    params.Palette.clear();
    params.JpegProgressive = info->progressive_mode != 0;
    params.JpegRestartInterval = static_cast<int32_t>(info->restart_interval);
    // A picture read from a JPEG can be saved keeping its blocks.
    params.JpegKeepBlocks = true;
    // The stored size is the file's own, before any scale. DecodeRows later sets Width and Height
    // to the scaled output size.
    params.StoredWidth = static_cast<int32_t>(info->image_width);
    params.StoredHeight = static_cast<int32_t>(info->image_height);
    const int denominator = ScaleDenominator(job);
    info->scale_num = 1;
    info->scale_denom = static_cast<unsigned>(denominator);
    params.JpegScaleUsed = denominator;
}

TIEPixelFormat TargetFormat(const TJpegReadJob& job) {
    const J_COLOR_SPACE out = job.Decompressor->Info.out_color_space;
    // A read that is not native, or that forces RGB, always gives ie24RGB. A native read keeps
    // grey as ie8g and CMYK as ieCMYK.
    if (!job.Options->NativeFormat || job.Options->ForceRgb) return ie24RGB;
    if (out == JCS_GRAYSCALE) return ie8g;
    if (out == JCS_CMYK) return ieCMYK;
    return ie24RGB;
}

TRowPath PathFor(const TJpegReadJob& job, TIEPixelFormat format) {
    const jpeg_decompress_struct& info = job.Decompressor->Info;
    const int components = info.output_components;
    // Direct means the library's scanline already has the bitmap row's layout, so it decodes
    // straight into the row.
    if (format == ie8g && components == 1) return TRowPath::Direct;
    if (format == ieCMYK && components == 4) return TRowPath::Direct;
    if (format == ie24RGB && info.out_color_space == JCS_EXT_BGR && components == 3) {
        return TRowPath::Direct;
    }
    if (format == ie24RGB && info.out_color_space == JCS_GRAYSCALE) return TRowPath::GrayToBgr;
    if (format == ie24RGB && info.out_color_space == JCS_CMYK) return TRowPath::CmykToBgr;
    return TRowPath::Other;
}

// Why the picture may not be decoded, or "".
std::string SizeRefusal(const TJpegReadJob& job) {
    const jpeg_decompress_struct& info = job.Decompressor->Info;
    const int64_t encodable = EncodablePixels(job.DataBytes, kMaxPixelsPerByte);
    // Progressive files keep the coefficients of the whole stored picture.
    if (info.progressive_mode) {
        std::string why = ImageSizeRefusal(info.image_width, info.image_height, ie24RGB, encodable);
        if (!why.empty()) return why;
    }
    return ImageSizeRefusal(info.output_width, info.output_height, ie24RGB, encodable);
}

void InvertRow(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(255 - bytes[i]);
}

void CmykRowToBgr(uint8_t* cmyk, uint8_t* bgr, int width, bool invert) {
    // The row buffer is inverted in place. This is allowed because the buffer is scratch and the
    // next scanline overwrites it.
    if (invert) InvertRow(cmyk, static_cast<size_t>(width) * 4);
    auto* out = reinterpret_cast<TRGB*>(bgr);
    for (int x = 0; x < width; ++x, cmyk += 4)
        out[x] = CMYK2RGB(TCMYK{cmyk[0], cmyk[1], cmyk[2], cmyk[3]});
}

// Takes the first three components in reverse order as BGR, or the first one as grey, for
// component counts that no other path handles.
void OtherRowToBgr(const uint8_t* in, uint8_t* bgr, int width, int components) {
    auto* out = reinterpret_cast<TRGB*>(bgr);
    for (int x = 0; x < width; ++x, in += components) {
        if (components >= 3) {
            out[x] = TRGB{in[2], in[1], in[0]};
        } else {
            out[x] = TRGB{in[0], in[0], in[0]};
        }
    }
}

// One scanline into bitmap row y.
void ReadRow(TJpegReadJob& job, int y) {
    j_decompress_ptr info = &job.Decompressor->Info;
    uint8_t* row = job.Bitmap->Row(y);
    const int width = static_cast<int>(info->output_width);
    // Direct paths decode into the bitmap row itself. The others decode into RowBuffer and are
    // converted afterwards.
    JSAMPROW target = job.Path == TRowPath::Direct ? row : job.RowBuffer->data();
    // If no line comes back, the row stays as allocated, which is zero.
    if (jpeg_read_scanlines(info, &target, 1) != 1) return;
    // An Adobe marker overrides InvertCmyk, so inversion happens only when the container asks for
    // it and no Adobe marker was seen.
    const bool invert = job.Options->InvertCmyk && !info->saw_Adobe_marker;
    switch (job.Path) {
    case TRowPath::Direct:
        if (job.Bitmap->PixelFormat() == ieCMYK && invert) {
            InvertRow(row, static_cast<size_t>(width) * 4);
        }
        break;
    case TRowPath::GrayToBgr: {
        const uint8_t* gray = job.RowBuffer->data();
        for (int x = 0; x < width; ++x, row += 3)
            row[0] = row[1] = row[2] = gray[x];
        break;
    }
    case TRowPath::CmykToBgr:
        CmykRowToBgr(job.RowBuffer->data(), row, width, invert);
        break;
    case TRowPath::Other:
        OtherRowToBgr(job.RowBuffer->data(), row, width, info->output_components);
        break;
    }
}

void DecodeRows(TJpegReadJob& job) {
    j_decompress_ptr info = &job.Decompressor->Info;
    TIOParamsVals& params = *job.Params;
    // Works out output_width and output_height for the chosen scale. SizeRefusal needs them before
    // jpeg_start_decompress allocates.
    jpeg_calc_output_dimensions(info);
    // Copied out of the string first: the jump out of here skips destructors.
    char refusal[JMSG_LENGTH_MAX] = {};
    std::snprintf(refusal, sizeof refusal, "%s", SizeRefusal(job).c_str());
    // RaiseJpegError longjmps back to RunDecode, so a refused size ends the read the same way a
    // library error does.
    if (refusal[0] != 0) RaiseJpegError(reinterpret_cast<j_common_ptr>(info), refusal);
    jpeg_start_decompress(info);
    // The source reports to the progress record, so reading during start may already have aborted
    // the read.
    if (job.Progress->Aborted()) return;
    params.Width = static_cast<int32_t>(info->output_width);
    params.Height = static_cast<int32_t>(info->output_height);
    const TIEPixelFormat format = TargetFormat(job);
    // A fresh, zeroed picture even when the size is the one it had.
    job.Bitmap->FullReallocate = true;
    if (!SetupImage(*job.Bitmap, info->output_width, info->output_height, format, *job.Progress)) {
        return;
    }
    job.Path = PathFor(job, format);
    job.RowBuffer->assign(
        static_cast<size_t>(info->output_width) * static_cast<size_t>(info->output_components), 0);
    const int height = static_cast<int>(info->output_height);
    // A negative MaxRows means all rows. With MaxRows 16 on a 100-row picture, reading stops after
    // 16 rows, Rows equals maxRows, and no abort is raised.
    const int maxRows = job.Options->MaxRows < 0 ? height : job.Options->MaxRows;
    TIOProgressRec& progress = *job.Progress;
    progress.SetUnits(height);
    int reported = -1;
    while (static_cast<int>(info->output_scanline) < height && job.Rows < maxRows) {
        ReadRow(job, static_cast<int>(info->output_scanline));
        ++job.Rows;
        // A false return stops the reading here, leaving the remaining rows zero.
        if (!progress.ReportUnitIfChanged(job.Rows, reported)) break;
    }
    // Any shortfall marks the read as aborted. This includes a MaxRows past the height: with
    // MaxRows 200 on a 100-row picture, Rows ends at 100 and the read is aborted.
    if (job.Rows < maxRows) progress.Abort();
}

// Steps up to the last scanline; the only frame with this setjmp. A library
// error lands here with the abort flag raised.
[[gnu::noinline]] void RunDecode(TJpegReadJob* job) {
    // A longjmp from ExitRoutine or RaiseJpegError lands on this return. Everything the steps
    // touch lives in the job, outside this frame.
    if (setjmp(job->Decompressor->Errors.Jump) != 0) return;
    CreateAndReadHeader(*job);
    ReportParams(*job);
    const j_decompress_ptr info = &job->Decompressor->Info;
    // A parameters-only read reports the stored, unscaled size and decodes no pixels.
    if (job->Options->ParamsOnly) {
        job->Params->Width = static_cast<int32_t>(info->image_width);
        job->Params->Height = static_cast<int32_t>(info->image_height);
        return;
    }
    DecodeRows(*job);
}

// Errors of the finishing call are ignored: they neither raise the abort
// flag nor go further.
[[gnu::noinline]] void RunFinish(TJpegReadJob* job) {
    TJpegErrorManager& errors = job->Decompressor->Errors;
    // With Progress cleared, Stop fails nothing, so an error here only jumps back. For example,
    // jpeg_finish_decompress raises JERR_TOO_LITTLE_DATA when scanlines were left unread, as after
    // a MaxRows read.
    errors.Progress = nullptr;
    if (setjmp(errors.Jump) != 0) return;
    jpeg_finish_decompress(&job->Decompressor->Info);
}

void CollectMarkers(const jpeg_decompress_struct& info, TIEMarkerList& markers) {
    // Only the first APP0 is skipped. A second APP0, such as a JFXX segment, is kept, and all
    // segments stay in file order.
    markers.Clear();
    bool firstApp0 = true;
    for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
        if (m->marker == kJpegApp0 && firstApp0) {
            // The JFIF header: the library writes its own.
            firstApp0 = false;
            continue;
        }
        markers.Add(static_cast<uint8_t>(m->marker),
                    std::vector<uint8_t>(m->data, m->data + m->data_length));
    }
}

void ParseMetadata(TIEBitmap& bitmap, TIOParamsVals& params) {
    const TIEMarkerList& markers = params.Markers;
    for (int i = 0; i < markers.Count(); ++i) {
        // Takes the first APP13 that parses as IPTC.
        if (markers.MarkerCode(i) == kJpegApp13 &&
            ParseIptcBlock(params.IptcInfo, markers.MarkerData(i))) {
            break;
        }
    }
    for (int i = 0; i < markers.Count(); ++i) {
        if (markers.MarkerCode(i) != kJpegApp1 || !ParseExifBlock(markers.MarkerData(i), params)) {
            continue;
        }
        // EXIF resolution replaces only the 1 x 1 aspect-only value. Unit 3 is centimetres: 28.35
        // per cm gives trunc(72.009) = 72.
        if (params.ResolutionX() == 1 && params.ResolutionY() == 1) {
            const double f = params.ExifResolutionUnit == 3 ? 2.54 : 1.0;
            const double x = params.ExifResolutionX, y = params.ExifResolutionY;
            params.SetResolutionX(static_cast<int32_t>(std::trunc(x * f)));
            params.SetResolutionY(static_cast<int32_t>(std::trunc(y * f)));
        }
        // The orientation is applied only from the first APP1 that parses as EXIF. Later APP1
        // segments are not looked at for it.
        if (params.JpegAutoOrient) ApplyOrientation(bitmap, params.ExifOrientation);
        break;
    }
    for (int i = 0; i < markers.Count(); ++i) {
        // Takes the first APP1 that holds an XMP packet. It may be a different APP1 segment from
        // the EXIF one.
        if (markers.MarkerCode(i) == kJpegApp1 && IsXmpBlock(markers.MarkerData(i))) {
            params.XmpPacket = ParseXmpBlock(markers.MarkerData(i));
            break;
        }
    }
}

int ReadImage(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
              const TJpegReadOptions& options) {
    // Cleared first, so a read that fails early does not report the warnings of an earlier read.
    params.JpegWarnings = 0;
    params.JpegLastMessage = 0;
    const int64_t start = FindJpegStart(stream);
    if (start < 0) {
        progress.Fail("not a JPEG file: no start-of-image marker in its first bytes");
        return 0;
    }
    stream.Seek(start, TSeekOrigin::soBeginning);
    if (options.ScanIcc) {
        // The ICC scan runs before the decoder and puts the stream back at the start-of-image.
        if (auto profile = ScanIccProfile(stream)) params.GetInputIcc().Raw = std::move(*profile);
    }

    TDecompressor decompressor;
    // When a tables stream is given, the source starts on it. CreateAndReadHeader then switches it
    // to the image stream.
    TJpegStreamSource source(options.TablesStream != nullptr ? *options.TablesStream : stream,
                             &progress);
    std::vector<uint8_t> rowBuffer;
    TJpegReadJob job;
    job.Decompressor = &decompressor;
    job.Source = &source;
    job.Stream = &stream;
    job.Bitmap = &bitmap;
    job.Params = &params;
    job.Progress = &progress;
    job.Options = &options;
    job.RowBuffer = &rowBuffer;
    job.DataBytes = BytesLeft(stream);
    RunDecode(&job);

    // mem is set by jpeg_create_decompress. Markers are collected whenever the decompressor
    // exists, even after a failed read, keeping the segments saved before the error.
    if (decompressor.Info.mem != nullptr) CollectMarkers(decompressor.Info, params.Markers);
    // Only a complete, unaborted pixel read is finished. TDecompressor's destructor destroys the
    // decompressor either way.
    if (!progress.Aborted() && !options.ParamsOnly) RunFinish(&job);
    // Warnings are copied only when there are some. Otherwise the zeros set at the start remain.
    if (decompressor.Errors.Warnings > 0) {
        params.JpegWarnings = decompressor.Errors.Warnings;
        params.JpegLastMessage = decompressor.Errors.LastWarning;
    }
    if (options.ParseMetadata) ParseMetadata(bitmap, params);
    // Rows delivered. This is 0 for a parameters-only read or a failure before decoding.
    return job.Rows;
}

} // namespace

int ReadJpegStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                   TIOProgressRec& progress, const TJpegReadOptions& options) {
    // Thumbnail-only reads first do a parameters-only pass that parses metadata to find the EXIF
    // thumbnail. JpegThumbnailOnly is cleared during that pass so it does not recurse, and it is
    // restored afterwards. A thumbnail is copied and its height is returned.
    if (params.JpegThumbnailOnly) {
        const int64_t start = stream.Position();
        // Saved because the parameters pass overwrites Width and Height with the stored size,
        // while the automatic scale of the full read needs the requested ones.
        const int32_t width = params.Width, height = params.Height;
        params.FreeExifThumbnail();
        params.JpegThumbnailOnly = false;
        TJpegReadOptions pass = options;
        pass.ParamsOnly = true;
        pass.ParseMetadata = true;
        ReadImage(stream, bitmap, params, progress, pass);
        params.JpegThumbnailOnly = true;
        TIEBitmap* thumbnail = params.ExifThumbnail();
        if (thumbnail != nullptr && !thumbnail->IsVoid() && !progress.Aborted()) {
            bitmap.CopyFrom(*thumbnail);
            return bitmap.Height();
        }
        // No thumbnail: the picture itself, as asked for before this pass.
        if (progress.AbortFlagRef != nullptr) *progress.AbortFlagRef = false;
        stream.Seek(start, TSeekOrigin::soBeginning);
        params.Width = params.StoredWidth = width;
        params.Height = params.StoredHeight = height;
    }
    return ReadImage(stream, bitmap, params, progress, options);
}

} // namespace vellinor
