// The view's picture, settings, refresh and back-buffer painting.

#include "view/DOrevaDeVeri.h"

#include "io/TIEImageIO.h"
#include "platform/PlatformBitmap.h"
#include "proc/VEduzoDeRivi.h"
#include "view/TIELayer.h"
#include "view/ViewBackground.h"
#include "view/ViewHost.h"
#include "view/ViewProcLink.h"
#include "view/ViewTimer.h"

#include <algorithm>
#include <cstring>

namespace vellinor {

// The view starts with a single layer, the picture: a 1 x 1, 24-bit bitmap in a platform bitmap.
// fCurrent therefore points to a bitmap owned by fLayers from the start, and IsEmptyImage is true.
DOrevaDeVeri::DOrevaDeVeri() : fProcLink(std::make_unique<TIEViewProcLink>(*this)) {
    fLayers.push_back(std::make_unique<TIELayer>(std::make_unique<TIEBitmap>()));
    fCurrent = fLayers.front()->LayerBitmap;
    fCurrent->Relocate(ieTBitmap);
    fCurrent->Setup(1, 1, ie24RGB);
    fBackBuffer.Relocate(ieTBitmap);
}

// The I/O object's threads are waited for before it is unbound and freed, so none of them still
// runs against this view. The processing object is released before the link detaches whatever
// remains bound to it.
DOrevaDeVeri::~DOrevaDeVeri() {
    if (fIO) {
        fIO->WaitThreads();
        fIO->SetAttachedView(nullptr);
        fIO.reset();
    }
    fProc.reset();
    fProcLink->DetachAll();
}

// --- Host ----------------------------------------------------------------

void DOrevaDeVeri::SetHost(TIEViewHost* host) {
    // A new host is sent the cursor now shown and a ViewChanged at once. Passing null only unbinds
    // the view.
    fHost = host;
    if (fHost != nullptr) {
        fHost->ShowViewCursor(fShownCursor);
        fHost->ViewChanged();
    }
}

std::unique_ptr<TIETimer> DOrevaDeVeri::CreateTimer() {
    // Without a host, the manual timer returned here fires only when the owner drives it.
    if (fHost != nullptr) return fHost->CreateTimer();
    return std::make_unique<TIEManualTimer>();
}

// --- The picture -----------------------------------------------------------

TPlatformBitmap* DOrevaDeVeri::LegacyVclBitmap() {
    // This is null whenever the current bitmap lives outside a platform bitmap.
    return fCurrent->Location() == ieTBitmap ? fCurrent->AsVclBitmap() : nullptr;
}

bool DOrevaDeVeri::IsEmptyImage() const {
    // Both sizes must be below 2, so a 1 x 500 picture is not empty.
    return fCurrent->Width() < 2 && fCurrent->Height() < 2;
}

void DOrevaDeVeri::ClearImage() {
    // When the legacy flag is set, a bitmap stored elsewhere is discarded and moved back into a
    // platform bitmap before it is resized.
    if (fLegacyBitmap && fCurrent->Location() != ieTBitmap) {
        fCurrent->Discard();
        fCurrent->Relocate(ieTBitmap);
    }
    fCurrent->Setup(1, 1, ie24RGB);
    fCurrent->FillAll(static_cast<double>(Background));
    fCurrent->DropAlphaPlane();
    Update();
}

void DOrevaDeVeri::ImageChange() {
    Update();
    if (OnImageChange) OnImageChange(*this);
}

void DOrevaDeVeri::NotifyProgress(int per) {
    if (OnProgress) OnProgress(*this, per);
}

// --- Settings ----------------------------------------------------------------

void DOrevaDeVeri::SetMouseInteract(TIEMouseInteract value) {
    fMouseInteract = value;
    // The press and drag state is dropped, so a drag started under the old mode does not continue
    // under the new one.
    fPressed = false;
    fDragging = false;
}

void DOrevaDeVeri::SetChessboard(int squareSize, TBrushStyle brushStyle) {
    // Square sizes below 1 become 1.
    fChessboardSize = std::max(squareSize, 1);
    fChessboardBrush = brushStyle;
}

void DOrevaDeVeri::SetViewCursor(int index) {
    fCursor = index;
    ShowCursor(index);
}

void DOrevaDeVeri::ShowCursor(int index) {
    fShownCursor = index;
    if (fHost != nullptr) fHost->ShowViewCursor(index);
}

// --- Refresh and painting ---------------------------------------------------------

DOrevaDeVeri::TPaintHold::TPaintHold(DOrevaDeVeri& view) : fView(view) {
    ++fView.fPaintHolds;
}

DOrevaDeVeri::TPaintHold::~TPaintHold() {
    // Holds nest through a counter. Only the last hold to end runs Update, and only if one was
    // asked for. Two nested holds with three Update calls inside them give one repaint when the
    // outer hold ends.
    if (--fView.fPaintHolds > 0 || !fView.fPaintHeld) return;
    fView.fPaintHeld = false;
    fView.Update();
}

void DOrevaDeVeri::Update() {
    if (fPaintHolds > 0) {
        fPaintHeld = true;
        return;
    }
    // Under AutoFit, a fit that differs from the zoom replaces it, the scroll resets to the
    // top-left and OnViewChange fires. Layout must run after this and before painting, because
    // painting uses the visible size that Layout computes.
    if (const double fit = AutoFitZoom(); fit > 0 && (fit != fZoomX || fit != fZoomY)) {
        fZoomX = fZoomY = ClampZoom(fit);
        fViewX = fViewY = 0;
        ChangeView();
    }
    Layout();
    PaintBackBuffer();
    PresentBackBuffer();
}

void DOrevaDeVeri::RedrawOverImage() {
    // The kept picture is reused only when it exists and matches the back buffer's size. Otherwise
    // a full Update repaints everything.
    if (fPictureLayerWidth != fBackBuffer.Width() || fPictureLayerHeight != fBackBuffer.Height() ||
        fPictureLayer.empty()) {
        Update();
        return;
    }
    // The back buffer is ie24RGB, so a row is 3 bytes per pixel.
    const size_t rowBytes = 3 * static_cast<size_t>(fPictureLayerWidth);
    for (int y = 0; y < fPictureLayerHeight; ++y)
        std::memcpy(fBackBuffer.Row(y), fPictureLayer.data() + rowBytes * y, rowBytes);
    DrawOverImage(fBackBuffer);
    PresentBackBuffer();
}

double DOrevaDeVeri::AutoFitZoom() const {
    // A return of 0 means no refit. Otherwise the fit is at least 1 percent, even when the picture
    // would need less to fit.
    if (!fAutoFit || IsEmptyImage() || fClientWidth <= 0 || fClientHeight <= 0) return 0;
    return std::max(GetFitZoom(), 1.0);
}

void DOrevaDeVeri::UpdateOverImage() {
    const double fit = AutoFitZoom();
    // This is the same refit test that Update runs. A pending refit would change the picture, so
    // the kept picture cannot be reused.
    const bool fitChanges = fit > 0 && (fit != fZoomX || fit != fZoomY);
    // RedrawOverImage repaints everything itself when no picture is kept.
    if (fitChanges || fPictureLayerSource != CurrentPictureSource()) {
        Update();
        return;
    }
    RedrawOverImage();
}

DOrevaDeVeri::TPictureLayerSource DOrevaDeVeri::CurrentPictureSource() const {
    // These are all the inputs the rendered picture depends on. The defaulted == compares them
    // member by member, so any change in bitmap, size, layer count, zoom, offset or visible size
    // forces a full repaint.
    return TPictureLayerSource{
        fCurrent, fCurrent->Width(), fCurrent->Height(), LayerCount(),  fZoomX,
        fZoomY,   OffsetX(),         OffsetY(),          fVisibleWidth, fVisibleHeight};
}

void DOrevaDeVeri::PaintBackBuffer() {
    // With no visible area, the back buffer and the kept picture are dropped. RedrawOverImage then
    // finds nothing kept and falls back to Update.
    if (fVisibleWidth <= 0 || fVisibleHeight <= 0) {
        fBackBuffer.Discard();
        fPictureLayer.clear();
        fPictureLayerWidth = fPictureLayerHeight = 0;
        return;
    }
    if (fBackBuffer.Width() != fVisibleWidth || fBackBuffer.Height() != fVisibleHeight ||
        fBackBuffer.PixelFormat() != ie24RGB) {
        // If Setup fails, nothing is painted and the kept picture stays as it was.
        if (!fBackBuffer.Setup(fVisibleWidth, fVisibleHeight, ie24RGB)) return;
    }
    PaintViewBackground(fBackBuffer, BackgroundStyle, Background, fChessboardSize,
                        fChessboardBrush);
    TIEPaintOptions options;
    options.OriginX = OffsetX();
    options.OriginY = OffsetY();
    // Zoom is in percent, so 200 becomes a scale of 2.0.
    options.ScaleX = fZoomX / 100;
    options.ScaleY = fZoomY / 100;
    options.Target = TIEPaintRect{0, 0, fVisibleWidth, fVisibleHeight};
    // The filter is used only when reducing. Enlarged pixels are painted without filtering.
    options.Filter = fZoomX < 100 || fZoomY < 100 ? ZoomFilter : rfNone;
    PaintLayers(options);
    // The copy is taken after the layers and before DrawOverImage, so the kept picture holds no
    // overlay and RedrawOverImage can draw overlays again on a clean copy.
    KeepPicture();
    DrawOverImage(fBackBuffer);
}

void DOrevaDeVeri::KeepPicture() {
    fPictureLayerSource = CurrentPictureSource();
    fPictureLayerWidth = fBackBuffer.Width();
    fPictureLayerHeight = fBackBuffer.Height();
    const size_t rowBytes = 3 * static_cast<size_t>(fPictureLayerWidth);
    fPictureLayer.resize(rowBytes * static_cast<size_t>(fPictureLayerHeight));
    for (int y = 0; y < fPictureLayerHeight; ++y)
        std::memcpy(fPictureLayer.data() + rowBytes * y, fBackBuffer.Row(y), rowBytes);
}

void DOrevaDeVeri::PresentBackBuffer() {
    if (fHost != nullptr) fHost->ViewChanged();
}

void DOrevaDeVeri::ChangeView() {
    if (OnViewChange) OnViewChange(*this);
}

} // namespace vellinor
