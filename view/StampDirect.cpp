// Direct-drawing mode: the copyright lines drawn once into a layer, merged
// into the picture at once, at the mark's size and place and with its
// opacity. The layer is the text colour with the glyphs' coverage as alpha
// (with the soft shadow under it when asked), so antialiased edges blend into
// the photo rather than keeping the white they were drawn on.

#include "image/TIEBitmap.h"
#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"
#include "proc/SoftShadow.h"
#include "proc/TIEVSoftShadow.h"
#include "proc/VEduzoDeRivi.h"
#include "view/DOrevaDeVeri.h"
#include "view/MarkGeometry.h"
#include "view/MarkText.h"
#include "view/Stamping.h"
#include "view/TIELayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace vellinor {

namespace {

// The surface the text is drawn on: the layer's platform bitmap.
TCanvas* TextSurface(DOrevaDeVeri& view) {
    if (TPlatformBitmap* face = view.LegacyVclBitmap()) return &face->Canvas();
    return view.CurrentBitmap().DrawingCanvas();
}

// The lines one under the other from the box's top left, each left-aligned
// or centred in the widest.
void DrawLines(TCanvas& canvas, const std::vector<std::string>& lines, const TRect& box,
               bool centred) {
    int pitch = 0;
    std::vector<int> widths;
    for (const std::string& line : lines) {
        const TSize e = canvas.TextExtent(line.empty() ? std::string_view(" ") : line);
        widths.push_back(line.empty() ? 0 : e.cx);
        pitch = std::max(pitch, e.cy);
    }
    const int widest = *std::max_element(widths.begin(), widths.end());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const int x = box.Left + (centred ? (widest - widths[i]) / 2 : 0);
        canvas.TextOut(x, box.Top + static_cast<int>(i) * pitch, lines[i]);
    }
}

// Black drawn on white becomes the text colour with the darkness as alpha,
// inside box (inclusive); alpha is 0 everywhere else.
void CoverageToAlpha(TIEBitmap& layer, TColor textColour, const TRect& box) {
    TIEBitmap& alpha = *layer.AlphaPlane();
    alpha.FillAll(0);
    const TRGB colour = TColor2TRGB(textColour);
    for (int y = box.Top; y <= box.Bottom; ++y)
        for (int x = box.Left; x <= box.Right; ++x) {
            const TRGB drawn = layer.GetRGB(x, y);
            const int ink = 255 - std::min({drawn.r, drawn.g, drawn.b});
            layer.SetRGB(x, y, colour);
            alpha.SetByte(x, y, static_cast<uint8_t>(ink));
        }
    layer.RecheckOpaque();
}

// Where the lines can reach: their box grown by a line height for italic
// overhang, and by the shadow's margin, within the layer.
TRect ReachOf(const TRect& textBox, int lineHeight, int margin, int width, int height) {
    const int grow = std::abs(lineHeight) + margin;
    return TRect{std::max(0, textBox.Left - grow), std::max(0, textBox.Top - grow),
                 std::min(width - 1, textBox.Right + grow),
                 std::min(height - 1, textBox.Bottom + grow)};
}

} // namespace

bool StampFileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

bool StampDirect(DOrevaDeVeri& view, const TStampSettings& settings, TStampFeedback& feedback) {
    if (!StampFileExists(settings.FilePath) || view.IsEmptyImage()) return false;
    const TStampBusyScope busy(feedback);
    auto status = [&](const std::string& text) { feedback.SetStatus(kStatusActivityPanel, text); };

    const int width = view.CurrentBitmap().Width(), height = view.CurrentBitmap().Height();
    const bool fallback = settings.CopyrightText.empty();
    const std::string typed = fallback ? stamptexts::kDirectFallbackLine : settings.CopyrightText;
    const std::vector<std::string> lines =
        MarkLines(FillMarkVariables(typed, view.AttachedIO(), settings.FilePath, width, height));
    TFont font;
    font.Name = settings.Mark.FontFace.empty() ? "Times New Roman" : settings.Mark.FontFace;
    font.Style = settings.Font.Style + fsBold + fsItalic;
    const TMarkGeometry geometry =
        ComputeMarkGeometry(MarkGeometryInputOf(settings, width, height, false, font, lines));
    if (!AcceptMarkFit(geometry, settings, feedback)) return false;
    if (const std::string fallback = FontFallbackWarning(font.Name); !fallback.empty())
        feedback.Warn(fallback);
    font.Height = -geometry.LineHeight;

    StampFirstSteps(view, settings, feedback);

    status(stamptexts::kAddingLayer);
    feedback.ShowProgress(true);
    view.AppendLayer();
    TIEBitmap& layer = view.CurrentBitmap();
    // The text keeps its colour and its white background can be made
    // transparent only in 24 bits, whatever the picture's format.
    if (layer.PixelFormat() != ie24RGB) layer.ConvertTo(ie24RGB);
    layer.FillAll(static_cast<double>(clWhite));

    TCanvas* canvas = TextSurface(view);
    if (canvas != nullptr) {
        canvas->Pen().Color = settings.TextColor;
        canvas->Font().Name = font.Name;
        canvas->Font().Height = font.Height;
    }
    status(stamptexts::kAddingCopyright);
    if (fallback) feedback.SetCopyrightText(typed);
    if (canvas != nullptr) {
        // Black on an opaque white ground: the darkness is the coverage.
        canvas->Font().Color = clBlack;
        canvas->Font().Style = font.Style;
        canvas->Brush().Color = clWhite;
        canvas->Brush().Style = bsSolid;
        DrawLines(*canvas, lines, geometry.TextBox, settings.Mark.CenterLines);
    }
    // The shadow is the object mode's: the default soft shadow of a record.
    const TIEVSoftShadow shadow;
    const bool withShadow = settings.AddSoftShadow && !settings.Mark.Outline;
    const int margin =
        withShadow ? SoftShadowMargin(shadow.OffsetX, shadow.OffsetY, shadow.Radius) : 0;
    const TRect reach =
        ReachOf(geometry.TextBox, geometry.LineHeight, margin, layer.Width(), layer.Height());
    CoverageToAlpha(layer, settings.TextColor, reach);
    if (withShadow) {
        ApplySoftShadow(
            layer, shadow.OffsetX, shadow.OffsetY, shadow.Radius, shadow.Intensity,
            (uint32_t{shadow.Color.r} << 16) | (uint32_t{shadow.Color.g} << 8) | shadow.Color.b,
            reach.Left + margin, reach.Top + margin, reach.Right - margin, reach.Bottom - margin);
    }
    view.CurrentLayer().Opacity =
        std::clamp(static_cast<int>(std::lround(255.0 * settings.Mark.Opacity / 100)), 0, 255);

    status(stamptexts::kMergingLayer);
    view.MergeLayerPair(0, 1, true);

    StampLastSteps(view, feedback);
    return true;
}

} // namespace vellinor
