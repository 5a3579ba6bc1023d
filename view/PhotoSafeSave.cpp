// The photo-safe save: the coefficient path where it applies, the source's
// own quality where it does not.

#include "view/PhotoSafeSave.h"

#include "image/ApplyOrientation.h"
#include "image/TIEBitmap.h"
#include "io/ReplacingFile.h"
#include "io/TIEImageIO.h"
#include "io/jpeg/ExifBlock.h"
#include "io/jpeg/ExifInPlace.h"
#include "io/jpeg/JpegBlockPatch.h"
#include "io/jpeg/JpegBlockStream.h"
#include "platform/FileBytes.h"
#include "platform/Stream.h"
#include "proc/VEduzoDeRivi.h"
#include "view/UprightPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellinor {

namespace {

bool IsJpegName(const std::string& fileName) {
    return SavedFormatOf(fileName) == iofJPEG;
}

// A copy of the picture (pictureWidth x pictureHeight, or an eighth of it)
// shrunk to a thumbnail in place of one of oldWidth x oldHeight: as long on
// its longer side, in the picture's aspect. False when it cannot be.
bool ShrinkToThumbnail(TIEBitmap& picture, int oldWidth, int oldHeight, int pictureWidth,
                       int pictureHeight) {
    const double side = std::max(oldWidth, oldHeight);
    const double scale = side / std::max(1, std::max(pictureWidth, pictureHeight));
    const int width = std::max(1, static_cast<int>(std::lround(pictureWidth * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(pictureHeight * scale)));
    VEduzoDeRivi resizer;
    resizer.SetAttachedIEBitmap(&picture);
    resizer.Resample(width, height, rfTriangle);
    return picture.Width() == width && picture.Height() == height;
}

// The picture at an eighth of its size, each pixel the mean colour of its
// 8 x 8 block (alpha left out), as the DC picture of a JPEG shows it: a
// thumbnail is made from it without copying the whole picture.
void EighthOf(TIEBitmap& picture, TIEBitmap& eighth) {
    const int width = picture.Width(), height = picture.Height();
    const int outWidth = (width + 7) / 8, outHeight = (height + 7) / 8;
    eighth.Setup(outWidth, outHeight, ie24RGB);
    const bool direct = picture.PixelFormat() == ie24RGB;
    const size_t samples = static_cast<size_t>(width) * 3;
    // Eight rows summed sample by sample first (at most 8 x 255, in 16
    // bits), a loop the compiler vectorises; then each block's 8 columns.
    std::vector<uint16_t> columns(samples);
    std::vector<TRGB> converted(direct ? 0 : static_cast<size_t>(width));
    for (int by = 0; by < outHeight; ++by) {
        std::fill(columns.begin(), columns.end(), 0);
        const int rows = std::min(8, height - 8 * by);
        for (int y = 8 * by; y < 8 * by + rows; ++y) {
            const uint8_t* row = picture.Row(y);
            if (!direct) {
                for (int x = 0; x < width; ++x)
                    converted[static_cast<size_t>(x)] = picture.ReadAsRGB(x, y);
                row = reinterpret_cast<const uint8_t*>(converted.data());
            }
            for (size_t i = 0; i < samples; ++i)
                columns[i] = static_cast<uint16_t>(columns[i] + row[i]);
        }
        auto* out = reinterpret_cast<TRGB*>(eighth.Row(by));
        for (int bx = 0; bx < outWidth; ++bx) {
            const int across = std::min(8, width - 8 * bx);
            uint32_t sum[3] = {0, 0, 0};
            for (int k = 0; k < across; ++k)
                for (int c = 0; c < 3; ++c)
                    sum[c] += columns[3 * static_cast<size_t>(8 * bx + k) + static_cast<size_t>(c)];
            const auto count = static_cast<uint32_t>(across * rows);
            auto mean = [count](uint32_t total) {
                return static_cast<uint8_t>((total + count / 2) / count);
            };
            // Bytes in TRGB order: blue, green, red.
            out[bx] = MakeRGB(mean(sum[2]), mean(sum[1]), mean(sum[0]));
        }
    }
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
    if (decoded->Width() != picture.Width() || decoded->Height() != picture.Height()) {
        refused = "the picture's size changed";
        return false;
    }
    TReplacingFile file(fileName);
    TJpegBlockStream stream;
    if (!stream.Open(source.JpegBytes, file.Stream()) || stream.Width() != picture.Width() ||
        stream.Height() != picture.Height() || !stream.Patch(*decoded, picture, 0) ||
        !stream.Finish()) {
        refused = stream.Reason().empty() ? "the picture's size changed" : stream.Reason();
        return false;
    }
    if (!RefreshThumbnailInPlace(stream, file.Stream()) || !file.Commit()) {
        outcome.Problem = "cannot write " + fileName;
        return true;
    }
    outcome.Written = true;
    outcome.Way = BlocksKeptWay(stream, false);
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
    TIEBitmap thumbnail;
    if (std::max(upright.Width(), upright.Height()) >= 8 * std::max(old->Width(), old->Height())) {
        EighthOf(upright, thumbnail);
    } else {
        thumbnail.CopyFrom(upright);
        thumbnail.DropAlphaPlane();
        thumbnail.ConvertTo(ie24RGB);
    }
    if (!ShrinkToThumbnail(thumbnail, old->Width(), old->Height(), upright.Width(),
                           upright.Height())) {
        params.FreeExifThumbnail(); // one that cannot be rebuilt goes
        return;
    }
    if (storedOrientation != 1) ApplyOrientation(thumbnail, InverseOrientation(storedOrientation));
    thumbnail.HandOver(params.GetExifThumbnail());
}

// More than limit distinct colours in a 24-bit picture (stops counting there).
bool HasMoreColoursThan(TIEBitmap& picture, int64_t limit) {
    std::vector<uint64_t> seen((size_t{1} << 24) / 64, 0);
    int64_t count = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const auto* row = reinterpret_cast<const TRGB*>(picture.Row(y));
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t key = (uint32_t{row[x].r} << 16) | (uint32_t{row[x].g} << 8) | row[x].b;
            uint64_t& word = seen[key >> 6];
            const uint64_t bit = uint64_t{1} << (key & 63);
            if ((word & bit) != 0) continue;
            word |= bit;
            if (++count > limit) return true;
        }
    }
    return false;
}

} // namespace

