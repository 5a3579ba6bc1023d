/*
 * Reads a TIFF image's pixel data into a bitmap, one band of rows at a time: a strip, a row of
 * tiles, or a single tile. For each band, TPixelReader opens a TBlockRows for every block and
 * plane. A TBlockRows either reads uncompressed rows straight from the stream or hands the block's
 * bytes to a TTiffBlockDecoder. Separate planes are interleaved into one row, and blocks side by
 * side are bit-copied into a band buffer. Each data row then goes to the row converter, which
 * writes it into the bitmap. A block cut short is reported and keeps what it decoded; a decoder
 * error aborts the read.
 */
#include "io/tiff/TiffPixelReader.h"

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/TIOProgressRec.h"
#include "io/tiff/BitReversal.h"
#include "io/tiff/TiffImageTags.h"
#include "io/tiff/TiffRowConverter.h"
#include "io/tiff/TiffTags.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace vellinor {

using namespace tiff;

namespace {

using TResult = TTiffBlockDecoder::TResult;

// The rows of one block (a strip or tile of one plane).
class TBlockRows {
public:
    // An index outside the offsets or a negative offset leaves the block absent, so Next gives
    // NoData. An offset past the stream's end also marks the block cut. For compressed data the
    // byte count is used only while it fits: a missing, zero or negative count, or one that runs
    // past the end, becomes everything from the position to the end of the stream, and the last
    // case marks the block cut.
    TBlockRows(const TTiffPixelJob& job, int64_t index, int width, int samples, int64_t rowBytes,
               int rows)
        : fStream(*job.Stream), fRowBytes(rowBytes) {
        const TTiffImageTags& t = *job.Tags;
        if (index < 0 || static_cast<size_t>(index) >= t.Offsets.size()) return;
        const int64_t size = std::max<int64_t>(fStream.Size(), 0);
        const int64_t offset = t.Offsets[static_cast<size_t>(index)];
        if (offset < 0) return;
        if (offset > size - job.Base) {
            fCut = true;
            return;
        }
        const int64_t position = job.Base + offset;
        fPresent = true;
        TTiffCoding coding = job.Coding;
        // The decoder sees one plane's samples per pixel: all samples for chunky data, one for
        // planar data.
        coding.SamplesPerRowPixel = samples;
        if (coding.Compression == tcNone) {
            // Read straight from the stream, row by row.
            fStreamPosition = position;
            fReverse = coding.FillOrder == 2; // every byte, whatever the depth
            fRow.resize(static_cast<size_t>(rowBytes));
            return;
        }
        int64_t count = 0;
        if (t.HasByteCounts && static_cast<size_t>(index) < t.ByteCounts.size()) {
            count = t.ByteCounts[static_cast<size_t>(index)];
        }
        if (count > size - position) fCut = true;
        if (count <= 0 || count > size - position) count = size - position;
        fStream.Seek(position, TSeekOrigin::soBeginning);
        fDecoder = std::make_unique<TTiffBlockDecoder>(ReadBlock(fStream, count), coding, width,
                                                       rowBytes, rows);
    }

    // Each uncompressed row seeks to its own saved position, because the blocks of other planes
    // read the same stream between calls. A short read zero-fills the rest of the row and marks
    // the block cut.
    TResult Next(const uint8_t*& row) {
        if (!fPresent) return TResult::NoData;
        if (fDecoder) return fDecoder->NextRow(row);
        // Uncompressed: as many bytes as the rows take, whatever the count says.
        uint8_t* out = fRow.data();
        int64_t got = 0;
        if (fStream.Seek(fStreamPosition, TSeekOrigin::soBeginning) == fStreamPosition) {
            got = std::max<int64_t>(fStream.Read(out, fRowBytes), 0);
        }
        if (got < fRowBytes) {
            fCut = true;
            std::memset(out + got, 0, static_cast<size_t>(fRowBytes - got));
        }
        fStreamPosition += fRowBytes;
        if (fReverse) ReverseBits(fRow);
        row = out;
        return TResult::Row;
    }

