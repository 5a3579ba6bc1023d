/*
 * Builds the save options dialog and keeps it in step with a TPreviewsModel: a source and a result
 * image pane, a progress bar, one tab per visible model page and a column of buttons. Each page's
 * controls go into a TPageWidgets entry in fPages, with one slot per field id, and tab i always
 * shows fPages[i]. User changes pass through ValueChosen or NumberTyped to the model, and
 * ShowValues then reads the page back into its controls with their signals blocked, so writing
 * back never loops. The model's OnBusy, OnProgress and OnPreviewed callbacks drive the busy
 * cursor, the progress bar and the result pane.
 */
#include "shell/TIOPreviewsForm.h"

#include "shell/TImageViewWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace vellinor {

namespace {

constexpr int kChessboardSquare = 12;
constexpr int kDesignWidth = 560; // at 96 pixels per inch
constexpr int kDesignPixelsPerInch = 96;
constexpr int kProgressBarHeight = 12;

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// Uses the widget's screen, else the primary screen, and falls back to 96 when there is neither.
int ScreenPixelsPerInch(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? int(screen->logicalDotsPerInch()) : kDesignPixelsPerInch;
}

} // namespace

TIOPreviewsForm::TIOPreviewsForm(const TIEPreviewsSetup& setup, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IOPreviewsForm"));
    // A font size of zero or less passes -1, which QFont takes as "keep the default point size".
    if (!setup.FontName.empty())
        setFont(QFont(Text(setup.FontName), setup.FontSize > 0 ? setup.FontSize : -1));
    ConfigureView(fSourceView);
    ConfigureView(fResultView);
    // setup.Source is dereferenced, so it must be set; the source pane shows a copy of it.
    fSourceView.CurrentBitmap().CopyFrom(*setup.Source);
    // The model draws its previews straight into the result view's bitmap, so the result view must
    // exist before the model.
    fModel = std::make_unique<TPreviewsModel>(setup, fResultView.CurrentBitmap());

    const TPreviewsDialogHeights heights = ShortPagesHeights(ScreenPixelsPerInch(this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto* viewArea = new QWidget(this);
    BuildViews(viewArea);
    layout->addWidget(viewArea, 1);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(kProgressBarHeight);
    layout->addWidget(ProgressBar);

    auto* bottom = new QHBoxLayout;
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    PageControl->setFixedHeight(heights.PageArea);
    // BuildPage appends to fPages in this same order, so a tab's index is its fPages index; TabOf
    // and the currentChanged handler depend on that.
    for (TPreviewsPage page : fModel->VisiblePages())
        PageControl->addTab(BuildPage(page), Text(fModel->Info(page).Caption));
    // TabOf gives -1 when the model's active page is not among the visible ones.
    PageControl->setCurrentIndex(TabOf(fModel->ActivePage()));
    bottom->addWidget(PageControl, 1);
    bottom->addWidget(BuildButtons());
    layout->addLayout(bottom);

    const int width = ScreenPixelsPerInch(this) * kDesignWidth / kDesignPixelsPerInch;
    setFixedSize(width, heights.Dialog);
    setWindowTitle(Text(fModel->Caption()));

    // Connected only after the tabs are added and the first one is selected, so building them does
    // not set the model's active page.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab >= 0 && tab < int(fPages.size())) fModel->SetActivePage(fPages[size_t(tab)].Page);
    });
    // fBusy holds a TBusyCursor for as long as the model reports busy; reset destroys it when the
    // work ends.
    fModel->OnBusy = [this](bool busy) {
        if (busy) {
            fBusy.emplace();
        } else {
            fBusy.reset();
        }
    };
    fModel->OnProgress = [this](int percent) { ProgressBar->setValue(percent); };
    fModel->OnPreviewed = [this] { ShowPreview(); };
    // Fills every page's controls from the model before the dialog is first shown.
    for (const TPageWidgets& widgets : fPages)
        ShowValues(widgets.Page);
    ShowButtons();
}

TIOPreviewsForm::~TIOPreviewsForm() {
    // Tearing down the pages must not reach the model any more.
    disconnect(PageControl, nullptr, this, nullptr);
    // The widgets refer to the views; they go first.
    delete SourceViewWidget;
    delete ResultViewWidget;
}

// Both panes get a chessboard background of 12-pixel squares and fit the image to the pane.
void TIOPreviewsForm::ConfigureView(DOrevaDeVeri& view) {
    view.BackgroundStyle = iebsChessboard;
    view.SetChessboard(kChessboardSquare, bsSolid);
    view.SetAutoFit(true);
}

