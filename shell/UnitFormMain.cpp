// The main window: its controls as designed, the start-up and shutdown
// handlers, key preview, the selection group and the enable rules.

#include "shell/UnitFormMain.h"

#include "io/TIEImageIO.h"
#include "io/gif/GifLzw.h"
#include "io/tiff/TiffLzw.h"
#include "platform/SettingsFile.h"
#include "shell/BusyCursor.h"
#include "shell/FileFailureMessages.h"
#include "shell/InterfaceTexts.h"
#include "shell/Language.h"
#include "shell/ProgramIcon.h"
#include "shell/SavePictureDialog.h"
#include "shell/TColorBox.h"
#include "shell/TFileListBox.h"
#include "shell/TFormBatch.h"
#include "shell/TFormMark.h"
#include "shell/TIOPreviewsForm.h"
#include "shell/TImageViewWidget.h"
#include "shell/TShellTreeView.h"
#include "shell/TURLLabel.h"
#include "shell/UnitFormAbout.h"
#include "shell/UrlOpener.h"
#include "shell/VirtualKeys.h"
#include "shell/WidgetNames.h"
#include "shell/WindowStampFeedback.h"
#include "vect/CopyrightStamp.h"
#include "view/MarkText.h"
#include "view/StampingViewSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vellinor {

namespace {

// Design size of the window. The constructor uses it to size and centre the window before the
// settings file moves it, and the main splitter uses it for its first split: 433 pixels to the
// left column, and 896 - 433 = 463 pixels to the picture.
constexpr int kDesignWidth = 896;
constexpr int kDesignHeight = 696;
// Starting width of the left column. The source splitter divides it in turn: 236 pixels for the
// folder tree, and 433 - 236 = 197 pixels for the file list.
constexpr int kLeftColumnWidth = 433;
constexpr int kFolderTreeWidth = 236;
constexpr int kCopyrightGroupHeight = 272;
constexpr int kProgressBarHeight = 17;
constexpr TColor kNavy = 0x800000;
constexpr TColor kMenuColor = 0xFF000004; // the system menu colour

// In the language in use.
QString Text(const char* utf8) {
    return UiText(utf8);
}

// Settings text is UTF-8; bytes that are not (a file of the 8-bit code page)
// are taken one by one.
QString SettingsText(const std::string& bytes) {
    // A stateless decoder runs over the whole byte string, so hasError reports an invalid sequence
    // anywhere in it. Then the whole string is read again as Latin-1, one character per byte,
    // rather than keeping a part-decoded result.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArray::fromStdString(bytes));
    if (decoder.hasError()) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return text;
}

// Reverses the numbering that FormDestroy writes: 0 normal, 1 minimized, 2 maximized. A stored
// value of -1 or 5 therefore opens the window maximized.
Qt::WindowState WindowStateOf(int32_t ordinal) {
    switch (ordinal) {
    case 0:
        return Qt::WindowNoState;
    case 1:
        return Qt::WindowMinimized;
    default: // 2, and values outside the three: the default, maximized
        return Qt::WindowMaximized;
    }
}

} // namespace

// The history is handed the view, so the view must already exist when the history is built. The
// view is destroyed only after the destructor has deleted the widget that draws it.
TFormMain::TFormMain(std::string settingsPath, QWidget* parent)
    : QMainWindow(parent), fSettingsPath(std::move(settingsPath)),
      fImageVect(std::make_unique<REzoreZuDidu>()),
      fHistory(std::make_unique<TEditHistory>(*fImageVect)) {
    setObjectName(QStringLiteral("FormMain"));
    SavePictureDialog1 = CreateSavePictureDialog();
    // The default error reporter is an application-modal box titled with the program name. Callers
    // always check ReportError before calling it, so it can be replaced or left empty.
    ReportError = [](const QString& message) {
        QMessageBox::critical(nullptr, Text(kProgramName), message);
    };
    AskUnmerged = [this](TUnmergedQuestion question) { return AskInMessageBox(question); };
    setAcceptDrops(true);
    // The widgets must exist before any text or setting is applied to them. ApplyDesignTexts and
    // FormCreate dereference the pointers that BuildControls fills in.
    BuildControls();
    ApplyDesignTexts();
    // Design-time state: centred, 896 x 696, key preview on; the window state
    // (designed maximized) always comes from the settings file.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Places the window so that its centre is the screen centre. On a 1920 x 1080 screen at the
    // origin, the top-left corner is (960 - 448, 540 - 348) = (512, 192). ReadSettings later
    // replaces these bounds.
    resize(kDesignWidth, kDesignHeight);
    move(screen.center() - QPoint(kDesignWidth / 2, kDesignHeight / 2));
    // An application-wide filter is how the key preview works. It sees key presses meant for any
    // child widget before that widget does. The destructor removes it.
    qApp->installEventFilter(this);
    FormCreate();
}

TFormMain::~TFormMain() {
    // Removed first, so no key event reaches the window while it is half torn down.
    qApp->removeEventFilter(this);
    // Saves the settings while the widgets whose values it reads still exist.
    FormDestroy();
    // The widget refers to the view; it goes first.
    delete ImageVectWidget;
    ImageVectWidget = nullptr;
}

// --- Controls as designed ----------------------------------------------------------

