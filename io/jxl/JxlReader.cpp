// Reading JPEG XL: one pass of libjxl's event loop gives the basic facts,
// the colour, the EXIF and XMP boxes and the pixels of the first frame. The
// pixels stay as the file stores them; the header's orientation is reported
// for the front end to show them upright.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/InterleavedPixels.h"
#include "io/PhotoMetadata.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jxl/JxlCodec.h"
#include "io/jxl/JxlHandles.h"
#include "platform/Stream.h"

#include <cstring>
#include <string>
#include <vector>

namespace vellinor {

namespace {

// JPEG XL can describe a large plain picture in a few bytes; this only stops
// a file of a few bytes claiming gigapixels.
constexpr double kJxlPixelsPerByte = 1048576.0;
// A metadata box (Brotli-compressed ones grow when unpacked) is not let past this.
constexpr size_t kMaxBoxBytes = size_t{64} << 20;

// The Exif or XMP box being read, grown as libjxl asks.
class TBoxCollector {
public:
    void Start(JxlDecoder* decoder, const char* type) {
        fType = type;
        fBytes.assign(65536, 0);
        fUsed = 0;
        JxlDecoderSetBoxBuffer(decoder, fBytes.data(), fBytes.size());
    }
    bool Grow(JxlDecoder* decoder) {
        const size_t left = JxlDecoderReleaseBoxBuffer(decoder);
        fUsed = fBytes.size() - left;
        if (fBytes.size() * 2 > kMaxBoxBytes) return false;
        fBytes.resize(fBytes.size() * 2);
        JxlDecoderSetBoxBuffer(decoder, fBytes.data() + fUsed, fBytes.size() - fUsed);
        return true;
    }
    // The box read so far is complete: into params.
    void Finish(JxlDecoder* decoder, TIOParamsVals& params) {
        if (fType.empty()) return;
        const size_t left = JxlDecoderReleaseBoxBuffer(decoder);
        fBytes.resize(fBytes.size() - left);
        if (fType == "Exif" && !params.HasExif) ReadExifPayload(fBytes, params);
        if (fType == "xml " && params.XmpPacket.empty())
            params.XmpPacket.assign(fBytes.begin(), fBytes.end());
        fType.clear();
    }

private:
    std::string fType;
    std::vector<uint8_t> fBytes;
    size_t fUsed = 0;
};

struct TJxlRead {
    JxlDecoder* Decoder = nullptr;
    TIEBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
    TIOProgressRec* Progress = nullptr;
    int64_t FileBytes = 0;
    JxlBasicInfo Info{};
    JxlPixelFormat Format{};
    std::vector<uint8_t> Pixels;
    bool HavePicture = false;
    TBoxCollector Box;
};

bool IsSrgb(const JxlColorEncoding& encoding) {
    return encoding.color_space != JXL_COLOR_SPACE_UNKNOWN &&
           encoding.color_space != JXL_COLOR_SPACE_XYB &&
           encoding.white_point == JXL_WHITE_POINT_D65 &&
           (encoding.color_space == JXL_COLOR_SPACE_GRAY ||
            encoding.primaries == JXL_PRIMARIES_SRGB) &&
           encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

std::vector<uint8_t> ProfileBytes(JxlDecoder* decoder, JxlColorProfileTarget target) {
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, target, &size) != JXL_DEC_SUCCESS ||
        size == 0 || size > kMaxBoxBytes)
        return {};
    std::vector<uint8_t> profile(size);
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, target, profile.data(), size) !=
        JXL_DEC_SUCCESS)
        return {};
    return profile;
}

// The profile of the samples as decoded: the file's own ICC profile where
// the samples are in it (not XYB-coded), else the one libjxl describes them
// by, unless that is plain sRGB.
void ReadColour(TJxlRead& read) {
    JxlColorEncoding encoding;
    const bool originalIsIcc =
        JxlDecoderGetColorAsEncodedProfile(read.Decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                           &encoding) != JXL_DEC_SUCCESS;
    if (originalIsIcc && read.Info.uses_original_profile) {
        KeepInputIcc(ProfileBytes(read.Decoder, JXL_COLOR_PROFILE_TARGET_ORIGINAL), *read.Params);
        return;
    }
    if (JxlDecoderGetColorAsEncodedProfile(read.Decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &encoding) == JXL_DEC_SUCCESS &&
        IsSrgb(encoding))
        return;
    KeepInputIcc(ProfileBytes(read.Decoder, JXL_COLOR_PROFILE_TARGET_DATA), *read.Params);
}

