// The main window's side of the batch: the "Batch Stamp..." dialog over the
// listed folder, and placing one photo's mark by hand, which the batch then
// uses for that photo.

#include "shell/ScreenPlacement.h"
#include "shell/TFileListBox.h"
#include "shell/TFormBatch.h"
#include "shell/UnitFormMain.h"
#include "shell/UrlOpener.h"
#include "shell/WindowStampFeedback.h"
#include "vect/CopyrightStamp.h"

#include <QFileInfo>
#include <QScreen>
#include <algorithm>

namespace vellinor {

namespace {

// Centred on the window, and wholly on its screen.
void PlaceOver(QWidget& dialog, const QWidget& window) {
    dialog.adjustSize();
    QRect frame(QPoint(), dialog.size());
    frame.moveCenter(window.geometry().center());
    dialog.move(KeptWithin(frame, window.screen()->availableGeometry()));
}

} // namespace

void TFormMain::ButtonBatchClick() {
    if (FormBatch == nullptr) {
        FormBatch = new TFormBatch(
            fSettingsPath, [this] { return StampSettings(); }, this);
        FormBatch->ReportError = ReportError;
        FormBatch->OpenFolder = [](const QUrl& folder) { return OpenUrl(folder); };
        connect(FormBatch, &TFormBatch::AdjustPhoto, this,
                [this](const QString& file) { BatchAdjustPhoto(file); });
    }
    FormBatch->RefreshMarkSources();
    // Over the folder the list shows, unless the batch holds photos already.
    if (FormBatch->ListedFiles().isEmpty() && !FileListBox1->Directory().isEmpty())
        FormBatch->SetFolder(FileListBox1->Directory());
    if (!FormBatch->isVisible()) PlaceOver(*FormBatch, *this);
    FormBatch->show();
    FormBatch->raise();
    FormBatch->activateWindow();
}

void TFormMain::BatchAdjustPhoto(const QString& file) {
    if (FormBatch == nullptr) return;
    if (!OpenFile(file) || QFileInfo(fCurrentFile) != QFileInfo(file)) return;
    REzoreZuDidu& view = ImageVect();
    if (view.IsEmptyImage()) return;
    TStampSettings settings = FormBatch->MarkSettings();
    settings.FilePath = fCurrentFile.toStdString();
    settings.UseObjects = true; // the mark is moved by hand
    TWindowStampFeedback feedback(*this);
    fHistory->Record("stamp", settings.AddFrame);
    if (!StampCopyright(view, settings, feedback)) {
        fHistory->ForgetLast();
        return;
    }
    if (const auto at = FormBatch->OverrideOf(file)) PlaceMarkAt(view, at->first, at->second);
    fBatchAdjusting = file;
    fBatchMarkObjects.clear();
    for (int i = 0; i < view.ShapeCount(); ++i)
        fBatchMarkObjects.push_back(view.ShapeAt(i));
    UpdateCommandStates();
}

bool TFormMain::OnlyTheBatchMark() const {
    if (fBatchAdjusting.isEmpty() || QFileInfo(fBatchAdjusting) != QFileInfo(fCurrentFile))
        return false;
    for (int i = 0; i < fImageVect->ShapeCount(); ++i)
        if (std::find(fBatchMarkObjects.begin(), fBatchMarkObjects.end(), fImageVect->ShapeAt(i)) ==
            fBatchMarkObjects.end())
            return false;
    return true;
}

void TFormMain::BatchMarkMoved() {
    if (FormBatch == nullptr || !OnlyTheBatchMark()) return;
    REzoreZuDidu& view = ImageVect();
    const int mark = 0; // the copyright object of a stamping
    if (!view.IsLiveShape(mark)) return;
    const TIEBitmap& picture = view.CurrentBitmap();
    if (picture.Width() <= 0 || picture.Height() <= 0) return;
    const TVectShape& text = view.Shape(mark);
    FormBatch->SetOverride(fBatchAdjusting, double(text.Left) / picture.Width(),
                           double(text.Top) / picture.Height());
}

} // namespace vellinor