    // Its data run past the end of the stream, or end before its rows do.
    bool Cut() const { return fCut || (fDecoder && fDecoder->RanOut()); }

private:
    TStream& fStream;
    int64_t fRowBytes;
    bool fPresent = false;
    bool fCut = false;
    std::unique_ptr<TTiffBlockDecoder> fDecoder;
    int64_t fStreamPosition = 0;
    bool fReverse = false;
    std::vector<uint8_t> fRow;
};

// Copies `bits` bits (a whole number of samples) between bit positions.
void CopyBits(uint8_t* dst, int64_t dstBit, const uint8_t* src, int64_t srcBit, int64_t bits) {
    // When both positions are byte-aligned, whole bytes go by memcpy and only the leftover bits
    // take the bit loop. Bits count from each byte's most significant bit. For example, 20 bits
    // from bit 0 to bit 16 copy 2 bytes, then 4 bits one at a time.
    if (dstBit % 8 == 0 && srcBit % 8 == 0) {
        const auto whole = static_cast<size_t>(bits / 8);
        std::memcpy(dst + dstBit / 8, src + srcBit / 8, whole);
        dstBit += static_cast<int64_t>(whole) * 8;
        srcBit += static_cast<int64_t>(whole) * 8;
        bits -= static_cast<int64_t>(whole) * 8;
    }
    for (int64_t i = 0; i < bits; ++i) {
        const int64_t s = srcBit + i, d = dstBit + i;
        const int bit = (src[s >> 3] >> (7 - (s & 7))) & 1;
        const auto mask = static_cast<uint8_t>(0x80 >> (d & 7));
        dst[d >> 3] = static_cast<uint8_t>(bit ? dst[d >> 3] | mask : dst[d >> 3] & ~mask);
    }
}

class TPixelReader {
public:
    TPixelReader(const TTiffPixelJob& job, TIOProgressRec& progress)
        : fJob(job), fTags(*job.Tags), fConverter(*job.Converter), fProgress(progress) {
        // Planar configuration 2 keeps each sample in its own plane of blocks; otherwise a single
        // plane holds all samples.
        fPlanes = fTags.Planar == 2 ? fTags.Samples : 1;
        // One data row may stand for several image rows, as the converter reports; the count is
        // kept at least 1.
        fRowsPerDataRow = std::max(fConverter.RowsPerDataRow(), 1);
        // Tiles without tile offsets or with no size are read as strips.
        fTiles =
            fTags.Tiled && !fTags.Offsets.empty() && fTags.TileWidth > 0 && fTags.TileLength > 0;
        fProgress.SetUnits(static_cast<int>(fTags.Height));
    }

    void Read() {
        // A single tile is read as one band of the image's full height, one block wide, at the
        // tile's own index.
        if (fJob.SingleTile >= 0) {
            ReadBand(0, static_cast<int>(fTags.Height), 1, fTags.TileWidth, fJob.SingleTile);
        } else if (fTiles) {
            // Tiles are read one row of tiles at a time. For example, a 1000×700 image in 256×256
            // tiles gives across 4 and down 3, and tile row 2 covers rows 512 to 699 (188 rows),
            // starting at tile index 8.
            const int64_t across = CeilDiv(fTags.Width, fTags.TileWidth);
            const int64_t down = CeilDiv(fTags.Height, fTags.TileLength);
            for (int64_t ty = 0; ty < down && !fProgress.Aborted(); ++ty) {
                const int64_t y0 = SaturatingMul(ty, fTags.TileLength);
                const int rows = static_cast<int>(std::min(fTags.TileLength, fTags.Height - y0));
                ReadBand(static_cast<int>(y0), rows, across, fTags.TileWidth,
                         SaturatingMul(ty, across));
            }
        } else {
            const int64_t rps = std::max<int64_t>(fTags.RowsPerStrip, 1);
            // The last strip may be short: 100 rows at 32 rows per strip give 4 strips, the last
            // holding 4 rows.
            const int64_t strips = CeilDiv(fTags.Height, rps);
            for (int64_t s = 0; s < strips && !fProgress.Aborted(); ++s) {
                const int64_t y0 = SaturatingMul(s, rps);
                const int rows = static_cast<int>(std::min(rps, fTags.Height - y0));
                ReadBand(static_cast<int>(y0), rows, 1, fTags.Width, s);
            }
        }
    }

private:
    // Bytes of a block row of `pixels` pixels of one plane.
    int64_t PlaneRowBytes(int64_t pixels) const {
        if (fPlanes == 1) return fConverter.DataRowBytes(pixels);
        // A plane's row holds one sample per pixel, rounded up to whole bytes; for example, 10
        // pixels of 12 bits take 15 bytes.
        return CeilDiv(SaturatingMul(pixels, fTags.Bits), 8);
    }

