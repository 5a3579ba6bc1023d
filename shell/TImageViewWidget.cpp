/*
 * Connects a DOrevaDeVeri to Qt. The widget registers itself as the view's host, and each
 * ViewChanged call copies the back buffer into fShown, updates the scroll bars and repaints.
 * Mouse, wheel and key events are turned into the view's own structs. Scroll bar moves go back to
 * the view through SetViewXY, except while SyncScrollBars is setting the bars. For a REzoreZuDidu
 * view it also creates the TIEEdit for in-place text editing and hands it to the layer, and the
 * destructor takes it back.
 */
#include "shell/TImageViewWidget.h"

#include "shell/TIEEdit.h"
#include "shell/ViewCursorShapes.h"
#include "shell/VirtualKeys.h"
#include "vect/REzoreZuDidu.h"
#include "view/ViewTimer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <cstring>

namespace vellinor {

namespace {

// One wheel notch in Qt's angleDelta units (eighths of a degree, so 15 degrees).
constexpr int kNotch = 120;

// Adapts a QTimer to TIETimer; each timeout calls OnTimer when it is set.
class TQtTimer : public TIETimer {
public:
    TQtTimer() {
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            if (OnTimer) OnTimer();
        });
    }
    void Start(int intervalMs) override { fTimer.start(intervalMs); }
    void Stop() override { fTimer.stop(); }
    bool Active() const override { return fTimer.isActive(); }

private:
    QTimer fTimer;
};

// Every button other than right and middle maps to left, including Qt::NoButton on plain moves.
TMouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

} // namespace

TImageViewWidget::TImageViewWidget(DOrevaDeVeri& view, QWidget* parent)
    : QWidget(parent), fView(view), fHorizontal(new QScrollBar(Qt::Horizontal, this)),
      fVertical(new QScrollBar(Qt::Vertical, this)) {
    // Strong focus lets keys reach the view; mouse tracking passes moves with no button held; the
    // opaque attribute fits paintEvent, which paints every pixel.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fHorizontal->hide();
    fVertical->hide();
    connect(fHorizontal, &QScrollBar::valueChanged, this, [this] { ScrollBarMoved(); });
    connect(fVertical, &QScrollBar::valueChanged, this, [this] { ScrollBarMoved(); });
    // The view is told how thick a scroll bar is.
    fView.SetScrollBarSize(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    fView.SetHost(this);
    // A view with objects edits their text in place in a line edit over it.
    if (auto* layer = dynamic_cast<REzoreZuDidu*>(&fView)) {
        fEditBox = new TIEEdit(*layer, this);
        layer->SetEditBox(fEditBox);
    }
}

TImageViewWidget::~TImageViewWidget() {
    // Any text edit is ended and the box detached before the view loses its host, so the layer
    // keeps no pointer to the edit box after this widget is gone.
    if (auto* layer = dynamic_cast<REzoreZuDidu*>(&fView)) {
        layer->EndTextEdit();
        layer->SetEditBox(nullptr);
    }
    fView.SetHost(nullptr);
}

void TImageViewWidget::ViewChanged() {
    // The scroll bars are updated first, then the new buffer is copied, and the repaint is only
    // queued.
    SyncScrollBars();
    CopyBackBuffer();
    update();
}

void TImageViewWidget::ShowViewCursor(int index) {
    setCursor(CursorForIndex(index));
}

std::unique_ptr<TIETimer> TImageViewWidget::CreateTimer() {
    return std::make_unique<TQtTimer>();
}

void TImageViewWidget::WakeViewThread() {
    // Queued: runs on this widget's thread, and not at all once it is gone.
    QMetaObject::invokeMethod(
        this, [this] { fView.DispatchPostedWork(); }, Qt::QueuedConnection);
}

void TImageViewWidget::SyncScrollBars() {
    // Setting range and value emits valueChanged; fSyncing keeps ScrollBarMoved from sending those
    // values back to the view.
    fSyncing = true;
    const int visibleW = fView.VisibleWidth(), visibleH = fView.VisibleHeight();
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto apply = [](QScrollBar* bar, const TIEScrollInfo& info) {
        bar->setRange(0, info.Max);
        bar->setPageStep(info.Page);
        bar->setSingleStep(info.Line);
        bar->setValue(info.Position);
        bar->setVisible(info.Visible);
    };
    apply(fHorizontal, fView.HorizontalScroll());
    apply(fVertical, fView.VerticalScroll());
    // The horizontal bar sits under the visible area and the vertical bar to its right.
    fHorizontal->setGeometry(0, visibleH, visibleW, thickness);
    fVertical->setGeometry(visibleW, 0, thickness, visibleH);
    fSyncing = false;
}

void TImageViewWidget::CopyBackBuffer() {
    TIEBitmap& buffer = fView.BackBuffer();
    // Anything but a non-empty 24-bit buffer leaves fShown null, and paintEvent then fills the
    // whole widget with the window colour.
    if (buffer.IsVoid() || buffer.PixelFormat() != ie24RGB) {
        fShown = QImage();
        return;
    }
    // Kept in the screen's own 32-bit layout, so painting is a plain copy
    // (a 24-bit image would be converted on every paint).
    const int w = buffer.Width(), h = buffer.Height();
    // Reallocated only when the size changes.
    if (fShown.width() != w || fShown.height() != h) fShown = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = buffer.Row(y); // B, G, R
        auto* out = reinterpret_cast<QRgb*>(fShown.scanLine(y));
        for (int x = 0; x < w; ++x, in += 3)
            out[x] = 0xFF000000u | (uint32_t{in[2]} << 16) | (uint32_t{in[1]} << 8) | in[0];
    }
}

