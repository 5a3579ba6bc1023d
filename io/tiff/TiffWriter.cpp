// Writing a TIFF file, or a page into one: the header (or the link in the
// chain of pages), the strips, then the tags and the directory.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/IptcBlock.h"
#include "io/tiff/ExifTags.h"
#include "io/tiff/TiffCodec.h"
#include "io/tiff/TiffDirectory.h"
#include "io/tiff/TiffJpeg.h"
#include "io/tiff/TiffOutput.h"
#include "io/tiff/TiffStripEncoder.h"
#include "io/tiff/TiffTagSet.h"
#include "io/tiff/TiffTags.h"
#include "io/tiff/TiffWriteLayout.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace vellinor {

using namespace tiff;

namespace {

constexpr int64_t kStripBytes = 524288;
constexpr uint16_t kExifVersionTag = 36864;
// ComponentsConfiguration, CompressedBitsPerPixel, PixelX/YDimension.
constexpr uint16_t kCompressedPictureTags[] = {37121, 37122, 40962, 40963};

uint32_t Clamp32(int64_t v) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX));
}

int DeflateLevel(int setting) {
    switch (setting) {
    case 0:
        return Z_BEST_SPEED;
    case 2:
        return Z_BEST_COMPRESSION;
    default:
        return Z_DEFAULT_COMPRESSION;
    }
}

class TTiffWriter {
public:
    TTiffWriter(TStream& stream, bool append, TIEBitmap* bitmap, TIOProgressRec& progress,
                TIOParamsVals& params)
        : fStream(stream), fAppend(append), fBitmap(bitmap), fProgress(progress), fParams(params) {}

    int Write();

private:
    bool StartNewFile(TTiffOutput& out);
    bool StartAppend();
    bool WriteStrips(TTiffOutput& out, TTiffWriteLayout& layout, TTiffTagSet& tags);
    void ImageTags(TTiffWriteLayout& layout, TTiffTagSet& tags);
    void NoteUnwrittenLayout(const TTiffWriteLayout& layout);
    void CommonTags(TTiffTagSet& tags);
    bool ExifTags(TTiffOutput& out, TTiffTagSet& tags);
    void MetadataTags(TTiffTagSet& tags);

    TStream& fStream;
    bool fAppend;
    TIEBitmap* fBitmap;
    TIOProgressRec& fProgress;
    TIOParamsVals& fParams;

    int64_t fBase = 0;
    int fDirectories = 0;
    int64_t fLinkPosition = 4; // the link that will point at the new directory
    uint32_t fOldLink = 0;
};

bool TTiffWriter::StartNewFile(TTiffOutput& out) {
    // The header, its first-directory offset patched at the end.
    const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    fLinkPosition = 4;
    fOldLink = 0;
    fDirectories = 0;
    return out.Write(header);
}

// Finds the link in front of page TiffFrameIndex (or the last one) and goes
// to the end of the file.
bool TTiffWriter::StartAppend() {
    TTiffHeader header;
    if (!ReadTiffHeader(fStream, fBase, header) || header.BigEndian || header.BigTiff) return false;
    fLinkPosition = 4;
    fOldLink = static_cast<uint32_t>(header.FirstIfd);
    TTiffDirectory directory(fStream, fBase, header);
    std::vector<uint64_t> seen;
    uint64_t offset = header.FirstIfd;
    const int64_t size = fStream.Size();
    auto usable = [&](uint64_t at) {
        return at >= 8 && static_cast<int64_t>(at) < size - fBase &&
               std::find(seen.begin(), seen.end(), at) == seen.end();
    };
    while (usable(offset) && fDirectories != fParams.TiffFrameIndex) {
        seen.push_back(offset);
        if (!directory.Load(offset)) break;
        ++fDirectories;
        fLinkPosition = static_cast<int64_t>(offset) + 2 +
                        12 * static_cast<int64_t>(directory.Entries().size());
        fOldLink = static_cast<uint32_t>(directory.NextOffset());
        offset = directory.NextOffset();
    }
    // Count the pages after the insertion point as well.
    while (usable(offset)) {
        seen.push_back(offset);
        if (!directory.Load(offset)) break;
        ++fDirectories;
        offset = directory.NextOffset();
    }
    return fStream.Seek(0, TSeekOrigin::soEnd) >= 0;
}

