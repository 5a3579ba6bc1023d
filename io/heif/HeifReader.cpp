// Reading HEIF and AVIF: sizes are checked against the front end's limits
// before libheif decodes, the metadata comes from the primary picture's
// items, and the picture is decoded to interleaved RGB(A) with its
// transformations applied.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/InterleavedPixels.h"
#include "io/PhotoMetadata.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/heif/HeifCodec.h"
#include "io/heif/HeifHandles.h"
#include "platform/LibraryLeaks.h"
#include "platform/Stream.h"

#include <memory>
#include <string>
#include <vector>

namespace vellinor {

namespace {

// An AV1 picture of one colour, 8192 pixels a side, takes about a kilobyte:
// some 66000 pixels per byte; with the front end's tolerance for files cut
// short (4x) this allows 80000.
constexpr double kHeifPixelsPerByte = 20000.0;

// The size comes first from libheif; a zero size or a failed copy yields an empty vector, so
// callers never receive a partly filled block.
std::vector<uint8_t> MetadataBlock(heif_image_handle* handle, heif_item_id id) {
    std::vector<uint8_t> bytes(heif_image_handle_get_metadata_size(handle, id));
    if (bytes.empty() || HeifFailed(heif_image_handle_get_metadata(handle, id, bytes.data())))
        return {};
    return bytes;
}

void ReadMetadataItems(heif_image_handle* handle, TIOParamsVals& params) {
    // A null type filter counts every metadata block of the picture, whatever its kind.
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
    if (count <= 0) return;
    std::vector<heif_item_id> ids(count);
    heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
    // Only the first EXIF block is read while params.HasExif is unset, and an XMP block is taken
    // only while XmpPacket is still empty, so a later duplicate does not overwrite the first.
    for (const heif_item_id id : ids) {
        const std::string type = heif_image_handle_get_metadata_type(handle, id);
        const std::string content = heif_image_handle_get_metadata_content_type(handle, id);
        if (type == "Exif" && !params.HasExif) {
            ReadExifPayload(MetadataBlock(handle, id), params);
        } else if (type == "mime" && content == "application/rdf+xml" && params.XmpPacket.empty()) {
            const std::vector<uint8_t> xmp = MetadataBlock(handle, id);
            params.XmpPacket.assign(xmp.begin(), xmp.end());
        }
    }
}

std::string ColourOf(heif_image_handle* handle, TIOParamsVals& params) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    // Both a "prof" and an "rICC" box carry raw ICC bytes. "ICC profile" is returned even when the
    // copy fails, since the box type says the file has one.
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        std::vector<uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle));
        if (!profile.empty() &&
            !HeifFailed(heif_image_handle_get_raw_color_profile(handle, profile.data())))
            KeepInputIcc(profile, params);
        return "ICC profile";
    }
    // Any other type, such as no colour box at all, is reported as an empty string.
    if (type != heif_color_profile_type_nclx) return "";
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &nclx);
    // Freed whatever the answer: libheif may fill it and still report an error.
    const std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> owner(
        nclx, heif_nclx_color_profile_free);
    if (HeifFailed(error) || nclx == nullptr) return "";
    // For example primaries 1, transfer 13, matrix 6 with the flag set read "nclx 1/13/6 full
    // range".
    return "nclx " + std::to_string(nclx->color_primaries) + "/" +
           std::to_string(nclx->transfer_characteristics) + "/" +
           std::to_string(nclx->matrix_coefficients) +
           (nclx->full_range_flag ? " full range" : " limited range");
}

void ReadFacts(heif_image_handle* handle, TIOParamsVals& params) {
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle);
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    THeifFacts& facts = params.Group<THeifFacts>();
    // A non-positive depth from libheif falls back to 8, and that fallback is also what
    // BitsPerSample receives.
    facts.HeifBitDepth = bits > 0 ? bits : 8;
    facts.HeifThumbnail = heif_image_handle_get_number_of_thumbnails(handle) > 0;
    facts.HeifColor = ColourOf(handle, params);
    // The handle's width and height are those after the file's transformations, so a picture
    // turned by a quarter has its sides swapped here.
    params.Width = params.StoredWidth = width;
    params.Height = params.StoredHeight = height;
    params.BitsPerSample = facts.HeifBitDepth;
    params.SamplesPerPixel = alpha ? 4 : 3;
    ReadMetadataItems(handle, params);
    // The file's transformations turn the picture; its EXIF orientation,
    // which tools leave beside them, must not turn it a second time.
    params.SetOrientation(1);
}

