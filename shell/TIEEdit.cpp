/*
 * A frameless line edit laid over a drawing layer for editing text in place. Show places it on a
 * rectangle, takes the font, its colour, the background and the text, then raises and focuses it.
 * Text the user types is reported to the layer through TextEditChanged, while text set by Show is
 * not, because fFilling is up. Each key is first offered to the layer's TextEditKeyDown as a
 * virtual key with its shift state, and only keys the layer leaves unhandled reach QLineEdit. Tab
 * and Backtab are caught in event() so they take the same path.
 */
#include "shell/TIEEdit.h"

#include "shell/VirtualKeys.h"
#include "vect/REzoreZuDidu.h"

#include <QKeyEvent>
#include <cstdlib>

namespace vellinor {

namespace {

// ColorToRGB's result holds red in the low byte, then green, then blue: 0x336699 gives red 0x99,
// green 0x66 and blue 0x33.
QColor QColorOf(TColor color) {
    const TColor rgb = ColorToRGB(color);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QFont QFontOf(const TFont& font) {
    QFont f(QString::fromStdString(font.Name));
    // Heights are cell heights when positive, character heights when
    // negative; a pixel size is near enough for either.
    f.setPixelSize(std::max(1, std::abs(font.Height)));
    f.setItalic(font.Style.Contains(fsItalic));
    f.setBold(font.Style.Contains(fsBold));
    f.setUnderline(font.Style.Contains(fsUnderline));
    f.setStrikeOut(font.Style.Contains(fsStrikeOut));
    return f;
}

QRect QRectOf(const TRect& r) {
    return QRect(r.Left, r.Top, static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}

} // namespace

TIEEdit::TIEEdit(REzoreZuDidu& layer, QWidget* parent) : QLineEdit(parent), fLayer(layer) {
    setObjectName(QStringLiteral("TIEEdit"));
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    hide();
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!fFilling) fLayer.TextEditChanged();
    });
}

void TIEEdit::Show(const TRect& rect, const TFont& font, TColor background,
                   const std::string& text) {
    setGeometry(QRectOf(rect));
    setFont(QFontOf(font));
    QPalette p = palette();
    p.setColor(QPalette::Text, QColorOf(font.Color));
    p.setColor(QPalette::Base, QColorOf(background));
    setPalette(p);
    fFilling = true;
    setText(QString::fromStdString(text)); // also starts a fresh undo history
    fFilling = false;
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void TIEEdit::SetBounds(const TRect& rect) {
    setGeometry(QRectOf(rect));
}

void TIEEdit::Hide() {
    const bool hadFocus = hasFocus();
    hide();
    // Focus goes back to the parent only if the edit had it, so hiding never takes focus from
    // another widget.
    if (hadFocus && parentWidget() != nullptr) parentWidget()->setFocus(Qt::OtherFocusReason);
}

bool TIEEdit::event(QEvent* event) {
    // Tab and Backtab would move the focus on before any key handler saw them.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Handled like any other key; returning true keeps QLineEdit from moving the focus on.
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TIEEdit::keyPressEvent(QKeyEvent* event) {
    TIEKeyEvent e;
    e.Key = VirtualKeyOf(event->key());
    e.Shift = ShiftStateOf(event->modifiers());
    // Keys with no virtual code never reach the layer; a key the layer handles stops here and
    // never reaches QLineEdit.
    if (e.Key != 0) fLayer.TextEditKeyDown(e);
    if (e.Handled) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace vellinor
