#pragma once
// How the main window shows a running stamping routine: the hourglass, the
// status panels (repainted at once, so the texts show while the routine
// runs), the progress bar, the copyright box and the selection group.

#include "view/Stamping.h"

namespace vellinor {

class TFormMain;

class TWindowStampFeedback : public TStampFeedback {
public:
    explicit TWindowStampFeedback(TFormMain& form) : fForm(form) {}
    ~TWindowStampFeedback() override;

    void SetBusy(bool busy) override;
    void SetStatus(int panel, const std::string& text) override;
    void ShowProgress(bool visible) override;
    void SetCopyrightText(const std::string& text) override;
    void ChooseTextMode() override;
    // The reason in the status bar and told to the user.
    void Refuse(const std::string& reason) override;
    // Kept for the status bar once the routine has finished.
    void Warn(const std::string& warning) override { Warnings.push_back(warning); }
    std::vector<std::string> Warnings;

private:
    TFormMain& fForm;
    int fBusyDepth = 0;
};

} // namespace vellinor