// Why the decoded size may not be had ("" when it may), before decoding:
// both the coded size and the size after the transformations.
std::string SizeRefusal(heif_image_handle* handle, int64_t fileBytes, bool sixteen) {
    // How many pixels a file of this many bytes may plausibly hold; both checks below measure
    // against it.
    const int64_t encodable = EncodablePixels(fileBytes, kHeifPixelsPerByte);
    const TIEPixelFormat decoded = sixteen ? ieRGB48 : ie32RGB;
    const std::string coded =
        ImageSizeRefusal(heif_image_handle_get_ispe_width(handle),
                         heif_image_handle_get_ispe_height(handle), decoded, encodable);
    // The coded (ispe) size is checked first: a crop can make the shown size smaller than what
    // libheif must decode, and a turn swaps the sides, so a check on only one of the two sizes
    // could pass a picture the other would refuse.
    if (!coded.empty()) return coded;
    return ImageSizeRefusal(heif_image_handle_get_width(handle),
                            heif_image_handle_get_height(handle), decoded, encodable);
}

void DecodePicture(heif_image_handle* handle, bool keepDepth, TIEBitmap& bitmap,
                   TIOProgressRec& progress) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    // Deep pictures are asked for as 16-bit little-endian samples per channel, 8-bit ones as
    // bytes; alpha adds a fourth interleaved channel.
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    // Default decoding options, under which libheif applies the crop, rotation and mirror
    // properties while decoding.
    const std::unique_ptr<heif_decoding_options, THeifDecodingOptionsDeleter> options(
        heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    const heif_error error =
        heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, options.get());
    // The result is owned before the error test, so a picture libheif returns together with an
    // error is still released.
    const THeifImage image(decoded);
    if (HeifFailed(error) || !image) {
        progress.Fail(HeifReason("the picture cannot be decoded", error));
        return;
    }
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    TInterleavedPicture picture;
    picture.Data = plane;
    picture.Stride = static_cast<size_t>(stride);
    picture.Width = heif_image_get_width(image.get(), heif_channel_interleaved);
    picture.Height = heif_image_get_height(image.get(), heif_channel_interleaved);
    picture.Channels = alpha ? 4 : 3;
    // For deep pictures the significant bits, such as 10 or 12, come from the decoded plane, not
    // from the container's 16.
    picture.SignificantBits =
        deep ? heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
    // A missing plane, an impossible depth or a non-positive stride stops the read before any byte
    // is copied.
    if (plane == nullptr || picture.SignificantBits < 8 || picture.SignificantBits > 16 ||
        stride <= 0) {
        progress.Fail("libheif gave no picture in the layout asked for");
        return;
    }
    // The pixel format is chosen for three colour channels whether or not alpha was decoded;
    // keepDepth lets deep pictures keep more than 8 bits.
    const TIEPixelFormat format = PixelFormatFor(3, picture.SignificantBits, keepDepth);
    if (!SetupImage(bitmap, picture.Width, picture.Height, format, progress)) return;
    StoreInterleaved(picture, bitmap, progress);
}

} // namespace

void ReadHeifStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIOProgressRec& progress) {
    KeepLibraryLeakSuppressions(); // dav1d's bytes on damaged files
    // The file object is declared before the context, so it is destroyed after it; this matters
    // because the context reads the bytes in place without a copy.
    const std::vector<uint8_t> file = ReadBlock(stream, BytesLeft(stream));
    const THeifContext context(heif_context_alloc());
    if (!context) {
        progress.Fail("not enough memory for libheif");
        return;
    }
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), file.data(),
                                                                  file.size(), nullptr);
    if (HeifFailed(error)) {
        // A file that ends early is marked truncated before the failure is reported.
        if (error.subcode == heif_suberror_End_of_data) progress.Truncated(0, 0);
        progress.Fail(HeifReason("not a readable HEIF file", error));
        return;
    }
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    const THeifHandle handle(primary);
    if (HeifFailed(error) || !handle) {
        progress.Fail(HeifReason("the file has no primary picture", error));
        return;
    }
    ReadFacts(handle.get(), params);
    // A preview returns with the facts and metadata only, before any size check or decode.
    if (preview) return;
    // The depth used for the size estimate is the one ReadFacts stored, after its fallback to 8.
    const bool deep = params.Group<THeifFacts>().HeifBitDepth > 8;
    if (const std::string why = SizeRefusal(handle.get(), static_cast<int64_t>(file.size()), deep);
        !why.empty()) {
        progress.Fail(why);
        return;
    }
    // NativeFormat alone decides whether more than 8 bits are kept in the bitmap.
    DecodePicture(handle.get(), params.NativeFormat, bitmap, progress);
    // What was decoded, whatever the size properties claimed.
    if (!bitmap.IsVoid()) {
        params.Width = params.StoredWidth = bitmap.Width();
        params.Height = params.StoredHeight = bitmap.Height();
    }
}

} // namespace vellinor
