// Keeping the user's work in the main window: what is asked before unmerged
// objects would be lost (save, close, loading another picture), undo and
// redo, the keyboard shortcuts, files dropped on the window, and the places
// the window remembers (the last folder and file, the splitters, the screen).

#include "io/TIEImageIO.h"
#include "platform/SettingsFile.h"
#include "shell/InterfaceTexts.h"
#include "shell/ScreenPlacement.h"
#include "shell/TFileListBox.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"
#include "vect/CopyrightStamp.h"
#include "view/MarkText.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStringList>

namespace vellinor {

namespace {

using TQuestion = TFormMain::TUnmergedQuestion;
using TAnswer = TFormMain::TUnmergedAnswer;

// Keys in the settings section. ReadPlaces and WritePlaces both use these names, so renaming one
// loses the value saved under the old name.
constexpr const char* kKeyLastFolder = "Last Folder";
constexpr const char* kKeyLastFile = "Last File";
constexpr const char* kKeySplitter1 = "Splitter1";
constexpr const char* kKeySplitter2 = "Splitter2";
constexpr const char* kKeyLockPreview = "Lock Preview";

// One button of a question: the text key shown on it, the role it gets in the message box, and the
// answer returned when it is clicked.
struct TChoice {
    const char* Text;
    QMessageBox::ButtonRole Role;
    TAnswer Answer;
};

// The question as a message box; the first choice is the default, Esc the last.
TAnswer AskWithMessageBox(QWidget* parent, TQuestion question) {
    const char* text = nullptr;
    std::vector<TChoice> choices;
    // Each question has its own choices, and their order matters: Enter picks the first and Esc
    // the last. For Save, Enter merges then saves and Esc cancels. For Close and Load, Enter keeps
    // the user on the picture.
    switch (question) {
    case TQuestion::Save:
        text = texts::kSaveUnmerged;
        choices = {
            {texts::kMergeThenSave, QMessageBox::AcceptRole, TAnswer::MergeThenSave},
            {texts::kSaveWithoutMark, QMessageBox::DestructiveRole, TAnswer::SaveWithoutMark},
            {texts::kCancel, QMessageBox::RejectRole, TAnswer::Cancel}};
        break;
    case TQuestion::Close:
        text = texts::kCloseUnmerged;
        choices = {{texts::kKeepWorking, QMessageBox::RejectRole, TAnswer::KeepWorking},
                   {texts::kClose, QMessageBox::DestructiveRole, TAnswer::Close}};
        break;
    case TQuestion::Load:
        text = texts::kLoadUnmerged;
        choices = {{texts::kStayOnPicture, QMessageBox::RejectRole, TAnswer::Stay},
                   {texts::kDiscardMark, QMessageBox::DestructiveRole, TAnswer::Discard}};
        break;
    }
    QMessageBox box(QMessageBox::Question, UiText(texts::kUnmergedCaption), UiText(text),
                    QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> buttons;
    for (const TChoice& choice : choices)
        buttons.push_back(box.addButton(UiText(choice.Text), choice.Role));
    // addButton with a role creates a QPushButton, so the cast holds.
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(buttons.back());
    box.exec();
    // The clicked button is matched by position back to its choice. If none matches, the last
    // choice's answer is returned, the same as Esc.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return choices[i].Answer;
    return choices.back().Answer;
}

// Builds a tooltip. For example, a hint "Merge" with Ctrl+M gives "Merge (Ctrl+M)", written in the
// platform's own key names. An empty hint gives only the keys.
QString WithShortcut(const QString& hint, const QKeySequence& keys) {
    const QString shown = keys.toString(QKeySequence::NativeText);
    return hint.isEmpty() ? shown : hint + QStringLiteral(" (") + shown + QLatin1Char(')');
}

// Reads a splitter's sizes as TextOf writes them: "200, 600" gives {200, 600}. Any part that is
// not an integer, or is negative, empties the whole list. So "200,x" and an empty setting both
// give {}.
QList<int> SizesOf(const std::string& text) {
    QList<int> sizes;
    for (const QString& part : QString::fromStdString(text).split(QLatin1Char(','))) {
        bool ok = false;
        const int size = part.trimmed().toInt(&ok);
        if (!ok || size < 0) return {};
        sizes << size;
    }
    return sizes;
}

// The inverse of SizesOf: {200, 600} becomes "200,600", with no spaces.
std::string TextOf(const QList<int>& sizes) {
    QStringList parts;
    for (int size : sizes)
        parts << QString::number(size);
    return parts.join(QLatin1Char(',')).toStdString();
}

} // namespace

// --- The questions -------------------------------------------------------------------

TFormMain::TUnmergedAnswer TFormMain::AskInMessageBox(TUnmergedQuestion question) {
    return AskWithMessageBox(this, question);
}

// Leaving costs nothing when there are no objects, or when only the batch mark is present, since
// that mark belongs to the batch. Otherwise only Discard lets the load go on; Stay or Esc keeps
// the picture.
bool TFormMain::MayLeaveThePicture() {
    if (ShapeCount() == 0 || OnlyTheBatchMark()) return true;
    return AskUnmerged(TUnmergedQuestion::Load) == TUnmergedAnswer::Discard;
}

// True means go on saving. MergeThenSave merges the objects first, so the save gets them.
// SaveWithoutMark goes on without merging. Cancel, or any other answer, stops the save.
bool TFormMain::SettleUnmergedBeforeSave() {
    if (ShapeCount() == 0) return true;
    switch (AskUnmerged(TUnmergedQuestion::Save)) {
    case TUnmergedAnswer::MergeThenSave:
        ButtonMergeClick();
        return true;
    case TUnmergedAnswer::SaveWithoutMark:
        return true;
    default:
        return false;
    }
}

// The question comes only when there are unmerged objects beyond the batch mark. Any answer other
// than Close ignores the event, so the window stays open and the settings are not written yet.
void TFormMain::closeEvent(QCloseEvent* event) {
    if (ShapeCount() > 0 && !OnlyTheBatchMark() &&
        AskUnmerged(TUnmergedQuestion::Close) != TUnmergedAnswer::Close) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TFormMain::TextEditEnded(int hobj) {
    const TVectShape& edited = fImageVect->Shape(hobj);
    if (edited.Kind != vkText || !edited.Text || edited.Tag == kMarkLogoTag) return;
    const QString text = QString::fromStdString(EscapeLineBreaks(*edited.Text));
    // The box's change notification applies it, and the settings file keeps it.
    if (text != CopyrightEdit->text()) CopyrightEdit->setText(text);
}

// --- Undo and redo ---------------------------------------------------------------------

void TFormMain::ButtonUndoClick() {
    // Any in-place text edit is ended first, so it is not left open across the history step. The
    // states are updated only when a step was actually taken.
    fImageVect->EndTextEdit();
    if (fHistory->Undo()) UpdateCommandStates();
}

void TFormMain::ButtonRedoClick() {
    fImageVect->EndTextEdit();
    if (fHistory->Redo()) UpdateCommandStates();
}

// The two buttons follow what the history can do now.
void TFormMain::UpdateUndoButtons() {
    ButtonUndo->setEnabled(fHistory->CanUndo());
    ButtonRedo->setEnabled(fHistory->CanRedo());
}

// --- Shortcuts ------------------------------------------------------------------------------

namespace {

// Qt::CTRL is the Command key on macOS, so these keys follow the platform.
const QKeySequence kAddKeys(Qt::CTRL | Qt::Key_T);
const QKeySequence kMergeKeys(Qt::CTRL | Qt::Key_M);
const QKeySequence kSaveKeys(Qt::CTRL | Qt::Key_S);
const QKeySequence kUndoKeys(Qt::CTRL | Qt::Key_Z);
const QKeySequence kRedoKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
const QKeySequence kBatchKeys(Qt::CTRL | Qt::Key_B);
const QKeySequence kFileListKeys(Qt::CTRL | Qt::Key_O);
const QKeySequence kAboutKeys(Qt::Key_F1);

} // namespace

void TFormMain::BuildShortcuts() {
    // A button's shortcut does what a click does, and only while it is enabled.
    auto clicks = [this](const QKeySequence& keys, QPushButton* button) {
        // Each shortcut is owned by the window and fires wherever the focus is in it.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [button] {
            if (button->isEnabled()) button->click();
        });
    };
    clicks(kAddKeys, ButtonAddCopyright);
    clicks(kMergeKeys, ButtonMerge);
    clicks(kSaveKeys, ButtonSaveAs);
    clicks(kUndoKeys, ButtonUndo);
    clicks(kRedoKeys, ButtonRedo);
    clicks(kBatchKeys, ButtonBatch);
    clicks(kAboutKeys, ButtonAbout);
    // Ctrl+O only moves the focus to the file list; no dialog opens.
    auto* list = new QShortcut(kFileListKeys, this);
    connect(list, &QShortcut::activated, this,
            [this] { FileListBox1->setFocus(Qt::ShortcutFocusReason); });
}

void TFormMain::ApplyShortcutHints() {
    ButtonAddCopyright->setToolTip(WithShortcut({}, kAddKeys));
    ButtonMerge->setToolTip(WithShortcut(UiText(design::kMergeHint), kMergeKeys));
    ButtonSaveAs->setToolTip(WithShortcut(UiText(texts::kSaveAsHint), kSaveKeys));
    ButtonUndo->setToolTip(WithShortcut(UiText(texts::kUndo), kUndoKeys));
    ButtonRedo->setToolTip(WithShortcut(UiText(texts::kRedo), kRedoKeys));
    ButtonBatch->setToolTip(WithShortcut(UiText(texts::kBatchHint), kBatchKeys));
    ButtonAbout->setToolTip(WithShortcut({}, kAboutKeys));
    FileListBox1->setToolTip(WithShortcut({}, kFileListKeys));
}

// --- Opening what the user points at -----------------------------------------------------

bool TFormMain::OpenDropped(const QList<QUrl>& urls) {
    // The first local URL that is a folder or a file decides the outcome: a folder is chosen in
    // the tree, a file is opened. The result is whether that succeeded. Non-local URLs and other
    // entries are skipped.
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QFileInfo dropped(url.toLocalFile());
        if (dropped.isDir()) return ShellTreeView1->SelectPath(dropped.absoluteFilePath());
        if (dropped.isFile()) return OpenFile(dropped.absoluteFilePath());
    }
    return false;
}