void TIOPreviewsForm::BuildViews(QWidget* area) {
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    // Each pane is a column with a caption over its view widget; both columns get equal stretch.
    auto addView = [&](const char* caption, DOrevaDeVeri& view, const char* name) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* label = new QLabel(QString::fromLatin1(caption), area);
        auto* widget = new TImageViewWidget(view, area);
        widget->setObjectName(QString::fromLatin1(name));
        column->addWidget(label);
        column->addWidget(widget, 1);
        row->addLayout(column, 1);
        return widget;
    };
    SourceViewWidget = addView("Source:", fSourceView, "SourceView");
    ResultViewWidget = addView("Result:", fResultView, "ResultView");
    // Only the result pane is watched; eventFilter passes its size on to the model.
    ResultViewWidget->installEventFilter(this);
}

// Field rows come first, one per field, then the two size rows; the row after them and column 2
// (the track bars) take up the spare space.
QWidget* TIOPreviewsForm::BuildPage(TPreviewsPage page) {
    auto* widget = new QWidget;
    widget->setObjectName(Text("Page" + fModel->Info(page).Caption));
    auto* grid = new QGridLayout(widget);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    TPageWidgets widgets;
    widgets.Page = page;
    int row = 0;
    for (const TPreviewsField& field : fModel->Info(page).Fields)
        AddField(widgets, field, grid, row++);
    widgets.OriginalSize = new QLabel(Text(fModel->OriginalSizeText()), widget);
    widgets.CompressedSize = new QLabel(Text(fModel->CompressedSizeText(page)), widget);
    grid->addWidget(new QLabel(QStringLiteral("Original size:"), widget), row, 0);
    grid->addWidget(widgets.OriginalSize, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Compressed size:"), widget), row, 0);
    grid->addWidget(widgets.CompressedSize, row++, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(row, 1);
    fPages.push_back(widgets);
    return widget;
}

// A field becomes a check box, a list, or an edit plus a track bar, and only that kind's slot for
// its id is filled; the other slots stay null, which ShowValues and the accessors test for.
void TIOPreviewsForm::AddField(TPageWidgets& widgets, const TPreviewsField& field,
                               QGridLayout* grid, int row) {
    QWidget* page = grid->parentWidget();
    auto* label = new QLabel(Text(field.Caption), page);
    grid->addWidget(label, row, 0);
    const TPreviewsPage id = widgets.Page;
    const TPreviewsFieldId fieldId = field.Id;
    if (field.IsCheck) {
        // The caption is the box's own; the label cell stays empty.
        label->clear();
        auto* check = new QCheckBox(Text(field.Caption), page);
        // Spans all three columns, so the check box's caption sits where the label would be.
        grid->addWidget(check, row, 0, 1, 3);
        connect(check, &QCheckBox::toggled, this,
                [this, id, fieldId](bool on) { ValueChosen(id, fieldId, on ? 1 : 0); });
        widgets.Checks[fieldId] = check;
        return;
    }
    if (field.IsList()) {
        auto* list = new QComboBox(page);
        for (const std::string& item : field.Items)
            list->addItem(Text(item));
        label->setBuddy(list);
        grid->addWidget(list, row, 1, 1, 2, Qt::AlignLeft);
        connect(list, &QComboBox::currentIndexChanged, this,
                [this, id, fieldId](int value) { ValueChosen(id, fieldId, value); });
        widgets.Lists[fieldId] = list;
        return;
    }
    auto* edit = new QLineEdit(page);
    edit->setMaximumWidth(60);
    label->setBuddy(edit);
    auto* trackBar = new QSlider(Qt::Horizontal, page);
    trackBar->setRange(field.Min, field.Max);
    grid->addWidget(edit, row, 1);
    grid->addWidget(trackBar, row, 2);
    // textEdited fires only for typing, never for setText, so ShowValues writing a number back
    // does not call NumberTyped again.
    connect(edit, &QLineEdit::textEdited, this,
            [this, id, fieldId, edit] { NumberTyped(id, fieldId, edit); });
    connect(trackBar, &QSlider::valueChanged, this,
            [this, id, fieldId](int value) { ValueChosen(id, fieldId, value); });
    widgets.Edits[fieldId] = edit;
    widgets.TrackBars[fieldId] = trackBar;
}

// OK applies and closes, Apply applies and keeps the dialog open, Preview asks the model for a new
// result, and the lock box is stored in the model.
QWidget* TIOPreviewsForm::BuildButtons() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    ButtonOK = new QPushButton(QStringLiteral("OK"), column);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), column);
    ButtonPreview = new QPushButton(QStringLiteral("&Preview"), column);
    ButtonApply = new QPushButton(QStringLiteral("&Apply"), column);
    CheckLockPreview = new QCheckBox(QString::fromLatin1(kLockPreviewCaption), column);
    CheckLockPreview->setToolTip(QString::fromLatin1(kLockPreviewHint));
    // Set before the toggled signal is connected, so the first state does not call SetLockPreview.
    CheckLockPreview->setChecked(fModel->LockPreview());
    ButtonApply->setVisible(fModel->ApplyVisible());
    ButtonOK->setDefault(true);
    // The widgets are stacked top to bottom in this order, with the stretch under them.
    for (QWidget* w : {static_cast<QWidget*>(ButtonOK), static_cast<QWidget*>(ButtonCancel),
                       static_cast<QWidget*>(ButtonPreview), static_cast<QWidget*>(ButtonApply),
                       static_cast<QWidget*>(CheckLockPreview)})
        layout->addWidget(w);
    layout->addStretch(1);

    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        fModel->Apply();
        accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { fModel->Preview(); });
    connect(ButtonApply, &QPushButton::clicked, this, [this] {
        fModel->Apply();
        ShowButtons();
    });
    connect(CheckLockPreview, &QCheckBox::toggled, this, [this](bool locked) {
        fModel->SetLockPreview(locked);
        ShowButtons();
    });
    return column;
}

