// Reading JPEG 2000: the header checks, the decode, the parameters, the rows.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jp2/J2kChannels.h"
#include "io/jp2/J2kCodec.h"
#include "io/jp2/J2kColorManagement.h"
#include "io/jp2/J2kDecoder.h"
#include "io/jp2/J2kHeader.h"
#include "io/jp2/J2kRows.h"

namespace vellinor {

namespace {

// Fills the record from the header and one component's precision. Gray gives 1 sample per pixel,
// CMYK 4, and every other family 3. Width and height become both the shown and the stored size,
// resolution is the default and the palette is emptied. A profile under 128 bytes is not passed
// on, and an empty XMP leaves any packet the record already held.
void ReportImage(TIOParamsVals& params, const TJ2kHeader& header, uint32_t precision) {
    const TJ2kColorFamily family = header.Family();
    params.BitsPerSample = static_cast<int32_t>(precision);
    params.SamplesPerPixel = family == TJ2kColorFamily::Gray   ? 1
                             : family == TJ2kColorFamily::Cmyk ? 4
                                                               : 3;
    params.SetResolutionX(DefaultResolution);
    params.SetResolutionY(DefaultResolution);
    params.Palette.clear();
    params.Width = params.StoredWidth = static_cast<int32_t>(header.Width());
    params.Height = params.StoredHeight = static_cast<int32_t>(header.Height());
    if (header.IccProfile.size() >= 128) params.GetInputIcc().Raw = header.IccProfile;
    if (!header.Xmp.empty()) params.XmpPacket = header.Xmp;
}

// The alpha plane to fill, or null for an opaque picture (then none is kept).
TIEBitmap* PrepareAlpha(TIEBitmap& bitmap, const TJ2kChannels& channels, TIOProgressRec& progress) {
    // With no alpha channel, the plane is not touched. A plane that is missing or differs in size
    // from the bitmap is dropped and the read aborted, so callers must check Aborted as well as
    // the null result.
    if (channels.Alpha < 0) return nullptr;
    TIEBitmap* alpha = bitmap.AlphaPlane();
    if (alpha == nullptr || alpha->Width() != bitmap.Width() ||
        alpha->Height() != bitmap.Height()) {
        bitmap.DropAlphaPlane(false);
        progress.Abort();
        return nullptr;
    }
    return alpha;
}

} // namespace

// Header parse, colour family and the size check all run before any code-stream data are decoded.
// A preview reads only the main header and reports component 0's precision without filling the
// bitmap.
void ReadJ2kStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                   TIOProgressRec& progress) {
    TJ2kHeader header;
    if (!ReadJ2kHeader(stream, header)) {
        progress.Fail("not a JPEG 2000 file");
        return;
    }
    if (header.Family() == TJ2kColorFamily::Unsupported) {
        progress.Fail("unsupported JPEG 2000 colour specification");
        return;
    }
    if (!J2kDecodeAcceptable(header)) {
        progress.Fail("the JPEG 2000 picture is larger than its data could describe");
        return;
    }
    TJ2kDecoder decoder(stream, header.Container);
    if (preview) {
        const opj_image_t* image = decoder.ReadHeader();
        if (image == nullptr || image->numcomps == 0) {
            progress.Abort();
            return;
        }
        ReportImage(params, header, image->comps[0].prec);
        return;
    }
    const opj_image_t* image = decoder.Decode();
    // Truncation is reported, but the read goes on with whatever the decoder produced.
    if (decoder.Truncated()) progress.Truncated(0, 0);
    TJ2kChannels channels;
    // The decoded extent must equal the header's size. The subtraction runs in 64 bits so that x1
    // below x0 gives a negative width instead of wrapping. Only a null image that has a decoder
    // message gets its own failure text.
    if (image == nullptr || int64_t{image->x1} - image->x0 != header.Width() ||
        int64_t{image->y1} - image->y0 != header.Height() ||
        !ChooseJ2kChannels(*image, header, channels)) {
        if (image == nullptr && !decoder.LastError().empty()) {
            progress.Fail("JPEG 2000: " + decoder.LastError());
        }
        progress.Abort();
        return;
    }
    const uint32_t precision = image->comps[channels.Color[0]].prec;
    ReportImage(params, header, precision);
    // Only a one-bit gray picture becomes a 1-bit bitmap. Every other family, CMYK and Lab
    // included, is decoded into 24-bit RGB.
    const bool bilevel = channels.Family == TJ2kColorFamily::Gray && precision == 1;
    if (!SetupImage(bitmap, header.Width(), header.Height(), bilevel ? ie1g : ie24RGB, progress)) {
        return;
    }
    TIEBitmap* alpha = PrepareAlpha(bitmap, channels, progress);
    if (progress.Aborted()) return;
    FillJ2kRows(*image, channels, bitmap, alpha, progress);
    if (alpha != nullptr) alpha->RecheckOpaque();
    // The samples were in the profile's colours; now they are sRGB, and the
    // profile, which no longer describes them, is not passed on.
    if (!progress.Aborted() && params.HasInputIcc() &&
        ApplyJ2kIccProfile(bitmap, params.GetInputIcc().Raw))
        params.FreeInputIcc();
}

} // namespace vellinor
