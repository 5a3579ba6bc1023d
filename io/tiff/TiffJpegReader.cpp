// Reading JPEG compressed TIFF images through the JPEG codec's reader.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/JpegCodec.h"
#include "io/jpeg/JpegStreamScan.h"
#include "io/tiff/TiffImageTags.h"
#include "io/tiff/TiffJpeg.h"
#include "io/tiff/TiffTags.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

namespace vellinor {

using namespace tiff;

namespace {

// Copies the first `rows` rows of piece into bitmap at (x0, y0), clipped.
void Place(TIEBitmap& piece, int rows, TIEBitmap& bitmap, int64_t x0, int64_t y0) {
    // Copies only when both bitmaps are ie24RGB (3 bytes per pixel). Any other format leaves the
    // bitmap untouched.
    if (piece.PixelFormat() != ie24RGB || bitmap.PixelFormat() != ie24RGB) return;
    // Cut to what fits from x0: a 256-wide tile at x0 = 768 in a 1000-wide bitmap copies 232
    // pixels.
    const int64_t width = std::min<int64_t>(piece.Width(), bitmap.Width() - x0);
    // rows limits the copy to the rows the decoder produced, which can be fewer than the piece's
    // height.
    const int64_t height = std::min<int64_t>({rows, piece.Height(), bitmap.Height() - y0});
    // A non-positive width would turn into a huge size_t byte count below, so the function returns
    // here. A non-positive height only leaves the loop empty.
    if (width <= 0) return;
    for (int64_t y = 0; y < height; ++y) {
        std::memcpy(bitmap.Row(static_cast<int>(y0 + y)) + 3 * x0, piece.Row(static_cast<int>(y)),
                    static_cast<size_t>(width) * 3);
    }
}

// The bytes of block `index` (offset and count from the tags, cut to the stream).
std::vector<uint8_t> BlockBytes(const TTiffJpegSource& source, size_t index) {
    const TTiffImageTags& t = *source.Tags;
    TStream& stream = *source.Stream;
    // An index past the offsets gives no bytes.
    if (index >= t.Offsets.size()) return {};
    const int64_t size = std::max<int64_t>(stream.Size(), 0);
    const int64_t offset = t.Offsets[index];
    // The offset is relative to base and must land inside the stream, which is checked as offset <
    // size - base.
    if (offset < 0 || offset >= size - source.Base) return {};
    const int64_t position = source.Base + offset;
    int64_t count = t.HasByteCounts && index < t.ByteCounts.size() ? t.ByteCounts[index] : 0;
    // A missing, zero, negative or oversized count means reading to the stream end: with size
    // 1000, position 600 and count 900, the read takes 400 bytes.
    if (count <= 0 || count > size - position) count = size - position;
    stream.Seek(position, TSeekOrigin::soBeginning);
    return ReadBlock(stream, count);
}

std::vector<uint8_t> BytesAt(TStream& stream, int64_t position, int64_t count) {
    const int64_t size = std::max<int64_t>(stream.Size(), 0);
    // Gives nothing when the start lies outside the stream or nothing is asked for. A count past
    // the end is shortened, so callers compare the size they get with what they asked for.
    if (position < 0 || position >= size || count <= 0) return {};
    stream.Seek(position, TSeekOrigin::soBeginning);
    return ReadBlock(stream, std::min(count, size - position));
}

// Old-style JPEG of the first kind: no interchange-format stream, the
// tables in their own tags and the strips only entropy-coded data, one scan
// over the whole image. Builds the stream the JPEG reader takes: the tables,
// a baseline frame and a scan header from the tags, then the strips.
class TOldJpegStream {
public:
    // Keeps a reference to the source, so the source must outlive Build.
    explicit TOldJpegStream(const TTiffJpegSource& source) : fSource(source) {}

