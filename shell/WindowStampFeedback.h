#pragma once
// How the main window shows a running stamping routine: the hourglass, the
// status panels (repainted at once, so the texts show while the routine
// runs), the progress bar, and the copyright box.

#include "view/Stamping.h"

class QLabel;
class QLineEdit;
class QProgressBar;

namespace vellinor {

class TWindowStampFeedback : public TStampFeedback {
public:
    TWindowStampFeedback(QLabel* const* statusPanels, int panelCount, QProgressBar& progressBar,
                         QLineEdit& copyrightEdit)
        : fPanels(statusPanels), fPanelCount(panelCount), fProgressBar(progressBar),
          fCopyrightEdit(copyrightEdit) {}
    ~TWindowStampFeedback() override;

    void SetBusy(bool busy) override;
    void SetStatus(int panel, const std::string& text) override;
    void ShowProgress(bool visible) override;
    void SetCopyrightText(const std::string& text) override;

private:
    QLabel* const* fPanels;
    int fPanelCount;
    QProgressBar& fProgressBar;
    QLineEdit& fCopyrightEdit;
    int fBusyDepth = 0;
};

} // namespace vellinor