void WidenForMark(TIEImageIO& io, const std::string& fileName) {
    TIEBitmap* picture = io.IEBitmap();
    if (picture == nullptr || picture->IsVoid() || IsJpegName(fileName)) return;
    const TIEPixelFormat format = picture->PixelFormat();
    if (format == ie1g || format == ie8p || format == ie8g) picture->ConvertTo(ie24RGB);
}

std::string DeepenForStampedColours(TIEImageIO& io, const std::string& fileName) {
    TIOParamsVals& params = io.Params();
    TIEBitmap* picture = io.IEBitmap();
    const TIOFormatId format = SavedFormatOf(fileName);
    const bool choosesDepth =
        format == iofPNG || format == iofTIFF || format == iofBMP || format == iofPCX;
    if (!choosesDepth || picture == nullptr || picture->PixelFormat() != ie24RGB) return {};
    const int64_t bits = int64_t{params.BitsPerSample} * params.SamplesPerPixel;
    if (bits <= 0 || bits >= 24 || params.SamplesPerPixel != 1) return {};
    const int64_t entries = int64_t{1} << std::min<int64_t>(params.BitsPerSample, 8);
    if (!HasMoreColoursThan(*picture, entries)) return {};
    const std::string note =
        "written in 24-bit colour: the stamped picture has more colours than " +
        std::to_string(params.BitsPerSample) + "-bit pixels hold";
    params.SamplesPerPixel = 3;
    params.BitsPerSample = 8;
    return note;
}