// Only the first URL is checked here. A drop that OpenDropped cannot use is left unaccepted.
void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
    if (OpenDropped(event->mimeData()->urls())) event->acceptProposedAction();
}

// The last file comes first. If none is stored, or it no longer opens, the last folder is chosen,
// provided it still exists.
void TFormMain::OpenLastFile() {
    if (!fLastFile.isEmpty() && OpenFile(fLastFile)) return;
    if (!fLastFolder.isEmpty() && QFileInfo(fLastFolder).isDir())
        ShellTreeView1->SelectPath(fLastFolder);
}

// --- Remembered places ----------------------------------------------------------------------

void TFormMain::ReadPlaces(const TSettingsFile& ini) {
    // Missing keys read as empty strings, which OpenLastFile then skips.
    fLastFile = QString::fromStdString(ini.ReadString(kSettingsSection, kKeyLastFile, ""));
    fLastFolder = QString::fromStdString(ini.ReadString(kSettingsSection, kKeyLastFolder, ""));
    for (auto [splitter, key] :
         {std::pair{MainSplitter, kKeySplitter1}, std::pair{SourceSplitter, kKeySplitter2}}) {
        const QList<int> sizes = SizesOf(ini.ReadString(kSettingsSection, key, ""));
        // Saved sizes apply only when their count matches the splitter's panes. A malformed
        // setting gives an empty list, which keeps the designed sizes.
        if (sizes.size() == splitter->count()) splitter->setSizes(sizes);
    }
    TIEImageIO& io = *fImageVect->AttachedIO();
    // A nonzero value sets the flag; zero leaves the flag as it already was.
    if (ini.ReadInteger(kSettingsSection, kKeyLockPreview, 0) != 0)
        io.PreviewsParams |= ioppDefaultLockPreview;
}

