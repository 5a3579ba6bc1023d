// Importing a metafile: its size, then two renderings (over the background,
// and over a key colour that tells which pixels the picture left untouched).

#include "image/TIEBitmap.h"
#include "image/TIEDibbitmap.h"
#include "io/IOGuards.h"
#include "io/ImageCodec.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/metafile/MetafileCodec.h"
#include "io/metafile/MetafileDC.h"
#include "io/metafile/MetafileHeader.h"
#include "io/metafile/MetafilePlayer.h"
#include "io/metafile/MetafileRenderer.h"
#include "platform/Canvas.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>

namespace vellinor {

namespace {

// The colour no picture is expected to paint: red 3, green 2, blue 1.
constexpr TRGB kKeyColor = MakeRGB(3, 2, 1);
// Metafiles larger than this are not read.
constexpr int64_t kLargestMetafile = int64_t{1} << 30;

// Sizes are 64-bit so that the aspect computations and the drawing budget's products cannot
// overflow int.
struct TRenderSize {
    int64_t Width = 0;
    int64_t Height = 0;
};

// When both sides are negative, the header's size is used. When one is negative, it is derived
// from the other and the header's ratio: a 400x200 picture asked for width -1 and height 100
// becomes 200x100. A header height of 0 makes the ratio 0, so a derived side becomes 0.
TRenderSize ChooseSize(const TMetafileInfo& info, int width, int height) {
    TRenderSize size;
    const double own = info.Height > 0 ? double(info.Width) / info.Height : 0;
    if (width >= 0 && height >= 0) {
        size = {width, height};
    } else if (width < 0 && height >= 0) {
        size = {static_cast<int64_t>(std::lround(height * own)), height};
    } else if (height < 0 && width >= 0) {
        size = {width, own > 0 ? static_cast<int64_t>(std::lround(width / own)) : 0};
    } else {
        size = {info.Width, info.Height};
    }
    // The longer side becomes MetafileMaxSize, the other keeps the ratio.
    if (size.Width > MetafileMaxSize && size.Width >= size.Height) {
        size.Height =
            std::max<int64_t>(1, std::llround(double(size.Height) * MetafileMaxSize / size.Width));
        size.Width = MetafileMaxSize;
    } else if (size.Height > MetafileMaxSize) {
        size.Width =
            std::max<int64_t>(1, std::llround(double(size.Width) * MetafileMaxSize / size.Height));
        size.Height = MetafileMaxSize;
    }
    return size;
}

// Reference-device pixels -> our pixels, and the reference resolution.
struct TPlacement {
    TXForm Map;
    double PixelsPerMmX = kMetafileScreenDpi / 25.4;
    double PixelsPerMmY = kMetafileScreenDpi / 25.4;
};

TPlacement PlacementOf(const TMetafileInfo& info, const TRenderSize& size) {
    TPlacement placement;
    // Windows metafiles keep the identity placement and a 96-dpi reference.
    if (!info.Enhanced) return placement; // the window maps onto the viewport instead
    placement.PixelsPerMmX = double(info.DevicePixels.cx) / info.DeviceMillimetres.cx;
    placement.PixelsPerMmY = double(info.DevicePixels.cy) / info.DeviceMillimetres.cy;
    // The frame (0.01 mm) in reference pixels fills the bitmap.
    const double left = info.Frame.Left / 100.0 * placement.PixelsPerMmX;
    const double top = info.Frame.Top / 100.0 * placement.PixelsPerMmY;
    const double width = double(info.Frame.Width()) / 100.0 * placement.PixelsPerMmX;
    const double height = double(info.Frame.Height()) / 100.0 * placement.PixelsPerMmY;
    // A frame 2540 hundredths of a millimetre wide on a 96-dpi reference spans 96 reference
    // pixels. Rendered 192 wide, M11 is 2, and the shift puts the frame's left edge on column 0.
    placement.Map.M11 = size.Width / width;
    placement.Map.M22 = size.Height / height;
    placement.Map.Dx = -left * placement.Map.M11;
    placement.Map.Dy = -top * placement.Map.M22;
    return placement;
}

// Every row is written as TRGB values across the full width, so the surface must be 24-bit.
void Fill(TPlatformBitmap& surface, TRGB color) {
    for (int y = 0; y < surface.Height(); ++y) {
        auto* row = reinterpret_cast<TRGB*>(surface.ScanLine(y));
        std::fill(row, row + surface.Width(), color);
    }
}

// What one rendering may draw: every pixel many times over, as pictures
// with layers of shapes do, but not without end.
int64_t DrawingBudget(const TRenderSize& size) {
    constexpr int64_t kCoverings = 64;
    constexpr int64_t kSmallPictureAllowance = int64_t{1} << 26;
    // A 100x100 bitmap may draw 64 * 10000 + 2^26 pixels; the allowance keeps small bitmaps from
    // stopping early on pictures with many layers.
    return kCoverings * size.Width * size.Height + kSmallPictureAllowance;
}

// False when the drawing budget ran out before the end of the records.
bool Render(std::span<const uint8_t> data, const TMetafileInfo& info, const TRenderSize& size,
            TPlatformBitmap& surface) {
    const TPlacement placement = PlacementOf(info, size);
    TMetafileDC dc(placement.Map, placement.PixelsPerMmX, placement.PixelsPerMmY);
    if (!info.Enhanced) {
        // The picture's logical rectangle onto the whole bitmap.
        const TRect& b = info.LogicalBounds;
        // The map mode goes first because the extents are ignored unless the mode is already
        // anisotropic. A reversed logical rectangle yields a negative window extent, which flips
        // that axis.
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowOrg(b.Left, b.Top);
        dc.SetWindowExt(double(b.Width()), double(b.Height()));
        dc.SetViewportOrg(0, 0);
        dc.SetViewportExt(double(size.Width), double(size.Height));
    }
    const TRect bounds{0, 0, surface.Width(), surface.Height()};
    TMetafileRenderer renderer(surface.Canvas(), dc, bounds, DrawingBudget(size));
    if (info.Enhanced) {
        PlayEnhancedMetafile(data, renderer);
    } else {
        // Records start after the standard header, and also after the placeable one when it is
        // present.
        PlayWindowsMetafile(data.subspan(info.RecordsAt), renderer);
    }
    // Any clip the records set on the canvas is cleared before the surface is used again.
    surface.Canvas().ResetClip();
    return !renderer.Exhausted();
}

} // namespace

void ImportMetafile(std::span<const uint8_t> metafile, int width, int height, bool withAlpha,
                    TColor background, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress, bool preview) {
    TMetafileInfo info;
    if (!ReadMetafileInfo(metafile, info)) {
        progress.Abort();
        return;
    }
    // A zero size does nothing: there is no abort, and the parameters stay as they were.
    if (width == 0 || height == 0) return;
    const TRenderSize size = ChooseSize(info, width, height);
    // A side derived from the header's ratio, or taken from the header itself, can come out as 0,
    // for instance when the header height is 0.
    if (size.Width <= 0 || size.Height <= 0) {
        progress.Abort();
        return;
    }
    params.FileFormat = info.Enhanced ? iofEMF : iofWMF;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    params.Width = static_cast<int32_t>(size.Width);
    params.Height = static_cast<int32_t>(size.Height);
    params.SetResolutionX(DefaultResolution);
    params.SetResolutionY(DefaultResolution);
    params.Palette.clear();
    // A preview stops here with the parameters filled and the bitmap untouched.
    if (preview) return;

    // There are two units, one per rendering; the second is reported only when alpha is wanted.
    progress.SetUnits(2);
    progress.Report(0);
    TIEDibbitmap dib;
    if (!dib.AllocateBits(static_cast<int>(size.Width), static_cast<int>(size.Height), 24)) {
        progress.Abort();
        return;
    }
    Fill(dib.Surface(), TColor2TRGB(background));
    // The first rendering goes over the background colour and gives the visible picture.
    const bool complete = Render(metafile, info, size, dib.Surface());
    bitmap.CopyFromDib(dib);
    bitmap.DropAlphaPlane(false);
    // An incomplete first rendering also skips the alpha pass.
    if (!complete || bitmap.Width() != size.Width || bitmap.Height() != size.Height) {
        // What was drawn stays, as for other files that end early.
        progress.Abort();
        return;
    }
    if (!withAlpha) return;
    progress.Report(progress.PercentOf(1));
    // Whatever still has the key colour after a second rendering is untouched.
    Fill(dib.Surface(), kKeyColor);
    Render(metafile, info, size, dib.Surface());
    TIEBitmap* alpha = bitmap.AlphaPlane();
    // Without an alpha plane, the bitmap keeps its colours and gets no transparency.
    if (alpha == nullptr) return;
    for (int y = 0; y < dib.Height(); ++y) {
        const auto* rgb = reinterpret_cast<const TRGB*>(dib.ScanLine(y));
        uint8_t* a = alpha->Row(y);
        for (int x = 0; x < dib.Width(); ++x)
            a[x] = rgb[x] == kKeyColor ? 0 : 255;
    }
    alpha->RecheckOpaque();
}

void RegisterMetafileCodecs() {
    // Both kinds share the reader; the probe tells them apart.
    const auto codec = [](TIOFormatId id, const char* description, const char* extension, int rank,
                          const char* folder) {
        // Each call builds one codec; only the probe depends on the kind, while the reader is the
        // same for both.
        const bool enhanced = id == iofEMF;
        TIECodec c;
        c.FormatId = id;
        c.Description = description;
        c.Extensions = extension;
        c.Probes = {{rank, [enhanced](TStream& stream) {
                         uint8_t head[128] = {};
                         // 128 bytes cover both checks, since the EMF header needs 88 and a
                         // placeable WMF needs 40; a failed read counts as 0 bytes.
                         const int64_t got = std::max<int64_t>(stream.Read(head, sizeof head), 0);
                         const std::span<const uint8_t> bytes(head, static_cast<size_t>(got));
                         return enhanced ? IsEnhancedMetafile(bytes) : IsWindowsMetafile(bytes);
                     }}};
        c.CorpusFolders = {folder};
        c.FuzzTarget = "fuzz_metafile";
        c.WindowRank = enhanced ? 92 : 91;
        c.MimeTypes = enhanced ? std::vector<std::string>{"image/emf", "image/x-emf"}
                               : std::vector<std::string>{"image/wmf", "image/x-wmf"};
        c.Read = [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress, TIEReadOptions& options) {
            // Files over 1 GiB are refused before the whole stream is read into memory.
            if (BytesLeft(stream) > kLargestMetafile) {
                progress.Abort();
                return;
            }
            const std::vector<uint8_t> data = ReadBlock(stream, BytesLeft(stream));
            // The reader renders at the picture's own size and always asks for alpha from the
            // second pass.
            ImportMetafile(data, -1, -1, true, options.Background, bitmap, params, progress,
                           options.Preview);
        };
        return c;
    };
    RegisterCodec(codec(iofWMF, "Windows Metafile", "WMF", 200, "wmf"));
    RegisterCodec(codec(iofEMF, "Enhanced Windows Metafile", "EMF", 210, "emf"));
}

} // namespace vellinor