// IFD0's EXIF tags, the EXIF directory and the GPS directory (written here,
// before IFD0, which links to them).
bool TTiffWriter::ExifTags(TTiffOutput& out, TTiffTagSet& tags) {
    WriteExifTags(fParams, TExifDirectory::Ifd0, tags);
    if (fParams.ExifResolutionX != 0) {
        tags.Rational(tgXResolution,
                      Clamp32(static_cast<int64_t>(std::clamp(fParams.ExifResolutionX, 0.0, 4e9))),
                      1);
    }
    if (fParams.ExifResolutionY != 0) {
        tags.Rational(tgYResolution,
                      Clamp32(static_cast<int64_t>(std::clamp(fParams.ExifResolutionY, 0.0, 4e9))),
                      1);
    }
    if (fParams.ExifOrientation >= 1 && fParams.ExifOrientation <= 8) {
        tags.Short(tgOrientation, static_cast<uint16_t>(fParams.ExifOrientation));
    }
    tags.Short(tgResolutionUnit, 2);
    for (const auto& [which, link] :
         {std::pair{TExifDirectory::Exif, tgExifIfd}, std::pair{TExifDirectory::Gps, tgGpsIfd}}) {
        TTiffTagSet directory;
        const int added = WriteExifTags(fParams, which, directory);
        // What describes a compressed picture belongs to EXIF blocks (no
        // picture here); a TIFF file says it in its own directory.
        if (fBitmap != nullptr)
            for (uint16_t tag : kCompressedPictureTags)
                directory.Remove(tag);
        if (which == TExifDirectory::Exif && !directory.Has(kExifVersionTag)) {
            // The one tag an EXIF directory must have.
            const uint8_t version[4] = {'0', '2', '3', '0'};
            directory.Bytes(kExifVersionTag, ttUndefined, version);
        } else if (added == 0) {
            continue;
        }
        uint32_t offset = 0;
        int64_t linkPosition = 0;
        if (!directory.Write(out, 0, offset, linkPosition)) return false;
        tags.Long(link, offset);
    }
    return true;
}

// Layouts libtiff reads that this writer does not write: the parameters say
// what was written instead (strips, one plane, the usual bit order; a
// reversed bit order is written with the fax codings, which define it).
void TTiffWriter::NoteUnwrittenLayout(const TTiffWriteLayout& layout) {
    const int c = layout.Compression();
    const bool ccitt = c == tcCcittRle || c == tcCcittT4 || c == tcCcittT6;
    fParams.TiffTileSize = -1;
    fParams.TiffPlanarConfig = 1;
    if (!ccitt) fParams.TiffFillOrder = 1;
}

void TTiffWriter::CommonTags(TTiffTagSet& tags) {
    if (!fParams.TiffImageDescription.empty()) {
        tags.Ascii(tgImageDescription, fParams.TiffImageDescription);
    }
    tags.Rational(tgXResolution, Clamp32(fParams.ResolutionX()), 1);
    tags.Rational(tgYResolution, Clamp32(fParams.ResolutionY()), 1);
    tags.Short(tgResolutionUnit, 2);
}

void TTiffWriter::MetadataTags(TTiffTagSet& tags) {
    if (fParams.IptcInfo.Count() > 0) {
        // Without the Photoshop header, as LONGs.
        std::vector<uint8_t> iptc = BuildIptcBlock(fParams.IptcInfo, false);
        iptc.resize((iptc.size() + 3) / 4 * 4, 0);
        if (!iptc.empty()) tags.Bytes(tgIptc, ttLong, iptc);
    }
    if (!fParams.XmpPacket.empty()) {
        tags.Bytes(tgXmp, ttByte,
                   std::span(reinterpret_cast<const uint8_t*>(fParams.XmpPacket.data()),
                             fParams.XmpPacket.size()));
    }
    if (!fParams.ImagingAnnotations.empty()) {
        tags.Bytes(tgImagingAnnotations, ttByte, fParams.ImagingAnnotations);
    }
    if (fParams.HasInputIcc()) {
        const TIEICC& icc = fParams.GetInputIcc();
        if (!icc.Applied && !icc.Raw.empty()) tags.Bytes(tgIccProfile, ttUndefined, icc.Raw);
    }
}

void TTiffWriter::ImageTags(TTiffWriteLayout& layout, TTiffTagSet& tags) {
    // A JPEG strip comes with its own geometry and colour tags.
    if (!layout.Jpeg()) {
        tags.Long(tgImageWidth, Clamp32(layout.Width()));
        tags.Long(tgImageLength, Clamp32(layout.Height()));
        std::vector<uint16_t> bits(static_cast<size_t>(layout.Samples()),
                                   static_cast<uint16_t>(layout.Bits()));
        tags.Shorts(tgBitsPerSample, bits);
        tags.Short(tgCompression, static_cast<uint16_t>(layout.Compression()));
        tags.Short(tgPhotometric, static_cast<uint16_t>(layout.Photometric()));
        tags.Short(tgSamplesPerPixel, static_cast<uint16_t>(layout.Samples()));
    }
    if (!fParams.TiffDocumentName.empty()) tags.Ascii(tgDocumentName, fParams.TiffDocumentName);
    const int c = layout.Compression();
    const bool ccitt = c == tcCcittRle || c == tcCcittT4 || c == tcCcittT6;
    if (ccitt) {
        tags.Short(tgFillOrder, static_cast<uint16_t>(fParams.TiffFillOrder == 2 ? 2 : 1));
        tags.Short(tgPlanarConfig, 1);
        tags.Short(tgCleanFaxData, 0);
    }
    // The fourth sample is straight (unassociated) alpha.
    if (layout.Alpha()) tags.Short(tgExtraSamples, 2);
    if (layout.Predictor()) tags.Short(tgPredictor, 2);
    if (!fParams.TiffPageName.empty()) tags.Ascii(tgPageName, fParams.TiffPageName);
    if (fParams.TiffXPos != 0)
        tags.Rational(tgXPosition, Clamp32(fParams.TiffXPos * 10000LL), 10000);
    if (fParams.TiffYPos != 0)
        tags.Rational(tgYPosition, Clamp32(fParams.TiffYPos * 10000LL), 10000);
    // Each group's own options tag only: the other one is unknown to readers
    // of that group.
    if (c == tcCcittT4) tags.Long(tgT4Options, layout.TwoDimensional() ? 1 : 0);
    if (c == tcCcittT6) tags.Long(tgT6Options, 0);
    tags.Long(tgNewSubfileType, 0);
    if (fParams.TiffPageNumber >= 0 || fParams.TiffPageCount >= 0) {
        tags.Shorts(tgPageNumber,
                    {static_cast<uint16_t>(std::clamp(fParams.TiffPageNumber, 0, 65535)),
                     static_cast<uint16_t>(std::clamp(fParams.TiffPageCount, 0, 65535))});
    }
    const std::vector<uint16_t> map = layout.ColorMap();
    if (!map.empty()) tags.Shorts(tgColorMap, map);
}

