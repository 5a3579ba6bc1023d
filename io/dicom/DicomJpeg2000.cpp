/*
 * Decodes a JPEG 2000 stream into a frame. The header is read and vetted first, then the decoder
 * produces an image. ComponentsUsable checks that the components to be used share geometry and
 * precision. Each component's plane is then copied, value by value, into the interleaved frame,
 * masked to the precision.
 */
#include "io/dicom/DicomJpeg2000.h"

#include "io/jp2/J2kDecoder.h"
#include "io/jp2/J2kHeader.h"
#include "platform/Stream.h"

namespace vellinor {

namespace {

// Every component used covers the whole image at full resolution with the
// same precision and sign.
bool ComponentsUsable(const opj_image_t& image, int samples) {
    // The image size comes from the canvas corners, widened so the subtraction cannot overflow.
    const int64_t width = int64_t{image.x1} - image.x0;
    const int64_t height = int64_t{image.y1} - image.y0;
    const opj_image_comp_t& first = image.comps[0];
    for (int c = 0; c < samples; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        if (comp.data == nullptr || comp.dx != 1 || comp.dy != 1 || comp.w != width ||
            comp.h != height || comp.prec != first.prec || comp.sgnd != first.sgnd) {
            return false;
        }
    }
    // Grey takes up to 16 bits and colour up to 8, the same limit StoreDecoded places on
    // three-sample frames.
    return first.prec >= 1 && first.prec <= 16 && (samples == 1 || first.prec <= 8);
}

} // namespace

bool DecodeDicomJpeg2000(std::span<const uint8_t> data, TDicomFrame& frame) {
    TSpanStream stream(data);
    TJ2kHeader header;
    if (!ReadJ2kHeader(stream, header) || !J2kDecodeAcceptable(header)) return false;
    TJ2kDecoder decoder(stream, header.Container);
    const opj_image_t* image = decoder.Decode();
    if (image == nullptr || image->numcomps == 0) return false;
    // Grey, or colour; an extra component (opacity) is not a DICOM sample.
    const int samples = image->numcomps >= 3 ? 3 : 1;
    if (!ComponentsUsable(*image, samples)) return false;
    const opj_image_comp_t& first = image->comps[0];
    if (!frame.Allocate(static_cast<int>(first.w), static_cast<int>(first.h), samples,
                        static_cast<int>(first.prec))) {
        return false;
    }
    // The precision is at most 16 here, so the shift is defined. A negative value keeps its
    // two's-complement low bits: with precision 12, -1 becomes 0xFFF, which Number turns back into
    // -1 when the data set says Signed.
    const uint32_t mask = (uint32_t{1} << first.prec) - 1;
    for (int c = 0; c < samples; ++c) {
        const OPJ_INT32* values = image->comps[c].data;
        for (int y = 0; y < frame.Height; ++y) {
            for (int x = 0; x < frame.Width; ++x) {
                // A component plane is row-major with width w, and w equals frame.Width after the
                // checks.
                const OPJ_INT32 v = values[static_cast<size_t>(y) * frame.Width + x];
                frame.At(x, y, c) = static_cast<uint32_t>(v) & mask;
            }
        }
    }
    return true;
}

} // namespace vellinor
