// The TIFF codec's entry in the front end, and its content tests.

#include "io/tiff/TiffCodec.h"

#include "image/TIEMask.h"
#include "io/FormatDetection.h"
#include "io/ImageCodec.h"
#include "io/LzwRoutines.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/ExifBlock.h"
#include "io/tiff/ExifBlockEngine.h"
#include "io/tiff/TiffDirectory.h"
#include "io/tiff/TiffLzw.h"
#include "io/tiff/TiffTags.h"
#include "platform/BufferedStream.h"
#include "platform/Stream.h"

namespace vellinor {

using namespace tiff;

namespace {

void ReadTiff(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
              TIEReadOptions& options) {
    TTiffReadOptions read;
    // A preview asks for parameters only, which leaves the bitmap untouched.
    read.ParamsOnly = options.Preview;
    ReadTiffStream(bitmap, stream, options.AlphaMask, params, progress, read);
}

void WriteTiff(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
               TIOProgressRec& progress) {
    // append is false, so saving through the codec always writes a new file at the stream's
    // position.
    WriteTiffStream(stream, false, &bitmap, progress, params);
}

// The header and the first directory, read from the stream's position.
bool FirstDirectory(TStream& stream, TTiffDirectory& directory) {
    // Offsets are taken relative to this position, so a TIFF inside a larger stream is read in
    // place.
    const int64_t base = stream.Position();
    if (base < 0) return false;
    TTiffHeader header;
    if (!ReadTiffHeader(stream, base, header)) return false;
    directory = TTiffDirectory(stream, base, header);
    return directory.Load(header.FirstIfd);
}

} // namespace

bool IsTiffStream(TStream& source) {
    TBufferedReadStream stream(source, 1024);
    const int64_t base = stream.Position();
    const int64_t size = stream.Size() - base;
    if (size <= 8) return false;
    uint8_t head[9] = {};
    // head is read only for its ninth byte, which is checked below for big-endian headers.
    if (!stream.ReadExact(head, 9)) return false;
    stream.Seek(base, TSeekOrigin::soBeginning);
    TTiffHeader header;
    if (!ReadTiffHeader(stream, base, header)) return false;
    if (header.BigEndian && head[8] == 0xBA) return false;
    // The first directory must start inside the stream, measured from base.
    if (header.FirstIfd >= static_cast<uint64_t>(size)) return false;
    TTiffDirectory directory;
    // ReadTiffHeader left the position past the header, and FirstDirectory takes its base from the
    // current position.
    stream.Seek(base, TSeekOrigin::soBeginning);
    if (!FirstDirectory(stream, directory)) return false;
    // A readable directory is not enough: it must also hold both the width and the length tags.
    return directory.Has(tgImageWidth) && directory.Has(tgImageLength);
}

bool IsRawTiffStream(TStream& source) {
    TBufferedReadStream stream(source, 1024);
    TTiffDirectory d;
    if (!FirstDirectory(stream, d)) return false;
    // A DNGVersion tag of 4 bytes marks a DNG file.
    if (d.Type(tgDngVersion) == ttByte && d.Count(tgDngVersion) == 4) return true;
    if (d.Type(tgPhotometric) == ttShort && d.Count(tgPhotometric) == 1) {
        const int64_t p = d.Int(tgPhotometric, 0);
        if (p == tpCfa || p == tpLinearRaw) return true;
    }
    // TIFF/EP with SubIFDs and a first image under 200 pixels in both directions counts as raw,
    // that first image being only a preview.
    return d.Has(tgSubIfds) && d.Has(tgTiffEpStandardId) && d.Int(tgImageWidth, 0) < 200 &&
           d.Int(tgImageLength, 0) < 200;
}

namespace {

// Camera raw files are TIFF inside but not pictures this reader shows.
bool IsTiffButNotCameraRaw(TStream& stream) {
    const int64_t start = stream.Position();
    if (!IsTiffStream(stream)) return false;
    // Both tests read from the starting position, so it is restored between them.
    stream.Seek(start, TSeekOrigin::soBeginning);
    return !IsRawTiffStream(stream);
}

} // namespace

void InstallTiffLzwCoders() {
    DefaultTiffLzwDecompressor = TiffLzwDecompress;
    DefaultTiffLzwCompressor = TiffLzwCompress;
}

void RegisterTiffCodec() {
    InstallTiffLzwCoders();
    InstallExifRoutines(ParseTiffExifBlock, BuildTiffExifBlock);
    TIECodec codec;
    codec.FormatId = iofTIFF;
    codec.Description = "TIFF Bitmap";
    codec.Extensions = "TIF;TIFF;FAX;G3N;G3F;XIF";
    codec.OptionsPage = ppgTiff;
    // The extension does not change TiffCompression.
    codec.SaveExtensions = {".tif", ".tiff", ".fax", ".g3f", ".g3n"};
    codec.Probes = {StreamHeaderProbe(70, "TIFF"), {80, IsTiffButNotCameraRaw}};
    // The VL_INT entries that give two numbers set that parameter's bounds; for example,
    // TiffCompression runs from 0 to 11 and TiffFillOrder from 1 to 2.
    codec.ParamFields = {
        VL_INT(TiffCompression, 0, 11),
        VL_INT(TiffFrameIndex),
        VL_INT(TiffFrameCount),
        VL_INT(TiffSubIndex),
        VL_INT(TiffPhotometric, 0, 7),
        VL_INT(TiffPlanarConfig, 1, 2),
        VL_INT(TiffXPos, 0, INT32_MAX),
        VL_INT(TiffYPos, 0, INT32_MAX),
        VL_TEXT(TiffDocumentName),
        VL_TEXT(TiffImageDescription),
        VL_TEXT(TiffPageName),
        VL_INT(TiffPageNumber, -1, 65535),
        VL_INT(TiffPageCount, -1, 65535),
        VL_ROUTINE(TiffLzwDecompressor),
        VL_ROUTINE(TiffLzwCompressor),
        VL_BOOL(TiffAutoOrient),
        VL_INT(TiffJpegQuality, 0, 100),
        VL_INT(TiffJpegColorSpace, 0, 4),
        VL_INT(TiffZipCompression, 0, 2),
        VL_INT(TiffFillOrder, 1, 2),
        VL_BOOL(TiffLittleEndian),
        VL_INT(TiffTileSize),
        VL_BYTES(ImagingAnnotations),
    };
    codec.CorpusFolders = {"tiff"};
    codec.FuzzTarget = "fuzz_tiff";
    codec.Read = ReadTiff;
    codec.Write = WriteTiff;
    codec.KeepsOrientationTag = true;
    codec.StreamHeaderMagic = "TIFF";
    codec.WindowRank = 60;
    codec.SaveFilterCaption = "TIF";
    codec.ShortName = "TIFF";
    codec.MimeTypes = {"image/tiff"};
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
