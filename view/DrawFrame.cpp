// The frame step and the first and last steps shared by both stamping modes.

#include "image/TIEBitmap.h"
#include "platform/Canvas.h"
#include "proc/VEduzoDeRivi.h"
#include "view/DOrevaDeVeri.h"
#include "view/Stamping.h"

#include <algorithm>

namespace vellinor {

namespace {

// The band's rings from the picture's edge outwards (0 ... 11): three
// white, eight black, one white.
constexpr int kBandRings = 12;
TColor RingColor(int ring) {
    return ring <= 2 || ring == 11 ? clWhite : clBlack;
}

// Formats whose fills take colour words and whose canvas draws exact black
// and white; the others (palette and gray pictures) are framed in 24 bits.
bool FramesAsIs(TIEPixelFormat format) {
    return format == ie24RGB || format == ie32RGB || format == ie1g;
}

} // namespace

std::string SizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

int FrameBorderOf(int width, int height) {
    const int side = std::min(width, height);
    return std::clamp((side + 2) / 5, kBandRings, kFrameBorder);
}

int FrameBorderOfFramed(int framedWidth, int framedHeight) {
    const int framed = std::min(framedWidth, framedHeight);
    for (int border = kFrameBorder; border >= kBandRings; --border) {
        const int side = framed - 2 * border;
        if (side > 0 && FrameBorderOf(side, side) == border) return border;
    }
    return kBandRings;
}

void DrawFrame(DOrevaDeVeri& view, int width, int height) {
    if (!FramesAsIs(view.CurrentBitmap().PixelFormat())) view.CurrentBitmap().ConvertTo(ie24RGB);
    const int border = FrameBorderOf(width, height);
    view.AttachedProc()->ImageResize(width + 2 * border, height + 2 * border, 1, 1, 255);
    TCanvas* canvas = view.CurrentBitmap().DrawingCanvas();
    if (canvas == nullptr) return;
    for (int ring = 0; ring < kBandRings; ++ring) {
        const int k = border - ring;
        const TColor color = RingColor(ring);
        // The frame rectangle uses the brush alone; the pen settings stay on
        // the surface as the workflow leaves them.
        canvas->Pen().Width = 10;
        canvas->Pen().Color = color;
        canvas->Brush().Color = color;
        canvas->FrameRect(Rect(k, k, width + 2 * border - k, height + 2 * border - k));
    }
}

void StampFirstSteps(DOrevaDeVeri& view, const TStampSettings& settings, TStampFeedback& feedback) {
    const int width = view.CurrentBitmap().Width(), height = view.CurrentBitmap().Height();
    feedback.SetStatus(kStatusSizePanel, SizeText(width, height));
    feedback.SetStatus(kStatusActivityPanel, stamptexts::kDrawing);
    if (settings.AddFrame) {
        feedback.SetStatus(kStatusActivityPanel, stamptexts::kResizing);
        DrawFrame(view, width, height);
    }
}

void StampLastSteps(DOrevaDeVeri& view, TStampFeedback& feedback) {
    feedback.ShowProgress(false);
    view.Update();
    feedback.SetStatus(kStatusActivityPanel, "");
    feedback.SetStatus(kStatusSizePanel,
                       SizeText(view.CurrentBitmap().Width(), view.CurrentBitmap().Height()));
    feedback.SetStatus(kStatusActivityPanel, "");
}

} // namespace vellinor
