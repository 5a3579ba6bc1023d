/*
 * Turns a decoded frame into a bitmap. StoreDicomFrame chooses the pixel format and the store
 * routine from the sample count, the palette and the grey rule. Three samples become 24-bit
 * colour, and a palette becomes 24-bit through three TPaletteChannel lookups. One-sample data is
 * stored as bilevel or 8-bit when shifted, or as 8- or 16-bit grey through TDicomValueMapping.
 * Only the grey paths pass through InvertMonochrome1. ToByte brings a sample to 8 bits for the
 * shifted and colour stores.
 */
#include "io/dicom/DicomPixelOutput.h"

#include "image/ColorConversions.h"
#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/TIOProgressRec.h"
#include "io/dicom/DicomDataSet.h"
#include "io/dicom/DicomFrame.h"
#include "io/dicom/DicomValueMapping.h"

#include <algorithm>
#include <cmath>

namespace vellinor {

namespace {

// A sample of `bits` bits as 8 bits.
uint8_t ToByte(uint32_t v, int bits, bool shiftUp) {
    // Wider samples keep their top 8 bits (12-bit 0xABC gives 0xAB). Narrower ones are scaled up
    // when shiftUp is set (4-bit 0xA gives 0xA0) or kept as they are.
    if (bits > 8) return static_cast<uint8_t>(v >> (bits - 8));
    return static_cast<uint8_t>(shiftUp ? v << (8 - bits) : v);
}

void StoreBilevel(const TDicomFrame& frame, TIEBitmap& bitmap) {
    for (int y = 0; y < frame.Height; ++y) {
        uint8_t* row = bitmap.Row(y);
        // The packed row is cleared first because pixels are only ORed in, the first pixel in bit
        // 0x80.
        std::fill(row, row + (frame.Width + 7) / 8, 0);
        for (int x = 0; x < frame.Width; ++x)
            if ((frame.At(x, y, 0) & 1) != 0) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
}

void StoreShiftedGrey(const TDicomFrame& frame, TIEBitmap& bitmap) {
    for (int y = 0; y < frame.Height; ++y) {
        uint8_t* row = bitmap.Row(y);
        for (int x = 0; x < frame.Width; ++x)
            row[x] =
                ToByte(frame.At(x, y, 0) & ((1u << frame.BitsStored) - 1), frame.BitsStored, true);
    }
}

void StoreMappedGrey(const TDicomFrame& frame, const TDicomContext& context, bool wide,
                     TIEBitmap& bitmap, TIOProgressRec& progress) {
    // The mapping's output range matches the row type: 65535 for 16-bit rows, 255 for 8-bit.
    TDicomValueMapping mapping(context, wide ? 65535 : 255);
    // Measure sees the whole frame before any row asks Level for a value.
    mapping.Measure(frame);
    progress.SetUnits(frame.Height);
    int last = -1;
    for (int y = 0; y < frame.Height; ++y) {
        // When progress reports a stop, the rows from y on keep whatever SetupImage left in them.
        if (!progress.ReportUnitIfChanged(y, last)) return;
        if (wide) {
            auto* row = reinterpret_cast<uint16_t*>(bitmap.Row(y));
            for (int x = 0; x < frame.Width; ++x)
                row[x] = static_cast<uint16_t>(mapping.Level(frame.Number(frame.At(x, y, 0))));
        } else {
            uint8_t* row = bitmap.Row(y);
            for (int x = 0; x < frame.Width; ++x)
                row[x] = static_cast<uint8_t>(mapping.Level(frame.Number(frame.At(x, y, 0))));
        }
    }
}

void StoreColour(const TDicomFrame& frame, bool shiftUp, TIEBitmap& bitmap) {
    const int bits = frame.BitsStored;
    for (int y = 0; y < frame.Height; ++y) {
        auto* row = reinterpret_cast<TRGB*>(bitmap.Row(y));
        for (int x = 0; x < frame.Width; ++x) {
            const uint8_t a = ToByte(frame.At(x, y, 0), bits, shiftUp);
            const uint8_t b = ToByte(frame.At(x, y, 1), bits, shiftUp);
            const uint8_t c = ToByte(frame.At(x, y, 2), bits, shiftUp);
            if (!frame.YCbCr) {
                // TRGB holds blue, green, red, so the third sample goes first.
                row[x] = TRGB{c, b, a};
                continue;
            }
            // Full-range YCbCr of the JPEG File Interchange Format.
            row[x] = JfifYCbCr2RGB(a, b - 128.0, c - 128.0);
        }
    }
}

// One colour of a palette table: the entry of the stored value (values
// outside the table take its first or last entry) as 8 bits.
class TPaletteChannel {
public:
    TPaletteChannel(const std::vector<uint16_t>& table, const TDicomLutDescriptor& descriptor)
        : fTable(table), fFirst(descriptor.FirstValue) {
        const int64_t words = static_cast<int64_t>(table.size());
        // Entries 0 takes every word of the table.
        fEntries = descriptor.Entries > 0 ? std::min<int64_t>(descriptor.Entries, words) : words;
        if (descriptor.Bits <= 8) {
            // Eight-bit entries: two to a word when the table is that short,
            // else one to a word, in its low byte unless a value says otherwise.
            fPacked = descriptor.Entries > words && words * 2 >= descriptor.Entries;
            if (fPacked) fEntries = descriptor.Entries;
            fLowByte = fPacked ||
                       std::all_of(table.begin(), table.end(), [](uint16_t w) { return w <= 255; });
        }
    }

    uint8_t operator()(int64_t value) const {
        // Out-of-range values clamp to the table's ends: with FirstValue 100, a value of 50 reads
        // entry 0.
        const int64_t index = std::clamp<int64_t>(value - fFirst, 0, fEntries - 1);
        if (fPacked) {
            const uint16_t word = fTable[static_cast<size_t>(index / 2)];
            // In a packed table, even entries are in a word's low byte and odd entries in its high
            // byte; entry 5 is the high byte of word 2.
            return static_cast<uint8_t>((index & 1) != 0 ? word >> 8 : word & 0xFF);
        }
        const uint16_t word = fTable[static_cast<size_t>(index)];
        return static_cast<uint8_t>(fLowByte ? word & 0xFF : word >> 8);
    }

private:
    const std::vector<uint16_t>& fTable;
    int64_t fFirst;
    int64_t fEntries = 1;
    bool fPacked = false;
    bool fLowByte = false;
};

void StorePaletteColour(const TDicomFrame& frame, const TDicomContext& context, TIEBitmap& bitmap) {
    const TPaletteChannel red(context.RedPalette, context.PaletteDescriptors[0]);
    const TPaletteChannel green(context.GreenPalette, context.PaletteDescriptors[1]);
    const TPaletteChannel blue(context.BluePalette, context.PaletteDescriptors[2]);
    for (int y = 0; y < frame.Height; ++y) {
        auto* row = reinterpret_cast<TRGB*>(bitmap.Row(y));
        for (int x = 0; x < frame.Width; ++x) {
            // Number applies the sign, so a signed stored value is measured against FirstValue as
            // a number.
            const int64_t v = frame.Number(frame.At(x, y, 0));
            row[x] = TRGB{blue(v), green(v), red(v)};
        }
    }
}

} // namespace

bool StoreDicomFrame(const TDicomFrame& frame, const TDicomContext& context, TDicomGreyRule rule,
                     TIEBitmap& bitmap, TIOProgressRec& progress) {
    // The abort is raised before any bitmap is set up.
    if (frame.Samples != 1 && frame.Samples != 3) {
        progress.Abort();
        return false;
    }
    // The colour and palette paths return before InvertMonochrome1.
    if (frame.Samples == 3) {
        if (!SetupImage(bitmap, frame.Width, frame.Height, ie24RGB, progress)) return false;
        StoreColour(frame, rule == TDicomGreyRule::Shifted, bitmap);
        return true;
    }
    if (context.HasPalette()) {
        if (!SetupImage(bitmap, frame.Width, frame.Height, ie24RGB, progress)) return false;
        StorePaletteColour(frame, context, bitmap);
        return true;
    }
    // One-bit data under the shifted rule stays packed as a one-bit bitmap.
    if (rule == TDicomGreyRule::Shifted && frame.BitsStored == 1) {
        if (!SetupImage(bitmap, frame.Width, frame.Height, ie1g, progress)) return false;
        StoreBilevel(frame, bitmap);
    } else if (rule == TDicomGreyRule::Shifted) {
        if (!SetupImage(bitmap, frame.Width, frame.Height, ie8g, progress)) return false;
        StoreShiftedGrey(frame, bitmap);
    } else {
        // More than 8 stored bits choose 16-bit grey output.
        const bool wide = frame.BitsStored > 8;
        if (!SetupImage(bitmap, frame.Width, frame.Height, wide ? ie16g : ie8g, progress))
            return false;
        StoreMappedGrey(frame, context, wide, bitmap, progress);
    }
    InvertMonochrome1(context, bitmap);
    return true;
}

void InvertMonochrome1(const TDicomContext& context, TIEBitmap& bitmap) {
    if (context.PhotometricName() != "MONOCHROME1") return;
    const TIEPixelFormat format = bitmap.PixelFormat();
    // Only grey formats are complemented; in ie1g the unused bits of each row's last byte are
    // flipped as well.
    if (format != ie1g && format != ie8g && format != ie16g) return;
    // Only the packed bytes of each row are touched, not any padding beyond them.
    const int64_t bytes = bitmap.PackedRowBytes();
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.Row(y);
        for (int64_t i = 0; i < bytes; ++i)
            row[i] = static_cast<uint8_t>(~row[i]);
    }
}

} // namespace vellinor
