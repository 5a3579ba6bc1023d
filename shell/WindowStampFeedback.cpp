#include "shell/WindowStampFeedback.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace vellinor {

TWindowStampFeedback::~TWindowStampFeedback() {
    // A routine that left early still gives the cursor back.
    while (fBusyDepth > 0)
        SetBusy(false);
}

void TWindowStampFeedback::SetBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++fBusyDepth;
    } else if (fBusyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --fBusyDepth;
    }
}

void TWindowStampFeedback::SetStatus(int panel, const std::string& text) {
    if (panel < 0 || panel >= fPanelCount) return;
    fPanels[panel]->setText(QString::fromStdString(text));
    fPanels[panel]->repaint();
}

void TWindowStampFeedback::ShowProgress(bool visible) {
    fProgressBar.setVisible(visible);
}

void TWindowStampFeedback::SetCopyrightText(const std::string& text) {
    fCopyrightEdit.setText(QString::fromStdString(text));
}

} // namespace vellinor