bool RefreshThumbnailInPlace(const TJpegBlockStream& stream, TStream& output) {
    const std::span<const uint8_t> segment = stream.ExifSegment();
    const std::span<const uint8_t> old = ExifThumbnailOf(segment);
    if (old.empty() || stream.ExifOffset() < 0) return true;
    std::vector<uint8_t> block(segment.begin(), segment.end());
    const auto [oldWidth, oldHeight] = JpegFrameSize(old);
    TIEBitmap thumbnail;
    std::vector<uint8_t> bytes;
    if (oldWidth > 0 && oldHeight > 0 && stream.DcPicture(thumbnail) &&
        ShrinkToThumbnail(thumbnail, static_cast<int>(oldWidth), static_cast<int>(oldHeight),
                          stream.Width(), stream.Height()))
        bytes = ExifThumbnailJpeg(thumbnail, old.size());
    // One that cannot be rebuilt goes, rather than show the photo unstamped.
    if (bytes.empty() ? !DropExifThumbnail(block) : !ReplaceExifThumbnail(block, bytes))
        return false;
    const int64_t end = output.Seek(0, TSeekOrigin::soCurrent);
    output.Seek(stream.ExifOffset(), TSeekOrigin::soBeginning);
    const bool written = output.WriteExact(block.data(), static_cast<int64_t>(block.size()));
    output.Seek(end, TSeekOrigin::soBeginning);
    return written;
}

std::string BlocksKeptWay(const TJpegBlockStream& stream, bool rowsOnly) {
    std::string way = "blocks kept (" + std::to_string(stream.McusReplaced()) + " of " +
                      std::to_string(stream.McusTotal()) + " MCUs re-encoded";
    if (rowsOnly)
        way += "; " + std::to_string(stream.RowsDecoded()) + " of " +
               std::to_string(stream.Height()) + " rows decoded";
    return way + ")";
}

TPhotoSource CapturePhotoSource(TIEImageIO& io, const std::string& path, TKeepDecoded keep) {
    TPhotoSource source;
    TIEBitmap* picture = io.IEBitmap();
    if (io.Params().FileFormat == iofJPEG && picture != nullptr && !picture->IsVoid() &&
        io.Warning.empty()) {
        source.JpegBytes = FileBytes(path);
        const TJpegSourceFacts facts = ReadJpegSourceFacts(source.JpegBytes);
        source.Quality = facts.Quality;
        source.ChromaSubsampling = facts.ChromaSubsampling;
        source.Progressive = facts.Progressive;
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

std::string AskedJpegChanges(const TPhotoSource& source, const TIOParamsVals& params,
                             const TPhotoSaveOptions& options) {
    if (source.JpegBytes.empty()) return {};
    std::string changes;
    auto add = [&changes](const std::string& change) {
        changes += (changes.empty() ? "" : ", ") + change;
    };
    if (options.QualityChosen && source.Quality > 0 && params.JpegQuality != source.Quality)
        add("JpegQuality=" + std::to_string(params.JpegQuality) + ", the source's is " +
            std::to_string(source.Quality));
    if (options.SamplingChosen && params.JpegChromaSubsampling != source.ChromaSubsampling)
        add("JpegChromaSubsampling=" + std::to_string(params.JpegChromaSubsampling) +
            ", the source's is " +
            (source.ChromaSubsampling < 0 ? std::string("another layout")
                                          : std::to_string(source.ChromaSubsampling)));
    if (options.ProgressiveChosen && params.JpegProgressive != source.Progressive)
        add(std::string("JpegProgressive=") + (params.JpegProgressive ? "1" : "0") +
            ", the source is " + (source.Progressive ? "progressive" : "sequential"));
    return changes;
}

TPhotoSaveOutcome SavePhoto(TIEImageIO& io, const std::string& fileName, const TPhotoSource& source,
                            const TPhotoSaveOptions& options) {
    TPhotoSaveOutcome outcome;
    const bool jpegToJpeg = !source.JpegBytes.empty() &&
                            (source.Decoded || source.DecodeWhenSaving) && IsJpegName(fileName);
    std::string refused;
    // Settings the user chose win over keeping the source's blocks.
    const std::string asked = jpegToJpeg ? AskedJpegChanges(source, io.Params(), options) : "";
    if (jpegToJpeg && !options.Reencode && asked.empty() &&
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
    // Said where the settings, not a full encode asked for, cost the blocks.
    if (!asked.empty() && !options.Reencode) outcome.Way += " (as asked: " + asked + ")";
    if (!refused.empty()) outcome.Way += " (the blocks could not be kept: " + refused + ")";
    // What the writer had to change or leave out.
    if (!io.Warning.empty()) outcome.Way += (outcome.Way.empty() ? "" : "; ") + io.Warning;
    return outcome;
}

} // namespace vellinor