void ReadBasicInfo(TJxlRead& read) {
    JxlBasicInfo& info = read.Info;
    TIOParamsVals& params = *read.Params;
    params.Width = params.StoredWidth = static_cast<int32_t>(info.xsize);
    params.Height = params.StoredHeight = static_cast<int32_t>(info.ysize);
    params.BitsPerSample = static_cast<int32_t>(info.bits_per_sample);
    const bool alpha = info.alpha_bits > 0;
    params.SamplesPerPixel = static_cast<int32_t>(info.num_color_channels) + (alpha ? 1 : 0);
    read.Format.num_channels = info.num_color_channels + (alpha ? 1 : 0);
    read.Format.data_type = info.bits_per_sample > 8 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8;
    read.Format.endianness = JXL_NATIVE_ENDIAN;
    read.Format.align = 0;
}

TIEPixelFormat BitmapFormatOf(const TJxlRead& read) {
    const bool deep = read.Format.data_type == JXL_TYPE_UINT16;
    return PixelFormatFor(static_cast<int>(read.Format.num_channels), deep ? 16 : 8,
                          read.Params->NativeFormat);
}

bool SizeAcceptable(TJxlRead& read) {
    const std::string why = ImageSizeRefusal(read.Info.xsize, read.Info.ysize, BitmapFormatOf(read),
                                             EncodablePixels(read.FileBytes, kJxlPixelsPerByte));
    if (!why.empty()) read.Progress->Fail(why);
    return why.empty();
}

// The bitmap set up and the output buffer handed to libjxl.
bool SetOutputBuffer(TJxlRead& read) {
    if (!SetupImage(*read.Bitmap, read.Info.xsize, read.Info.ysize, BitmapFormatOf(read),
                    *read.Progress, EncodablePixels(read.FileBytes, kJxlPixelsPerByte)))
        return false;
    size_t size = 0;
    if (JxlDecoderImageOutBufferSize(read.Decoder, &read.Format, &size) != JXL_DEC_SUCCESS) {
        read.Progress->Fail("libjxl cannot give the picture in the layout asked for");
        return false;
    }
    read.Pixels.assign(size, 0);
    if (JxlDecoderSetImageOutBuffer(read.Decoder, &read.Format, read.Pixels.data(), size) !=
        JXL_DEC_SUCCESS) {
        read.Progress->Fail("libjxl refuses the output buffer");
        return false;
    }
    return true;
}

void StorePixels(TJxlRead& read) {
    TInterleavedPicture picture;
    picture.Data = read.Pixels.data();
    picture.Width = static_cast<int>(read.Info.xsize);
    picture.Height = static_cast<int>(read.Info.ysize);
    picture.Channels = static_cast<int>(read.Format.num_channels);
    picture.SignificantBits = read.Format.data_type == JXL_TYPE_UINT16 ? 16 : 8;
    picture.Stride = static_cast<size_t>(picture.Width) * picture.Channels *
                     (picture.SignificantBits > 8 ? 2 : 1);
    StoreInterleaved(picture, *read.Bitmap, *read.Progress);
}

void StartBox(TJxlRead& read) {
    read.Box.Finish(read.Decoder, *read.Params);
    JxlBoxType type;
    if (JxlDecoderGetBoxType(read.Decoder, type, JXL_TRUE) != JXL_DEC_SUCCESS) return;
    const std::string name(type, 4);
    if (name == "jbrd") read.Params->Group<TJxlFields>().JxlJpegReconstruction = true;
    if (name == "Exif" || name == "xml ") read.Box.Start(read.Decoder, name.c_str());
}