// --- Model to widgets -----------------------------------------------------------------

const TIOPreviewsForm::TPageWidgets* TIOPreviewsForm::WidgetsOf(TPreviewsPage page) const {
    // Linear search; the first entry for the page wins, and an unbuilt page gives null.
    for (const TPageWidgets& widgets : fPages)
        if (widgets.Page == page) return &widgets;
    return nullptr;
}

// Null either when the page has no tab or when the field is not a list on it; the other accessors
// below work the same way.
QComboBox* TIOPreviewsForm::ListBox(TPreviewsPage page, TPreviewsFieldId field) const {
    const TPageWidgets* widgets = WidgetsOf(page);
    return widgets ? widgets->Lists[field] : nullptr;
}

QLineEdit* TIOPreviewsForm::Edit(TPreviewsPage page, TPreviewsFieldId field) const {
    const TPageWidgets* widgets = WidgetsOf(page);
    return widgets ? widgets->Edits[field] : nullptr;
}

QCheckBox* TIOPreviewsForm::Check(TPreviewsPage page, TPreviewsFieldId field) const {
    const TPageWidgets* widgets = WidgetsOf(page);
    return widgets ? widgets->Checks[field] : nullptr;
}

QSlider* TIOPreviewsForm::TrackBar(TPreviewsPage page, TPreviewsFieldId field) const {
    const TPageWidgets* widgets = WidgetsOf(page);
    return widgets ? widgets->TrackBars[field] : nullptr;
}

QLabel* TIOPreviewsForm::OriginalSizeLabel(TPreviewsPage page) const {
    const TPageWidgets* widgets = WidgetsOf(page);
    return widgets ? widgets->OriginalSize : nullptr;
}

QLabel* TIOPreviewsForm::CompressedSizeLabel(TPreviewsPage page) const {
    const TPageWidgets* widgets = WidgetsOf(page);
    return widgets ? widgets->CompressedSize : nullptr;
}

int TIOPreviewsForm::TabOf(TPreviewsPage page) const {
    for (size_t i = 0; i < fPages.size(); ++i)
        if (fPages[i].Page == page) return int(i);
    return -1;
}

// Each field's value goes to whichever of its controls exist, with signals blocked so nothing
// echoes back into the model. The edit being typed in is skipped so the user's text and cursor
// stay as they are.
void TIOPreviewsForm::ShowValues(TPreviewsPage page, const QLineEdit* typing) {
    const TPageWidgets* widgets = WidgetsOf(page);
    if (widgets == nullptr) return;
    for (const TPreviewsField& field : fModel->Info(page).Fields) {
        const int value = fModel->Value(page, field.Id);
        if (QComboBox* list = widgets->Lists[field.Id]) {
            const QSignalBlocker quiet(list);
            list->setCurrentIndex(value);
        }
        if (QSlider* trackBar = widgets->TrackBars[field.Id]) {
            const QSignalBlocker quiet(trackBar);
            trackBar->setValue(value);
        }
        QLineEdit* edit = widgets->Edits[field.Id];
        if (edit != nullptr && edit != typing) edit->setText(QString::number(value));
        if (QCheckBox* check = widgets->Checks[field.Id]) {
            const QSignalBlocker quiet(check);
            check->setChecked(value != 0);
        }
    }
    // A check box that is on greys the controls it stands in for.
    for (const TPreviewsField& field : fModel->Info(page).Fields) {
        if (!field.IsCheck) continue;
        const bool on = fModel->Value(page, field.Id) != 0;
        // For example, a check box that is on with Disables {A} disables A's list, edit and track
        // bar; turning it off enables them again.
        for (const TPreviewsFieldId greyed : field.Disables)
            for (QWidget* w : std::initializer_list<QWidget*>{
                     widgets->Lists[greyed], widgets->Edits[greyed], widgets->TrackBars[greyed]})
                if (w != nullptr) w->setEnabled(!on);
    }
}

