// Pixel format changes: ConvertTo in place and ConvertPixelsFrom another
// bitmap, with the palette and black-and-white targets.

#include "image/ColorQuantizing.h"
#include "image/Dithering.h"
#include "image/PixelRowConversion.h"
#include "image/PixelRowSimd.h"
#include "image/TIEBitmap.h"
#include "platform/PlatformBitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace vellinor {

namespace {

// Only these three formats count as gray levels. ConvertToIndexed maps them straight onto the gray
// ramp instead of quantizing them.
bool IsGrayLevelFormat(TIEPixelFormat f) {
    return f == ie8g || f == ie16g || f == ie32f;
}

// Entry i is the gray {i, i, i}; for example, entry 128 is {128, 128, 128}. An 8-bit gray value
// used as an index therefore shows the same gray. It serves as the ie8p palette for gray sources
// and as the platform colour table for ie8g and ie16g.
std::vector<TRGB> GrayRampPalette() {
    std::vector<TRGB> ramp(256);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        ramp[static_cast<size_t>(i)] = TRGB{v, v, v};
    }
    return ramp;
}

} // namespace

// Sync runs first so that the format test sees current fields. A platform-held picture goes to
// ConvertOnPlatform. A single-block memory picture is tried in place. Otherwise the current
// picture goes to old, a picture of the same size is set up in the target format, the rows are
// converted from old, and the alpha plane is carried over.
void TIEBitmap::ConvertTo(TIEPixelFormat format) {
    Sync();
    if (format == fFormat || !IsValidPixelFormat(format)) return;
    if (fLocation == ieTBitmap) {
        ConvertOnPlatform(format);
        return;
    }
    if (ConvertInPlace(format)) return;
    // This is recorded before the hand-over, because afterwards this picture no longer holds the
    // pixels and the failure path needs to know whether there is anything to give back.
    const bool hadPixels = fFormat != ieNull && !IsVoid();
    TIEBitmap old;
    old.MinFileSize = MinFileSize;
    HandOver(old);
    if (!Setup(old.fWidth, old.fHeight, format)) {
        // Without memory for the new pixels the picture stays as it was.
        if (hadPixels && format != ieNull) old.HandOver(*this);
        return;
    }
    // An ieNull source has no pixels to convert, so the new rows stay as Setup left them.
    if (old.fFormat != ieNull) ConvertRowsFrom(old);
    // ConvertRowsFrom and its helpers only write the colour rows, so the alpha plane is moved
    // across as it was.
    fAlpha = std::move(old.fAlpha);
}