void TImageViewWidget::ScrollBarMoved() {
    if (fSyncing) return;
    fView.SetViewXY(fHorizontal->value(), fVertical->value());
}

void TImageViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only what the picture does not cover gets the window colour.
    QRegion uncovered(rect());
    if (!fShown.isNull()) {
        painter.drawImage(0, 0, fShown);
        uncovered -= QRegion(fShown.rect());
    }
    for (const QRect& part : uncovered)
        painter.fillRect(part, palette().window());
}

void TImageViewWidget::resizeEvent(QResizeEvent*) {
    // The view learns its new client size before the scroll bars are laid out again.
    fView.SetClientSize(width(), height());
    SyncScrollBars();
}

TIEMouseEvent TImageViewWidget::MouseEventOf(const QMouseEvent& event) const {
    TIEMouseEvent e;
    e.Button = ButtonOf(event.button());
    // Modifier keys and the buttons held down together make up the shift state.
    e.Shift = ShiftStateOf(event.modifiers(), event.buttons());
    const QPoint p = event.position().toPoint();
    e.X = p.x();
    e.Y = p.y();
    return e;
}

void TImageViewWidget::mousePressEvent(QMouseEvent* event) {
    // A click takes the focus, so the keys that follow go to the view.
    setFocus(Qt::MouseFocusReason);
    fView.MouseDown(MouseEventOf(*event));
}

void TImageViewWidget::mouseMoveEvent(QMouseEvent* event) {
    fView.MouseMove(MouseEventOf(*event));
}

void TImageViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    fView.MouseUp(MouseEventOf(*event));
}

// Qt sends this in place of the second press, so the view gets a MouseDown marked ssDouble and
// then DoubleClick.
void TImageViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    TIEMouseEvent e = MouseEventOf(*event);
    e.Shift |= ssDouble;
    fView.MouseDown(e);
    fView.DoubleClick(e);
}

void TImageViewWidget::wheelEvent(QWheelEvent* event) {
    // Angles pile up across events until they make whole notches. For example, three touchpad
    // steps of 40 send one notch on the third; a single 300 sends two and leaves 60.
    fWheelY += event->angleDelta().y();
    fWheelX += event->angleDelta().x();
    TIEWheelEvent e;
    e.Shift = ShiftStateOf(event->modifiers(), event->buttons());
    const QPoint p = event->position().toPoint();
    e.X = p.x();
    e.Y = p.y();
    auto notches = [&](int& remainder, bool horizontal) {
        while (remainder >= kNotch || remainder <= -kNotch) {
            e.Delta = remainder > 0 ? kNotch : -kNotch;
            e.Horizontal = horizontal;
            remainder -= e.Delta;
            fView.MouseWheel(e);
        }
    };
    // Vertical notches go out before horizontal ones, each with its own remainder.
    notches(fWheelY, false);
    notches(fWheelX, true);
    event->accept();
}

void TImageViewWidget::keyPressEvent(QKeyEvent* event) {
    TIEKeyEvent e;
    e.Key = VirtualKeyOf(event->key());
    e.Shift = ShiftStateOf(event->modifiers());
    // Keys with no virtual key code (0) never reach the view; keys the view leaves unhandled get
    // Qt's default handling.
    if (e.Key != 0) fView.KeyDown(e);
    if (!e.Handled) QWidget::keyPressEvent(event);
}

} // namespace vellinor
