// Reading GIF files: the blocks in file order, every image counted, the
// selected one decoded into the bitmap.

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/gif/GifCodec.h"
#include "io/gif/GifColorTable.h"
#include "io/gif/GifLzw.h"
#include "io/gif/GifSubBlocks.h"
#include "platform/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace vellinor {

namespace {

// These are the introducer bytes and extension labels as they appear in the stream. Read ignores
// any introducer byte other than the three block ones and goes on with the next byte.
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kCommentLabel = 0xFE;

// Colour images this wide or high need data behind them (a size guard).
constexpr int kHugeSide = 65000;
// This is checked with BytesLeft after the selected image's data have been decoded. A huge image
// that is not bilevel aborts the read unless at least this many bytes follow its data.
constexpr int64_t kHugeImageTrailingBytes = 2000;
// At best one byte of LZW data stands for about 1500 pixels; this bound is
// generous.
constexpr double kLzwPixelsPerByte = 2048;

// The image descriptor as ReadImage unpacks it from nine bytes: four little-endian 16-bit values,
// then a packed byte. In that byte, 0x80 marks a local table, 0x40 interlacing, and the low three
// bits are TableSizeField, so a field of 3 means a 4-bit image.
struct TGifDescriptor {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool HasLocalTable = false;
    bool Interlaced = false;
    int TableSizeField = 0;
};

// Holds references to objects the caller owns and keeps running state (global table, image count,
// control block) for one call of Read, which drives every other method.
class TGifReader {
public:
    TGifReader(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
               bool preview, std::unique_ptr<TIEMask>& alphaMask, bool ignoreTransparency)
        : fStream(stream), fBitmap(bitmap), fParams(params), fProgress(progress), fPreview(preview),
          fAlphaMask(alphaMask), fIgnoreTransparency(ignoreTransparency) {}

    // Returns the number of images seen.
    int Read();

private:
    bool ReadHeader();
    void ReadExtension();
    // False when the stream ended inside the descriptor.
    bool ReadImage();
    void SkipImageData();
    void LoadImage(const TGifDescriptor& descriptor, const std::vector<TRGB>& localTable);
    int64_t ImageDataBytes();
    bool DecodeIndexes(const TGifDescriptor& descriptor, TIEPixelFormat format,
                       std::vector<uint8_t>& indexes);
    void StorePixels(const TGifDescriptor& descriptor, TIEPixelFormat format,
                     const std::vector<uint8_t>& indexes, const TIEPaletteTable& colors);
    void MakeMask(const TGifDescriptor& descriptor, const std::vector<uint8_t>& indexes);
    bool Aborted() const { return fProgress.Aborted(); }

    TStream& fStream;
    TIEBitmap& fBitmap;
    TIOParamsVals& fParams;
    TIOProgressRec& fProgress;
    bool fPreview;
    std::unique_ptr<TIEMask>& fAlphaMask;
    bool fIgnoreTransparency;

