// Reading WebP: the demuxer gives the canvas, the flags and the metadata
// chunks; a still picture is decoded incrementally (so a file that ends early
// keeps the rows it holds), an animation's first frame through the animation
// decoder, which composes it on the canvas.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/InterleavedPixels.h"
#include "io/PhotoMetadata.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/webp/WebpCodec.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <webp/decode.h>
#include <webp/demux.h>

namespace vellinor {

namespace {

// A lossless file of one colour at the format's largest size holds about
// 25000 pixels per byte; with the front end's tolerance for files cut short
// (4x) this allows 32768.
constexpr double kWebpPixelsPerByte = 8192.0;

// These deleters let unique_ptr release each libwebp object on every early return of the reader.
struct TDemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct TIDecoderDeleter {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};
struct TAnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Index 1 asks for the first chunk with this fourcc. A missing chunk gives an empty span. The
// bytes belong to the WebPData the demuxer was built on, so they are valid only while the file
// vector in ReadWebpStream lives.
std::span<const uint8_t> ChunkOf(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) return {};
    const std::span<const uint8_t> bytes(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
    return bytes; // points into the file's bytes, which outlive the iterator
}

void ReadMetadata(WebPDemuxer* demux, TIOParamsVals& params) {
    KeepInputIcc(ChunkOf(demux, "ICCP"), params);
    ReadExifPayload(ChunkOf(demux, "EXIF"), params);
    const std::span<const uint8_t> xmp = ChunkOf(demux, "XMP ");
    // A file without an XMP chunk gives an empty span here, so XmpPacket ends up empty rather than
    // keeping an earlier value.
    params.XmpPacket.assign(xmp.begin(), xmp.end());
    // Like JPEG, the EXIF orientation is how to show the stored picture.
    if (params.HasExif) params.SetOrientation(params.ExifOrientation);
}

// Frame 0 of an animation, composed on the canvas (transparent background).
bool DecodeFirstFrame(std::span<const uint8_t> file, TIEBitmap& bitmap, TIOProgressRec& progress) {
    // MODE_RGBA gives 4 bytes per canvas pixel, which is why Stride below is Width * 4.
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;
    const WebPData data{file.data(), file.size()};
    const std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter> decoder(
        WebPAnimDecoderNew(&data, &options));
    // The canvas buffer belongs to the animation decoder, so it is stored into the bitmap before
    // the decoder is deleted at the end of this function.
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    // A failed WebPAnimDecoderNew leaves the pointer null, and the check stops before GetNext is
    // called on it.
    if (!decoder || !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
        progress.Fail("the WebP animation's first frame cannot be decoded");
        return false;
    }
    TInterleavedPicture picture;
    picture.Data = canvas;
    // The bitmap was sized to the canvas by SetupImage, and the animation decoder composes onto a
    // canvas of that same size.
    picture.Width = bitmap.Width();
    picture.Height = bitmap.Height();
    picture.Channels = 4;
    picture.Stride = static_cast<size_t>(picture.Width) * 4;
    return StoreInterleaved(picture, bitmap, progress);
}

// A still picture; rows past the end of a short file stay blank.
bool DecodeStill(std::span<const uint8_t> file, bool alpha, TIEBitmap& bitmap,
                 TIOProgressRec& progress) {
    const int width = bitmap.Width(), height = bitmap.Height();
    const int channels = alpha ? 4 : 3;
    // Decoding goes into this zero-filled buffer of our own, because output.is_external_memory is
    // set. Rows the decoder never reaches stay zero. For example, a 100 x 50 picture without alpha
    // takes 15000 bytes with a stride of 300.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    config.options.use_threads = 1;
    WebPDecBuffer& output = config.output;
    output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    output.is_external_memory = 1;
    output.u.RGBA.rgba = pixels.data();
    output.u.RGBA.stride = width * channels;
    output.u.RGBA.size = pixels.size();
    // The decoder is created with no data, and the whole file is then given to it in a single
    // WebPIUpdate.
    const std::unique_ptr<WebPIDecoder, TIDecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder) {
        progress.Fail("not enough memory for the WebP decoder");
        return false;
    }
    const VP8StatusCode status = WebPIUpdate(decoder.get(), file.data(), file.size());
    int rows = 0;
    if (status == VP8_STATUS_OK) {
        rows = height;
    } else if (status == VP8_STATUS_SUSPENDED) {
        int lastRow = 0;
        if (WebPIDecGetRGB(decoder.get(), &lastRow, nullptr, nullptr, nullptr) != nullptr)
            rows = std::clamp(lastRow, 0, height);
        progress.Truncated(rows, height);
        if (rows == 0) {
            progress.Fail("truncated: the WebP file ends before its first row");
            return false;
        }
    } else {
        progress.Fail("the WebP data is damaged (libwebp status " + std::to_string(status) + ")");
        return false;
    }
    TInterleavedPicture picture;
    picture.Data = pixels.data();
    picture.Width = width;
    picture.Height = height;
    picture.Channels = channels;
    picture.Stride = static_cast<size_t>(width) * channels;
    return StoreInterleaved(picture, bitmap, progress);
}

} // namespace

void ReadWebpStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIOProgressRec& progress) {
    // The whole rest of the stream is read into memory. This vector must outlive the demuxer and
    // every span taken from it.
    const std::vector<uint8_t> file = ReadBlock(stream, BytesLeft(stream));
    const WebPData data{file.data(), file.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    // WebPDemuxPartial also accepts a file cut short. The state says how far parsing got: a file
    // still stuck in its header is refused, and the file counts as complete only in
    // WEBP_DEMUX_DONE.
    const std::unique_ptr<WebPDemuxer, TDemuxDeleter> demux(WebPDemuxPartial(&data, &state));
    if (!demux || state == WEBP_DEMUX_PARSE_ERROR || state == WEBP_DEMUX_PARSING_HEADER) {
        progress.Fail("not a readable WebP file: its chunks cannot be parsed");
        return;
    }
    const bool complete = state == WEBP_DEMUX_DONE;
    const int64_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const int64_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    const bool animated = (flags & ANIMATION_FLAG) != 0;

    WebPIterator frame;
    bool alpha = (flags & ALPHA_FLAG) != 0;
    bool lossless = false;
    // Animations skip the size check, since their frames may be smaller than the canvas. A still
    // picture must have the same size as its canvas. Frame number 1 is the first frame.
    bool sizesAgree = animated;
    if (WebPDemuxGetFrame(demux.get(), 1, &frame)) {
        // The file has alpha when either the format flags or the first frame say so.
        alpha = alpha || frame.has_alpha;
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) ==
            VP8_STATUS_OK) {
            // In libwebp's bitstream features, format 2 means lossless.
            lossless = features.format == 2;
            // A still picture's canvas is its bitstream's size (at most 16383 a side).
            sizesAgree = sizesAgree || (features.width == width && features.height == height);
        }
        WebPDemuxReleaseIterator(&frame);
    }
    // The parameters are filled in before the Preview return, so a preview still gets the size,
    // the flags and the metadata.
    TWebpFields& fields = params.Group<TWebpFields>();
    fields.WebpAnimated = animated;
    fields.WebpLossless = lossless;
    params.Width = params.StoredWidth = static_cast<int32_t>(width);
    params.Height = params.StoredHeight = static_cast<int32_t>(height);
    params.BitsPerSample = 8;
    params.SamplesPerPixel = alpha ? 4 : 3;
    params.SetFrameCount(static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT)));
    ReadMetadata(demux.get(), params);
    if (preview) return;
    if (!sizesAgree) {
        progress.Fail("the WebP canvas (" + std::to_string(width) + " x " + std::to_string(height) +
                      ") is not the size of its picture");
        return;
    }

    // A pixel limit is derived from the file's size and kWebpPixelsPerByte and passed to
    // SetupImage, which receives it along with the canvas size.
    const int64_t encodable =
        EncodablePixels(static_cast<int64_t>(file.size()), kWebpPixelsPerByte);
    if (!SetupImage(bitmap, width, height, ie24RGB, progress, encodable)) return;
    if (animated) {
        // An animation whose chunks were not all parsed is refused with nothing decoded. Only a
        // still picture keeps the rows a short file holds.
        if (!complete) {
            progress.Truncated(0, 0);
            progress.Fail("truncated: the WebP animation ends early");
            return;
        }
        DecodeFirstFrame(file, bitmap, progress);
        return;
    }
    DecodeStill(file, alpha, bitmap, progress);
}

// Only the "RIFF" and "WEBP" marks are compared; bytes 4 to 7, the size, are not checked. A stream
// shorter than 12 bytes fails ReadExact.
bool IsWebpStream(TStream& stream) {
    uint8_t head[12] = {};
    return stream.ReadExact(head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "WEBP", 4) == 0;
}

} // namespace vellinor
