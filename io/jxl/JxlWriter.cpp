// Writing JPEG XL: from pixels (lossy at a distance, or lossless) with the
// photo's colour, orientation and metadata boxes; or, from an untouched
// JPEG, by lossless recompression of its coefficients.

#include "image/TIEBitmap.h"
#include "io/InterleavedPixels.h"
#include "io/PhotoMetadata.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jxl/JxlCodec.h"
#include "io/jxl/JxlHandles.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vellinor {

namespace {

// Encodes a bitmap, or an existing JPEG, into a JPEG XL stream through libjxl. WriteJxlStream
// works out from the pixel format and the JPEG XL parameter group whether to write grey, alpha,
// 16-bit or lossless samples. It then sets up the encoder in a fixed order: parallel runner,
// container and box mode when there is Exif or XMP, basic info and colour (SetHeader), frame
// settings (FrameSettings), the pixel frame, the metadata boxes, and finally closes input so Drain
// can write the result. RecompressJpeg takes the same route for JPEG bytes, always in a container.
bool IsGrey(TIEPixelFormat format) {
    return format == ie1g || format == ie8g || format == ie16g || format == ie32f;
}

bool IsDeep(TIEPixelFormat format) {
    return format == ie16g || format == ieRGB48;
}

// Everything the encoder made, into the stream.
std::string Drain(JxlEncoder* encoder, TStream& output) {
    // Output is pulled in 64 KiB pieces, and whatever a call made is written before its status is
    // looked at, so the last piece is not lost when the status is success.
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        uint8_t* next = buffer.data();
        size_t left = buffer.size();
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &left);
        const size_t made = buffer.size() - left;
        if (made > 0 && !output.WriteExact(buffer.data(), static_cast<int64_t>(made)))
            return "the JPEG XL file could not be written in full";
        // An empty string means everything was produced and written; NEED_MORE_OUTPUT loops for
        // another piece, and any other status ends with libjxl's error code.
        if (status == JXL_ENC_SUCCESS) return "";
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            return "the JPEG XL encoder failed (libjxl error " +
                   std::to_string(JxlEncoderGetError(encoder)) + ")";
    }
}

// Called only after the image frame is added; both boxes are stored uncompressed, closing the
// boxes tells libjxl none follow, and false comes back on the first box it refuses.
bool AddBoxes(JxlEncoder* encoder, const TPhotoMetadata& metadata) {
    if (!metadata.ExifTiff.empty()) {
        // The box starts with the offset of the TIFF header: 0.
        std::vector<uint8_t> exif(4, 0);
        exif.insert(exif.end(), metadata.ExifTiff.begin(), metadata.ExifTiff.end());
        if (JxlEncoderAddBox(encoder, "Exif", exif.data(), exif.size(), JXL_FALSE) !=
            JXL_ENC_SUCCESS)
            return false;
    }
    if (!metadata.Xmp.empty() &&
        JxlEncoderAddBox(encoder, "xml ", reinterpret_cast<const uint8_t*>(metadata.Xmp.data()),
                         metadata.Xmp.size(), JXL_FALSE) != JXL_ENC_SUCCESS)
        return false;
    JxlEncoderCloseBoxes(encoder);
    return true;
}

bool SetHeader(JxlEncoder* encoder, TIEBitmap& bitmap, const TIOParamsVals& params, bool grey,
               bool alpha, bool deep, bool lossless, const std::vector<uint8_t>& icc) {
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(bitmap.Width());
    info.ysize = static_cast<uint32_t>(bitmap.Height());
    // Only ie16g and ieRGB48 count as deep, so every other format, ie32f grey among them, is
    // written with 8-bit samples.
    info.bits_per_sample = deep ? 16 : 8;
    info.num_color_channels = grey ? 1 : 3;
    // Alpha, when present, is a single extra channel at the colour samples' depth.
    info.alpha_bits = alpha ? info.bits_per_sample : 0;
    info.num_extra_channels = alpha ? 1 : 0;
    // With a profile the samples stay in its colours (no XYB), so that the
    // profile describes them as they are and comes back as it went in.
    info.uses_original_profile = lossless || !icc.empty() ? JXL_TRUE : JXL_FALSE;
    const int orientation = params.Orientation();
    // Orientation values outside 1 to 8 fall back to 1, the upright value.
    info.orientation =
        static_cast<JxlOrientation>(orientation >= 1 && orientation <= 8 ? orientation : 1);
    if (JxlEncoderSetBasicInfo(encoder, &info) != JXL_ENC_SUCCESS) return false;
    if (!icc.empty())
        return JxlEncoderSetICCProfile(encoder, icc.data(), icc.size()) == JXL_ENC_SUCCESS;
    // Without a profile the picture is declared sRGB, in its grey form for one-channel pictures.
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, grey ? JXL_TRUE : JXL_FALSE);
    return JxlEncoderSetColorEncoding(encoder, &srgb) == JXL_ENC_SUCCESS;
}

