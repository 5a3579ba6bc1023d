#pragma once
// A stamping feedback that records every call in order, as the window would
// see them.

#include "view/Stamping.h"

#include <string>
#include <vector>

namespace vellinor::test {

class RecordingFeedback : public TStampFeedback {
public:
    void SetBusy(bool busy) override { Calls.push_back(busy ? "busy" : "idle"); }
    void SetStatus(int panel, const std::string& text) override {
        Calls.push_back(std::to_string(panel) + ":" + text);
    }
    void ShowProgress(bool visible) override { Calls.push_back(visible ? "show" : "hide"); }
    void SetCopyrightText(const std::string& text) override { Calls.push_back("box:" + text); }
    void ChooseTextMode() override { Calls.push_back("text mode"); }
    std::vector<std::string> Calls;
};

} // namespace vellinor::test
