/*
 * Recognises Windows and enhanced metafiles by their fixed header fields and reads the picture's
 * size and drawing frame into TMetafileInfo. Enhanced files yield a frame in 0.01 mm and a
 * reference device. Windows files yield a logical rectangle, taken from the placeable header or,
 * without one, from the first window that the records set. Sizes end up in screen pixels.
 */
#include "io/metafile/MetafileHeader.h"

#include "io/metafile/MetafileRecords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vellinor {

namespace {

// A placeable header is 22 bytes and starts with this key; the standard header of 18 bytes follows
// it.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;

bool IsWmfHeader(const TMetafileRecord& r, size_t at) {
    // The header must have type 1 or 2, a length of 9 16-bit words (18 bytes), and version 0x0100
    // or 0x0300.
    const uint16_t type = r.U16(at), headerWords = r.U16(at + 2), version = r.U16(at + 4);
    return r.Has(at, kWmfHeaderSize) && (type == 1 || type == 2) && headerWords == 9 &&
           (version == 0x0100 || version == 0x0300);
}

// Clamping before the cast keeps out-of-range products from overflowing the conversion to int32.
int32_t Saturated(double v) {
    return static_cast<int32_t>(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

int ScreenPixels(double units, double unitsPerInch) {
    // Placeable headers give units per inch: 2880 units at 1440 per inch become 2880 * 96 / 1440 =
    // 192 pixels.
    const double pixels = std::round(units * kMetafileScreenDpi / unitsPerInch);
    return static_cast<int>(std::clamp(pixels, 0.0, 1e9));
}

// Without a placeable header the picture is the window the records set.
bool WindowOfRecords(std::span<const uint8_t> records, TRect& bounds) {
    bool haveExtent = false;
    int32_t orgX = 0, orgY = 0;
    size_t at = 0;
    while (at + 6 <= records.size()) {
        const TMetafileRecord r(records.subspan(at));
        // The record size counts 16-bit words; widening first keeps the doubling from overflowing.
        const uint64_t size = uint64_t{r.U32(0)} * 2;
        const uint16_t function = r.U16(4);
        // Walking stops at a size that is too small or runs past the data, and at function 0, the
        // end record.
        if (size < 6 || size > records.size() - at || function == 0) break;
        if (function == kSetWindowOrg && size >= 10) {
            // Parameters are stored y first, then x.
            orgY = r.S16(6);
            orgX = r.S16(8);
        } else if (function == kSetWindowExt && size >= 10 && !haveExtent) {
            const int32_t cy = r.S16(6), cx = r.S16(8);
            if (cx != 0 && cy != 0) {
                // Only the first non-zero extent counts, placed at the origin seen before it:
                // origin (10, 20) and extent (100, 50) give {10, 20, 110, 70}.
                bounds = TRect{orgX, orgY, orgX + cx, orgY + cy};
                haveExtent = true;
            }
        }
        at += size;
    }
    return haveExtent;
}

} // namespace

bool IsWindowsMetafile(std::span<const uint8_t> data) {
    const TMetafileRecord r(data);
    if (r.U32(0) == kPlaceableKey) return IsWmfHeader(r, kPlaceableSize);
    return IsWmfHeader(r, 0);
}

bool IsEnhancedMetafile(std::span<const uint8_t> data) {
    const TMetafileRecord r(data);
    // An EMF header starts with record type 1, is at least 88 bytes long, and carries its
    // signature at offset 40.
    return r.Has(0, 88) && r.U32(0) == 1 && r.U32(40) == 0x464D4520; // " EMF"
}

bool ReadMetafileInfo(std::span<const uint8_t> data, TMetafileInfo& info) {
    info = TMetafileInfo{};
    const TMetafileRecord r(data);
    if (IsEnhancedMetafile(data)) {
        info.Enhanced = true;
        // The bounds are inclusive device pixels; the frame, reference pixels and millimetres
        // follow at fixed offsets.
        const TRect bounds{r.S32(8), r.S32(12), r.S32(16), r.S32(20)};
        info.Frame = TRect{r.S32(24), r.S32(28), r.S32(32), r.S32(36)};
        info.DevicePixels = TSize{r.S32(72), r.S32(76)};
        info.DeviceMillimetres = TSize{r.S32(80), r.S32(84)};
        if (info.DevicePixels.cx <= 0 || info.DevicePixels.cy <= 0 ||
            info.DeviceMillimetres.cx <= 0 || info.DeviceMillimetres.cy <= 0) {
            // A header without its reference device: take a screen.
            info.DevicePixels = TSize{1024, 768};
            // 1024 pixels over 270 mm is about 96 dpi.
            info.DeviceMillimetres = TSize{270, 203};
        }
        if (info.Frame.Width() <= 0 || info.Frame.Height() <= 0) {
            // The frame from the bounds, through the reference device.
            const double mmPerPixelX = double(info.DeviceMillimetres.cx) / info.DevicePixels.cx;
            const double mmPerPixelY = double(info.DeviceMillimetres.cy) / info.DevicePixels.cy;
            info.Frame = TRect{Saturated(bounds.Left * mmPerPixelX * 100),
                               Saturated(bounds.Top * mmPerPixelY * 100),
                               Saturated((bounds.Right + 1.0) * mmPerPixelX * 100),
                               Saturated((bounds.Bottom + 1.0) * mmPerPixelY * 100)};
        }
        // 2540 hundredths of a millimetre make an inch, so a frame 2540 wide is 96 pixels.
        info.Width = ScreenPixels(double(info.Frame.Width()), 2540);
        info.Height = ScreenPixels(double(info.Frame.Height()), 2540);
        return info.Frame.Width() > 0 && info.Frame.Height() > 0;
    }
    if (!IsWindowsMetafile(data)) return false;
    if (r.U32(0) == kPlaceableKey) {
        info.LogicalBounds = TRect{r.S16(6), r.S16(8), r.S16(10), r.S16(12)};
        // A units-per-inch value of 0 falls back to 1440.
        const int inch = r.U16(14) != 0 ? r.U16(14) : 1440;
        info.RecordsAt = kPlaceableSize + kWmfHeaderSize;
        // Bounds may run in either direction, so their magnitudes are used.
        info.Width = ScreenPixels(std::abs(double(info.LogicalBounds.Width())), inch);
        info.Height = ScreenPixels(std::abs(double(info.LogicalBounds.Height())), inch);
        return info.LogicalBounds.Width() != 0 && info.LogicalBounds.Height() != 0;
    }
    info.RecordsAt = kWmfHeaderSize;
    if (!WindowOfRecords(data.subspan(kWmfHeaderSize), info.LogicalBounds)) return false;
    // One logical unit per screen pixel.
    info.Width = static_cast<int>(std::abs(info.LogicalBounds.Width()));
    info.Height = static_cast<int>(std::abs(info.LogicalBounds.Height()));
    return true;
}

} // namespace vellinor
