// Reading a TIFF image: the directory, its tags into the parameters, then
// the pixels.

#include "image/ApplyOrientation.h"
#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/IptcBlock.h"
#include "io/tiff/ExifTags.h"
#include "io/tiff/TiffCodec.h"
#include "io/tiff/TiffDirectory.h"
#include "io/tiff/TiffImageTags.h"
#include "io/tiff/TiffJpeg.h"
#include "io/tiff/TiffPixelReader.h"
#include "io/tiff/TiffRowConverter.h"
#include "io/tiff/TiffTags.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>

namespace vellinor {

using namespace tiff;

namespace {

// The most samples per pixel ReadPixels accepts; a directory claiming more is reported as
// unsupported.
constexpr int kMaxSamples = 64;
// 256 MiB: a decoded data row, measured at the wider of image and tile width, that would be larger
// than this is rejected before the bitmap is set up.
constexpr int64_t kMaxRowBytes = int64_t{256} << 20;
// In thumbnail mode, images wider or taller than this many pixels are refused, before decoding or,
// for self-sized JPEG, after it.
constexpr int kThumbnailLimit = 400;
// JPEG data: flat blocks cost a few bits each.
constexpr double kJpegPixelsPerByte = 1024.0;

// Maps the Compression tag onto the parameters' compression codes, which are not in tag order
// (PackBits 8, Deflate 9, Adobe Deflate 10). T4 splits on bit 0 of T4Options, giving 3 when set
// and 2 otherwise. Any other compression becomes 11.
uint8_t TiffCompressionOf(const TTiffImageTags& t) {
    switch (t.Compression) {
    case tcNone:
        return 0;
    case tcCcittRle:
        return 1;
    case tcCcittT4:
        return (t.T4Options & 1) ? 3 : 2;
    case tcCcittT6:
        return 4;
    case tcLzw:
        return 5;
    case tcOldJpeg:
        return 6;
    case tcJpeg:
        return 7;
    case tcAdobeDeflate:
        return 10;
    case tcPackBits:
        return 8;
    case tcDeflate:
        return 9;
    default:
        return 11;
    }
}

// The colour map: all reds, all greens, all blues; 16-bit values unless all
// of them fit 8 bits.
std::vector<TRGB> PaletteOf(const TTiffImageTags& t) {
    // n is the entry count per channel, e.g. 768 values give 256 entries; fewer than three values
    // give an empty palette.
    const size_t n = t.ColorMap.size() / 3;
    if (n == 0) return {};
    // A largest value under 256 means the map already holds 8-bit values. Otherwise each value is
    // shifted down by 8, e.g. 65535 to 255; the clamp covers values outside 16 bits.
    const int64_t largest = *std::max_element(t.ColorMap.begin(), t.ColorMap.end());
    const int shift = largest < 256 ? 0 : 8;
    auto value = [&](size_t i) {
        return static_cast<uint8_t>(std::clamp<int64_t>(t.ColorMap[i] >> shift, 0, 255));
    };
    std::vector<TRGB> palette(n);
    for (size_t i = 0; i < n; ++i)
        palette[i] = TRGB{value(2 * n + i), value(n + i), value(i)};
    return palette;
}

// Resolutions from the file stay within what the parameters can hold.
double Dpi(double v) {
    // NaN and infinity become 0, negatives clamp to 0 and huge values to 1e9.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1e9) : 0.0;
}

// The most pixels the data left can describe, at the compression's best ratio.
int64_t EncodablePixelsOf(const TTiffImageTags& t, int64_t bytes) {
    // At least 1, so the ratios below never divide by zero when Samples or Bits is 0 or negative.
    const double pixelBits = std::max(1, t.Samples * t.Bits);
    switch (t.Compression) {
    case tcNone:
        // The ratio passed is pixels per byte: uncompressed 24-bit RGB gives 8 / 24, a third of a
        // pixel per byte.
        return EncodablePixels(bytes, 8.0 / pixelBits);
    case tcPackBits:
        return EncodablePixels(bytes, 512.0 / pixelBits);
    case tcCcittRle:
    case tcCcittT4:
    case tcCcittT6:
        // A blank row costs about a bit.
        return EncodablePixels(bytes, 8.0 * static_cast<double>(std::max<int64_t>(t.Width, 1)));
    case tcLzma:
    case tcZstd:
    case tcWebp:
        // For 8-bit grey this allows 524288 pixels per byte.
        return EncodablePixels(bytes, 65536.0 * 8 / pixelBits);
    default:
        // All other compressions, including LZW, Deflate and JPEG, allow 2048 bytes of pixels per
        // data byte.
        return EncodablePixels(bytes, 2048.0 * 8 / pixelBits);
    }
}

// Reads one directory of a TIFF stream into the caller's bitmap, alpha mask and parameters, all
// held by reference. Read fills fBase, the directory and the tags in that order before any other
// member runs.
class TTiffReader {
public:
    TTiffReader(TIEBitmap& bitmap, TStream& stream, std::unique_ptr<TIEMask>& alphaMask,
                TIOParamsVals& params, TIOProgressRec& progress, const TTiffReadOptions& options)
        : fBitmap(bitmap), fStream(stream), fAlphaMask(alphaMask), fParams(params),
          fProgress(progress), fOptions(options) {}