void TIOPreviewsForm::ShowButtons() {
    // Both buttons follow the model's state; this runs after every change and after Apply and the
    // lock box.
    ButtonPreview->setEnabled(fModel->PreviewEnabled());
    ButtonApply->setEnabled(fModel->ApplyEnabled());
}

bool TIOPreviewsForm::eventFilter(QObject* watched, QEvent* event) {
    // The result pane's size: a preview is decoded no finer than it shows.
    if (watched == ResultViewWidget && event->type() == QEvent::Resize)
        fModel->SetShownSize(ResultViewWidget->width(), ResultViewWidget->height());
    return QDialog::eventFilter(watched, event);
}

// Runs when the model reports a finished preview: the caption and every page's compressed size are
// refreshed, then the result pane is cleared or redrawn and the progress bar is reset to zero.
void TIOPreviewsForm::ShowPreview() {
    setWindowTitle(Text(fModel->Caption()));
    for (const TPageWidgets& widgets : fPages)
        widgets.CompressedSize->setText(Text(fModel->CompressedSizeText(widgets.Page)));
    // An empty result bitmap clears the pane instead of showing a void image.
    if (fResultView.CurrentBitmap().IsVoid()) {
        fResultView.ClearImage();
    } else {
        fResultView.ImageChange();
    }
    ProgressBar->setValue(0);
}

// --- Widgets to model -----------------------------------------------------------------

void TIOPreviewsForm::ValueChosen(TPreviewsPage page, TPreviewsFieldId field, int value) {
    // The page is read back from the model, so a moved track bar also puts its number into the
    // edit.
    fModel->SetValue(page, field, value);
    ShowValues(page);
    ShowButtons();
}

// A number outside the field's range is not taken: the edit goes back to the
// value in force and says which numbers it takes.
void TIOPreviewsForm::NumberTyped(TPreviewsPage page, TPreviewsFieldId field, QLineEdit* edit) {
    // An empty Refusal means the text was taken.
    fModel->SetValueText(page, field, edit->text().toStdString());
    const std::string& refusal = fModel->Refusal();
    edit->setToolTip(refusal.empty() ? QString() : QString::fromStdString(refusal));
    if (!refusal.empty()) {
        // Refused: the edit is included in the refresh, so its text goes back to the model's
        // value, and the refusal shows as a tip just under the edit.
        ShowValues(page);
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), edit->toolTip(), edit);
    } else {
        // Taken: the edit keeps the typed text, and the track bar follows the new value.
        ShowValues(page, edit);
    }
    ShowButtons();
}

// --- Running ----------------------------------------------------------------------------

std::string TIOPreviewsForm::Caption() const {
    return fModel->Caption();
}

bool TIOPreviewsForm::Execute() {
    // Runs the dialog modally; true only when OK closed it.
    return exec() == QDialog::Accepted;
}

void TIOPreviewsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show the program asks for counts; spontaneous shows come from the window
    // system, for example when a minimised window is restored.
    if (fShownOnce || event->spontaneous()) return;
    fShownOnce = true;
    // With the preview locked, a first preview starts as soon as the dialog appears.
    if (fModel->LockPreview()) fModel->Preview();
}

// Always holds a value here, taken from the model.
std::optional<bool> TIOPreviewsForm::LockPreviewState() const {
    return fModel->LockPreview();
}

void InstallPreviewsForm() {
    // The form is parented to the window active at that moment and handed to the caller in a
    // unique_ptr.
    SetPreviewsDialogFactory([](const TIEPreviewsSetup& setup) {
        return std::unique_ptr<TIEPreviewsDialog>(
            new TIOPreviewsForm(setup, QApplication::activeWindow()));
    });
}

} // namespace vellinor