void TFormMain::WritePlaces(TSettingsFile& ini) {
    // The folder comes from the tree's selection, and the file is the one last selected in the
    // list, which is empty before the first.
    ini.WriteString(kSettingsSection, kKeyLastFolder, ShellTreeView1->SelectedPath().toStdString());
    ini.WriteString(kSettingsSection, kKeyLastFile, fCurrentFile.toStdString());
    ini.WriteString(kSettingsSection, kKeySplitter1, TextOf(MainSplitter->sizes()));
    ini.WriteString(kSettingsSection, kKeySplitter2, TextOf(SourceSplitter->sizes()));
    const TIEImageIO& io = *fImageVect->AttachedIO();
    ini.WriteInteger(kSettingsSection, kKeyLockPreview,
                     (io.PreviewsParams & ioppDefaultLockPreview) != 0 ? 1 : 0);
}

void TFormMain::KeepOnScreen() {
    // A maximized or minimized window is left where the system put it.
    if (isMaximized() || isMinimized()) return;
    // The screen under the frame's centre is used, or the primary screen when the centre lies on
    // none.
    QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    // The frame is known once the window is shown; the whole of it must fit.
    const QSize frame = frameGeometry().size() - geometry().size();
    // The client area is capped so that the whole frame fits. For example, a 20×30 frame margin on
    // a 1920×1040 room caps the client at 1900×1010.
    resize(std::min(width(), room.width() - frame.width()),
           std::min(height(), room.height() - frame.height()));
    move(KeptWithin(frameGeometry(), room));
}

} // namespace vellinor
