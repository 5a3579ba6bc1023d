/*
 * Turns one image directory into a TTiffImageTags record. Each tag is read through the directory's
 * Int, Real, Ints, Bytes and Text accessors, with the TIFF default as the fallback, and integer
 * values are clamped into the range their field can hold. The block geometry comes from width,
 * height, tiling, rows per strip and planar configuration. BlocksNeeded then caps how many offsets
 * and byte counts are read, so a huge count in the file never yields a huge vector. With
 * tileAsImage the tile size replaces the image size only after the offsets are read, so the block
 * count still follows the full image.
 */
#include "io/tiff/TiffImageTags.h"

#include "io/tiff/TiffDirectory.h"
#include "io/tiff/TiffTags.h"

#include <algorithm>

namespace vellinor {

using namespace tiff;

namespace {

// Clamps the 64-bit file value into [lo, hi] before narrowing to int, so for example 70000 with hi
// 65535 becomes 65535 instead of wrapping.
int Small(int64_t v, int lo, int hi) {
    return static_cast<int>(std::clamp<int64_t>(v, lo, hi));
}

// a / b rounded up, for any non-negative a and positive b (file values reach
// the whole 64-bit range, so a + b - 1 could overflow).
int64_t CeilDiv(int64_t a, int64_t b) {
    // Example: CeilDiv(10, 4) is 2 + 1 = 3 and CeilDiv(8, 4) is 2 + 0 = 2. In this file b is a
    // tile size already checked positive, or a RowsPerStrip raised to at least 1.
    return a / b + (a % b != 0 ? 1 : 0);
}

// Blocks (strips or tiles) the geometry needs, capped.
size_t BlocksNeeded(const TTiffImageTags& t) {
    // Across and down are each capped before multiplying, so their product stays at most 2^48. The
    // final count is capped at 2^24 blocks.
    constexpr int64_t kCap = int64_t{1} << 24;
    // With separate planes (PlanarConfiguration 2) each sample has its own set of blocks. Samples
    // of 0 makes the product 0, which the final clamp raises to 1.
    const int64_t planes = t.Planar == 2 ? t.Samples : 1;
    int64_t blocks = 1;
    if (t.Tiled && t.TileWidth > 0 && t.TileLength > 0) {
        const int64_t across = CeilDiv(t.Width, t.TileWidth);
        const int64_t down = CeilDiv(t.Height, t.TileLength);
        blocks = std::min(across, kCap) * std::min(down, kCap);
    } else {
        // Strips: Height 100 with RowsPerStrip 30 gives 4 strips; a RowsPerStrip of 0 is taken as
        // 1 here.
        blocks = CeilDiv(t.Height, std::max<int64_t>(t.RowsPerStrip, 1));
    }
    // Never less than 1, even for a zero-sized image, so Ints is always asked for at least one
    // offset.
    return static_cast<size_t>(std::clamp<int64_t>(std::min(blocks, kCap) * planes, 1, kCap));
}

} // namespace

TTiffImageTags ReadTiffImageTags(const TTiffDirectory& d, bool tileAsImage) {
    TTiffImageTags t;
    // Negative sizes become 0.
    t.TileWidth = std::max<int64_t>(d.Int(tgTileWidth, 0), 0);
    t.TileLength = std::max<int64_t>(d.Int(tgTileLength, 0), 0);
    // Either tile tag alone marks the image tiled, but BlocksNeeded counts strips unless both tile
    // sizes are positive.
    t.Tiled = d.Has(tgTileWidth) || d.Has(tgTileLength);
    t.Width = std::max<int64_t>(d.Int(tgImageWidth, 0), 0);
    t.Height = std::max<int64_t>(d.Int(tgImageLength, 0), 0);
    t.Samples = Small(d.Int(tgSamplesPerPixel, 1), 0, 65535);
    // At most 64 BitsPerSample values are read. Bits takes the first of them, or 1 when the tag is
    // absent.
    const std::vector<int64_t> bits = d.Ints(tgBitsPerSample, 64);
    t.Bits = bits.empty() ? 1 : Small(bits[0], 0, 65535);
    // Values past SamplesPerPixel describe no sample; libtiff reads the
    // first SamplesPerPixel of them.
    const auto described =
        bits.begin() +
        std::min<std::ptrdiff_t>(std::max(t.Samples, 1), static_cast<std::ptrdiff_t>(bits.size()));
    // Only the described values are compared: Samples 3 with values 8, 8, 8, 16 leaves BitsDiffer
    // false.
    t.BitsDiffer = std::any_of(bits.begin(), described, [&](int64_t b) { return b != bits[0]; });
    t.SampleFormat = Small(d.Int(tgSampleFormat, 1), 0, 65535);
    t.Photometric = Small(d.Int(tgPhotometric, 2), 0, 65535);
    t.HasPhotometric = d.Has(tgPhotometric);
    t.Planar = Small(d.Int(tgPlanarConfig, 1), 0, 65535);
    t.Orientation = Small(d.Int(tgOrientation, 1), 0, 65535);
    t.Compression = Small(d.Int(tgCompression, 1), 0, 65535);
    t.Predictor = Small(d.Int(tgPredictor, 1), 0, 65535);
    t.FillOrder = Small(d.Int(tgFillOrder, 1), 0, 65535);
    // These options are bit flags, so they are kept up to INT32_MAX instead of 65535.
    t.T4Options = Small(d.Int(tgT4Options, 0), 0, INT32_MAX);
    t.T6Options = Small(d.Int(tgT6Options, 0), 0, INT32_MAX);
    // 0 and values beyond the height (-1 among them) mean one strip.
    const int64_t rows = d.Int(tgRowsPerStrip, t.Height);
    t.RowsPerStrip = rows <= 0 || rows > t.Height ? t.Height : rows;
    t.ResolutionUnit = Small(d.Int(tgResolutionUnit, 2), 0, 65535);
    t.HasXResolution = d.Has(tgXResolution);
    t.HasYResolution = d.Has(tgYResolution);
    // Real gives a rational as numerator / denominator. An absent resolution reads 0 and is told
    // apart by the Has flags above.
    t.XResolution = d.Real(tgXResolution, 0);
    t.YResolution = d.Real(tgYResolution, 0);
    t.XPosition = d.Real(tgXPosition, 0);
    t.YPosition = d.Real(tgYPosition, 0);
    t.InkSet = Small(d.Int(tgInkSet, 1), 0, 65535);
    t.NumberOfInks = Small(d.Int(tgNumberOfInks, 4), 0, 65535);
    // At most 10 ExtraSamples kinds are kept.
    for (int64_t kind : d.Ints(tgExtraSamples, 10))
        t.ExtraSamples.push_back(Small(kind, 0, 65535));
    t.HasSubsampling = d.Has(tgYCbCrSubSampling);
    // Index 0 is the horizontal factor and index 1 the vertical one. A missing or zero factor
    // becomes 2 below, the TIFF default.
    t.SubsamplingH = Small(d.Int(tgYCbCrSubSampling, 2, 0), 0, 65535);
    t.SubsamplingV = Small(d.Int(tgYCbCrSubSampling, 2, 1), 0, 65535);
    if (t.SubsamplingH == 0) t.SubsamplingH = 2;
    if (t.SubsamplingV == 0) t.SubsamplingV = 2;

    // Must come after Width, Height, the tile sizes, RowsPerStrip, Samples and Planar are set,
    // because BlocksNeeded reads them from t.
    const size_t blocks = BlocksNeeded(t);
    // If TileOffsets is present, the tile tags are used for both offsets and byte counts, even
    // when the image was not judged tiled.
    const bool tileOffsets = d.Has(tgTileOffsets);
    t.Offsets = d.Ints(tileOffsets ? tgTileOffsets : tgStripOffsets, blocks);
    const uint16_t countsTag = tileOffsets ? tgTileByteCounts : tgStripByteCounts;
    t.HasByteCounts = d.Has(countsTag);
    t.ByteCounts = d.Ints(countsTag, blocks);

    // The sizes are replaced only after the offsets are read, so the block count above follows the
    // directory's own geometry.
    if (tileAsImage) {
        t.Width = t.TileWidth;
        t.Height = t.TileLength;
        t.RowsPerStrip = t.Height;
    }

    t.JpegTables = d.Bytes(tgJpegTables);
    // The map has three channels of 2^Bits entries each, so the read is capped at 3 << Bits
    // values, which is 768 for 8 bits. Bits above 16 reads no colour map.
    if (t.Photometric == tpPalette && t.Bits >= 1 && t.Bits <= 16) {
        t.ColorMap = d.Ints(tgColorMap, size_t{3} << t.Bits);
    }
    t.JpegProc = Small(d.Int(tgJpegProc, 1), 0, 65535);
    t.HasJpegInterchangeFormat = d.Has(tgJpegInterchangeFormat);
    t.JpegInterchangeFormat = std::max<int64_t>(d.Int(tgJpegInterchangeFormat, 0), 0);
    t.JpegInterchangeFormatLength = std::max<int64_t>(d.Int(tgJpegInterchangeFormatLength, 0), 0);
    // Old-style JPEG gives one table offset per component; at most 4 are read.
    t.JpegQTables = d.Ints(tgJpegQTables, 4);
    t.JpegDCTables = d.Ints(tgJpegDCTables, 4);
    t.JpegACTables = d.Ints(tgJpegACTables, 4);
    t.JpegRestartInterval = Small(d.Int(tgJpegRestartInterval, 0), 0, 65535);
    t.Software = d.Text(tgSoftware);
    return t;
}

} // namespace vellinor
