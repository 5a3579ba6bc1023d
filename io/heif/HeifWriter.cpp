// Writing HEIC: the picture handed to libheif as interleaved RGB(A), the
// HEVC encoder's quality set, then the EXIF and XMP items added to the
// primary picture, and a thumbnail when the source had one.

#include "image/TIEBitmap.h"
#include "io/InterleavedPixels.h"
#include "io/PhotoMetadata.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/heif/HeifCodec.h"
#include "io/heif/HeifHandles.h"
#include "platform/LibraryLeaks.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vellinor {

namespace {

// Longest side given to libheif for the thumbnail it encodes.
constexpr int kThumbnailSide = 320;

heif_error OpenEncoder(heif_context* context, int quality, THeifEncoder& encoder) {
    heif_encoder* raw = nullptr;
    heif_error error = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &raw);
    // The encoder is owned before the error test, so one that libheif returns together with an
    // error is still released.
    encoder.reset(raw);
    if (HeifFailed(error)) return error;
    // Quality is clamped to 0..100 again, whatever the params hold.
    return heif_encoder_set_lossy_quality(raw, std::clamp(quality, 0, 100));
}

// The bitmap as a libheif picture with the profile attached.
heif_error MakeImage(TIEBitmap& bitmap, bool alpha, int bitDepth, const std::vector<uint8_t>& icc,
                     THeifImage& image) {
    // WriteHeicStream always passes 8, so in practice HEIC is written in the 8-bit RGB or RGBA
    // layouts.
    const heif_chroma chroma =
        bitDepth > 8
            ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
            : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw = nullptr;
    heif_error error =
        heif_image_create(bitmap.Width(), bitmap.Height(), heif_colorspace_RGB, chroma, &raw);
    // Owned before the test, as with the encoder.
    image.reset(raw);
    if (HeifFailed(error)) return error;
    error = heif_image_add_plane(raw, heif_channel_interleaved, bitmap.Width(), bitmap.Height(),
                                 bitDepth);
    if (HeifFailed(error)) return error;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    const TEncoderPixels pixels = PixelsForEncoder(bitmap, false, alpha, bitDepth);
    const size_t rowBytes = pixels.Stride();
    // libheif may pad its rows, so rows are copied one at a time at libheif's stride; a stride
    // narrower than the source row would overrun the plane and is refused.
    if (plane == nullptr || stride < 0 || static_cast<size_t>(stride) < rowBytes)
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified,
                "no plane for the picture"};
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(plane + static_cast<size_t>(stride) * y, pixels.Data() + rowBytes * y,
                    rowBytes);
    // "prof" marks the profile as raw ICC bytes; with no profile the error from adding the plane,
    // which is Ok at this point, is returned unchanged.
    if (!icc.empty()) error = heif_image_set_raw_color_profile(raw, "prof", icc.data(), icc.size());
    return error;
}

heif_error AddMetadata(heif_context* context, heif_image_handle* handle,
                       const TPhotoMetadata& metadata) {
    // Starts as success, so a photo with neither EXIF nor XMP adds nothing and succeeds.
    heif_error error{heif_error_Ok, heif_suberror_Unspecified, ""};
    if (!metadata.ExifTiff.empty())
        error = heif_context_add_exif_metadata(context, handle, metadata.ExifTiff.data(),
                                               static_cast<int>(metadata.ExifTiff.size()));
    // XMP is added only when the EXIF step, if any, succeeded; the first failure is what is
    // returned.
    if (!HeifFailed(error) && !metadata.Xmp.empty())
        error = heif_context_add_XMP_metadata(context, handle, metadata.Xmp.data(),
                                              static_cast<int>(metadata.Xmp.size()));
    return error;
}

// The callback libheif calls with the whole file; userdata is the stream handed to
// heif_context_write, and a short write is returned as an encoding error so that the write fails.
heif_error WriteToStream(heif_context*, const void* data, size_t size, void* userdata) {
    auto* stream = static_cast<TStream*>(userdata);
    if (stream->WriteExact(data, static_cast<int64_t>(size)))
        return {heif_error_Ok, heif_suberror_Unspecified, ""};
    return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data,
            "the file could not be written in full"};
}

} // namespace

void WriteHeicStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                     TIOProgressRec& progress) {
    KeepLibraryLeakSuppressions(); // x265 keeps its tables
    const THeifContext context(heif_context_alloc());
    THeifEncoder encoder;
    heif_error error = OpenEncoder(context.get(), params.Group<THeicFields>().HeicQuality, encoder);
    if (HeifFailed(error)) {
        progress.Fail(HeifReason("the encoder cannot be set up", error));
        return;
    }
    const TPhotoMetadata metadata = TPhotoMetadata::ToWrite(params);
    const bool alpha = bitmap.HasTransparentPixels();
    THeifImage image;
    // HEIC is always written at 8 bits, whatever the bitmap's depth.
    error = MakeImage(bitmap, alpha, 8, metadata.Icc, image);
    if (HeifFailed(error)) {
        progress.Fail(HeifReason("the picture cannot be handed to libheif", error));
        return;
    }
    const std::unique_ptr<heif_encoding_options, THeifEncodingOptionsDeleter> options(
        heif_encoding_options_alloc());
    // The alpha plane is saved only when the bitmap has transparent pixels, matching the RGBA
    // layout chosen in MakeImage.
    options->save_alpha_channel = alpha ? 1 : 0;
    heif_image_handle* encoded = nullptr;
    error = heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                      &encoded);
    // The handle is owned before the error test, as elsewhere.
    const THeifHandle handle(encoded);
    if (HeifFailed(error)) {
        progress.Fail(HeifReason("the picture cannot be encoded", error));
        return;
    }
    // A thumbnail is made only when the facts record one in the source, so a picture without one
    // gets none.
    if (params.Group<THeifFacts>().HeifThumbnail) {
        heif_image_handle* thumbnail = nullptr;
        error =
            heif_context_encode_thumbnail(context.get(), image.get(), handle.get(), encoder.get(),
                                          options.get(), kThumbnailSide, &thumbnail);
        // Only this reference is released; the thumbnail stays in the context and is written with
        // the file.
        heif_image_handle_release(thumbnail);
        if (HeifFailed(error)) {
            progress.Fail(HeifReason("the thumbnail cannot be encoded", error));
            return;
        }
    }
    // Metadata is attached to the encoded picture's handle, so it can only come after encoding.
    error = AddMetadata(context.get(), handle.get(), metadata);
    if (HeifFailed(error)) {
        progress.Fail(HeifReason("the metadata cannot be added", error));
        return;
    }
    // A version 1 writer record whose callback is WriteToStream.
    heif_writer writer{1, WriteToStream};
    // The stream goes to the callback as its userdata.
    error = heif_context_write(context.get(), &writer, &stream);
    if (HeifFailed(error)) progress.Fail(HeifReason("the file cannot be written", error));
}

} // namespace vellinor