    int Read();

private:
    bool ChooseDirectory(const TTiffHeader& header);
    void ReadMetadata();
    void FillParams();
    bool ReadPixels();
    bool ReadJpegPixels(bool oldStyle);
    void Orient();
    TTiffPixelLayout Layout() const;

    TIEBitmap& fBitmap;
    TStream& fStream;
    std::unique_ptr<TIEMask>& fAlphaMask;
    TIOParamsVals& fParams;
    TIOProgressRec& fProgress;
    TTiffReadOptions fOptions;

    // Stream offset of the TIFF header; every offset read from the file is relative to it.
    int64_t fBase = 0;
    // How many directories the walk saw; Read returns it, even after a failure.
    int fDirectoryCount = 0;
    TTiffDirectory fDirectory;
    TTiffImageTags fTags;
};

// Returns false only when the requested frame is missing. A sub-IFD index asks for index + 1
// SubIFDs offsets. Its directory replaces the frame's only if it loads; otherwise the frame's own
// directory is read.
bool TTiffReader::ChooseDirectory(const TTiffHeader& header) {
    const TTiffWalk walk =
        WalkTiffDirectories(fStream, fBase, header, fParams.TiffFrameIndex, fDirectory);
    fDirectoryCount = walk.Count;
    if (!walk.Found) return false;
    if (fParams.TiffSubIndex >= 0) {
        const std::vector<int64_t> subs =
            fDirectory.Ints(tgSubIfds, static_cast<size_t>(fParams.TiffSubIndex) + 1);
        const auto i = static_cast<size_t>(fParams.TiffSubIndex);
        if (i < subs.size() && subs[i] > 0) {
            TTiffDirectory sub(fStream, fBase, header);
            if (sub.Load(static_cast<uint64_t>(subs[i]))) fDirectory = sub;
        }
    }
    return true;
}

// HasExif is set even when the EXIF directory fails to load. IFD0's own tags are read after the
// EXIF and GPS directories.
void TTiffReader::ReadMetadata() {
    const TTiffDirectory& d = fDirectory;
    // The EXIF and GPS directories, and the EXIF copies of the image's tags.
    if (d.Has(tgExifIfd)) {
        fParams.HasExif = true;
        TTiffDirectory exif(fStream, fBase, d.Header());
        const int64_t offset = d.Int(tgExifIfd, 0);
        if (offset > 0 && exif.Load(static_cast<uint64_t>(offset))) {
            ReadExifTags(exif, TExifDirectory::Exif, fParams);
        }
    }
    if (d.Has(tgGpsIfd)) {
        TTiffDirectory gps(fStream, fBase, d.Header());
        const int64_t offset = d.Int(tgGpsIfd, 0);
        if (offset > 0 && gps.Load(static_cast<uint64_t>(offset))) {
            ReadExifTags(gps, TExifDirectory::Gps, fParams);
        }
    }
    ReadExifTags(d, TExifDirectory::Ifd0, fParams);
    if (d.Has(tgIptc)) {
        ParseIptcBlock(fParams.IptcInfo, d.Bytes(tgIptc));
    } else {
        // No IPTC tag: the block is reset through ClearUnchanged rather than left from an earlier
        // read.
        fParams.IptcInfo.ClearUnchanged();
    }
    if (d.Has(tgXmp)) {
        const std::vector<uint8_t> xmp = d.Bytes(tgXmp);
        fParams.XmpPacket.assign(xmp.begin(), xmp.end());
    }
    if (d.Has(tgImagingAnnotations)) fParams.ImagingAnnotations = d.Bytes(tgImagingAnnotations);
    if (d.Has(tgIccProfile)) {
        // The input profile is cleared before the raw bytes are stored, so nothing derived from an
        // earlier profile remains.
        TIEICC& icc = fParams.GetInputIcc();
        icc.Clear();
        icc.Raw = d.Bytes(tgIccProfile);
    }
}

// Width and height are clamped to INT32_MAX. Photometric values 0 to 6 are copied and CIELab
// becomes 7; any other value leaves TiffPhotometric unchanged.
void TTiffReader::FillParams() {
    const TTiffDirectory& d = fDirectory;
    const TTiffImageTags& t = fTags;
    fParams.BitsPerSample = t.Bits;
    fParams.SamplesPerPixel = t.Samples;
    fParams.Width = fParams.StoredWidth =
        static_cast<int32_t>(std::min<int64_t>(t.Width, INT32_MAX));
    fParams.Height = fParams.StoredHeight =
        static_cast<int32_t>(std::min<int64_t>(t.Height, INT32_MAX));
    fParams.TiffLittleEndian = !d.BigEndian();
    fParams.SetFrameCount(fDirectoryCount);
    fParams.SetOrientation(t.Orientation);
    fParams.TiffCompression = TiffCompressionOf(t);
    if (t.Photometric <= 6) fParams.TiffPhotometric = static_cast<uint8_t>(t.Photometric);
    if (t.Photometric == tpCieLab) fParams.TiffPhotometric = 7;
    fParams.TiffPlanarConfig = t.Planar;
    fParams.TiffDocumentName = d.Text(tgDocumentName);
    fParams.TiffImageDescription = d.Text(tgImageDescription);
    fParams.TiffPageName = d.Text(tgPageName);
    // PageNumber holds two values: index 0 is the page, index 1 the page count. Each defaults to
    // -1 and is clamped to [-1, INT32_MAX].
    fParams.TiffPageNumber =
        static_cast<int32_t>(std::clamp<int64_t>(d.Int(tgPageNumber, -1, 0), -1, INT32_MAX));
    fParams.TiffPageCount =
        static_cast<int32_t>(std::clamp<int64_t>(d.Int(tgPageNumber, -1, 1), -1, INT32_MAX));
    fParams.TiffFillOrder = t.FillOrder;
    fParams.Palette = PaletteOf(t);

    // Centimetres become inches; the integers are truncated.
    const double f = t.ResolutionUnit == 3 ? 2.54 : 1.0;
    // E.g. 118.11 pixels per centimetre becomes 300 dpi; a missing tag gives 0.
    fParams.SetResolutionX(t.HasXResolution ? Dpi(t.XResolution * f) : 0.0);
    fParams.SetResolutionY(t.HasYResolution ? Dpi(t.YResolution * f) : 0.0);
    fParams.ExifResolutionUnit = t.ResolutionUnit;
    // Positions use the same factor, then are truncated; a negative position clamps to 0.
    fParams.TiffXPos = static_cast<int32_t>(std::trunc(Dpi(t.XPosition * f)));
    fParams.TiffYPos = static_cast<int32_t>(std::trunc(Dpi(t.YPosition * f)));
}

// The int casts of width and height rely on ReadPixels having rejected sizes above INT32_MAX. The
// palette comes from the parameters, so FillParams must have run first.
TTiffPixelLayout TTiffReader::Layout() const {
    const TTiffImageTags& t = fTags;
    TTiffPixelLayout layout;
    layout.Width = static_cast<int>(t.Width);
    layout.Height = static_cast<int>(t.Height);
    layout.Samples = t.Samples;
    layout.Bits = t.Bits;
    layout.SampleFormat = t.SampleFormat;
    layout.Photometric = t.Photometric;
    layout.Compression = t.Compression;
    layout.BigEndian = fDirectory.BigEndian();
    // True only when Software begins with exactly this 15-character string; SamplesTo8 then scales
    // 16-bit samples differently.
    layout.LookAtMolli = t.Software.compare(0, 15, "Look@Molli v1.1") == 0;
    layout.ExtraSamples = t.ExtraSamples;
    if (t.Photometric == tpYCbCr) {
        layout.SubsamplingH = t.SubsamplingH;
        layout.SubsamplingV = t.SubsamplingV;
    }
    layout.Palette = fParams.Palette;
    layout.IgnoreAlpha = fOptions.IgnoreAlpha;
    layout.NativeFormat = fParams.NativeFormat;
    return layout;
}

// Returns false for layouts it rejects, and Read then reports them as unsupported. Returns true
// otherwise, including after a failure it has already reported through the progress record.
bool TTiffReader::ReadPixels() {
    const TTiffImageTags& t = fTags;
    if (t.Width > INT32_MAX || t.Height > INT32_MAX) return false;
    if (fOptions.ThumbnailMode && (t.Width > kThumbnailLimit || t.Height > kThumbnailLimit)) {
        return false;
    }
    // Old-style JPEG: compression 6, or a JPEGInterchangeFormat tag with any compression but LZW,
    // provided JpegProc is below 2. E.g. compression 1 with that tag takes the JPEG path.
    const bool oldJpeg =
        (t.Compression == tcOldJpeg || (t.HasJpegInterchangeFormat && t.Compression != tcLzw)) &&
        t.JpegProc < 2;
    if (oldJpeg || t.Compression == tcJpeg) return ReadJpegPixels(oldJpeg);
    // Checked after the JPEG branch: old-style JPEG without byte counts takes its size from the
    // JPEG itself.
    if (t.Width <= 0 || t.Height <= 0) return false;
    if (t.Samples < 1 || t.Samples > kMaxSamples || t.Bits < 1 || t.Bits > 64) return false;
    if (t.Photometric == tpYCbCr) {
        for (int s : {t.SubsamplingH, t.SubsamplingV})
            if (s != 1 && s != 2 && s != 4) return false;
    }
    // E.g. a 100-pixel-wide image accepts tiles up to 4296 wide.
    if (t.Tiled && (t.TileWidth > 2 * t.Width + 4096 || t.TileLength > 2 * t.Height + 4096)) {
        return false;
    }
    TTiffCoding coding;
    coding.Compression = t.Compression;
    coding.FillOrder = t.FillOrder;
    coding.Predictor = t.Predictor;
    coding.BitsPerSample = t.Bits;
    coding.BigEndian = fDirectory.BigEndian();
    coding.T4Options = t.T4Options;
    if (t.Compression == tcLzw) {
        // A decompressor set in the parameters wins over the default; with neither, the image is
        // unsupported.
        coding.Lzw = fParams.TiffLzwDecompressor != nullptr ? fParams.TiffLzwDecompressor
                                                            : DefaultTiffLzwDecompressor;
        if (coding.Lzw == nullptr) return false;
    }

    TTiffRowConverter converter(Layout());
    // Tiles may extend past the image edge, so a row is sized at the wider of the two widths.
    const int64_t rowBytes = converter.DataRowBytes(std::max(t.Width, t.TileWidth));
    if (rowBytes > kMaxRowBytes) return false;
    const TIEPixelFormat format = converter.TargetFormat();
    const int64_t dataBytes = std::max<int64_t>(fStream.Size() - fBase, 0);
    // SetupImage has already reported its failure, so true avoids Read adding a second message.
    if (!SetupImage(fBitmap, t.Width, t.Height, format, fProgress,
                    EncodablePixelsOf(t, dataBytes))) {
        return true; // the abort flag is raised
    }
    // An 8-bit palette target gets the file's palette with all 256 entries marked used.
    if (format == ie8p) {
        fBitmap.SetPalette(fParams.Palette);
        fBitmap.PaletteUsed = 256;
    }
    TIEMask* alpha = nullptr;
    // The mask starts fully opaque, so rows of missing blocks stay opaque. If Allocate fails,
    // pixels are still read, without alpha.
    if (converter.HasAlpha()) {
        if (!fAlphaMask) fAlphaMask = std::make_unique<TIEMask>();
        if (fAlphaMask->Allocate(static_cast<int>(t.Width), static_cast<int>(t.Height), 8)) {
            for (int y = 0; y < fAlphaMask->Height(); ++y)
                std::fill_n(fAlphaMask->ScanLine(y), t.Width, uint8_t{255});
            alpha = fAlphaMask.get();
        }
    }
    // Reported with its own message, and true keeps Read from adding the generic one. The bitmap
    // has already been set up at this point.
    if (!TTiffBlockDecoder::Supports(t.Compression)) {
        fProgress.Fail("unsupported TIFF compression " + std::to_string(t.Compression));
        return true;
    }
    if (!converter.Supported()) return false;

    TTiffPixelJob job;
    job.Stream = &fStream;
    job.Base = fBase;
    job.Tags = &fTags;
    job.Coding = coding;
    job.Converter = &converter;
    job.Bitmap = &fBitmap;
    job.Alpha = alpha;
    // -1 reads the whole image; other negative sizes select tile 0.
    if (fParams.TiffTileSize != -1) job.SingleTile = std::max(fParams.TiffTileSize, 0);
    ReadTiffPixels(job, fProgress);
    return true;
}

// JPEG data decode to colour rows (the JPEG reader turns every colour space
// into ie24RGB).
bool TTiffReader::ReadJpegPixels(bool oldStyle) {
    const TTiffImageTags& t = fTags;
    TTiffJpegSource source;
    source.Stream = &fStream;
    source.Base = fBase;
    source.Tags = &fTags;
    source.Bitmap = &fBitmap;
    // Without byte counts, the JPEG decoder sizes the bitmap itself, so the thumbnail limit can
    // only be checked afterwards.
    if (oldStyle && !t.HasByteCounts) {
        // One JPEG, at its own size (EXIF thumbnails name no size).
        ReadTiffOldJpeg(source, fProgress);
        return !fOptions.ThumbnailMode ||
               (fBitmap.Width() <= kThumbnailLimit && fBitmap.Height() <= kThumbnailLimit);
    }
    if (t.Width <= 0 || t.Height <= 0) return false;
    const int64_t dataBytes = std::max<int64_t>(fStream.Size() - fBase, 0);
    if (!SetupImage(fBitmap, t.Width, t.Height, ie24RGB, fProgress,
                    EncodablePixels(dataBytes, kJpegPixelsPerByte))) {
        return true; // the abort flag is raised
    }
    if (oldStyle) {
        ReadTiffOldJpeg(source, fProgress);
    } else if (t.Planar != 2 || t.Samples == 1) {
        ReadTiffJpeg(source, fProgress);
    }
    return true;
}

// Turns the picture upright by its Orientation; the alpha mask turns with it.
void TTiffReader::Orient() {
    // 1 is already upright; values outside 1 to 8 are ignored.
    const int orientation = fTags.Orientation;
    if (orientation <= 1 || orientation > 8) return;
    // The mask is copied into the bitmap's alpha plane so ApplyOrientation turns both together.
    // Afterwards it is copied back and the plane dropped, so alpha again lives only in the mask.
    if (fAlphaMask && !fAlphaMask->IsEmpty()) {
        fBitmap.AlphaPlane()->CopyFromMask(fAlphaMask.get());
    }
    ApplyOrientation(fBitmap, orientation);
    if (fAlphaMask && !fAlphaMask->IsEmpty() && fBitmap.HasAlphaPlane()) {
        fBitmap.AlphaPlane()->CopyToMask(*fAlphaMask);
        fBitmap.DropAlphaPlane(false);
    }
}

int TTiffReader::Read() {
    // Starting mid-stream uses the current position as the base; a negative position becomes 0.
    fBase = fOptions.FromCurrentPosition ? std::max<int64_t>(fStream.Position(), 0) : 0;
    TTiffHeader header;
    if (!ReadTiffHeader(fStream, fBase, header)) {
        fProgress.Fail("not a TIFF file");
        return 0;
    }
    // A first directory offset of 0 means no images: 0 is returned without a failure message.
    if (header.FirstIfd == 0) return 0;
    if (!ChooseDirectory(header)) {
        // An offset at or past the end of the remaining bytes means the file was cut; otherwise
        // the requested frame index does not exist.
        const bool cut =
            header.FirstIfd >= static_cast<uint64_t>(std::max<int64_t>(fStream.Size() - fBase, 0));
        fProgress.Fail(cut ? "truncated: the file ends before its first directory"
                           : "the TIFF file has no page " + std::to_string(fParams.TiffFrameIndex));
        return fDirectoryCount;
    }
    // The second argument is true when a single tile is requested through TiffTileSize.
    fTags = ReadTiffImageTags(fDirectory, fParams.TiffTileSize != -1);
    if (fTags.BitsDiffer) {
        fProgress.Fail("unsupported TIFF: samples of different sizes");
        return fDirectoryCount;
    }
    // Bilevel CCITT and uncompressed images that claim RGB are white-is-zero.
    if (fTags.Samples == 1 && fTags.Bits == 1 && fTags.Compression >= 1 && fTags.Compression <= 4 &&
        fTags.Photometric == tpRgb) {
        fTags.Photometric = tpWhiteIsZero;
    }
    // FillParams runs before ReadPixels because Layout takes the palette from the parameters.
    FillParams();
    ReadMetadata();
    // Parameters-only mode stops after the tags and metadata, with the bitmap untouched.
    if (fOptions.ParamsOnly) return fDirectoryCount;
    if (!ReadPixels()) {
        fProgress.Fail("unsupported TIFF: compression " + std::to_string(fTags.Compression) + ", " +
                       std::to_string(fTags.Samples) + " samples of " + std::to_string(fTags.Bits) +
                       " bits, photometric " + std::to_string(fTags.Photometric));
    }
    // Orientation is applied only when no failure was reported, including the unsupported-layout
    // one just above.
    if (fParams.TiffAutoOrient && !fProgress.Aborted()) Orient();
    return fDirectoryCount;
}

} // namespace

// Returns the number of directories walked. It is 0 when the header is invalid or the first
// directory offset is 0.
int ReadTiffStream(TIEBitmap& bitmap, TStream& stream, std::unique_ptr<TIEMask>& alphaMask,
                   TIOParamsVals& params, TIOProgressRec& progress,
                   const TTiffReadOptions& options) {
    TTiffReader reader(bitmap, stream, alphaMask, params, progress, options);
    return reader.Read();
}

} // namespace vellinor