    // Writes segments into fOut in the order a baseline JPEG needs: SOI, DQT, DHT, DRI, SOF0, SOS,
    // then every strip's bytes as the single scan's entropy-coded data, then EOI. Returns empty
    // when any table cannot be read in full.
    std::vector<uint8_t> Build() {
        const TTiffImageTags& t = *fSource.Tags;
        // The frame gets 1 to 4 components whatever SamplesPerPixel says.
        const int components = std::clamp(t.Samples, 1, 4);
        Marker(0xD8);
        // Each QTables entry is the offset of a 64-byte table. Table i is written with the single
        // byte i before it, which means 8-bit precision and destination id i.
        for (int i = 0; i < static_cast<int>(t.JpegQTables.size()); ++i) {
            const std::vector<uint8_t> table =
                BytesAt(*fSource.Stream, fSource.Base + t.JpegQTables[static_cast<size_t>(i)], 64);
            if (table.size() != 64) return {};
            Segment(0xDB, {static_cast<uint8_t>(i)}, table);
        }
        // The class goes in the high nibble of the DHT table byte: 0 for DC, 1 for AC.
        if (!HuffmanTables(t.JpegDCTables, 0x00) || !HuffmanTables(t.JpegACTables, 0x10)) return {};
        // DRI is written only for a positive interval, as a big-endian 16-bit value.
        if (t.JpegRestartInterval > 0) {
            Segment(0xDD,
                    {static_cast<uint8_t>(t.JpegRestartInterval >> 8),
                     static_cast<uint8_t>(t.JpegRestartInterval)},
                    {});
        }
        // SOF0 body: precision 8, then height and width as big-endian 16-bit values (only their
        // low 16 bits are kept), then the component count. Each component then appends its id, its
        // sampling factors and its quantization table id.
        std::vector<uint8_t> frame = {8,
                                      static_cast<uint8_t>(t.Height >> 8),
                                      static_cast<uint8_t>(t.Height),
                                      static_cast<uint8_t>(t.Width >> 8),
                                      static_cast<uint8_t>(t.Width),
                                      static_cast<uint8_t>(components)};
        std::vector<uint8_t> scan = {static_cast<uint8_t>(components)};
        for (int c = 0; c < components; ++c) {
            // Luma carries the subsampling of YCbCr data.
            const bool luma = c == 0 && t.Photometric == tpYCbCr && components == 3;
            // With YCbCr subsampling 2, 2, luma gets factors 0x22 and chroma 0x11, so the decoder
            // upsamples chroma twice in each direction.
            const int h = luma ? std::clamp(t.SubsamplingH, 1, 4) : 1;
            const int v = luma ? std::clamp(t.SubsamplingV, 1, 4) : 1;
            frame.insert(frame.end(),
                         {static_cast<uint8_t>(c + 1), static_cast<uint8_t>(h << 4 | v),
                          TableOf(t.JpegQTables, c)});
            // Each scan entry is the component id, then a byte with the DC table id in the high
            // nibble and the AC table id in the low nibble.
            scan.insert(scan.end(), {static_cast<uint8_t>(c + 1),
                                     static_cast<uint8_t>(TableOf(t.JpegDCTables, c) << 4 |
                                                          TableOf(t.JpegACTables, c))});
        }
        Segment(0xC0, frame, {});
        // Spectral selection 0 to 63 and no successive approximation, which makes a sequential
        // scan.
        scan.insert(scan.end(), {0, 63, 0});
        Segment(0xDA, scan, {});
        // Strips are joined back to back into one scan. A strip that cannot be read adds nothing.
        for (size_t i = 0; i < t.Offsets.size(); ++i) {
            const std::vector<uint8_t> strip = BlockBytes(fSource, i);
            fOut.insert(fOut.end(), strip.begin(), strip.end());
        }
        Marker(0xD9);
        return fOut;
    }

private:
    // The table a component uses: its own, else the last one given.
    static uint8_t TableOf(const std::vector<int64_t>& tables, int component) {
        // With two tables, components 0, 1 and 2 use ids 0, 1 and 1. With no tables, every
        // component uses id 0.
        if (tables.empty()) return 0;
        return static_cast<uint8_t>(
            std::min<size_t>(static_cast<size_t>(component), tables.size() - 1));
    }
    // Each table: 16 code counts, then that many values.
    bool HuffmanTables(const std::vector<int64_t>& offsets, uint8_t tableClass) {
        for (size_t i = 0; i < offsets.size(); ++i) {
            const std::vector<uint8_t> counts =
                BytesAt(*fSource.Stream, fSource.Base + offsets[i], 16);
            // A short read of the counts or of the symbols fails the whole build.
            if (counts.size() != 16) return false;
            int values = 0;
            for (uint8_t n : counts)
                values += n;
            // A JPEG Huffman table holds at most 256 symbols, and this limit also bounds the read
            // below.
            if (values > 256) return false;
            const std::vector<uint8_t> symbols =
                BytesAt(*fSource.Stream, fSource.Base + offsets[i] + 16, values);
            if (static_cast<int>(symbols.size()) != values) return false;
            // The table byte carries the class in the high nibble and the id i in the low nibble.
            std::vector<uint8_t> body = {static_cast<uint8_t>(tableClass | i)};
            body.insert(body.end(), counts.begin(), counts.end());
            Segment(0xC4, body, symbols);
        }
        return true;
    }
    void Marker(uint8_t marker) { fOut.insert(fOut.end(), {0xFF, marker}); }
    void Segment(uint8_t marker, const std::vector<uint8_t>& head,
                 const std::vector<uint8_t>& tail) {
        Marker(marker);
        // The length covers the two length bytes and the body, but not the marker.
        const size_t length = 2 + head.size() + tail.size();
        fOut.insert(fOut.end(), {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        fOut.insert(fOut.end(), head.begin(), head.end());
        fOut.insert(fOut.end(), tail.begin(), tail.end());
    }

    const TTiffJpegSource& fSource;
    std::vector<uint8_t> fOut;
};

// Whether the first strip holds a JPEG stream of its own (FF D8).
bool StripStartsAStream(const TTiffJpegSource& source) {
    const TTiffImageTags& t = *source.Tags;
    if (t.Offsets.empty()) return false;
    // Fewer than two readable bytes at the first strip means no.
    const std::vector<uint8_t> head = BytesAt(*source.Stream, source.Base + t.Offsets[0], 2);
    return head.size() == 2 && head[0] == 0xFF && head[1] == 0xD8;
}

} // namespace

// Maps Photometric to the codec's colour space numbers: RGB 0, both grey kinds 1, YCbCr 2,
// separated 3, anything else -1. PhotometricOfJpegColorSpace maps these back, giving BlackIsZero
// for 1.
int JpegColorSpaceOfPhotometric(int photometric) {
    switch (photometric) {
    case tpRgb:
        return 0;
    case tpWhiteIsZero:
    case tpBlackIsZero:
        return 1;
    case tpYCbCr:
        return 2;
    case tpSeparated:
        return 3;
    default:
        return -1;
    }
}

void ReadTiffJpeg(const TTiffJpegSource& source, TIOProgressRec& progress) {
    const TTiffImageTags& t = *source.Tags;
    TIEBitmap& bitmap = *source.Bitmap;
    // Tiles are used only when both tile sizes are positive and offsets exist. Otherwise blocks
    // are strips spanning the full width.
    const bool tiled = t.Tiled && t.TileWidth > 0 && t.TileLength > 0 && !t.Offsets.empty();
    const int64_t blockWidth = tiled ? t.TileWidth : t.Width;
    // A strip is at least one row high, so the division below has a positive divisor.
    const int64_t blockHeight = tiled ? t.TileLength : std::max<int64_t>(t.RowsPerStrip, 1);
    const int64_t across = CeilDiv(t.Width, blockWidth);
    const int64_t down = CeilDiv(t.Height, blockHeight);
    // Blocks are in row-major order: block b sits at column b % across and row b / across.
    const int64_t blocks = SaturatingMul(across, down);

    TJpegReadOptions options;
    options.ScanIcc = false;
    options.ApplyIcc = false;
    options.ParseMetadata = false;
    options.InvertCmyk = true;
    // Tells the codec the data's colour space from Photometric, with -1 when nothing matches.
    options.DataColorSpace = JpegColorSpaceOfPhotometric(t.Photometric);
    bool anyRows = false;
    for (int64_t b = 0; b < blocks && !progress.Aborted(); ++b) {
        std::vector<uint8_t> data = BlockBytes(source, static_cast<size_t>(b));
        // A block with no readable bytes is skipped, and its area keeps whatever the bitmap held.
        if (data.empty()) continue;
        TSpanStream block{std::span<const uint8_t>(data)};
        TSpanStream tables{std::span<const uint8_t>(t.JpegTables)};
        // The JPEGTables tables are handed over with each block, which is an abbreviated
        // datastream without its own tables.
        options.TablesStream = t.JpegTables.empty() ? nullptr : &tables;
        TIOParamsVals params;
        bool failed = false;
        // Each block gets its own progress record and a local abort flag, so a failing block
        // neither stops the loop nor aborts the caller's read.
        TIOProgressRec own;
        own.AbortFlagRef = &failed;
        TIEBitmap piece;
        const int rows = ReadJpegStream(block, piece, params, own, options);
        if (rows > 0) {
            anyRows = true;
            // A block that broke off partway still places the rows it produced.
            Place(piece, rows, bitmap, b % across * blockWidth, b / across * blockHeight);
        }
        // With 8 blocks the reports are 12, 25, 37 and so on, up to 100.
        progress.Report(static_cast<int>((b + 1) * 100 / blocks));
    }
    if (!anyRows) progress.Abort();
}

void ReadTiffOldJpeg(const TTiffJpegSource& source, TIOProgressRec& progress) {
    const TTiffImageTags& t = *source.Tags;
    TStream& stream = *source.Stream;
    TIEBitmap& bitmap = *source.Bitmap;
    TJpegReadOptions options;
    options.ScanIcc = false;
    options.ApplyIcc = true;
    options.ParseMetadata = false;
    // With its subsampling tagged, libtiff hands old-style JPEG's chroma on
    // as it is stored, each sample repeated over its block, and readers
    // convert that; without the tag libjpeg upsamples it smoothly.
    options.FancyUpsampling = !t.HasSubsampling;

    // The layout with tables in tags is chosen only when there is no JPEGInterchangeFormat tag,
    // QTables offsets exist, and the first strip does not begin with SOI itself.
    if (!t.HasJpegInterchangeFormat && !t.JpegQTables.empty() && !StripStartsAStream(source)) {
        std::vector<uint8_t> data = TOldJpegStream(source).Build();
        if (data.empty()) {
            progress.Fail("the old-style JPEG tables of this TIFF cannot be read");
            return;
        }
        TSpanStream jpeg{std::span<const uint8_t>(data)};
        TIOParamsVals params;
        // Decodes straight into the caller's bitmap and reports through the caller's progress.
        ReadJpegStream(jpeg, bitmap, params, progress, options);
        return;
    }

    // The stream starts at JPEGInterchangeFormat when that is non-zero, or else at the first
    // strip. Both are relative to base.
    if (!t.HasByteCounts || t.ByteCounts.empty()) {
        // One JPEG for the image, as long as it says it is.
        const int64_t start = t.JpegInterchangeFormat != 0 || t.Offsets.empty()
                                  ? source.Base + t.JpegInterchangeFormat
                                  : source.Base + t.Offsets[0];
        const int64_t size = std::max<int64_t>(stream.Size(), 0);
        // A start outside the stream returns with the bitmap untouched and no failure reported.
        if (start < 0 || start >= size) return;
        // The seek puts the stream at start before JpegStreamLength runs.
        stream.Seek(start, TSeekOrigin::soBeginning);
        const int64_t length = JpegStreamLength(stream);
        // A length that is not positive, or that runs past the stream end, stops before decoding.
        if (length <= 0 || start + length > size) return;
        std::vector<uint8_t> data = BytesAt(stream, start, length);
        TSpanStream jpeg{std::span<const uint8_t>(data)};
        // Only this whole-image stream has its ICC data scanned.
        options.ScanIcc = true;
        TIOParamsVals params;
        ReadJpegStream(jpeg, bitmap, params, progress, options);
        return;
    }

    // One JPEG per strip: the interchange-format header bytes, for later
    // strips the segment that begins the first strip, then the strip.
    const std::vector<uint8_t> header =
        t.JpegInterchangeFormatLength > 0
            ? BytesAt(stream, source.Base + t.JpegInterchangeFormat, t.JpegInterchangeFormatLength)
            : std::vector<uint8_t>{};
    std::vector<uint8_t> firstSegment;
    if (!t.Offsets.empty()) {
        // The first segment's size is its 16-bit length plus the 2 marker bytes: the bytes FF C4
        // 00 1F give 33. Strips after the first get this copy inserted after the header.
        const std::vector<uint8_t> head = BytesAt(stream, source.Base + t.Offsets[0], 4);
        if (head.size() == 4) {
            firstSegment =
                BytesAt(stream, source.Base + t.Offsets[0], ((head[2] << 8) | head[3]) + 2);
        }
    }
    const int64_t rowsPerStrip = std::max<int64_t>(t.RowsPerStrip, 1);
    options.MaxRows = static_cast<int>(std::min<int64_t>(rowsPerStrip, INT32_MAX));
    const size_t strips = t.Offsets.size();
    for (size_t i = 0; i < strips && !progress.Aborted(); ++i) {
        std::vector<uint8_t> data = header;
        if (i > 0) data.insert(data.end(), firstSegment.begin(), firstSegment.end());
        const std::vector<uint8_t> strip = BlockBytes(source, i);
        data.insert(data.end(), strip.begin(), strip.end());
        TSpanStream jpeg{std::span<const uint8_t>(data)};
        TIOParamsVals params;
        // With one strip the caller's record is used directly. With several, a record shares only
        // the abort flag, so the caller gets progress only from the per-strip report below.
        TIOProgressRec shared;
        shared.AbortFlagRef = progress.AbortFlagRef;
        TIOProgressRec& used = strips == 1 ? progress : shared;
        // The flag is read before the decode so that it is cleared only when this strip raised it.
        // More than half the rows counts as success: for 16-row strips that means over 8.
        const bool abortedBefore = progress.Aborted();
        TIEBitmap piece;
        const int rows = ReadJpegStream(jpeg, piece, params, used, options);
        // A strip that mostly decoded counts as read.
        if (!abortedBefore && rows > rowsPerStrip / 2 && progress.AbortFlagRef != nullptr) {
            *progress.AbortFlagRef = false;
        }
        // Strip i starts at row i * rowsPerStrip; Place clips at the bottom of the bitmap.
        Place(piece, rows, bitmap, 0, static_cast<int64_t>(i) * rowsPerStrip);
        // Reported before the strip counts as done, so 4 strips report 0, 25, 50 and 75.
        progress.Report(static_cast<int>(static_cast<double>(i) / strips * 100));
    }
}

} // namespace vellinor
