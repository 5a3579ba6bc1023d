#include "io/tiff/ExifBlockEngine.h"

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "image/ApplyOrientation.h"
#include "io/jpeg/ExifBlock.h"
#include "io/tiff/TiffCodec.h"
#include "io/tiff/TiffJpeg.h"
#include "platform/Stream.h"

namespace vellinor {

namespace {

constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

} // namespace

bool ParseTiffExifBlock(std::span<const uint8_t> block, TIOParamsVals& params) {
    if (!IsExifBlock(block) || block.size() <= sizeof kExifHeader) return false;
    const std::span<const uint8_t> tiff = block.subspan(sizeof kExifHeader);

    // The first directory's parameters into a record of their own.
    TIOParamsVals first;
    bool failed = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &failed;
    TIEBitmap unused;
    std::unique_ptr<TIEMask> noMask;
    TTiffReadOptions options;
    options.ParamsOnly = true;
    options.IgnoreAlpha = true;
    TSpanStream stream(tiff);
    const int directories = ReadTiffStream(unused, stream, noMask, first, progress, options);
    if (failed || directories == 0) return false;

    static_cast<TIOExifFields&>(params) = static_cast<const TIOExifFields&>(first);
    params.HasExif = true;
    // The EXIF resolution goes before a JFIF density.
    if (first.ExifResolutionX > 0) params.SetResolutionX(first.ExifResolutionX);
    if (first.ExifResolutionY > 0) params.SetResolutionY(first.ExifResolutionY);

    // The thumbnail of the second directory, put upright by its own orientation.
    params.FreeExifThumbnail();
    if (directories < 2) return true;
    TIOParamsVals second;
    second.SetFrameIndex(1);
    failed = false;
    options.ParamsOnly = false;
    options.ThumbnailMode = true;
    stream.Seek(0, TSeekOrigin::soBeginning);
    TIEBitmap& thumbnail = params.GetExifThumbnail();
    ReadTiffStream(thumbnail, stream, noMask, second, progress, options);
    if (failed || thumbnail.IsVoid()) {
        params.FreeExifThumbnail();
    } else {
        ApplyOrientation(thumbnail, second.Orientation());
    }
    return true;
}

std::vector<uint8_t> BuildTiffExifBlock(TIOParamsVals& params) {
    TMemoryStream tiff;
    bool failed = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &failed;
    if (WriteTiffStream(tiff, false, nullptr, progress, params) != 1 || failed) return {};
    const auto block = [](const TMemoryStream& data) {
        std::vector<uint8_t> bytes(kExifHeader, kExifHeader + sizeof kExifHeader);
        bytes.insert(bytes.end(), data.Data().begin(), data.Data().end());
        return bytes;
    };
    // An APP1 segment holds at most this many bytes: a block that cannot be
    // written is no block, and a thumbnail that does not fit is left out.
    constexpr size_t kLargestSegment = 65533;
    if (tiff.Size() + sizeof kExifHeader > kLargestSegment) return {};
    TIEBitmap* thumbnail = params.ExifThumbnail();
    if (thumbnail != nullptr && !thumbnail->IsVoid()) {
        TIOParamsVals record;
        record.SetFrameIndex(1);
        record.TiffCompression = 6;
        record.Group<TTiffJpegLayout>().OldStyle = true;
        // A thumbnail that cannot be written leaves the block without it.
        TMemoryStream withThumbnail(tiff.Data());
        bool thumbnailFailed = false;
        TIOProgressRec own;
        own.AbortFlagRef = &thumbnailFailed;
        WriteTiffStream(withThumbnail, true, thumbnail, own, record);
        if (!thumbnailFailed && withThumbnail.Size() + sizeof kExifHeader <= kLargestSegment)
            return block(withThumbnail);
    }
    return block(tiff);
}

} // namespace vellinor