void TFormMain::BuildControls() {
    setWindowIcon(ProgramIcon());
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    MainSplitter = Named(new QSplitter(Qt::Horizontal, central), "Splitter1");
    MainSplitter->addWidget(BuildLeftColumn());
    ImageVectWidget = Named(new TImageViewWidget(*fImageVect, MainSplitter), "ImageVect");
    ImageVectWidget->setMinimumWidth(100);
    MainSplitter->addWidget(ImageVectWidget);
    // With factors 0 and 1, growing the window widens only the picture, and the left column keeps
    // its width.
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);
    MainSplitter->setSizes({kLeftColumnWidth, kDesignWidth - kLeftColumnWidth});
    outer->addWidget(MainSplitter, 1);

    // Range 0-100 matches the percentages that ImageVectProgress passes on. The bar stays hidden
    // except while LoadPicture runs.
    ProgressBar = Named(new QProgressBar(central), "ProgressBar");
    ProgressBar->setFixedHeight(kProgressBarHeight);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    outer->addWidget(ProgressBar);
    outer->addWidget(BuildBottomStrip());
    setCentralWidget(central);
    BuildStatusBar();

    REzoreZuDidu& view = *fImageVect;
    // Each view callback ignores the view argument and forwards only the value the handler needs.
    view.OnZoomIn = [this](DOrevaDeVeri&, double z) { ImageVectZoomIn(z); };
    view.OnZoomOut = [this](DOrevaDeVeri&, double z) { ImageVectZoomOut(z); };
    view.OnImageChange = [this](DOrevaDeVeri&) { ImageVectImageChange(); };
    view.OnClick = [this](DOrevaDeVeri&) { ImageVectClick(); };
    view.OnProgress = [this](DOrevaDeVeri&, int per) { ImageVectProgress(per); };
    view.OnVectorialChanged = [this](REzoreZuDidu&) { ImageVectVectorialChanged(); };
    // Zooming by click, wheel or fit, and resizing: the caption shows the zoom in effect.
    view.OnViewChange = [this](DOrevaDeVeri&) { SetZoomItemCaption(); };
    // Takes an undo step before the view changes its objects. The false flag marks an object-only
    // step, as in FormKeyDown's delete; merging passes true.
    view.OnBeforeShapesEdit = [this](REzoreZuDidu&) { fHistory->Record("edit", false); };
    view.OnDeactivateTextEdit = [this](REzoreZuDidu&, int hobj) { TextEditEnded(hobj); };
    // Told before the object moves: its new place is read once the event is done.
    view.OnObjectMoveResize = [this](REzoreZuDidu&, int, int, int, int) {
        // A zero-delay timer runs BatchMarkMoved after the current event has been handled, once
        // the object already sits in its new place.
        QTimer::singleShot(0, this, [this] { BatchMarkMoved(); });
    };
    // Every change to the history refreshes the enabled state of Undo and Redo.
    fHistory->OnChange = [this] { UpdateUndoButtons(); };
    BuildShortcuts();
}

QWidget* TFormMain::BuildLeftColumn() {
    auto* column = new QWidget;
    column->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(4, 4, 2, 4);

    GroupBox2 = Named(new QGroupBox(column), "GroupBox2");
    auto* sourceLayout = new QVBoxLayout(GroupBox2);
    sourceLayout->setContentsMargins(4, 4, 4, 4);
    SourceSplitter = Named(new QSplitter(Qt::Horizontal, GroupBox2), "Splitter2");
    ShellTreeView1 = Named(new TShellTreeView(SourceSplitter), "ShellTreeView1");
    FileListBox1 = Named(new TFileListBox(SourceSplitter), "FileListBox1");
    // The tree's change reloads the file list. The list's change loads the chosen picture.
    connect(ShellTreeView1, &TShellTreeView::Change, this, [this] { ShellTreeView1Change(); });
    connect(FileListBox1, &TFileListBox::Change, this, [this] { FileListBox1Change(); });
    SourceSplitter->addWidget(ShellTreeView1);
    SourceSplitter->addWidget(FileListBox1);
    SourceSplitter->setSizes({kFolderTreeWidth, kLeftColumnWidth - kFolderTreeWidth});
    sourceLayout->addWidget(SourceSplitter);
    // The batch works over the folder listed above it.
    ButtonBatch = Named(new QPushButton(GroupBox2), "ButtonBatch");
    connect(ButtonBatch, &QPushButton::clicked, this, [this] { ButtonBatchClick(); });
    sourceLayout->addWidget(ButtonBatch, 0, Qt::AlignRight);
    layout->addWidget(GroupBox2, 1);
    layout->addWidget(BuildCopyrightGroup());
    return column;
}