    std::vector<TRGB> fGlobalTable;
    bool fHasGlobalTable = false;
    int fGlobalSizeField = 0;
    // Counts the descriptors met so far, so it is also the index of the next image. It is compared
    // with GifFrameIndex both to pick the image and to keep only the control block that comes
    // before it.
    int fImageCount = 0;
    bool fSelectedFound = false;
    // The graphic control block of the selected image: packed, delay (2), index.
    std::array<uint8_t, 4> fControl{};
};

// The 13 bytes are the six-byte signature, the screen width and height (little-endian), a packed
// byte, the background index and the aspect byte. Only "GIF" is checked, so any version string is
// accepted and stored.
bool TGifReader::ReadHeader() {
    uint8_t header[13] = {};
    if (!fStream.ReadExact(header, 13) || std::memcmp(header, "GIF", 3) != 0) return false;
    fParams.GifVersion.assign(reinterpret_cast<const char*>(header), 6);
    fParams.GifScreenWidth = LoadLE16(header + 6);
    fParams.GifScreenHeight = LoadLE16(header + 8);
    fParams.GifAspect = header[12];
    fParams.SetResolutionX(DefaultResolution);
    fParams.SetResolutionY(DefaultResolution);
    fParams.SamplesPerPixel = 1;
    const uint8_t packed = header[10];
    // Bit 0x80 announces a global table sized by the low three bits, e.g. a field of 7 gives
    // GifTableEntries(7) entries. Without one the background parameter is not touched.
    if ((packed & 0x80) != 0) {
        fHasGlobalTable = true;
        fGlobalSizeField = packed & 7;
        fGlobalTable = ReadGifColorTable(fStream, GifTableEntries(fGlobalSizeField));
        fParams.GifBackground = TIEPaletteTable(fGlobalTable)[header[11]];
    }
    return true;
}

// Reads the label after 0x21 and consumes the extension's sub-blocks in every branch, so the next
// introducer lines up. If the label byte is missing it just returns, and the loop ends on its next
// failed read.
void TGifReader::ReadExtension() {
    uint8_t label = 0;
    if (!fStream.ReadExact(&label, 1)) return;
    if (label == kGraphicControlLabel && fImageCount == fParams.GifFrameIndex) {
        // Cleared so that a short or repeated block leaves no bytes from an earlier one. Only the
        // first sub-block, at most four bytes of it, is kept.
        fControl = {};
        bool first = true;
        ForEachGifSubBlock(fStream, [&](std::span<const uint8_t> block) {
            if (first)
                std::copy_n(block.begin(), std::min<size_t>(block.size(), 4), fControl.begin());
            first = false;
        });
        return;
    }
    if (label == kCommentLabel) {
        // Each sub-block becomes its own entry, so a comment spread over several 255-byte blocks
        // arrives as several strings.
        ForEachGifSubBlock(fStream, [&](std::span<const uint8_t> block) {
            fParams.GifComments.emplace_back(reinterpret_cast<const char*>(block.data()),
                                             block.size());
        });
        return;
    }
    SkipGifSubBlocks(fStream);
}

// A local table is read even for images that are skipped, because their LZW data only start after
// it.
bool TGifReader::ReadImage() {
    uint8_t d[9] = {};
    if (!fStream.ReadExact(d, 9)) return false;
    TGifDescriptor descriptor;
    descriptor.Left = LoadLE16(d);
    descriptor.Top = LoadLE16(d + 2);
    descriptor.Width = LoadLE16(d + 4);
    descriptor.Height = LoadLE16(d + 6);
    descriptor.HasLocalTable = (d[8] & 0x80) != 0;
    descriptor.Interlaced = (d[8] & 0x40) != 0;
    descriptor.TableSizeField = d[8] & 7;
    std::vector<TRGB> localTable;
    if (descriptor.HasLocalTable) {
        localTable = ReadGifColorTable(fStream, GifTableEntries(descriptor.TableSizeField));
    }
    // Images other than the selected one are passed over but still counted, so the final count
    // covers the whole file.
    if (fImageCount != fParams.GifFrameIndex || fSelectedFound) {
        SkipImageData();
        ++fImageCount;
        return true;
    }
    fSelectedFound = true;
    LoadImage(descriptor, localTable);
    // Without pixels the data are still to be passed over.
    if (fPreview) SkipImageData();
    ++fImageCount;
    return true;
}

// The minimum code size byte comes before the sub-blocks. If it cannot be read, SkipGifSubBlocks
// stops at once at the end of the stream.
void TGifReader::SkipImageData() {
    uint8_t minCodeSize = 0;
    fStream.ReadExact(&minCodeSize, 1);
    SkipGifSubBlocks(fStream);
}

// Fills the parameters for the selected image. Unless previewing, it then decodes, checks the size
// and writes the pixels and mask. Any abort on the way returns before the bitmap is set up.
void TGifReader::LoadImage(const TGifDescriptor& descriptor, const std::vector<TRGB>& localTable) {
    fProgress.Report(30);
    if (Aborted()) return;
    // The table in force: the local one, else the global one, else (none in
    // the file) gray levels equal to the indexes.
    std::vector<TRGB> table;
    int bits = 8;
    if (descriptor.HasLocalTable) {
        table = localTable;
        // The field gives the bit depth directly: a field of 2 means 3 bits and an 8-entry table.
        bits = descriptor.TableSizeField + 1;
    } else if (fHasGlobalTable) {
        table = fGlobalTable;
        bits = fGlobalSizeField + 1;
    } else {
        for (int i = 0; i < 256; ++i)
            table.push_back(
                TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    }
    const TIEPaletteTable colors(table);
    // fControl stays all zeros when no control block came before this image. That means index 0,
    // no transparency, zero delay and disposal 0.
    const uint8_t transparentIndex = fControl[3];
    fParams.GifTransparentColor = colors[transparentIndex];
    fParams.GifXPos = descriptor.Left;
    fParams.GifYPos = descriptor.Top;
    fParams.Width = fParams.StoredWidth = descriptor.Width;
    fParams.Height = fParams.StoredHeight = descriptor.Height;
    fParams.GifDelayTime = LoadLE16(fControl.data() + 1);
    fParams.GifTransparent = (fControl[0] & 1) != 0;
    // Bits 2 to 4 of the packed byte: packed 0x09 gives disposal 2 with transparency on.
    fParams.GifDisposal = static_cast<uint8_t>((fControl[0] >> 2) & 7);
    fParams.GifInterlaced = descriptor.Interlaced;

    const TRGB black{0, 0, 0}, white{255, 255, 255};
    // Only a two-entry table of black then white is stored as ie1g, since StorePixels turns index
    // 1 into a set bit. Otherwise NativeFormat chooses palette indexes over true colour.
    const bool blackAndWhite =
        bits == 1 && table.size() == 2 && table[0] == black && table[1] == white;
    const TIEPixelFormat format = blackAndWhite ? ie1g : fParams.NativeFormat ? ie8p : ie24RGB;
    std::vector<uint8_t> indexes;
    // A preview never decodes, yet it still gets the palette and bit depth set below.
    if (!fPreview && !DecodeIndexes(descriptor, format, indexes)) {
        fProgress.Abort();
        return;
    }
    if (!fPreview) {
        fProgress.Report(70);
        if (Aborted()) return;
    }
    fParams.Palette = table;
    // StorePixels reads BitsPerSample back to size the palette, so this assignment must come
    // first.
    fParams.BitsPerSample = bits;
    if (fPreview) return;

    if (!blackAndWhite && (descriptor.Width > kHugeSide || descriptor.Height > kHugeSide) &&
        BytesLeft(fStream) < kHugeImageTrailingBytes) {
        fProgress.Abort();
        return;
    }
    // The bitmap is set up only here, after every check, so an earlier failure has not touched it.
    if (!SetupImage(fBitmap, descriptor.Width, descriptor.Height, format, fProgress)) return;
    StorePixels(descriptor, format, indexes, colors);
    if (fParams.GifTransparent && !fIgnoreTransparency) MakeMask(descriptor, indexes);
}

// Fills indexes with one byte per pixel (width times height). It returns false and reports a
// failure when the size is more than the data can hold, no decoder exists, memory runs out or the
// decoder reads nothing.
bool TGifReader::DecodeIndexes(const TGifDescriptor& descriptor, TIEPixelFormat format,
                               std::vector<uint8_t>& indexes) {
    // Neither the index buffer nor the bitmap may be larger than the image's
    // own data could describe (a few bytes must not make a huge picture).
    const int64_t encodable = EncodablePixels(ImageDataBytes(), kLzwPixelsPerByte);
    const std::string size =
        std::to_string(descriptor.Width) + " x " + std::to_string(descriptor.Height);
    // The ie8g test covers the one-byte-per-pixel index buffer; the second test covers the bitmap
    // in the chosen format.
    if (!ImageSizeAcceptable(descriptor.Width, descriptor.Height, ie8g, encodable) ||
        !ImageSizeAcceptable(descriptor.Width, descriptor.Height, format, encodable)) {
        fProgress.Fail("the GIF image claims " + size + " pixels, more than its data can hold");
        return false;
    }
    TGifLzwDecompressor decompress = fParams.GifLzwDecompressor != nullptr
                                         ? fParams.GifLzwDecompressor
                                         : DefaultGifLzwDecompressor;
    if (decompress == nullptr) {
        fProgress.Fail("no GIF LZW decoder is installed");
        return false;
    }
    try {
        indexes.resize(static_cast<size_t>(descriptor.Width) *
                       static_cast<size_t>(descriptor.Height));
    } catch (const std::bad_alloc&) {
        fProgress.Fail("not enough memory for a picture of " + size + " pixels");
        return false;
    }
    const int64_t start = fStream.Position();
    // The pixels the codes stood for, where the decoder tells.
    std::optional<uint64_t> reached;
    // The built-in decompressor is recognised by its address and replaced by GifLzwDecode, which
    // also returns how many pixels its codes reached. A custom decoder reports nothing, so reached
    // stays empty.
    if (decompress == &GifLzwDecompress) {
        reached = GifLzwDecode(fStream, descriptor.Height, descriptor.Width, indexes,
                               descriptor.Interlaced);
    } else {
        decompress(fStream, descriptor.Height, descriptor.Width, indexes, descriptor.Interlaced);
    }
    // A decoder that consumed no byte rejected the data at once. The buffer is freed before
    // failing.
    if (fStream.Position() == start) {
        indexes = {};
        fProgress.Fail("the GIF image data are damaged (a bad LZW code or code size)");
        return false;
    }
    // Pixels the data do not reach are left in colour 0: the user must know.
    // Where the decoder tells, that is whether the codes reached every pixel
    // (a file that ends after whole data, without terminator or trailer, lost
    // nothing); else whether the data end before their terminator.
    bool whole = true;
    if (reached) {
        whole = *reached >= indexes.size();
    } else {
        const int64_t after = fStream.Position();
        // start + 1 steps over the minimum code size byte, so the scan begins at the first length
        // byte. The position is then restored for the blocks that follow.
        fStream.Seek(start + 1, TSeekOrigin::soBeginning);
        whole = !SubBlocksEndBeforeTheData(fStream);
        fStream.Seek(after, TSeekOrigin::soBeginning);
    }
    // A truncated image is still loaded and returns true; the pixels it did not reach keep index
    // 0.
    if (!whole) fProgress.Truncated(0, 0);
    return true;
}

// The bytes of the image data's sub-blocks ahead (after the minimum code
// size); the position stays.
int64_t TGifReader::ImageDataBytes() {
    // Counts by skipping the sub-blocks, then seeks back, so the decoder still starts at the
    // minimum code size byte. An unreadable code size byte counts as 0.
    const int64_t start = fStream.Position();
    uint8_t minCodeSize = 0;
    const int64_t bytes = fStream.ReadExact(&minCodeSize, 1) ? SkipGifSubBlocks(fStream) : 0;
    fStream.Seek(start, TSeekOrigin::soBeginning);
    return bytes;
}

// Indexes are row-major, width bytes per row. For ie8p all 256 entries are set and PaletteUsed
// follows the bit depth, e.g. 4 bits give 16.
void TGifReader::StorePixels(const TGifDescriptor& descriptor, TIEPixelFormat format,
                             const std::vector<uint8_t>& indexes, const TIEPaletteTable& colors) {
    const int width = descriptor.Width;
    if (format == ie8p) {
        for (int i = 0; i < 256; ++i)
            fBitmap.SetPaletteColor(i, colors[static_cast<uint8_t>(i)]);
        fBitmap.PaletteUsed = 1 << fParams.BitsPerSample;
    }
    for (int y = 0; y < descriptor.Height; ++y) {
        const uint8_t* in = indexes.data() + static_cast<size_t>(y) * width;
        uint8_t* row = fBitmap.Row(y);
        if (format == ie8p) {
            std::memcpy(row, in, static_cast<size_t>(width));
        } else if (format == ie24RGB) {
            auto* out = reinterpret_cast<TRGB*>(row);
            for (int x = 0; x < width; ++x)
                out[x] = colors[in[x]];
        } else {
            // Bits go in most significant first: pixel x = 10 sets bit 0x80 >> 2 = 0x20 of byte 1.
            // Only the low bit of each index counts.
            std::memset(row, 0, static_cast<size_t>((width + 7) / 8));
            for (int x = 0; x < width; ++x)
                if ((in[x] & 1) != 0)
                    row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
}

// A mask with 0 exactly where the transparent index is; none when no pixel
// has it.
void TGifReader::MakeMask(const TGifDescriptor& descriptor, const std::vector<uint8_t>& indexes) {
    // Every index is scanned first, so no mask is allocated for an image that never uses the
    // transparent index. A failed Allocate leaves fAlphaMask as it was.
    const uint8_t transparent = fControl[3];
    const int width = descriptor.Width;
    if (std::find(indexes.begin(), indexes.end(), transparent) == indexes.end()) return;
    auto mask = std::make_unique<TIEMask>();
    if (!mask->Allocate(width, descriptor.Height, 8)) return;
    for (int y = 0; y < descriptor.Height; ++y) {
        const uint8_t* in = indexes.data() + static_cast<size_t>(y) * width;
        uint8_t* out = mask->ScanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = in[x] == transparent ? 0 : 255;
    }
    mask->SyncBoundingBox();
    fAlphaMask = std::move(mask);
}

// Reads the header, then dispatches on each introducer until the trailer, an abort, the end of the
// stream or a cut-off descriptor. It returns 0 when aborted at the start or when the header is
// bad.
int TGifReader::Read() {
    fProgress.Report(0);
    if (Aborted()) return 0;
    if (!ReadHeader()) {
        fProgress.Fail("not a GIF file");
        return 0;
    }
    uint8_t introducer = 0;
    while (!Aborted() && fStream.ReadExact(&introducer, 1)) {
        if (introducer == kTrailer) break;
        if (introducer == kExtensionIntroducer) {
            ReadExtension();
        } else if (introducer == kImageSeparator) {
            if (!ReadImage()) break;
        }
    }
    // The count includes images after the selected one, since reading goes on to the trailer.
    fParams.SetFrameCount(fImageCount);
    // Asking for an image the file does not hold is a failure, not an
    // unchanged bitmap reported as loaded.
    if (!fSelectedFound) fProgress.Abort();
    if (!Aborted()) fProgress.Report(100);
    return fImageCount;
}

} // namespace

// The reader lives only for this call; frameCount receives the number of image descriptors met.
void ReadGifStream(TStream& stream, TIEBitmap& bitmap, int& frameCount, TIOParamsVals& params,
                   TIOProgressRec& progress, bool preview, std::unique_ptr<TIEMask>& alphaMask,
                   bool ignoreTransparency) {
    TGifReader reader(stream, bitmap, params, progress, preview, alphaMask, ignoreTransparency);
    frameCount = reader.Read();
}

} // namespace vellinor