bool TTiffWriter::WriteStrips(TTiffOutput& out, TTiffWriteLayout& layout, TTiffTagSet& tags) {
    const int height = layout.Height();
    const int64_t rowBytes = layout.RowBytes();
    const bool deflate = layout.Compression() == tcDeflate;
    int64_t rowsPerStrip = height;
    if (!deflate) {
        const int64_t strips = std::max<int64_t>(rowBytes * height / kStripBytes, 1);
        rowsPerStrip = std::max<int64_t>(height / strips, 1);
    }
    const TTiffLzwCompressor lzw =
        fParams.TiffLzwCompressor != nullptr ? fParams.TiffLzwCompressor : DefaultTiffLzwCompressor;
    std::vector<uint32_t> offsets, counts;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    fProgress.SetUnits(height);
    int lastPercent = -1;
    auto sink = [&out](std::span<const uint8_t> bytes) { return out.Write(bytes); };
    for (int64_t y0 = 0; y0 < height; y0 += rowsPerStrip) {
        const int64_t start = out.Position();
        TTiffStripEncoder encoder(layout.Compression(), layout.Width(), layout.TwoDimensional(),
                                  fParams.TiffFillOrder, DeflateLevel(fParams.TiffZipCompression),
                                  lzw, sink);
        const int64_t end = std::min<int64_t>(y0 + rowsPerStrip, height);
        for (int64_t y = y0; y < end; ++y) {
            if (!fProgress.ReportUnitIfChanged(static_cast<int>(y), lastPercent)) return false;
            layout.Row(static_cast<int>(y), row.data());
            if (!encoder.Row(row)) return false;
        }
        if (!encoder.Finish()) return false;
        offsets.push_back(Clamp32(start));
        counts.push_back(Clamp32(out.Position() - start));
    }
    tags.Longs(tgStripOffsets, offsets);
    tags.Longs(tgStripByteCounts, counts);
    tags.Long(tgRowsPerStrip, Clamp32(rowsPerStrip));
    return !out.Failed();
}

int TTiffWriter::Write() {
    // Files are written in Intel byte order; the parameters say so when
    // Motorola order was asked for.
    fParams.TiffLittleEndian = true;
    fBase = fAppend ? 0 : std::max<int64_t>(fStream.Position(), 0);
    if (fAppend && !StartAppend()) {
        fProgress.Abort();
        return 0;
    }
    TTiffOutput out(fStream, fBase, fProgress);
    if (!fAppend && !StartNewFile(out)) return 0;
    if (!out.PadToEven()) return 0;

    TTiffTagSet tags;
    if (!fParams.HasExif) CommonTags(tags);
    if (fBitmap != nullptr) {
        TTiffWriteLayout layout(*fBitmap, fParams);
        if (!layout.Valid()) {
            fProgress.Abort();
            return 0;
        }
        NoteUnwrittenLayout(layout);
        const bool written = layout.Jpeg()
                                 ? WriteTiffJpegStrip(out, layout.Source(), fParams,
                                                      layout.Compression() == tcOldJpeg, tags)
                                 : WriteStrips(out, layout, tags);
        if (!written) {
            fProgress.Abort();
            return 0;
        }
        ImageTags(layout, tags);
        // An EXIF block (no bitmap) carries the EXIF group alone: IPTC, XMP
        // and the profile have segments of their own in a JPEG file.
        MetadataTags(tags);
    }
    if (fParams.HasExif && !ExifTags(out, tags)) return 0;

    uint32_t directory = 0;
    int64_t link = 0;
    if (!tags.Write(out, fOldLink, directory, link)) return 0;
    if (!out.Patch32(fLinkPosition, directory)) return 0;
    return fDirectories + 1;
}

} // namespace

int WriteTiffStream(TStream& stream, bool append, TIEBitmap* bitmap, TIOProgressRec& progress,
                    TIOParamsVals& params) {
    TTiffWriter writer(stream, append, bitmap, progress, params);
    return writer.Write();
}

} // namespace vellinor
