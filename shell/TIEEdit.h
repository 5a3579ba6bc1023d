#pragma once
// TIEEdit: the frameless line edit that in-place editing of a text object
// shows over the object. It hands its keys to the vector layer first (Enter,
// Esc and Tab are the layer's) and reports every change of its text.

#include "vect/TIEVectEditBox.h"

#include <QLineEdit>

namespace vellinor {

class REzoreZuDidu;

class TIEEdit : public QLineEdit, public TIEVectEditBox {
    Q_OBJECT
public:
    // parent: the widget that shows the layer (its pixels are view pixels).
    TIEEdit(REzoreZuDidu& layer, QWidget* parent);

    // TIEVectEditBox
    void Show(const TRect& rect, const TFont& font, TColor background,
              const std::string& text) override;
    void SetBounds(const TRect& rect) override;
    void Hide() override;
    bool Visible() const override { return isVisible(); }
    std::string Text() const override { return text().toStdString(); }
    void Undo() override { undo(); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    REzoreZuDidu& fLayer;
    bool fFilling = false; // the text is being put in, not typed
};

} // namespace vellinor
