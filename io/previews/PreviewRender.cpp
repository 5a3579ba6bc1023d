/*
 * Shows how a bitmap would look once saved in a given format, and how large the saved data would
 * be. For an encode-and-decode request it encodes into memory, records the size and decodes those
 * bytes back into the result. For other requests it encodes only to measure the size, then builds
 * the result by reducing the source's colors. RenderPreview runs this, turns any exception into a
 * failed outcome and empties the result on failure.
 */
#include "io/previews/PreviewRender.h"

#include "image/TIEBitmap.h"
#include "io/IOViewLink.h"
#include "io/ImageCodec.h"
#include "io/PixelPreparation.h"
#include "io/TIEImageIO.h"
#include "platform/BufferedStream.h"
#include "platform/Stream.h"

#include <memory>

namespace vellinor {

namespace {

// Points an I/O object at one bitmap; the preview needs none of a view's
// refreshes.
class TBitmapLink : public TIEViewLink {
public:
    explicit TBitmapLink(TIEBitmap& bitmap) : fBitmap(bitmap) {}
    TIEBitmap& IOBitmap() override { return fBitmap; }
    void IORefresh() override {}
    void IOSetResolution(int, int) override {}
    TColor IOBackground() const override { return 0; }
    void IOSetBackground(TColor) override {}
    void IOPostMessage(TIEViewMessage, int) override {}

private:
    // A reference, so the bitmap must outlive the link and every I/O call made through it.
    TIEBitmap& fBitmap;
};

using TProgress = std::function<void(int percent)>;

// False when no codec is registered for the format or it has no writer; otherwise true unless the
// writer set the abort flag.
bool Encode(TIEBitmap& source, const TIOParamsVals& params, TIOFormatId format, TStream& stream,
            const TProgress& progress) {
    const TIECodec* codec = FindCodec(format);
    if (codec == nullptr || !codec->Write) return false;
    // Such a writer would otherwise convert the source itself.
    TIEBitmap converted;
    TIEBitmap* encoded = &source;
    const TIEPixelFormat sourceFormat = source.PixelFormat();
    if (codec->WriterTakesOnly24Or1 && sourceFormat != ie24RGB && sourceFormat != ie1g) {
        converted.CopyFrom(source);
        ConvertForTrueColorWriter(converted);
        encoded = &converted;
    }
    // The link may point at the local converted copy, which lives until this function returns and
    // so outlasts the save.
    TBitmapLink link(*encoded);
    TIEImageIO io;
    io.SetAttachedView(&link);
    io.Params().AssignValues(params);
    io.OnProgress = [&progress](TIEImageIO&, int percent) { progress(percent); };
    io.SaveStreamByFormat(stream, format);
    return !io.AbortFlag;
}

bool Decode(TStream& stream, const TPreviewRequest& request, TIEBitmap& result,
            const TProgress& progress) {
    const TIECodec* codec = FindCodec(request.Format);
    if (codec == nullptr || !codec->Read) return false;
    TBitmapLink link(result);
    TIEImageIO io;
    io.SetAttachedView(&link);
    io.OnProgress = [&progress](TIEImageIO&, int percent) { progress(percent); };
    // Both shown dimensions must be positive; otherwise the JPEG is decoded at full size.
    if (request.Format == iofJPEG && request.ShownWidth > 0 && request.ShownHeight > 0) {
        // The largest of 1/8, 1/4, 1/2 that still covers the shown size.
        io.Params().JpegScale = 0;
        io.Params().Width = request.ShownWidth;
        io.Params().Height = request.ShownHeight;
    }
    // Encoding left the memory stream positioned at its end, so it is rewound before reading.
    stream.SetPosition(0);
    io.LoadStreamByFormat(stream, request.Format);
    return !io.AbortFlag;
}

// The result always starts as a copy. Counts outside 2..256 leave it unchanged. For example, 16
// goes through 24-bit RGB to an 8-bit palette limited to 16 entries, while 2 becomes 1-bit.
void ReduceColors(TIEBitmap& source, int colors, TIEBitmap& result) {
    result.CopyFrom(source);
    if (colors < 2 || colors > 256) return;
    const TIEPixelFormat format = result.PixelFormat();
    if (format != ie24RGB && format != ie1g) result.ConvertTo(ie24RGB);
    if (colors == 2) {
        result.ConvertTo(ie1g);
    } else {
        result.PaletteUsed = colors;
        result.ConvertTo(ie8p);
    }
}

TPreviewOutcome Render(TIEBitmap& source, const TIOParamsVals& params,
                       const TPreviewRequest& request, TIEBitmap& result,
                       const TProgress& progress) {
    TPreviewOutcome outcome;
    if (request.Kind == TPreviewKind::EncodeAndDecode) {
        TMemoryStream encoded;
        // Each stage gets half the progress range: encoding at 80% reports 40, and decoding at 80%
        // reports 90.
        if (!Encode(source, params, request.Format, encoded,
                    [&progress](int percent) { progress(percent / 2); }))
            return outcome;
        outcome.CompressedSize = encoded.Size();
        if (!Decode(encoded, request, result,
                    [&progress](int percent) { progress(50 + percent / 2); }))
            return outcome;
    } else {
        TCountingStream counted;
        if (!Encode(source, params, request.Format, counted, progress)) return outcome;
        outcome.CompressedSize = counted.Size();
        ReduceColors(source, request.Colors, result);
    }
    // An encode or decode that reported success but left no pixels still counts as a failure.
    outcome.Succeeded = !result.IsVoid();
    return outcome;
}

} // namespace

TPreviewOutcome RenderPreview(TIEBitmap& source, const TIOParamsVals& params,
                              const TPreviewRequest& request, TIEBitmap& result,
                              const std::function<void(int percent)>& progress) {
    InitializeImageIO();
    // Lets the stages call progress without checking whether the caller passed an empty function.
    const TProgress report = [&progress](int percent) {
        if (progress) progress(percent);
    };
    TPreviewOutcome outcome;
    try {
        outcome = Render(source, params, request, result, report);
    } catch (...) {
        // A codec may throw by design (the JPEG glue, the PNG writer).
        outcome = {};
    }
    // Failed or thrown renders leave no partial pixels in the result.
    if (!outcome.Succeeded) result.Discard();
    return outcome;
}

} // namespace vellinor