// A picture in one memory block is converted within that block: saves a
// second picture's allocation and page faults. Rows get shorter: they are
// rewritten from the lowest address up, so each new row only covers bytes
// already read. Rows get longer: the block grows first and rows are rewritten
// from the highest address down, each source row copied aside before its new
// row overwrites it (ie24RGB -> ie32RGB is written from its last pixel back
// instead, which needs no copy).
bool TIEBitmap::ConvertInPlace(TIEPixelFormat format) {
    // Only a memory picture in one contiguous block, with no fragments and no active file,
    // qualifies. Returning false sends ConvertTo to its two-picture path.
    if (fLocation != ieMemory || fStart == nullptr || !fFragments.empty() || fFile.Active()) {
        return false;
    }
    // The palette and black-and-white targets look at the whole picture first.
    if (fFormat == ieNull || format == ieNull || format == ie8p || format == ie1g || IsVoid()) {
        return false;
    }
    // The target stride comes from the same width and row alignment. A non-positive result means
    // no usable size, so the picture is left to the other path.
    const int64_t rowBytes = ComputeRowBytes(fWidth, format, fRowAlignment);
    if (rowBytes <= 0) return false;
    const int64_t size = rowBytes * fHeight;
    // Wider pixels can still fit the old rows' padding; they are written
    // backwards all the same.
    const bool grows = kIEBitsPerPixel[format] > fBitsPerPixel;
    // Pixels that are not wider but rows that are longer would push each destination row past the
    // start of its source. Row k would then overwrite row k+1 before row k+1 is read, so this case
    // is refused.
    if (!grows && rowBytes > fRowBytes) return false;
    if (rowBytes > fRowBytes) {
        // A grown block may not exceed MinFileSize; larger targets are left to ConvertTo's Setup
        // path.
        if (size > MinFileSize) return false;
        // Grow may move the block, so fStart is kept as an offset and rebuilt from the new Data().
        // The extra 128 bytes match the Shrink below.
        const ptrdiff_t offset = fStart - fBlock.Data();
        if (!fBlock.Grow(static_cast<size_t>(size) + 128)) return false;
        fStart = fBlock.Data() + offset;
    }

    const TIEPixelFormat from = fFormat;
    const int width = fWidth;
    // This is an RGB scratch row for format pairs that have no direct conversion.
    std::vector<TRGB> line(static_cast<size_t>(width));
    // The copy buffer is needed only when growing. Only then can a destination row cover its own
    // source row before that row is read.
    std::vector<uint8_t> sourceRow(grows ? static_cast<size_t>(fRowBytes) : 0);
    auto convertRow = [&](int k) {
        // The source uses the old stride fRowBytes and the destination the new rowBytes. For row 0
        // both start at fStart.
        const uint8_t* src = fStart + static_cast<int64_t>(fRowBytes) * k;
        uint8_t* dst = fStart + rowBytes * k;
        if (grows) {
            if (from == ie24RGB && format == ie32RGB) {
                simd::RGB24ToRGB32Backward(src, dst, width);
                return;
            }
            // When growing, destination row k starts at or after source row k but runs into row
            // k+1's bytes. The source row is therefore read from this copy.
            std::memcpy(sourceRow.data(), src, sourceRow.size());
            src = sourceRow.data();
        }
        // fPalette still holds the source palette here; it is cleared only after every row has
        // been converted.
        if (!ConvertRowDirect(from, format, src, dst, width)) {
            RowToRGB(from, src, line.data(), width, fPalette);
            RowFromRGB(format, line.data(), dst, width);
        }
    };
    // Example: with fRowBytes 300 and rowBytes 400, row 1 goes to bytes 400–799 and covers source
    // rows 1 and 2. Row 2 is already converted because the loop runs from the last row, and row 1
    // sits in the copy.
    if (grows) {
        for (int k = fHeight - 1; k >= 0; --k)
            convertRow(k);
    } else {
        // The block is shrunk only after every row has been rewritten.
        for (int k = 0; k < fHeight; ++k)
            convertRow(k);
        fBlock.Shrink(static_cast<size_t>(size) + 128);
    }
    // The format and palette change only after the loop, which needed the old stride and palette.
    // The target is never ie8p here, so there is no palette to keep.
    fFormat = format;
    DeriveRowValues();
    fPalette.clear();
    Opaque = false;
    return true;
}

// The source's pixels are converted into this picture's existing format. Both pictures must have
// the same size and real pixels; otherwise nothing changes. A platform-held target is also left
// unchanged. The source alpha plane is copied into this picture's plane unless this picture is
// itself an alpha plane.
void TIEBitmap::ConvertPixelsFrom(TIEBitmap& source) {
    if (&source == this) return;
    Sync();
    source.Sync();
    if (fLocation == ieTBitmap) return;
    if (source.fWidth != fWidth || source.fHeight != fHeight) return;
    if (IsVoid() || source.IsVoid() || fFormat == ieNull || source.fFormat == ieNull) return;
    ConvertRowsFrom(source);
    if (source.fAlpha && !IsAlphaPlane) AlphaPlane()->CopyFrom(*source.fAlpha);
}

// An ie8p or ie1g target fed from another format goes to whole-picture routines. Otherwise each
// row is copied when the formats match, converted directly when possible, or converted through RGB
// using the source's palette.
void TIEBitmap::ConvertRowsFrom(TIEBitmap& source) {
    const TIEPixelFormat from = source.fFormat;
    const TIEPixelFormat to = fFormat;
    if (to == ie8p && from != ie8p) {
        ConvertToIndexed(source);
        return;
    }
    if (to == ie1g && from != ie1g) {
        ConvertToBlackAndWhite(source);
        return;
    }
    const int width = fWidth;
    // SwitchAccess returns the previous access. Both are restored after the loop, in reverse
    // order.
    const uint8_t sourceAccess = source.SwitchAccess(iedaRead);
    const uint8_t access = SwitchAccess(iedaWrite);
    std::vector<TRGB> line(static_cast<size_t>(width));
    // Using the smaller stride keeps the copy within both rows when the two pictures pad their
    // rows differently.
    const size_t sameFormatBytes = static_cast<size_t>(std::min(fRowBytes, source.fRowBytes));
    for (int y = 0; y < fHeight; ++y) {
        const uint8_t* src = source.Row(y);
        uint8_t* dst = Row(y);
        if (from == to) {
            std::memcpy(dst, src, sameFormatBytes);
        } else if (!ConvertRowDirect(from, to, src, dst, width)) {
            RowToRGB(from, src, line.data(), width, source.fPalette);
            RowFromRGB(to, line.data(), dst, width);
        }
    }
    SwitchAccess(access);
    source.SwitchAccess(sourceAccess);
    // The palette is copied only when both pictures are ie8p, since the copied bytes are indices
    // into the source palette.
    if (from == to && to == ie8p) {
        fPalette = source.fPalette;
        PushPaletteToPlatform();
    }
}

