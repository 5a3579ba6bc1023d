#include "shell/WindowStampFeedback.h"

#include "shell/InterfaceTexts.h"
#include "shell/UnitFormMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace vellinor {

namespace {

// The index in the selection radio group that ChooseTextMode selects.
constexpr int kTextItem = 2;

} // namespace

TWindowStampFeedback::~TWindowStampFeedback() {
    // A routine that left early still gives the cursor back.
    while (fBusyDepth > 0)
        SetBusy(false);
}

// Qt's override cursors stack, and fBusyDepth counts them. A false call with nothing set does
// nothing, and true, true, false leaves a depth of 1 with the wait cursor still shown.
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
    // Panel numbers outside the form's panels are ignored.
    if (panel < 0 || panel >= TFormMain::kStatusPanelCount) return;
    QLabel* label = fForm.StatusPanels[panel];
    label->setText(UiText(text.c_str()));
    label->repaint();
}

void TWindowStampFeedback::ShowProgress(bool visible) {
    fForm.ProgressBar->setVisible(visible);
}

void TWindowStampFeedback::SetCopyrightText(const std::string& text) {
    fForm.CopyrightEdit->setText(QString::fromStdString(text));
}

void TWindowStampFeedback::ChooseTextMode() {
    fForm.SetSelectRadioGroupItemIndex(kTextItem);
}

void TWindowStampFeedback::Refuse(const std::string& reason) {
    const QString message = QString::fromStdString(reason);
    fForm.StatusPanels[kStatusActivityPanel]->setText(message);
    if (fForm.ReportError) fForm.ReportError(message);
}

} // namespace vellinor
