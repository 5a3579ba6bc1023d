// Reading a DICOM file: the data set up to the pixel data, then one frame of
// it through the decoder its transfer syntax names.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/dicom/DicomCodec.h"
#include "io/dicom/DicomDataSet.h"
#include "io/dicom/DicomEncapsulated.h"
#include "io/dicom/DicomFrame.h"
#include "io/dicom/DicomJpeg2000.h"
#include "io/dicom/DicomNativePixels.h"
#include "io/dicom/DicomPixelOutput.h"
#include "io/dicom/DicomRle.h"
#include "io/dicom/JpegExtended.h"
#include "io/dicom/JpegLs.h"
#include "io/dicom/LosslessJpeg.h"
#include "io/jpeg/JpegCodec.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

namespace vellinor {

namespace {

// The DICM magic is checked after a 128-byte preamble. If the seek falls short, the read fails or
// the magic differs, the stream goes back to where it started.
void SkipPreamble(TStream& stream) {
    const int64_t start = stream.Position();
    uint8_t magic[4] = {};
    if (stream.Seek(start + 128, TSeekOrigin::soBeginning) == start + 128 &&
        stream.ReadExact(magic, 4) && std::memcmp(magic, "DICM", 4) == 0) {
        return;
    }
    // No preamble: the elements start at the first byte.
    stream.Seek(start, TSeekOrigin::soBeginning);
}

// True when a frame of the context's size may be decoded from `bytes` of
// data: samples are held as 32-bit words, so the size must be backed by data.
bool FrameSizeBacked(const TDicomContext& context, int64_t bytes, double samplesPerByte) {
    // Example: up to 4 << 20 samples pass without any data. Beyond that, the count must stay
    // within kTruncationTolerance times what the bytes can encode at samplesPerByte: 0.5 for
    // 16-bit native samples, 128 for RLE.
    const int64_t samples = int64_t{context.Rows} * context.Columns * context.SamplesPerPixel;
    if (context.Rows <= 0 || context.Columns <= 0 || samples > kMaxImagePixels) return false;
    constexpr int64_t kUnbackedSamples = int64_t{4} << 20;
    return samples <= kUnbackedSamples ||
           samples <= kTruncationTolerance * EncodablePixels(bytes, samplesPerByte);
}

// A three-component JPEG without a JFIF or Adobe segment is taken for
// YCbCr by the JPEG library; when the data set says its samples are RGB, an
// Adobe segment without colour transform says so to the library too.
std::vector<uint8_t> WithRgbMarker(std::span<const uint8_t> data) {
    // The scan starts after the two-byte start-of-image marker and walks the application segments.
    size_t p = 2;
    while (p + 4 <= data.size() && data[p] == 0xFF) {
        const uint8_t marker = data[p + 1];
        const size_t length = (size_t{data[p + 2]} << 8) | data[p + 3];
        // The body is clipped to the data, so a length running past the end reads only the bytes
        // present.
        const auto body = data.subspan(p + 4, std::min(length, data.size() - p - 4));
        const auto starts = [&](const char* text) {
            const size_t n = std::strlen(text);
            return body.size() >= n && std::memcmp(body.data(), text, n) == 0;
        };
        if ((marker == 0xE0 && starts("JFIF")) || (marker == 0xEE && starts("Adobe"))) return {};
        // The scan stops at the first non-application marker, or at a length too small to move
        // past the marker.
        if (marker < 0xE0 || length < 2) break; // the frame's own segments
        p += 2 + length;
    }
    static constexpr uint8_t kAdobe[] = {0xFF, 0xEE, 0x00, 0x0E, 'A',  'd',  'o',  'b',
                                         'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The fixed Adobe segment goes right after the start-of-image marker, before every existing
    // segment.
    std::vector<uint8_t> marked(data.begin(), data.begin() + 2);
    marked.insert(marked.end(), std::begin(kAdobe), std::end(kAdobe));
    marked.insert(marked.end(), data.begin() + 2, data.end());
    return marked;
}

// Decodes one frame of pixel data from the element reader, which sits at the start of the pixel
// data value. Each path ends in Store, Fail or Abort on the progress record.
class TDicomPixelReader {
public:
    TDicomPixelReader(TDicomElementReader& reader, const TDicomContext& context, TIEBitmap& bitmap,
                      TIOProgressRec& progress)
        : fReader(reader), fContext(context), fBitmap(bitmap), fProgress(progress) {}

    void Read(const TDicomPixelElement& pixel, int frameIndex);

private:
    void ReadNative(const TDicomPixelElement& pixel, int frameIndex);
    void ReadEncapsulated(int frameIndex);
    void ReadJpeg(std::span<const uint8_t> data);
    void ReadLosslessJpeg(std::span<const uint8_t> data);
    void ReadJpegLs(std::span<const uint8_t> data);
    void ReadJpeg2000(std::span<const uint8_t> data);
    // A frame from one of our own JPEG decoders.
    void StoreDecoded(TDicomFrame& frame, bool complete);
    void ReadRle(std::span<const uint8_t> data);
    void Store(const TDicomFrame& frame, TDicomGreyRule rule, bool complete) {
        // If a frame was stored from partial data, Truncated and Abort are both set, so the caller
        // keeps the picture and learns that it is incomplete.
        if (StoreDicomFrame(frame, fContext, rule, fBitmap, fProgress) && !complete) {
            fProgress.Truncated(0, 0);
            fProgress.Abort();
        }
    }

    TDicomElementReader& fReader;
    const TDicomContext& fContext;
    TIEBitmap& fBitmap;
    TIOProgressRec& fProgress;
};

void TDicomPixelReader::Read(const TDicomPixelElement& pixel, int frameIndex) {
    // A NumberOfFrames of 0 or less counts as one frame; the index is clamped, so with 5 frames an
    // index of 9 reads frame 4.
    const int frames = std::max(fContext.NumberOfFrames, 1);
    frameIndex = std::clamp(frameIndex, 0, frames - 1);
    if (pixel.Length == kDicomUndefinedLength) {
        ReadEncapsulated(frameIndex);
    } else {
        ReadNative(pixel, frameIndex);
    }
}

void TDicomPixelReader::ReadNative(const TDicomPixelElement& pixel, int frameIndex) {
    TStream& stream = fReader.Stream();
    const uint32_t length = pixel.Length;
    TDicomByteOrder order = TDicomByteOrder::Little;
    // In big-endian files only OW swaps 16-bit words; any other VR is read with whole samples big
    // endian.
    if (fReader.BigEndian)
        order = pixel.VR == "OW" ? TDicomByteOrder::BigWords : TDicomByteOrder::Big;
    const int64_t frameBytes = DicomNativeFrameBytes(fContext);
    const int bits = fContext.BitsAllocated;
    // The declared length is capped at the bytes actually left, so a truncated file is judged by
    // the data it holds.
    if (frameBytes <= 0 ||
        !FrameSizeBacked(fContext, std::min<int64_t>(length, BytesLeft(stream)), 8.0 / bits)) {
        // The message depends on whether the declared length runs past the end of the stream.
        fProgress.Fail(length > BytesLeft(stream) ? "truncated: the pixel data end early"
                                                  : "the pixel data are too short for the picture");
        return;
    }
    // Frames lie one after the other; a frame past the data is the last one there.
    int64_t skip = frameBytes * frameIndex;
    // When the frame's offset is at or past the declared length, reading starts at the element's
    // first byte.
    if (skip >= length) skip = 0;
    std::vector<uint8_t> data;
    if (order == TDicomByteOrder::BigWords && bits <= 8) {
        // Bytes in big-endian 16-bit words come pairwise swapped, the pairs
        // counted from the element's start (a frame may begin inside one).
        const int64_t aligned = skip & ~int64_t{1};
        stream.Seek(aligned, TSeekOrigin::soCurrent);
        data = ReadBlock(stream,
                         std::min<int64_t>(frameBytes + (skip - aligned) + 1, length - aligned));
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
        data.erase(data.begin(), data.begin() + (skip - aligned));
        if (static_cast<int64_t>(data.size()) > frameBytes)
            data.resize(static_cast<size_t>(frameBytes));
        // The swap has put the bytes in order, so they are decoded as little endian.
        order = TDicomByteOrder::Little;
    } else {
        stream.Seek(skip, TSeekOrigin::soCurrent);
        // Fewer bytes than a frame are read when the element or the stream ends early;
        // DecodeDicomNativeFrame then reports the frame incomplete.
        data = ReadBlock(stream, std::min<int64_t>(frameBytes, length - skip));
    }
    TDicomFrame frame;
    const bool complete = DecodeDicomNativeFrame(data, fContext, order, frame);
    // Empty values mean Allocate refused the frame; a short frame still has values and is stored.
    if (frame.Values.empty()) {
        fProgress.Abort();
        return;
    }
    // Data of up to 8 allocated bits uses the shift rule; wider data goes through the value
    // mapping.
    Store(frame, bits <= 8 ? TDicomGreyRule::Shifted : TDicomGreyRule::Mapped, complete);
}

void TDicomPixelReader::ReadEncapsulated(int frameIndex) {
    std::vector<uint8_t> data;
    bool endsEarly = false;
    if (!ReadEncapsulatedFrame(fReader.Stream(), frameIndex, std::max(fContext.NumberOfFrames, 1),
                               data, &endsEarly) ||
        data.empty()) {
        // endsEarly picks the message: data cut off by the end of the stream, or damaged items.
        fProgress.Fail(endsEarly ? "truncated: the pixel data end early"
                                 : "the encapsulated pixel data are damaged");
        return;
    }
    // What the data hold is decoded; the user must know the rest is missing.
    if (endsEarly) fProgress.Truncated(0, 0);
    // The decoder is chosen from the transfer syntax UID; anything else fails with the UID in the
    // message.
    const std::string& syntax = fContext.TransferSyntax;
    if (syntax == dicom_syntax::kJpegBaseline || syntax == dicom_syntax::kJpegExtended) {
        ReadJpeg(data);
    } else if (syntax == dicom_syntax::kJpegLossless || syntax == dicom_syntax::kJpegLosslessSV1) {
        ReadLosslessJpeg(data);
    } else if (syntax == dicom_syntax::kJpegLsLossless ||
               syntax == dicom_syntax::kJpegLsNearLossless) {
        ReadJpegLs(data);
    } else if (syntax == dicom_syntax::kJpeg2000Lossless || syntax == dicom_syntax::kJpeg2000) {
        ReadJpeg2000(data);
    } else if (syntax == dicom_syntax::kRle) {
        ReadRle(data);
    } else {
        fProgress.Fail("unsupported DICOM transfer syntax " + syntax);
    }
}

void TDicomPixelReader::ReadJpeg(std::span<const uint8_t> data) {
    // A frame precision above 8 bits goes to DecodeExtendedJpeg instead of the JPEG library.
    if (JpegFramePrecision(data) > 8) {
        // 12-bit samples: beyond the 8-bit JPEG library.
        TDicomFrame frame;
        const bool complete = DecodeExtendedJpeg(data, frame);
        StoreDecoded(frame, complete);
        return;
    }
    TIEBitmap decoded;
    TIOParamsVals scratch;
    TJpegReadOptions options;
    // Metadata and ICC parsing are off; scratch receives whatever the JPEG reader writes, and it
    // is discarded.
    options.NativeFormat = true;
    options.ParseMetadata = false;
    options.ScanIcc = false;
    std::vector<uint8_t> marked;
    // The marker is added only when the data set labels the samples RGB. An empty result means a
    // JFIF or Adobe segment is already there, and the data are used unchanged.
    if (fContext.PhotometricName() == "RGB" && data.size() > 4) marked = WithRgbMarker(data);
    TSpanStream stream(marked.empty() ? data : std::span<const uint8_t>(marked));
    ReadJpegStream(stream, decoded, scratch, fProgress, options);
    if (fProgress.Aborted() || decoded.IsVoid()) {
        fProgress.Abort();
        return;
    }
    // An 8-bit grey result becomes a frame, so it goes through the value mapping and the
    // MONOCHROME1 inversion like the other grey codings.
    if (decoded.PixelFormat() == ie8g && fContext.SamplesPerPixel == 1) {
        TDicomFrame frame;
        if (!frame.Allocate(decoded.Width(), decoded.Height(), 1, 8)) {
            fProgress.Abort();
            return;
        }
        for (int y = 0; y < frame.Height; ++y) {
            const uint8_t* row = decoded.Row(y);
            for (int x = 0; x < frame.Width; ++x)
                frame.At(x, y, 0) = row[x];
        }
        Store(frame, TDicomGreyRule::Mapped, true);
        return;
    }
    // Any other result is converted to 24-bit and passed to fBitmap through HandOver, with no
    // value mapping or inversion.
    if (decoded.PixelFormat() != ie24RGB) decoded.ConvertTo(ie24RGB);
    decoded.HandOver(fBitmap);
}

void TDicomPixelReader::ReadLosslessJpeg(std::span<const uint8_t> data) {
    TDicomFrame frame;
    const bool complete = DecodeLosslessJpeg(data, frame);
    // Lossless processes transform no colours: the samples are as labelled.
    frame.YCbCr = fContext.PhotometricName() == "YBR_FULL";
    StoreDecoded(frame, complete);
}

void TDicomPixelReader::ReadJpegLs(std::span<const uint8_t> data) {
    TDicomFrame frame;
    const bool complete = DecodeJpegLs(data, frame);
    frame.YCbCr = fContext.PhotometricName() == "YBR_FULL";
    StoreDecoded(frame, complete);
}

void TDicomPixelReader::ReadJpeg2000(std::span<const uint8_t> data) {
    TDicomFrame frame;
    const bool complete = DecodeDicomJpeg2000(data, frame);
    // The data set's pixel representation holds: encoders have been known to
    // label two's-complement samples unsigned in the code stream.
    StoreDecoded(frame, complete);
}

void TDicomPixelReader::StoreDecoded(TDicomFrame& frame, bool complete) {
    // Rejects a failed decode, sample counts other than 1 and 3, and colour above 8 bits.
    if (frame.Values.empty() || (frame.Samples != 1 && frame.Samples != 3) ||
        (frame.Samples == 3 && frame.BitsStored > 8)) {
        fProgress.Abort();
        return;
    }
    // The sign comes from the data set, whatever the decoder produced.
    frame.Signed = fContext.Signed();
    Store(frame, TDicomGreyRule::Mapped, complete);
}

void TDicomPixelReader::ReadRle(std::span<const uint8_t> data) {
    TDicomFrame frame;
    const int spp = fContext.SamplesPerPixel;
    // The size check allows up to 128 samples per RLE data byte before the decoder runs.
    if (!FrameSizeBacked(fContext, static_cast<int64_t>(data.size()), 128.0) ||
        !DecodeDicomRleFrame(data, fContext.Columns, fContext.Rows, spp, fContext.BitsAllocated,
                             frame)) {
        fProgress.Abort();
        return;
    }
    // BitsStored, the sign and the colour model come from the data set, and BitsStored is clamped
    // to the allocated bits.
    frame.BitsStored = std::clamp(fContext.BitsStored, 1, fContext.BitsAllocated);
    frame.Signed = fContext.Signed();
    frame.YCbCr = fContext.PhotometricName() == "YBR_FULL";
    Store(frame, TDicomGreyRule::Mapped, true);
}

} // namespace

// Runs in order: preamble, data set up to the pixel element, parameters, then one frame. inflated
// is kept in this scope so that a stream ReadDicomDataSet places there stays alive through the
// pixel read.
void ReadDicom(TStream& stream, TIOParamsVals& params, TIEBitmap& bitmap, bool preview,
               TIOProgressRec& progress) {
    SkipPreamble(stream);
    params.DicomTags.clear();
    TDicomElementReader reader(stream);
    TDicomContext context;
    std::unique_ptr<TStream> inflated;
    const TDicomPixelElement pixel = ReadDicomDataSet(reader, params, context, inflated);
    if (!pixel.Found) {
        // A data set without an image (a report, a plan).
        progress.Fail("the DICOM data set holds no picture");
        return;
    }
    // The parameters are filled before the preview return, so a preview gets the size and sample
    // layout without decoding any pixels.
    params.BitsPerSample = context.BitsStored;
    params.SamplesPerPixel = context.SamplesPerPixel;
    params.Width = context.Columns;
    params.Height = context.Rows;
    params.StoredWidth = context.Columns;
    params.StoredHeight = context.Rows;
    params.Palette.clear();
    params.SetFrameCount(context.NumberOfFrames);
    if (preview) return;

    // Decoding into a platform bitmap goes through a memory bitmap.
    const bool throughMemory = bitmap.Location() == ieTBitmap;
    TIEBitmap memory;
    TIEBitmap& target = throughMemory ? memory : bitmap;
    TDicomPixelReader(reader, context, target, progress).Read(pixel, params.FrameIndex());
    if (throughMemory && !memory.IsVoid()) {
        // Only one-bit results keep their format; grey and colour are converted to 24-bit before
        // the copy.
        if (memory.PixelFormat() != ie1g) memory.ConvertTo(ie24RGB);
        bitmap.CopyFrom(memory);
    }
}

} // namespace vellinor
