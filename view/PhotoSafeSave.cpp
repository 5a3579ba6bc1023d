// The photo-safe save: the coefficient path where it applies, the source's
// own quality where it does not.

#include "view/PhotoSafeSave.h"

#include "image/ApplyOrientation.h"
#include "image/TIEBitmap.h"
#include "io/ReplacingFile.h"
#include "io/TIEImageIO.h"
#include "io/jpeg/JpegBlockPatch.h"
#include "proc/VEduzoDeRivi.h"
#include "view/UprightPicture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vellinor {

namespace {

bool IsJpegName(const std::string& fileName) {
    return SavedFormatOf(fileName) == iofJPEG;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return {};
    return bytes;
}

// The blocks the stamp did not touch kept; false (nothing written, the
// reason in refused) when the path does not apply.
bool SaveKeepingBlocks(TIEImageIO& io, const std::string& fileName, const TPhotoSource& source,
                       TPhotoSaveOutcome& outcome, std::string& refused) {
    std::shared_ptr<TIEBitmap> decoded = source.Decoded;
    if (!decoded) {
        // The same reader on the same bytes gives the same picture.
        TIEImageIO again;
        again.LoadBuffer(source.JpegBytes, iofJPEG);
        if (again.AbortFlag || !again.Warning.empty()) {
            refused = "the source could not be decoded again";
            return false;
        }
        decoded = std::make_shared<TIEBitmap>();
        again.IEBitmap()->HandOver(*decoded);
    }
    TIEBitmap& picture = *io.IEBitmap();
    const TTurnedAsStored stored(picture, source.StoredOrientation);
    const TJpegBlockPatchResult patch =
        PatchJpegBlocks({source.JpegBytes, decoded.get(), &picture});
    if (!patch.Done) {
        refused = patch.Reason;
        return false;
    }
    TReplacingFile file(fileName);
    if (!file.Stream().WriteExact(patch.Bytes.data(), static_cast<int64_t>(patch.Bytes.size())) ||
        !file.Commit()) {
        outcome.Problem = "cannot write " + fileName;
        return true;
    }
    outcome.Written = true;
    outcome.Way = "blocks kept (" + std::to_string(patch.McusReplaced) + " of " +
                  std::to_string(patch.McusTotal) + " MCUs re-encoded)";
    return true;
}

// The EXIF facts that describe the picture follow the picture: its size, and
// a thumbnail made anew from it, as long on its longer side as the old one,
// in the picture's aspect, laid out as the file stores it.
void RefreshExif(TIOParamsVals& params, TIEBitmap& upright, int storedOrientation) {
    if (!params.HasExif) return;
    const bool quarter = storedOrientation >= 5 && storedOrientation <= 8;
    params.ExifPixelXDimension = quarter ? upright.Height() : upright.Width();
    params.ExifPixelYDimension = quarter ? upright.Width() : upright.Height();
    TIEBitmap* old = params.ExifThumbnail();
    if (old == nullptr || old->IsVoid()) return;
    const double side = std::max(old->Width(), old->Height());
    const double scale = side / std::max(upright.Width(), upright.Height());
    const int width = std::max(1, static_cast<int>(std::lround(upright.Width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(upright.Height() * scale)));
    TIEBitmap thumbnail;
    thumbnail.CopyFrom(upright);
    thumbnail.DropAlphaPlane();
    thumbnail.ConvertTo(ie24RGB);
    VEduzoDeRivi resizer;
    resizer.SetAttachedIEBitmap(&thumbnail);
    resizer.Resample(width, height, rfTriangle);
    if (thumbnail.Width() != width || thumbnail.Height() != height) {
        params.FreeExifThumbnail(); // one that cannot be rebuilt goes
        return;
    }
    if (storedOrientation != 1) ApplyOrientation(thumbnail, InverseOrientation(storedOrientation));
    thumbnail.HandOver(params.GetExifThumbnail());
}

} // namespace

TPhotoSource CapturePhotoSource(TIEImageIO& io, const std::string& path, TKeepDecoded keep) {
    TPhotoSource source;
    TIEBitmap* picture = io.IEBitmap();
    if (io.Params().FileFormat == iofJPEG && picture != nullptr && !picture->IsVoid() &&
        io.Warning.empty()) {
        source.JpegBytes = FileBytes(path);
        const TJpegSourceFacts facts = ReadJpegSourceFacts(source.JpegBytes);
        source.Quality = facts.Quality;
        source.ChromaSubsampling = facts.ChromaSubsampling;
        if (keep == TKeepDecoded::Copy) {
            source.Decoded = std::make_shared<TIEBitmap>();
            source.Decoded->CopyFrom(*picture);
        }
        source.DecodeWhenSaving = keep == TKeepDecoded::Redecode;
    }
    source.StoredOrientation = TurnUpright(io);
    return source;
}

void UseSourceQuality(TIEImageIO& io, const std::string& fileName, const TPhotoSource& source,
                      const TPhotoSaveOptions& options) {
    if (source.JpegBytes.empty() || !IsJpegName(fileName)) return;
    if (!options.QualityChosen && source.Quality > 0) io.Params().JpegQuality = source.Quality;
    if (!options.SamplingChosen && source.ChromaSubsampling >= 0)
        io.Params().JpegChromaSubsampling = source.ChromaSubsampling;
}

TPhotoSaveOutcome SavePhoto(TIEImageIO& io, const std::string& fileName, const TPhotoSource& source,
                            const TPhotoSaveOptions& options) {
    TPhotoSaveOutcome outcome;
    const bool jpegToJpeg = !source.JpegBytes.empty() &&
                            (source.Decoded || source.DecodeWhenSaving) && IsJpegName(fileName);
    std::string refused;
    if (jpegToJpeg && !options.Reencode &&
        SaveKeepingBlocks(io, fileName, source, outcome, refused))
        return outcome;
    TIOParamsVals& params = io.Params();
    RefreshExif(params, *io.IEBitmap(), source.StoredOrientation);
    SaveAsStored(io, fileName, source.StoredOrientation);
    if (io.AbortFlag) {
        outcome.Problem = io.AbortReason; // as the writer gave it, perhaps empty
        return outcome;
    }
    outcome.Written = true;
    if (IsJpegName(fileName)) outcome.Way = "re-encoded at q" + std::to_string(params.JpegQuality);
    if (!refused.empty()) outcome.Way += " (the blocks could not be kept: " + refused + ")";
    return outcome;
}

} // namespace vellinor
