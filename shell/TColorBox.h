#pragma once
// The colour picker of the text colour: the standard, the extended and the
// system colours, each with its swatch and name; yellow is chosen at start.
// System colours keep their system colour word (0xFF0000nn) as the value.

#include "platform/Color.h"

#include <QComboBox>

namespace vellinor {

class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);
    TColor Selected() const;
    // Selects the entry of that colour; false when the list has none.
    bool SetSelected(TColor color);
    // The colour of entry index.
    TColor ColorAt(int index) const;
};

} // namespace vellinor