// An ie1g source becomes indices 0 and 1 over a black and white palette. A gray source becomes its
// 8-bit gray value over the gray ramp. Any other source is quantized from ie24RGB, converted into
// a temporary copy first when needed, into at most PaletteUsed colours.
void TIEBitmap::ConvertToIndexed(TIEBitmap& source) {
    const TIEPixelFormat from = source.fFormat;
    const int width = fWidth;
    // All 256 entries start as {0, 0, 0}. The ie1g case sets only entry 1 to white.
    fPalette.assign(256, TRGB{});

    // An ie24RGB picture to quantize: the source itself or a converted copy.
    TIEBitmap converted;
    TIEBitmap* rgb = &source;
    const bool quantize = from != ie1g && !IsGrayLevelFormat(from);
    if (quantize && from != ie24RGB) {
        converted.MinFileSize = MinFileSize;
        // If Setup fails, this picture keeps the zeroed palette and its pixels untouched.
        if (!converted.Setup(width, fHeight, ie24RGB)) return;
        converted.ConvertRowsFrom(source);
        rgb = &converted;
    }

    // rgb differs from &source only when a converted copy was made, so the ie1g and gray branches
    // below read rows of the same picture whose access was switched here.
    const uint8_t sourceAccess = rgb->SwitchAccess(iedaRead);
    const uint8_t access = SwitchAccess(iedaWrite);
    if (from == ie1g) {
        fPalette[1] = TRGB{255, 255, 255};
        std::vector<uint8_t> gray(static_cast<size_t>(width));
        for (int y = 0; y < fHeight; ++y) {
            // The bit row is first expanded to gray, and any non-zero gray becomes index 1.
            ConvertRowDirect(ie1g, ie8g, source.Row(y), gray.data(), width);
            uint8_t* dst = Row(y);
            for (int x = 0; x < width; ++x)
                dst[x] = gray[static_cast<size_t>(x)] ? 1 : 0;
        }
    } else if (!quantize) {
        fPalette = GrayRampPalette();
        for (int y = 0; y < fHeight; ++y) {
            const uint8_t* src = source.Row(y);
            uint8_t* dst = Row(y);
            // ie8g rows are copied as they are. ie16g and ie32f rows are first reduced to 8-bit
            // gray, which is then the index.
            if (from == ie8g) {
                std::memcpy(dst, src, static_cast<size_t>(width));
            } else {
                ConvertRowDirect(from, ie8g, src, dst, width);
            }
        }
    } else {
        // The colour count is kept within 1..256; for example, PaletteUsed 0 gives 1 and
        // PaletteUsed 1000 gives 256.
        QuantizeToPalette(*rgb, fPalette, std::clamp(PaletteUsed, 1, 256), *this);
    }
    SwitchAccess(access);
    rgb->SwitchAccess(sourceAccess);
    PushPaletteToPlatform();
}

// With ordered dithering each gray row is dithered on its own, together with its row index. Any
// other method makes two passes: it first averages the whole picture into one threshold, then
// compares each gray row against it.
void TIEBitmap::ConvertToBlackAndWhite(TIEBitmap& source) {
    const TIEPixelFormat from = source.fFormat;
    const int width = fWidth;
    const uint8_t sourceAccess = source.SwitchAccess(iedaRead);
    const uint8_t access = SwitchAccess(iedaWrite);
    std::vector<TRGB> line(static_cast<size_t>(width));
    std::vector<uint8_t> gray(static_cast<size_t>(width));
    const bool ordered = DitherMethod == ieOrdered;
    int threshold = 0;
    if (!ordered) {
        TAverageGray average;
        for (int y = 0; y < fHeight; ++y) {
            const uint8_t* src = source.Row(y);
            if (from == ie24RGB) {
                // ie24RGB rows are read directly as TRGB pixels. Other formats pass through the
                // RGB scratch row.
                average.AddRow(reinterpret_cast<const TRGB*>(src), width);
            } else {
                RowToRGB(from, src, line.data(), width, source.fPalette);
                average.AddRow(line.data(), width);
            }
        }
        threshold = average.Threshold();
    }
    for (int y = 0; y < fHeight; ++y) {
        // line is handed over as scratch space for the gray conversion.
        RowToGray(from, source.Row(y), gray.data(), width, source.fPalette, line.data());
        uint8_t* dst = Row(y);
        if (ordered) {
            DitherRowOrdered(gray.data(), dst, width, y);
        } else {
            ThresholdRow(gray.data(), dst, width, threshold);
        }
    }
    SwitchAccess(access);
    source.SwitchAccess(sourceAccess);
}