    // Rows y0 .. y0 + rows - 1, made of `across` blocks of blockWidth pixels
    // side by side, the first being block firstIndex (of plane 0).
    void ReadBand(int y0, int rows, int64_t across, int64_t blockWidth, int64_t firstIndex) {
        const int dataRows = static_cast<int>(CeilDiv(rows, fRowsPerDataRow));
        // In tiled reading, each decoder is told a full tile's data rows even in the last tile
        // row, where fewer are kept, since the tile still holds them all.
        const int blockDataRows = fTiles && fJob.SingleTile < 0
                                      ? static_cast<int>(std::min<int64_t>(
                                            CeilDiv(fTags.TileLength, fRowsPerDataRow), INT32_MAX))
                                      : dataRows;
        // Plane p's blocks follow plane 0's at p times this count.
        const int64_t blocksPerPlane = fTiles ? TilesPerPlane() : StripsPerPlane();
        const int64_t blockRowBytes = PlaneRowBytes(blockWidth);
        const int64_t pixelRowBytes = fConverter.DataRowBytes(blockWidth);
        // A band made of one block as wide as the image converts each row straight from the block.
        // Any other band is gathered in fBand and converted only after all its blocks are read.
        const bool single = across == 1 && blockWidth == fTags.Width;
        const int64_t bandRowBytes = fConverter.DataRowBytes(across * blockWidth);
        // The zero fill leaves zeros where a block is absent or ends early.
        if (!single) fBand.assign(static_cast<size_t>(bandRowBytes) * dataRows, 0);
        fInterleaved.resize(static_cast<size_t>(pixelRowBytes));
        // Rows that no block delivered are never converted, so the bitmap keeps whatever it held
        // there.
        std::vector<bool> rowHasData(static_cast<size_t>(dataRows), false);

        for (int64_t bx = 0; bx < across; ++bx) {
            std::vector<std::unique_ptr<TBlockRows>> planes;
            for (int p = 0; p < fPlanes; ++p) {
                const int64_t index = firstIndex + bx + p * blocksPerPlane;
                planes.push_back(std::make_unique<TBlockRows>(
                    fJob, index, static_cast<int>(blockWidth), fPlanes == 1 ? fTags.Samples : 1,
                    blockRowBytes, blockDataRows));
            }
            for (int r = 0; r < dataRows; ++r) {
                const uint8_t* row = nullptr;
                const TResult result = NextRow(planes, blockWidth, row);
                if (std::any_of(planes.begin(), planes.end(),
                                [](const auto& p) { return p->Cut(); })) {
                    // The file ends inside this block: what was decoded stays.
                    fProgress.Truncated(y0 + r * fRowsPerDataRow, fTags.Height);
                }
                if (result == TResult::Error) {
                    fProgress.Abort();
                    return;
                }
                // An absent block's rows are skipped rather than treated as errors.
                if (result == TResult::NoData) continue;
                if (single) {
                    fConverter.Convert(row, y0 + r * fRowsPerDataRow, *fJob.Bitmap, fJob.Alpha);
                    if (!CountRows(y0 + r * fRowsPerDataRow)) return;
                    continue;
                }
                rowHasData[static_cast<size_t>(r)] = true;
                // Block bx starts where bx blocks' worth of pixels end.
                const int64_t at = fConverter.DataRowBits(bx * blockWidth);
                // The rightmost tile may pass the image's edge; its bits are cut at the end of the
                // band row.
                const int64_t bits =
                    std::min(fConverter.DataRowBits(blockWidth), bandRowBytes * 8 - at);
                CopyBits(fBand.data() + static_cast<size_t>(r) * static_cast<size_t>(bandRowBytes),
                         at, row, 0, bits);
            }
        }
        if (single) return;
        for (int r = 0; r < dataRows; ++r) {
            if (!rowHasData[static_cast<size_t>(r)]) continue;
            fConverter.Convert(fBand.data() +
                                   static_cast<size_t>(r) * static_cast<size_t>(bandRowBytes),
                               y0 + r * fRowsPerDataRow, *fJob.Bitmap, fJob.Alpha);
            if (!CountRows(y0 + r * fRowsPerDataRow)) return;
        }
    }