JxlEncoderFrameSettings* FrameSettings(JxlEncoder* encoder, const TJxlFields& fields,
                                       bool lossless) {
    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (frame == nullptr) return nullptr;
    JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT,
                                     std::clamp(fields.JxlEffort, 1, 9));
    if (lossless) {
        if (JxlEncoderSetFrameLossless(frame, JXL_TRUE) != JXL_ENC_SUCCESS) return nullptr;
        return frame;
    }
    // A quality of 0 or more overrides the distance field; the result is then clamped to 0..25, so
    // quality 0, which maps to about 45.46, is written at distance 25.
    const double distance =
        fields.JxlQuality >= 0 ? JxlDistanceFromQuality(fields.JxlQuality) : fields.JxlDistance;
    if (JxlEncoderSetFrameDistance(frame, static_cast<float>(std::clamp(distance, 0.0, 25.0))) !=
        JXL_ENC_SUCCESS)
        return nullptr;
    return frame;
}

} // namespace

// Linear from 100 down to 30, so quality 90 gives 0.1 + 10 × 0.09 = 1.0 and quality 30 gives 6.4;
// below 30 it grows exponentially, quality 0 giving 6.4 + 2.5^6 / 6.25 ≈ 45.46.
double JxlDistanceFromQuality(int quality) {
    if (quality >= 100) return 0.0;
    if (quality >= 30) return 0.1 + (100 - quality) * 0.09;
    return 6.4 + std::pow(2.5, (30 - quality) / 5.0) / 6.25;
}

void WriteJxlStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress) {
    const TJxlFields& fields = params.Group<TJxlFields>();
    // Lossless when the flag is set, or, with the same precedence as FrameSettings, a quality of
    // 100 or more or, with no quality, a distance of zero or less.
    const bool lossless = fields.JxlLossless || (fields.JxlQuality >= 0 ? fields.JxlQuality >= 100
                                                                        : fields.JxlDistance <= 0);
    // A palette bitmap counts as grey when the parameters give it one sample per pixel.
    const bool grey = IsGrey(bitmap.PixelFormat()) ||
                      (bitmap.PixelFormat() == ie8p && params.SamplesPerPixel == 1);
    const bool deep = IsDeep(bitmap.PixelFormat());
    const bool alpha = bitmap.HasTransparentPixels();
    const TPhotoMetadata metadata = TPhotoMetadata::ToWrite(params);
    const TJxlEncoder encoder(JxlEncoderCreate(nullptr));
    const TJxlRunner runner = MakeJxlRunner();
    // The container and box mode are switched on only when there is Exif or XMP to store;
    // otherwise a bare codestream is written.
    const bool boxes = !metadata.ExifTiff.empty() || !metadata.Xmp.empty();
    if (!encoder ||
        JxlEncoderSetParallelRunner(encoder.get(), JxlThreadParallelRunner, runner.get()) !=
            JXL_ENC_SUCCESS ||
        (boxes && (JxlEncoderUseContainer(encoder.get(), JXL_TRUE) != JXL_ENC_SUCCESS ||
                   JxlEncoderUseBoxes(encoder.get()) != JXL_ENC_SUCCESS)) ||
        !SetHeader(encoder.get(), bitmap, params, grey, alpha, deep, lossless, metadata.Icc)) {
        progress.Fail("the JPEG XL encoder cannot be set up for this picture");
        return;
    }
    JxlEncoderFrameSettings* frame = FrameSettings(encoder.get(), fields, lossless);
    if (frame == nullptr) {
        progress.Fail("the JPEG XL settings are not valid");
        return;
    }
    const TEncoderPixels pixels = PixelsForEncoder(bitmap, grey, alpha, deep ? 16 : 8);
    const JxlPixelFormat format{static_cast<uint32_t>(pixels.Channels),
                                deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    // The buffer handed to libjxl is the repacked pixels' stride times the height.
    const size_t bytes = pixels.Stride() * static_cast<size_t>(bitmap.Height());
    if (JxlEncoderAddImageFrame(frame, &format, pixels.Data(), bytes) != JXL_ENC_SUCCESS ||
        (boxes && !AddBoxes(encoder.get(), metadata))) {
        progress.Fail("the picture cannot be handed to the JPEG XL encoder");
        return;
    }
    JxlEncoderCloseInput(encoder.get());
    if (const std::string why = Drain(encoder.get(), stream); !why.empty()) progress.Fail(why);
}

// Feeds the JPEG's own bytes rather than decoded pixels; storing the JPEG metadata, inside the
// container, keeps what libjxl needs to rebuild the original JPEG. Returns an empty string on
// success, otherwise a message for the step that failed.
std::string RecompressJpeg(std::span<const uint8_t> jpeg, TStream& output, int effort) {
    const TJxlEncoder encoder(JxlEncoderCreate(nullptr));
    const TJxlRunner runner = MakeJxlRunner();
    if (!encoder ||
        JxlEncoderSetParallelRunner(encoder.get(), JxlThreadParallelRunner, runner.get()) !=
            JXL_ENC_SUCCESS ||
        JxlEncoderUseContainer(encoder.get(), JXL_TRUE) != JXL_ENC_SUCCESS ||
        JxlEncoderStoreJPEGMetadata(encoder.get(), JXL_TRUE) != JXL_ENC_SUCCESS)
        return "the JPEG XL encoder cannot be set up";
    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    if (frame == nullptr) return "the JPEG XL encoder cannot be set up";
    JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, std::clamp(effort, 1, 9));
    if (JxlEncoderAddJPEGFrame(frame, jpeg.data(), jpeg.size()) != JXL_ENC_SUCCESS)
        return "libjxl cannot recompress this JPEG";
    JxlEncoderCloseInput(encoder.get());
    return Drain(encoder.get(), output);
}

} // namespace vellinor
