// Writing AVIF through libavif. libheif reads AVIF, but its AV1 encoding in
// Debian 12 (libheif 1.15 with libaom 3.6) aborts on every 10-bit picture,
// so AVIF is written by the AV1 image library the format's own tools use:
// the picture converted to YUV (4:2:0 or 4:4:4, 8 or 10 bits, full range),
// alpha kept exactly, the profile, EXIF and XMP attached.

#include "image/TIEBitmap.h"
#include "io/InterleavedPixels.h"
#include "io/PhotoMetadata.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/heif/HeifCodec.h"
#include "platform/Stream.h"

#include <algorithm>
#include <avif/avif.h>
#include <memory>
#include <string>
#include <thread>

namespace vellinor {

namespace {

struct TAvifImageDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct TAvifEncoderDeleter {
    void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};
struct TAvifOutput {
    avifRWData Data = AVIF_DATA_EMPTY;
    ~TAvifOutput() { avifRWDataFree(&Data); }
};

// The constant-quality level libheif gives a quality, so that a quality
// means the same whichever library writes the file.
int CqLevelOf(int quality) {
    return ((100 - std::clamp(quality, 0, 100)) * 63 + 50) / 100;
}

// The picture as YUV with its colour description; an empty pointer when the
// conversion failed.
std::unique_ptr<avifImage, TAvifImageDeleter> YuvImage(TIEBitmap& bitmap, const TAvifFields& fields,
                                                       bool alpha, const TPhotoMetadata& metadata) {
    const int depth = fields.AvifBitDepth == 10 ? 10 : 8;
    std::unique_ptr<avifImage, TAvifImageDeleter> image(avifImageCreate(
        static_cast<uint32_t>(bitmap.Width()), static_cast<uint32_t>(bitmap.Height()),
        static_cast<uint32_t>(depth),
        fields.AvifChroma == 444 ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420));
    if (!image) return image;
    image->yuvRange = AVIF_RANGE_FULL;
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
    if (metadata.Icc.empty()) {
        image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
        image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    } else {
        avifImageSetProfileICC(image.get(), metadata.Icc.data(), metadata.Icc.size());
    }
    const TEncoderPixels pixels = PixelsForEncoder(bitmap, false, alpha, depth);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image.get());
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = static_cast<uint32_t>(depth);
    rgb.pixels = const_cast<uint8_t*>(pixels.Data());
    rgb.rowBytes = static_cast<uint32_t>(pixels.Stride());
    if (avifImageRGBToYUV(image.get(), &rgb) != AVIF_RESULT_OK) image.reset();
    return image;
}

std::unique_ptr<avifEncoder, TAvifEncoderDeleter> Encoder(const TAvifFields& fields) {
    std::unique_ptr<avifEncoder, TAvifEncoderDeleter> encoder(avifEncoderCreate());
    if (!encoder) return encoder;
    encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
    encoder->maxThreads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    encoder->speed = std::clamp(fields.AvifSpeed, 0, 9);
    encoder->minQuantizer = 0;
    encoder->maxQuantizer = 63;
    avifEncoderSetCodecSpecificOption(encoder.get(), "end-usage", "q");
    avifEncoderSetCodecSpecificOption(encoder.get(), "cq-level",
                                      std::to_string(CqLevelOf(fields.AvifQuality)).c_str());
    return encoder;
}

} // namespace

void WriteAvifStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                     TIOProgressRec& progress) {
    const TAvifFields& fields = params.Group<TAvifFields>();
    const TPhotoMetadata metadata = TPhotoMetadata::ToWrite(params);
    const bool alpha = bitmap.HasTransparentPixels();
    const auto image = YuvImage(bitmap, fields, alpha, metadata);
    if (!image) {
        progress.Fail("the picture cannot be converted for the AVIF encoder");
        return;
    }
    if (!metadata.ExifTiff.empty())
        avifImageSetMetadataExif(image.get(), metadata.ExifTiff.data(), metadata.ExifTiff.size());
    if (!metadata.Xmp.empty())
        avifImageSetMetadataXMP(image.get(), reinterpret_cast<const uint8_t*>(metadata.Xmp.data()),
                                metadata.Xmp.size());
    const auto encoder = Encoder(fields);
    TAvifOutput output;
    const avifResult result = encoder ? avifEncoderWrite(encoder.get(), image.get(), &output.Data)
                                      : AVIF_RESULT_NO_CODEC_AVAILABLE;
    if (result != AVIF_RESULT_OK) {
        progress.Fail(std::string("the AVIF encoder failed: ") + avifResultToString(result));
        return;
    }
    if (!stream.WriteExact(output.Data.data, static_cast<int64_t>(output.Data.size)))
        progress.Fail("the AVIF file could not be written in full");
}

} // namespace vellinor