// On the platform bitmap the pixels are converted in a memory copy and
// written back into the same platform bitmap, so that a wrapped bitmap sees
// the change. Formats the platform cannot hold leave it for memory.
void TIEBitmap::ConvertOnPlatform(TIEPixelFormat format) {
    // With no platform bitmap, or no pixels, there is nothing to convert; only the depth or the
    // format is changed.
    if (fVcl == nullptr || IsVoid()) {
        if (fVcl != nullptr && PlatformCanHold(format)) {
            fVcl->SetBitCount(PlatformBitCount(format));
            if (format == ie8g || format == ie16g) fVcl->SetColorTable(GrayRampPalette());
            fWidth = -1; // take the new depth over
            fVclGeneration = std::numeric_limits<uint64_t>::max();
            Sync();
        } else {
            // The alpha plane and the size are saved because Discard clears them. The size is
            // clamped at 0 since fWidth may hold -1.
            std::unique_ptr<TIEBitmap> alpha = std::move(fAlpha);
            const int width = fWidth, height = fHeight;
            Discard(true);
            // The picture moves to memory only when the platform cannot hold the target format.
            if (!PlatformCanHold(format)) fLocation = ieMemory;
            fWidth = std::max(width, 0);
            fHeight = std::max(height, 0);
            fFormat = format;
            DeriveRowValues();
            fAlpha = std::move(alpha);
        }
        return;
    }

    // The memory copy carries the dither and palette settings, so its ie1g and ie8p conversions
    // behave as they would on this picture. Its ieMemory location keeps its ConvertTo from coming
    // back here.
    TIEBitmap work;
    work.fLocation = ieMemory;
    work.MinFileSize = MinFileSize;
    work.DitherMethod = DitherMethod;
    work.PaletteUsed = PaletteUsed;
    if (!work.Setup(fWidth, fHeight, fFormat)) return;
    work.CopyRowsFrom(*this);
    work.fPalette = fPalette;
    work.ConvertTo(format);
    // If the copy did not reach the target format, this picture is left as it was.
    if (work.fFormat != format || work.IsVoid()) return;

    const int width = fWidth, height = fHeight;
    // The platform bitmap is emptied first, then given the new depth, then resized. If any step
    // fails, the code falls back to the memory copy.
    const bool fits = PlatformCanHold(format) && fVcl->SetSize(0, 0) &&
                      fVcl->SetBitCount(PlatformBitCount(format)) && fVcl->SetSize(width, height);
    // The converted memory picture replaces this one, keeping this picture's alpha plane.
    if (!fits) {
        std::unique_ptr<TIEBitmap> alpha = std::move(fAlpha);
        work.HandOver(*this);
        fAlpha = std::move(alpha);
        return;
    }
    if (format == ie8p) {
        fVcl->SetColorTable(work.fPalette);
    } else if (format == ie8g || format == ie16g) {
        fVcl->SetColorTable(GrayRampPalette());
    }
    // The smaller of the two strides keeps each copy within both rows.
    const size_t bytes = static_cast<size_t>(std::min(work.fRowBytes, fVcl->RowBytes()));
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = work.Row(y);
        uint8_t* dst = fVcl->ScanLine(y);
        // ie16g rows are written to the platform bitmap as 8-bit gray, one byte per pixel.
        if (format == ie16g) {
            ConvertRowDirect(ie16g, ie8g, src, dst, width);
        } else {
            std::memcpy(dst, src, bytes);
        }
    }
    // PaletteUsed is taken over from the working copy.
    PaletteUsed = work.PaletteUsed;
    fWidth = -1; // take everything from the rebuilt platform bitmap
    fVclGeneration = std::numeric_limits<uint64_t>::max();
    Sync();
}

} // namespace vellinor