QWidget* TFormMain::BuildCopyrightGroup() {
    GroupBox1 = Named(new QGroupBox, "GroupBox1");
    GroupBox1->setFixedHeight(kCopyrightGroupHeight);
    auto* grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setVerticalSpacing(3);

    CopyrightEditLabel = Named(new QLabel(GroupBox1), "CopyrightEditLabel");
    CopyrightEdit = Named(new QLineEdit(GroupBox1), "CopyrightEdit");
    // Makes the label's mnemonic move the focus to the edit.
    CopyrightEditLabel->setBuddy(CopyrightEdit);
    ButtonAddCopyright = Named(new QPushButton(GroupBox1), "ButtonAddCopyright");
    ButtonMore = Named(new QPushButton(GroupBox1), "ButtonMore");
    grid->addWidget(CopyrightEditLabel, 0, 0);
    grid->addWidget(ButtonMore, 0, 1);
    connect(ButtonMore, &QPushButton::clicked, this, [this] { ButtonMoreClick(); });
    grid->addWidget(CopyrightEdit, 1, 0);
    grid->addWidget(ButtonAddCopyright, 1, 1);
    connect(ButtonAddCopyright, &QPushButton::clicked, this, [this] { ButtonAddCopyrightClick(); });
    // Every edit, the program's own included.
    connect(CopyrightEdit, &QLineEdit::textChanged, this, [this] {
        // Also fires when ReadSettings fills the edit. Loading the settings therefore reapplies
        // the text to the objects and re-evaluates the Add button too.
        ApplyTextSettings();
        UpdateLoadCommandStates();
    });

    GroupBox4 = Named(new QGroupBox(GroupBox1), "GroupBox4");
    auto* general = new QGridLayout(GroupBox4);
    general->setContentsMargins(6, 2, 6, 4);
    general->setVerticalSpacing(2);
    CheckBoxAddFrame = Named(new QCheckBox(GroupBox4), "CheckBoxAddFrame");
    CheckBoxCopyrightInMargin = Named(new QCheckBox(GroupBox4), "CheckBoxCopyrightInMargin");
    CheckBoxCopyrightInMargin->setChecked(true);
    Label1 = Named(new QLabel(GroupBox4), "Label1");
    ColorBoxTextColor = Named(new TColorBox(GroupBox4), "ColorBoxTextColor");
    general->addWidget(CheckBoxAddFrame, 0, 0, 1, 2);
    general->addWidget(CheckBoxCopyrightInMargin, 1, 0, 1, 2);
    general->addWidget(Label1, 2, 0);
    general->addWidget(ColorBoxTextColor, 2, 1);
    // Changing the colour re-styles the existing objects straight away.
    connect(ColorBoxTextColor, &QComboBox::currentIndexChanged, this,
            [this] { ApplyTextSettings(); });
    general->setColumnStretch(1, 1);

    GroupBox3 = Named(new QGroupBox(GroupBox1), "GroupBox3");
    auto* objects = new QVBoxLayout(GroupBox3);
    objects->setContentsMargins(6, 2, 6, 4);
    objects->setSpacing(2);
    CheckBoxUseObjects = Named(new QCheckBox(GroupBox3), "CheckBoxUseObjects");
    CheckBoxUseObjects->setChecked(true);
    CheckBoxAddSoftShadow = Named(new QCheckBox(GroupBox3), "CheckBoxAddSoftShadow");
    CheckBoxAddSoftShadow->setChecked(true);
    CheckBoxAntialiasText = Named(new QCheckBox(GroupBox3), "CheckBoxAntialiasText");
    CheckBoxAntialiasText->setChecked(true);
    ButtonMerge = Named(new QPushButton(GroupBox3), "ButtonMerge");
    objects->addWidget(CheckBoxUseObjects);
    objects->addWidget(CheckBoxAddSoftShadow);
    objects->addWidget(CheckBoxAntialiasText);
    objects->addWidget(ButtonMerge);
    // clicked fires only on user clicks, not on setChecked. Program changes to these boxes run no
    // handler. The antialiasing box has none: it is read when merging and in StampSettings.
    connect(CheckBoxUseObjects, &QCheckBox::clicked, this, [this] { CheckBoxUseObjectsClick(); });
    connect(CheckBoxAddSoftShadow, &QCheckBox::clicked, this, [this] { ApplyTextSettings(); });
    connect(ButtonMerge, &QPushButton::clicked, this, [this] { ButtonMergeClick(); });

    auto* options = new QHBoxLayout;
    options->addWidget(GroupBox4, 1);
    options->addWidget(GroupBox3, 1);
    grid->addLayout(options, 2, 0, 1, 2);

    SelectRadioGroup = Named(new QGroupBox(GroupBox1), "SelectRadioGroup");
    // The layout installs itself on the group. SetSelectRadioGroupItems reaches it through
    // layout() to add the radio buttons.
    new QHBoxLayout(SelectRadioGroup);
    SelectRadioGroup->layout()->setContentsMargins(6, 2, 6, 4);
    // The group is exclusive, so at most one button is checked. Button ids are the item positions
    // that SelectRadioGroupClick switches on.
    fSelectButtons = new QButtonGroup(this);
    connect(fSelectButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // idToggled fires for the button turned off and for the one turned on. Reacting only to
        // the checked one gives one handler call per choice.
        if (checked) SelectRadioGroupClick();
    });

    // A fixed 36 pixels with no scroll bar leaves room for about two lines of small print.
    // SetMemo1Lines centres them.
    Memo1 = Named(new QTextEdit(GroupBox1), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFont(QFont(QStringLiteral("Arial"), 8));
    Memo1->setFrameShape(QFrame::StyledPanel);
    Memo1->setFixedHeight(36);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, QColorOf(kMenuColor));
    Memo1->setPalette(memoPalette);

    ButtonSaveAs = Named(new QPushButton(GroupBox1), "ButtonSaveAs");
    connect(ButtonSaveAs, &QPushButton::clicked, this, [this] { ButtonSaveAsClick(); });
    grid->addWidget(SelectRadioGroup, 3, 0, 1, 2);
    grid->addWidget(Memo1, 4, 0);
    grid->addWidget(ButtonSaveAs, 4, 1, Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    return GroupBox1;
}

QWidget* TFormMain::BuildBottomStrip() {
    auto* strip = Named(new QWidget, "Panel1");
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(6, 3, 6, 3);
    Button3 = Named(new QPushButton(strip), "Button3");
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    layout->addWidget(Button3);
    ButtonUndo = Named(new QPushButton(strip), "ButtonUndo");
    ButtonRedo = Named(new QPushButton(strip), "ButtonRedo");
    connect(ButtonUndo, &QPushButton::clicked, this, [this] { ButtonUndoClick(); });
    connect(ButtonRedo, &QPushButton::clicked, this, [this] { ButtonRedoClick(); });
    // Disabled until the history's OnChange calls UpdateUndoButtons.
    ButtonUndo->setEnabled(false);
    ButtonRedo->setEnabled(false);
    layout->addWidget(ButtonUndo);
    layout->addWidget(ButtonRedo);
    layout->addStretch(1);

    auto* notes = new QVBoxLayout;
    notes->setSpacing(0);
    QFont tahoma(QStringLiteral("Tahoma"), 8);
    QPalette navy = palette();
    navy.setColor(QPalette::WindowText, QColorOf(kNavy));
    Label2 = Named(new QLabel(strip), "Label2");
    Label3 = Named(new QLabel(strip), "Label3");
    for (QLabel* label : {Label2, Label3}) {
        label->setFont(tahoma);
        label->setPalette(navy);
        notes->addWidget(label);
    }
    layout->addLayout(notes);
    layout->addStretch(1);

    LanguageBox = Named(new QComboBox(strip), "LanguageBox");
    for (const char* name : kLanguageNames)
        LanguageBox->addItem(QString::fromUtf8(name));
    // Index 1 stands for English, as in LanguageBoxChange. Any other installed language shows
    // index 0.
    LanguageBox->setCurrentIndex(InstalledLanguage() == TLanguage::English ? 1 : 0);
    // activated fires only when the user picks an item. The setCurrentIndex above therefore writes
    // no setting and reloads no texts.
    connect(LanguageBox, &QComboBox::activated, this, [this] { LanguageBoxChange(); });
    layout->addWidget(LanguageBox);
    ButtonAbout = Named(new QPushButton(strip), "ButtonAbout");
    ButtonHomePage = Named(new QPushButton(strip), "ButtonHomePage");
    connect(ButtonAbout, &QPushButton::clicked, this, [this] { ButtonAboutClick(); });
    connect(ButtonHomePage, &QPushButton::clicked, this, [this] { ButtonHomePageClick(); });
    layout->addWidget(ButtonAbout);
    layout->addWidget(ButtonHomePage);
    return strip;
}

void TFormMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // One fixed-width sunken label per panel. The file code uses panel 0 for the file name, 1 for
    // the outcome of reading or writing, and 2 for the picture size.
    for (int i = 0; i < kStatusPanelCount; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setFixedWidth(kStatusPanelWidths[i]);
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(StatusPanels[i]);
    }
}

void TFormMain::ApplyDesignTexts() {
    setWindowTitle(Text(kProgramName));
    GroupBox2->setTitle(Text(design::kSourceGroup));
    CopyrightEditLabel->setText(Text(design::kCopyrightLabel));
    CopyrightEdit->setToolTip(Text(design::kCopyrightHint));
    GroupBox1->setTitle(Text(design::kCopyrightGroup));
    ButtonAddCopyright->setText(Text(design::kAddCopyright));
    ButtonMore->setText(Text(design::kMore));
    GroupBox4->setTitle(Text(design::kGeneralOptions));
    CheckBoxAddFrame->setText(Text(design::kAddFrame));
    CheckBoxCopyrightInMargin->setText(Text(design::kCopyrightInMargin));
    GroupBox3->setTitle(Text(design::kObjectOptions));
    SelectRadioGroup->setTitle(Text(design::kSelectGroup));
    SelectRadioGroup->setToolTip(Text(design::kSelectHint));
    SetSelectRadioGroupItems({Text(design::kSelectItems[0]), Text(design::kSelectItems[1]),
                              Text(design::kSelectItems[2])});
    {
        // Without the blocker, checking item 1 would run SelectRadioGroupClick before FormCreate
        // has configured the view.
        const QSignalBlocker quiet(fSelectButtons); // the design-time choice runs no handler
        SetSelectRadioGroupItemIndex(1);
    }
    Label1->setText(Text(design::kTextColor));
    CheckBoxUseObjects->setText(Text(design::kUseObjects));
    CheckBoxUseObjects->setToolTip(Text(design::kUseObjectsHint));
    CheckBoxAddSoftShadow->setText(Text(design::kAddSoftShadow));
    CheckBoxAntialiasText->setText(Text(design::kAntialiasText));
    CheckBoxAntialiasText->setToolTip(Text(design::kAntialiasHint));
    SetMemo1Lines(
        {Text(design::kNoteLines[0]), Text(design::kNoteLines[1]), Text(design::kNoteLines[2])});
    ButtonMerge->setText(Text(design::kMerge));
    ButtonMerge->setToolTip(Text(design::kMergeHint));
    ButtonSaveAs->setText(Text(design::kSaveAs));
    ButtonSaveAs->setToolTip(Text(design::kSaveAsHint));
    Button3->setText(Text(design::kClose));
    Button3->setToolTip(Text(design::kCloseHint));
    ButtonAbout->setText(Text(design::kAbout));
    ButtonHomePage->setText(Text(design::kHomePageButton));
    Label2->setText(Text(design::kNote1));
    Label3->setText(Text(design::kNote2));
}

// --- The selection group ------------------------------------------------------------

int TFormMain::SelectRadioGroupItemCount() const {
    return int(fSelectButtons->buttons().size());
}

QRadioButton* TFormMain::SelectRadioGroupItem(int index) const {
    // Returns null when no button has that id or it is not a radio button. SetZoomItemCaption
    // checks for that before using it.
    return qobject_cast<QRadioButton*>(fSelectButtons->button(index));
}

int TFormMain::SelectRadioGroupItemIndex() const {
    // Returns -1 when no button is checked. SelectRadioGroupClick then takes its default branch
    // and changes nothing.
    return fSelectButtons->checkedId();
}

void TFormMain::SetSelectRadioGroupItemIndex(int index) {
    // An unknown index is ignored. Checking a button that is already checked emits no toggle, so
    // the handler does not run again.
    if (QAbstractButton* button = fSelectButtons->button(index)) button->setChecked(true);
}

void TFormMain::SetSelectRadioGroupItems(const QStringList& items) {
    // buttons() returns a copy of the list, so deleting each button while iterating is allowed.
    // Afterwards the group is empty and none is checked.
    for (QAbstractButton* button : fSelectButtons->buttons()) {
        fSelectButtons->removeButton(button);
        delete button;
    }
    // The new buttons get ids 0 to n-1 in list order and are laid out left to right.
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], SelectRadioGroup);
        button->setObjectName(QStringLiteral("SelectRadioGroupItem%1").arg(i));
        fSelectButtons->addButton(button, i);
        SelectRadioGroup->layout()->addWidget(button);
    }
}

void TFormMain::SetZoomItemCaption() {
    // Only the first item's text shows the zoom. It is read from the view at each call, so any
    // change of zoom can refresh it.
    if (QRadioButton* item = SelectRadioGroupItem(0))
        item->setText(ZoomItemText(fImageVect->Zoom()));
}

void TFormMain::SelectRadioGroupClick() {
    REzoreZuDidu& view = *fImageVect;
    switch (SelectRadioGroupItemIndex()) {
    case 0: // Zoom: clicks zoom, objects stay where they are
        // Zoom mode turns auto fit off, makes clicks zoom and scroll, and with interact 0 turns
        // off every object interaction, so objects cannot be picked.
        view.SetAutoFit(false);
        view.SetMouseInteract({miZoom, miScroll});
        view.SetShapeInteract(0);
        view.Update();
        view.SetViewCursor(crIEZoomIn);
        SetZoomItemCaption();
        break;
    case 1: // Auto Fit
        view.SetAutoFit(true);
        view.SetMouseInteract({miScroll});
        // Objects can be picked, moved and resized (the view's own mouse
        // actions are then off).
        view.SetShapeInteract(view.GetShapeInteract() | oiSelect);
        view.Update();
        view.SetViewCursor(crDefault);
        SetZoomItemCaption();
        break;
    case 2: // Text: AutoFit and the zoom stay
        // Text mode touches neither auto fit nor the mouse actions. It changes only the cursor and
        // keeps selection on.
        view.SetViewCursor(crIEHand);
        view.SetShapeInteract(view.GetShapeInteract() | oiSelect);
        break;
    default:
        break;
    }
}