// Runs the decoder to its end (or the first frame's pixels, for an
// animation); false when the file failed.
bool RunDecoder(TJxlRead& read, bool preview) {
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(read.Decoder);
        switch (status) {
        case JXL_DEC_BASIC_INFO:
            if (JxlDecoderGetBasicInfo(read.Decoder, &read.Info) != JXL_DEC_SUCCESS) {
                read.Progress->Fail("the JPEG XL header cannot be read");
                return false;
            }
            ReadBasicInfo(read);
            // Refused before libjxl sets up its frame buffers.
            if (!preview && !SizeAcceptable(read)) return false;
            break;
        case JXL_DEC_COLOR_ENCODING:
            ReadColour(read);
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (preview || !SetOutputBuffer(read)) return false;
            break;
        case JXL_DEC_FULL_IMAGE:
            read.HavePicture = true;
            // The rest of an animation is not needed; a still picture may
            // still have boxes after its code stream.
            if (read.Info.have_animation) return true;
            break;
        case JXL_DEC_BOX:
            StartBox(read);
            break;
        case JXL_DEC_BOX_NEED_MORE_OUTPUT:
            if (!read.Box.Grow(read.Decoder)) {
                read.Progress->Fail("a metadata box of the file is too large");
                return false;
            }
            break;
        case JXL_DEC_SUCCESS:
            read.Box.Finish(read.Decoder, *read.Params);
            return true;
        case JXL_DEC_NEED_MORE_INPUT:
            // The input is closed: the file ends early. What was decoded
            // of the picture is kept, marked as partial.
            read.Progress->Truncated(0, 0);
            if (read.HavePicture) return true;
            if (!read.Pixels.empty() && JxlDecoderFlushImage(read.Decoder) == JXL_DEC_SUCCESS) {
                read.HavePicture = true;
                return true;
            }
            read.Progress->Fail("truncated: the JPEG XL file ends early");
            return false;
        default:
            read.Progress->Fail("the JPEG XL data is damaged");
            return false;
        }
    }
}

bool StartDecoder(JxlDecoder* decoder, void* runner, std::span<const uint8_t> file, bool preview) {
    int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_BOX;
    if (!preview) events |= JXL_DEC_FULL_IMAGE;
    return JxlDecoderSubscribeEvents(decoder, events) == JXL_DEC_SUCCESS &&
           (runner == nullptr || JxlDecoderSetParallelRunner(decoder, JxlThreadParallelRunner,
                                                             runner) == JXL_DEC_SUCCESS) &&
           JxlDecoderSetKeepOrientation(decoder, JXL_TRUE) == JXL_DEC_SUCCESS &&
           JxlDecoderSetDecompressBoxes(decoder, JXL_TRUE) == JXL_DEC_SUCCESS &&
           JxlDecoderSetUnpremultiplyAlpha(decoder, JXL_TRUE) == JXL_DEC_SUCCESS &&
           JxlDecoderSetInput(decoder, file.data(), file.size()) == JXL_DEC_SUCCESS;
}

} // namespace

void ReadJxlStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                   TIOProgressRec& progress) {
    const std::vector<uint8_t> file = ReadBlock(stream, BytesLeft(stream));
    const TJxlDecoder decoder(JxlDecoderCreate(nullptr));
    const TJxlRunner runner = MakeJxlRunner();
    if (!decoder || !StartDecoder(decoder.get(), runner.get(), file, preview)) {
        progress.Fail("libjxl cannot be set up");
        return;
    }
    JxlDecoderCloseInput(decoder.get());
    TJxlRead read;
    read.Decoder = decoder.get();
    read.Bitmap = &bitmap;
    read.Params = &params;
    read.Progress = &progress;
    read.FileBytes = static_cast<int64_t>(file.size());
    params.Group<TJxlFields>().JxlJpegReconstruction = false;
    const bool ran = RunDecoder(read, preview);
    // The code stream's orientation wins over an EXIF one.
    if (read.Info.orientation >= 1 && read.Info.orientation <= 8)
        params.SetOrientation(static_cast<int32_t>(read.Info.orientation));
    if (!ran || preview || !read.HavePicture) return;
    StorePixels(read);
}

bool IsJxlStream(TStream& stream) {
    uint8_t head[12] = {};
    const int64_t got = stream.Read(head, sizeof head);
    if (got < 2) return false;
    const JxlSignature signature = JxlSignatureCheck(head, static_cast<size_t>(got));
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

} // namespace vellinor
