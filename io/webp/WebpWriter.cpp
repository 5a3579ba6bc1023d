// Writing WebP: the picture encoded lossy or lossless (alpha kept when some
// pixel is transparent), then, when the photo has metadata, wrapped by the
// mux API with its ICCP, EXIF and XMP chunks.

#include "image/TIEBitmap.h"
#include "io/InterleavedPixels.h"
#include "io/PhotoMetadata.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/webp/WebpCodec.h"
#include "platform/Stream.h"

#include <algorithm>
#include <memory>
#include <string>
#include <webp/encode.h>
#include <webp/mux.h>

namespace vellinor {

namespace {

// Each owner pairs a libwebp init with its free or clear, so every return from WriteWebpStream
// releases what was set up. Ready records whether WebPPictureInit succeeded.
struct TPictureOwner {
    WebPPicture Picture{};
    bool Ready = false;
    TPictureOwner() { Ready = WebPPictureInit(&Picture) != 0; }
    ~TPictureOwner() { WebPPictureFree(&Picture); }
};

struct TMemoryWriterOwner {
    WebPMemoryWriter Writer{};
    TMemoryWriterOwner() { WebPMemoryWriterInit(&Writer); }
    ~TMemoryWriterOwner() { WebPMemoryWriterClear(&Writer); }
};

struct TMuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

struct TDataOwner {
    WebPData Data{};
    TDataOwner() { WebPDataInit(&Data); }
    ~TDataOwner() { WebPDataClear(&Data); }
};

// The settings are clamped to libwebp's ranges before WebPValidateConfig checks the whole config.
// For a lossless file, quality is the effort spent on size.
bool SetConfig(const TWebpFields& fields, WebPConfig& config) {
    if (!WebPConfigInit(&config)) return false;
    config.quality = static_cast<float>(std::clamp(fields.WebpQuality, 0, 100));
    config.method = std::clamp(fields.WebpMethod, 0, 6);
    config.lossless = fields.WebpLossless ? 1 : 0;
    // Keep the colours under fully transparent pixels in lossless files.
    config.exact = fields.WebpLossless ? 1 : 0;
    return WebPValidateConfig(&config) != 0;
}

bool ImportPixels(TIEBitmap& bitmap, bool alpha, WebPPicture& picture) {
    picture.width = bitmap.Width();
    picture.height = bitmap.Height();
    // The picture is kept as ARGB pixels rather than YUV.
    picture.use_argb = 1;
    const TEncoderPixels pixels = PixelsForEncoder(bitmap, false, alpha, 8);
    const int stride = static_cast<int>(pixels.Stride());
    // With alpha the bitmap is imported as 4-byte RGBA, otherwise as 3-byte RGB, using the stride
    // of the buffer that PixelsForEncoder returned.
    return alpha ? WebPPictureImportRGBA(&picture, pixels.Data(), stride) != 0
                 : WebPPictureImportRGB(&picture, pixels.Data(), stride) != 0;
}

bool AddChunk(WebPMux* mux, const char* fourcc, const uint8_t* bytes, size_t size) {
    // Empty metadata adds no chunk. The final 1 makes the mux copy the bytes.
    if (size == 0) return true;
    const WebPData data{bytes, size};
    return WebPMuxSetChunk(mux, fourcc, &data, 1) == WEBP_MUX_OK;
}

// The encoded picture with the metadata chunks around it; false on failure.
bool Wrap(const WebPMemoryWriter& encoded, const TPhotoMetadata& metadata, TDataOwner& file) {
    // The encoded bitstream is copied into the mux. WebPMuxAssemble writes the finished file into
    // file.Data, which TDataOwner frees.
    const std::unique_ptr<WebPMux, TMuxDeleter> mux(WebPMuxNew());
    const WebPData image{encoded.mem, encoded.size};
    return mux && WebPMuxSetImage(mux.get(), &image, 1) == WEBP_MUX_OK &&
           AddChunk(mux.get(), "ICCP", metadata.Icc.data(), metadata.Icc.size()) &&
           AddChunk(mux.get(), "EXIF", metadata.ExifTiff.data(), metadata.ExifTiff.size()) &&
           AddChunk(mux.get(), "XMP ", reinterpret_cast<const uint8_t*>(metadata.Xmp.data()),
                    metadata.Xmp.size()) &&
           WebPMuxAssemble(mux.get(), &file.Data) == WEBP_MUX_OK;
}

} // namespace

void WriteWebpStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                     TIOProgressRec& progress) {
    // This is checked first, so an oversized bitmap is refused before any pixels are converted.
    if (bitmap.Width() > WEBP_MAX_DIMENSION || bitmap.Height() > WEBP_MAX_DIMENSION) {
        progress.Fail("a WebP picture holds at most " + std::to_string(WEBP_MAX_DIMENSION) +
                      " pixels a side");
        return;
    }
    WebPConfig config;
    if (!SetConfig(params.Group<TWebpFields>(), config)) {
        progress.Fail("the WebP settings are not valid");
        return;
    }
    // The alpha channel is encoded only when some pixel is transparent. A fully opaque bitmap is
    // imported as RGB.
    const bool alpha = bitmap.HasTransparentPixels();
    TPictureOwner picture;
    if (!picture.Ready || !ImportPixels(bitmap, alpha, picture.Picture)) {
        progress.Fail("not enough memory to encode the WebP picture");
        return;
    }
    TMemoryWriterOwner encoded;
    // WebPMemoryWrite gathers the encoded bytes into encoded.Writer, which its owner clears on
    // return.
    picture.Picture.writer = WebPMemoryWrite;
    picture.Picture.custom_ptr = &encoded.Writer;
    if (!WebPEncode(&config, &picture.Picture)) {
        progress.Fail("the WebP encoder failed (libwebp error " +
                      std::to_string(picture.Picture.error_code) + ")");
        return;
    }
    const TPhotoMetadata metadata = TPhotoMetadata::ToWrite(params);
    // Without any metadata the encoder's output is already a complete file, so the mux pass is
    // skipped and those bytes are written directly.
    const bool plain = metadata.Icc.empty() && metadata.ExifTiff.empty() && metadata.Xmp.empty();
    TDataOwner file;
    if (!plain && !Wrap(encoded.Writer, metadata, file)) {
        progress.Fail("the WebP metadata chunks cannot be added");
        return;
    }
    const uint8_t* bytes = plain ? encoded.Writer.mem : file.Data.bytes;
    const size_t size = plain ? encoded.Writer.size : file.Data.size;
    // A short write is reported through progress; there is no return value to carry it.
    if (!stream.WriteExact(bytes, static_cast<int64_t>(size)))
        progress.Fail("the WebP file could not be written in full");
}

} // namespace vellinor