// The zoom argument is unused. The caption reads the zoom from the view itself.
void TFormMain::ImageVectZoomIn(double) {
    fImageVect->SetViewCursor(crIEZoomIn);
    SetZoomItemCaption();
}

void TFormMain::ImageVectZoomOut(double) {
    fImageVect->SetViewCursor(crIEZoomOut);
    SetZoomItemCaption();
}

// --- The note box --------------------------------------------------------------------------

QStringList TFormMain::Memo1Lines() const {
    const QString text = Memo1->toPlainText();
    // Empty text gives an empty list rather than one empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TFormMain::SetMemo1Lines(const QStringList& lines) {
    // Each line becomes its own paragraph. The whole document is then selected so that the
    // centring applies to every line at once.
    Memo1->clear();
    for (const QString& line : lines)
        Memo1->append(line);
    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    cursor.mergeBlockFormat(centred);
}

// --- Start-up --------------------------------------------------------------------------

void TFormMain::ApplyInterfaceTexts() {
    LanguageBox->setToolTip(Text(kLanguageHint));
    QApplication::setApplicationName(Text(kProgramName));
    setWindowTitle(Text(kProgramName));
    GroupBox2->setTitle(Text(texts::kSourceGroup));
    CopyrightEditLabel->setText(Text(texts::kCopyrightLabel));
    CopyrightEdit->setToolTip(Text(texts::kCopyrightHint));
    GroupBox1->setTitle(Text(texts::kCopyrightGroup));
    ButtonAddCopyright->setText(Text(texts::kAddCopyright));
    ButtonMore->setText(Text(texts::kMoreButton));
    ButtonMore->setToolTip(Text(texts::kMoreHint));
    GroupBox4->setTitle(Text(texts::kGeneralOptions));
    CheckBoxAddFrame->setText(Text(texts::kAddFrame));
    CheckBoxCopyrightInMargin->setText(Text(texts::kCopyrightInMargin));
    GroupBox3->setTitle(Text(texts::kObjectOptions));
    SelectRadioGroup->setTitle(Text(texts::kSelectGroup));
    SetSelectRadioGroupItems({});
    SetSelectRadioGroupItems(
        {Text(texts::kSelectItems[0]), Text(texts::kSelectItems[1]), Text(texts::kSelectItems[2])});
    Label1->setText(Text(texts::kTextColor));
    // The buttons were just rebuilt with none checked, so this is a real change and the toggle
    // fires. Each language change therefore also returns the view to Auto Fit.
    SetSelectRadioGroupItemIndex(1); // runs SelectRadioGroupClick: Auto Fit
    CheckBoxUseObjects->setText(Text(texts::kUseObjects));
    CheckBoxAddSoftShadow->setText(Text(texts::kAddSoftShadow));
    CheckBoxAntialiasText->setText(Text(texts::kAntialiasText));
    SetMemo1Lines({});
    SetMemo1Lines({Text(texts::kNoteLine)});
    ButtonMerge->setText(Text(texts::kMerge));
    ButtonSaveAs->setText(Text(texts::kSaveAs));
    ButtonSaveAs->setToolTip(Text(texts::kSaveAsHint));
    Button3->setText(Text(texts::kClose));
    ButtonAbout->setText(Text(texts::kAbout));
    ButtonHomePage->setText(Text(texts::kHomePageButton));
    Label2->setText(Text(texts::kNote1));
    Label3->setText(Text(texts::kNote2));
    ButtonUndo->setText(Text(texts::kUndo));
    ButtonRedo->setText(Text(texts::kRedo));
    ButtonBatch->setText(Text(texts::kBatchButton));
    ApplyShortcutHints();
}

void TFormMain::FormCreate() {
    ApplyInterfaceTexts();
    ReadSettings();
    // The I/O front end has put the same routines there already; installing
    // them again keeps the program's start-up independent of that order.
    InstallGifLzwCoders();
    InstallTiffLzwCoders();
    InstallPreviewsForm();
    // Runs after everything else, so the view starts empty whatever the handlers above did to it.
    ConfigureView();
}

void TFormMain::ReadSettings() {
    const TSettingsFile ini(fSettingsPath);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The bounds read are the restored bounds: the state is applied after
    // them (setting a state first would fix the restored bounds for good).
    move(ini.ReadInteger(kSettingsSection, kKeyLeft, 0), y());
    move(x(), ini.ReadInteger(kSettingsSection, kKeyTop, 0));
    resize(ini.ReadInteger(kSettingsSection, kKeyWidth, screen.width()), height());
    resize(width(), ini.ReadInteger(kSettingsSection, kKeyHeight, screen.height()));
    // Bounds saved on a larger screen would leave the buttons out of reach.
    KeepOnScreen();
    // Falls back to 2 (maximized) when the key is missing.
    setWindowState(WindowStateOf(ini.ReadInteger(kSettingsSection, kKeyWindowState, 2)));
    CopyrightEdit->setText(
        SettingsText(ini.ReadString(kSettingsSection, kKeyCopyright, kDefaultCopyright)));
    // Restores the last mark and the places from the same settings file that FormDestroy writes.
    ReadLastMark(ini);
    ReadPlaces(ini);
}

void TFormMain::ConfigureView() {
    DOrevaDeVeri& view = *fImageVect;
    // Applies the stamping view settings to the view before clearing its image.
    ApplyStampingViewSettings(view);
    view.ClearImage();
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only a show asked for by the program runs FormShow.
    if (!event->spontaneous()) FormShow();
}

