#pragma once
// Stands in for the modal save dialog: it answers with the name and row a
// test puts in, and counts how often it was shown.

#include "shell/SavePictureDialog.h"

#include <QString>

namespace vellinor::testing {

class TFakeSaveDialog : public TSavePictureDialog {
public:
    bool Execute(QWidget*) override {
        ++Shown;
        return Confirm;
    }
    QString FileName() const override { return Name; }
    int FilterIndex() const override { return Row; }

    QString Name;
    int Row = 1;
    bool Confirm = true;
    int Shown = 0;
};

} // namespace vellinor::testing