    // The next row of the block, planes interleaved into one.
    TResult NextRow(std::vector<std::unique_ptr<TBlockRows>>& planes, int64_t width,
                    const uint8_t*& row) {
        if (fPlanes == 1) return planes[0]->Next(row);
        bool any = false;
        // The row is zeroed first because the sub-byte path ORs samples in and a missing plane
        // must read as zeros.
        std::fill(fInterleaved.begin(), fInterleaved.end(), 0);
        for (int p = 0; p < fPlanes; ++p) {
            const uint8_t* plane = nullptr;
            const TResult result = planes[static_cast<size_t>(p)]->Next(plane);
            if (result == TResult::Error) return result;
            if (result == TResult::NoData) continue;
            any = true;
            const int bits = fTags.Bits;
            // Whole-byte samples are copied with a stride spanning all planes; with 3 planes of
            // 16-bit samples, plane 1's pixel x lands at byte 6x + 2.
            if (bits % 8 == 0) {
                const int bytes = bits / 8;
                const int stride = bytes * fPlanes;
                uint8_t* out = fInterleaved.data() + p * bytes;
                for (int64_t x = 0; x < width; ++x)
                    std::memcpy(out + x * stride, plane + x * bytes, static_cast<size_t>(bytes));
            } else if (8 % bits == 0) {
                InterleaveSubByte(plane, width, p);
            } else {
                for (int64_t x = 0; x < width; ++x)
                    CopyBits(fInterleaved.data(), (x * fPlanes + p) * bits, plane, x * bits, bits);
            }
        }
        row = fInterleaved.data();
        // NoData only when no plane delivered; a plane missing from an otherwise present row stays
        // zeros.
        return any ? TResult::Row : TResult::NoData;
    }

    // Plane p's 1, 2 or 4-bit samples into the zeroed interleaved row, a
    // sample at a time without the general bit copy (files of many 1-bit
    // planes are otherwise slow).
    void InterleaveSubByte(const uint8_t* plane, int64_t width, int p) {
        const int bits = fTags.Bits;
        const int mask = (1 << bits) - 1;
        uint8_t* out = fInterleaved.data();
        for (int64_t x = 0; x < width; ++x) {
            const int64_t from = x * bits;
            // With 2-bit samples and 3 planes, pixel 5 of plane 1 is read at bit 10 (byte 1, shift
            // 4) and written at bit 32 (byte 4, shift 6).
            const int v = (plane[from >> 3] >> (8 - bits - (from & 7))) & mask;
            const int64_t to = (x * fPlanes + p) * bits;
            out[to >> 3] = static_cast<uint8_t>(out[to >> 3] | v << (8 - bits - (to & 7)));
        }
    }

    // The count rises to the last image row this data row covers, clipped to the height, and never
    // drops. A false from the progress report ends the band.
    bool CountRows(int y) {
        fRowsDone =
            std::max(fRowsDone, std::min<int>(y + fRowsPerDataRow, static_cast<int>(fTags.Height)));
        return fProgress.ReportUnitIfChanged(fRowsDone, fLastPercent);
    }

    int64_t StripsPerPlane() const {
        const int64_t rps = std::max<int64_t>(fTags.RowsPerStrip, 1);
        return CeilDiv(fTags.Height, rps);
    }
    int64_t TilesPerPlane() const {
        // A single tile, or strips read in place of tiles, leaves each plane one block apart in
        // the tile case.
        if (fJob.SingleTile >= 0 || !fTiles) return 1;
        return SaturatingMul(CeilDiv(fTags.Width, fTags.TileWidth),
                             CeilDiv(fTags.Height, fTags.TileLength));
    }

    const TTiffPixelJob& fJob;
    const TTiffImageTags& fTags;
    TTiffRowConverter& fConverter;
    TIOProgressRec& fProgress;
    int fPlanes = 1;
    bool fTiles = false;
    int fRowsPerDataRow = 1;
    int fRowsDone = 0;
    int fLastPercent = -1;
    std::vector<uint8_t> fBand;
    std::vector<uint8_t> fInterleaved;
};

} // namespace

// Each call builds a fresh reader, so no band buffer or progress count carries over between
// images.
void ReadTiffPixels(const TTiffPixelJob& job, TIOProgressRec& progress) {
    TPixelReader reader(job, progress);
    reader.Read();
}

} // namespace vellinor