void TFormMain::FormShow() {
    KeepOnScreen(); // again, now that the frame is known
    const bool loaded = !fImageVect->IsEmptyImage();
    // The same rules as UpdateLoadCommandStates and UpdateCommandStates, applied once the window
    // is visible.
    ButtonAddCopyright->setEnabled(loaded && !CopyrightEdit->text().isEmpty());
    ButtonMerge->setEnabled(ShapeCount() > 0);
    ButtonSaveAs->setEnabled(loaded);
    // Keyboard work starts in the folder tree.
    ShellTreeView1->setFocus(Qt::OtherFocusReason);
}

void TFormMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // ActivationChange fires both when the window gains activation and when it loses it.
    // isActiveWindow keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFormMain::FormActivate() {
    fImageVect->PickDistance = 32; // a click selects only objects within 32 screen pixels
}

// --- Keys --------------------------------------------------------------------------------

// A key event travels from the focused widget up to the window; the preview
// runs once, at the first widget it reaches.
bool TFormMain::IsFirstReceiver(QObject* watched, QEvent* event) {
    if (event == fPreviewedEvent) {
        for (QObject* o = fPreviewedReceiver ? fPreviewedReceiver->parent() : nullptr; o;
             o = o->parent()) {
            if (o == watched) {
                fPreviewedReceiver = watched;
                return false;
            }
        }
    }
    fPreviewedEvent = event;
    fPreviewedReceiver = watched;
    return true;
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && IsFirstReceiver(watched, event)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        FormKeyDown(VirtualKeyOf(key->key()), ShiftStateOf(key->modifiers()));
    }
    // The key is never consumed here: the widget still receives it after FormKeyDown has run.
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::FormKeyDown(int key, TShiftState) {
    // While an object's text is edited in place, Esc and Delete belong to its
    // line edit: Esc gives up the typing (rather than closing the window with
    // the unmerged objects) and Delete deletes a character, not the object.
    const bool editingInPlace = fImageVect->EditingShape() >= 0;
    // Escape closes the window through close(), which goes through the usual close handling.
    if (key == VK_ESCAPE && !editingInPlace) close();
    if (key == VK_DELETE && !editingInPlace && fImageVect->SelectedCount() > 0) {
        REzoreZuDidu& view = *fImageVect;
        // One history step covers the whole deletion. With three objects selected, the loop
        // removes three objects and a single Undo brings them all back.
        fHistory->Record("delete", false);
        // Removing the first selected object shrinks the selection, so the loop ends when none is
        // left.
        while (view.SelectedCount() > 0)
            view.RemoveShape(view.SelectedShape(0));
    }
}

// --- Buttons --------------------------------------------------------------------------------

void TFormMain::Button3Click() {
    close();
}

void TFormMain::ButtonAboutClick() {
    // Modal dialog with its texts set in the current language and centred over the main window. It
    // is deleted once exec returns.
    auto* about = new TFormAbout(this);
    about->ApplyTexts();
    about->move(geometry().center() - about->rect().center());
    about->exec();
    delete about;
}

void TFormMain::ButtonHomePageClick() {
    // The home page address comes from the language texts, so it follows the installed language.
    OpenUrl(QUrl(Text(kHomePage)));
}

// --- Stamping ---------------------------------------------------------------------------------

TStampSettings TFormMain::StampSettings() const {
    TStampSettings s;
    // The path of the picture being stamped. It is empty when no file is chosen.
    s.FilePath = fCurrentFile.toStdString();
    // "\n" typed in the one-line box is a line break.
    s.CopyrightText = UnescapeLineBreaks(CopyrightEdit->text().toStdString());
    s.TextColor = ColorBoxTextColor->Selected();
    s.AddFrame = CheckBoxAddFrame->isChecked();
    s.CopyrightInMargin = CheckBoxCopyrightInMargin->isChecked();
    s.UseObjects = CheckBoxUseObjects->isChecked();
    s.AddSoftShadow = CheckBoxAddSoftShadow->isChecked();
    s.AntialiasText = CheckBoxAntialiasText->isChecked();
    // The font from the last object-mode stamping, and the current mark.
    s.Font = FontDialog;
    s.Mark = fMark;
    return s;
}

void TFormMain::ButtonAddCopyrightClick() {
    TWindowStampFeedback feedback(*this);
    TStampSettings settings = StampSettings();
    // Direct stamping and the frame change pixels; objects only add to the layer.
    fHistory->Record("stamp", !settings.UseObjects || settings.AddFrame);
    // A stamping that reports failure leaves no empty step behind.
    if (!StampCopyright(*fImageVect, settings, feedback)) fHistory->ForgetLast();
    if (!feedback.Warnings.empty())
        StatusPanels[kStatusActivityPanel]->setText(QString::fromStdString(feedback.Warnings[0]));
    // In object mode, the font held in the settings after stamping is kept for the next stamping.
    if (settings.UseObjects) FontDialog = settings.Font;
    UpdateCommandStates();
}

void TFormMain::ApplyTextSettings() {
    // Re-styles the objects already on the view with the current settings. The mark preview and,
    // if it is open, the batch form follow.
    vellinor::ApplyTextSettings(*fImageVect, StampSettings());
    UpdateMarkPreview();
    if (FormBatch != nullptr) FormBatch->MarkChanged();
}

void TFormMain::ButtonMergeClick() {
    const TBusyCursor busy;
    // Without objects there is nothing to merge, so no step is taken. Merging changes pixels,
    // hence true.
    if (ShapeCount() > 0) fHistory->Record("merge", true);
    MergeCopyright(*fImageVect, CheckBoxAntialiasText->isChecked());
    UpdateCommandStates();
}

// --- Enable rules -----------------------------------------------------------------------------

void TFormMain::UpdateCommandStates() {
    // Merge is possible only while objects exist.
    ButtonMerge->setEnabled(ShapeCount() > 0);
    UpdateLoadCommandStates();
}

void TFormMain::CheckBoxUseObjectsClick() {
    // Here Merge follows the box rather than the object count. The next UpdateCommandStates sets
    // it by the count again.
    ButtonMerge->setEnabled(CheckBoxUseObjects->isChecked());
    // An open mark form switches to the new mode too.
    if (FormMark != nullptr) FormMark->SetObjectMode(CheckBoxUseObjects->isChecked());
}

void TFormMain::ImageVectImageChange() {
    UpdateCommandStates();
}

void TFormMain::ImageVectClick() {
    UpdateCommandStates();
}

// --- Browsing ----------------------------------------------------------------------------

void TFormMain::ShellTreeView1Change() {
    // A folder that cannot be listed leaves the list empty, without a word.
    try {
        // Cleared first, so the old folder's files never stay listed under the new folder.
        FileListBox1->Clear();
        FileListBox1->SetDirectory(ShellTreeView1->SelectedPath());
    } catch (...) {
        FileListBox1->Clear();
    }
}

bool TFormMain::OpenFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) return false;
    // Fails when the tree cannot show the folder. Otherwise the result is whether the list found
    // the file.
    if (!ShellTreeView1->SelectPath(file.absolutePath())) return false;
    return FileListBox1->SelectFile(file.fileName());
}

void TFormMain::LanguageBoxChange() {
    const TLanguage language =
        LanguageBox->currentIndex() == 1 ? TLanguage::English : TLanguage::Chinese;
    try {
        TSettingsFile ini(fSettingsPath);
        // A failed write is reported, but the language still changes for this session.
        ini.WriteString(kSettingsSection, kKeyLanguage, LanguageCode(language));
    } catch (const ESettingsWriteError& error) {
        if (ReportError) ReportError(QString::fromStdString(error.what()));
    }
    InstallLanguage(language);
    ApplyInterfaceTexts();
    // ApplyInterfaceTexts put back the plain item text. This puts the zoom back into the first
    // item.
    SetZoomItemCaption();
    // The side dialog is made anew, in the new language, when it is next shown.
    delete FormMark;
    FormMark = nullptr;
}

void TFormMain::FileListBox1Change() {
    const QString chosen = FileListBox1->FileName();
    // Choosing the file already loaded skips the question and loads it again. Another file first
    // asks MayLeaveThePicture.
    if (chosen != fCurrentFile && !MayLeaveThePicture()) {
        // Staying: the list shows the picture that is still loaded.
        const QFileInfo loaded(fCurrentFile);
        // Gives the list's selection back to the loaded file when it lies in the listed folder.
        // Otherwise the list shows nothing selected.
        FileListBox1->ShowSelected(QDir(loaded.absolutePath()) == QDir(FileListBox1->Directory())
                                       ? loaded.fileName()
                                       : QString());
        return;
    }
    // Runs before fCurrentFile changes, against the picture still in the view.
    UpdateLoadCommandStates();
    fCurrentFile = chosen;
    // An empty choice loads nothing and leaves the previous picture in the view.
    if (fCurrentFile.isEmpty()) return;
    const TBusyCursor busy;
    const QFileInfo file(fCurrentFile);
    QString folder = file.absolutePath();
    // absolutePath has no trailing slash except for a root. "C:/Photos" becomes "C:/Photos/".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    setWindowTitle(Text(kCaptionPrefix) + folder);
    StatusPanels[0]->setText(file.fileName());
    // A name that no longer exists on disk changes the caption and status bar but loads nothing.
    if (file.exists()) LoadPicture(fCurrentFile);
}

// Reads the file into the view. When the reader gives up before it set up
// the picture, the previous picture comes back; a partial picture is shown,
// and the user is told that it is incomplete.
void TFormMain::LoadPicture(const QString& path) {
    StatusPanels[1]->clear();
    ProgressBar->show();
    DOrevaDeVeri& view = *fImageVect;
    // The reading is done by the I/O object attached to the view.
    TIEImageIO& io = *view.AttachedIO();
    QString reason, warning;
    bool failed = false, nothingRead = false;
    {
        // Reading, turning upright and fitting paint the view once, at the end.
        const DOrevaDeVeri::TPaintHold onePaint(view);
        TIEBitmap previous;
        // The view starts void, so IsVoid afterwards tells whether the reader set up any picture
        // at all. The old picture stays in previous so it can come back.
        view.CurrentBitmap().HandOver(previous);
        reason = RunFileOperation(io, [&] { io.LoadFile(path.toStdString()); });
        // The retry runs only when reading aborted with nothing set up. A partial picture is kept
        // as it is.
        if (io.AbortFlag && view.CurrentBitmap().IsVoid()) {
            // A file named after another format (a PNG called .jpg) is read by
            // what it holds; the first reason stands when that fails too.
            const std::string firstReason = io.AbortReason;
            const QString detected =
                RunFileOperation(io, [&] { io.LoadFileDetect(path.toStdString()); });
            // The detected read wins when it succeeded or set up at least a partial picture.
            // Otherwise both the reason text and AbortReason stay those of the first attempt.
            if (!io.AbortFlag || !view.CurrentBitmap().IsVoid())
                reason = detected;
            else
                io.AbortReason = firstReason;
        }
        warning = QString::fromStdString(io.Warning);
        failed = io.AbortFlag;
        // Three outcomes: success (failed false), a partial picture (failed but not void), or
        // nothing read (the previous picture comes back).
        nothingRead = failed && view.CurrentBitmap().IsVoid();
        if (nothingRead) {
            previous.HandOver(view.CurrentBitmap());
            // Tells the view that its bitmap was swapped back, so it redraws and its handlers run.
            view.ImageChange();
        }
        // Shown and stamped as viewers show it; saved as it was stored.
        if (!nothingRead) {
            // The objects and the history belonged to the previous picture.
            fImageVect->RemoveAllShapes();
            fBatchAdjusting.clear();
            fBatchMarkObjects.clear();
            fHistory->Clear();
            // Records the source for later saving, asking the reader to decode again.
            fSource = CapturePhotoSource(io, path.toStdString(), TKeepDecoded::Redecode);
            // The JPEG page offers to keep the blocks of a JPEG only.
            io.Params().JpegKeepBlocks = !fSource.JpegBytes.empty();
        }
        // Fitting happens inside the hold, so reading, turning and fitting paint once, as the
        // opening comment of the block says.
        view.FitAfterLoad();
    }
    // After the hold is released, the enable rules see the picture that is now in the view.
    UpdateLoadCommandStates();
    const TIEBitmap& picture = view.CurrentBitmap();
    // Shows the size of whatever picture is now in the view, which is the previous one when
    // nothing was read.
    StatusPanels[2]->setText(QStringLiteral("%1 x %2").arg(picture.Width()).arg(picture.Height()));
    ProgressBar->hide();
    // A warning on a picture that was at least partly read gives the partial-picture message. Any
    // other failure gives the open-failure message, with both reasons.
    if (!warning.isEmpty() && !nothingRead) {
        ReportFileFailure(PartialPictureMessage(path, warning));
    } else if (failed) {
        ReportFileFailure(OpenFailureMessage(path, reason, QString::fromStdString(io.AbortReason)));
    }
}

void TFormMain::ImageVectProgress(int per) {
    ProgressBar->setValue(per);
    // At 100 the bar is reset to 0, so the next operation starts from an empty bar.
    if (per >= 100) ProgressBar->setValue(0);
}

// --- Saving ----------------------------------------------------------------------------------

void TFormMain::ButtonSaveAsClick() {
    // Text still being typed into an object becomes part of it before the objects are counted.
    fImageVect->EndTextEdit();
    const bool unmerged = ShapeCount() > 0;
    if (!SettleUnmergedBeforeSave()) return;
    // Objects that existed before SettleUnmergedBeforeSave and are gone after it were merged for
    // this save.
    const bool mergedForSave = unmerged && ShapeCount() == 0;
    // Cancelling after "merge then save" leaves the mark unmerged, as it was.
    auto giveUp = [&] {
        // The merge took an undo step, so undoing it restores the objects.
        if (mergedForSave) ButtonUndoClick();
    };
    const TSaveSuggestion suggestion = SuggestSaveOf(fCurrentFile);
    SavePictureDialog1->Suggest(suggestion.Folder, suggestion.Name, suggestion.Row);
    if (!SavePictureDialog1->Execute(this)) return giveUp();
    const QString path = SavePictureDialog1->FileName();
    // The typed extension decides the format; the filter row is for names without one.
    int row = FilterRowOfExtension(QFileInfo(path).suffix());
    if (row == 0) row = SavePictureDialog1->FilterIndex();
    const TIOPreviewsPages page = OptionsPageOfFilterRow(row);
    // Gives up when no row is known even after the fallback, or when there is no name.
    if (row == 0 || path.isEmpty()) return giveUp();
    // A format without settings of its own is saved without the options dialog.
    if (page != 0 && !fImageVect->AttachedIO()->DoPreviews(page)) return giveUp();
    SavePicture(path);
}

// The writer follows the extension of the name; the status bar shows the
// name only when the file was written.
void TFormMain::SavePicture(const QString& path) {
    const TBusyCursor busy;
    StatusPanels[1]->clear();
    TIEImageIO& io = *fImageVect->AttachedIO();
    // The options dialog's JPEG page chose between keeping the blocks and
    // its quality (greyed while the blocks are kept).
    TPhotoSaveOptions options;
    // When the JPEG blocks are not kept, the picture is encoded again at the quality the page
    // chose.
    options.Reencode = !io.Params().JpegKeepBlocks;
    options.QualityChosen = options.Reencode;
    // Lets the source picture's quality adjust the options for this path.
    UseSourceQuality(io, path.toStdString(), fSource, options);
    TPhotoSaveOutcome saved;
    const QString reason =
        RunFileOperation(io, [&] { saved = SavePhoto(io, path.toStdString(), fSource, options); });
    // On failure the status bar keeps the old file name, and the message carries both the
    // operation's reason and the writer's problem.
    if (!saved.Written) {
        ReportFileFailure(SaveFailureMessage(path, reason, QString::fromStdString(saved.Problem)));
        return;
    }
    StatusPanels[0]->setText(QFileInfo(path).fileName());
    // The activity panel tells how the file was written.
    StatusPanels[1]->setText(QString::fromStdString(saved.Way));
    // A file saved into the listed folder shows up in the list straight away.
    if (QDir(QFileInfo(path).absolutePath()) == QDir(FileListBox1->Directory()))
        FileListBox1->Refresh();
}

void TFormMain::ReportFileFailure(const QString& message) {
    StatusPanels[1]->setText(message);
    // Paints the panel at once, before the modal box holds up the event loop.
    StatusPanels[1]->repaint();
    if (ReportError) ReportError(message);
}

void TFormMain::UpdateLoadCommandStates() {
    const bool loaded = !fImageVect->IsEmptyImage();
    // An empty line would stamp a line the user never wrote.
    ButtonAddCopyright->setEnabled(loaded && !CopyrightEdit->text().isEmpty());
    ButtonSaveAs->setEnabled(loaded);
}

void TFormMain::ImageVectVectorialChanged() {
    UpdateCommandStates();
}

// --- Shutdown ---------------------------------------------------------------------------------

void TFormMain::FormDestroy() {
    TSettingsFile ini(fSettingsPath);
    try {
        ini.WriteInteger(kSettingsSection, kKeyLeft, x());
        ini.WriteInteger(kSettingsSection, kKeyTop, y());
        ini.WriteInteger(kSettingsSection, kKeyWidth, width());
        ini.WriteInteger(kSettingsSection, kKeyHeight, height());
        // Stored as 1 for minimized, 2 for maximized and 0 otherwise, as WindowStateOf reads it
        // back.
        const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        ini.WriteInteger(kSettingsSection, kKeyWindowState, state);
        // toStdString writes UTF-8, which SettingsText reads back unchanged.
        ini.WriteString(kSettingsSection, kKeyCopyright, CopyrightEdit->text().toStdString());
        WriteLastMark(ini);
        WritePlaces(ini);
    } catch (const ESettingsWriteError& error) {
        if (ReportError) ReportError(QString::fromStdString(error.what()));
    }
}

} // namespace vellinor
