// The main window never loses the user's work: the questions before unmerged
// marks would be lost (save, close, load), in-place edits becoming the text,
// undo and redo, opening by content, dropped files, shortcuts, and what the
// settings file remembers.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "platform/SettingsFile.h"
#include "shell/InterfaceTexts.h"
#include "shell/SavePictureDialog.h"
#include "shell/TColorBox.h"
#include "shell/TFileListBox.h"
#include "shell/TIEEdit.h"
#include "shell/TIOPreviewsForm.h"
#include "shell/TImageViewWidget.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"
#include "tests/shell/FakeSaveDialog.h"
#include "tests/support/ScratchFolder.h"
#include "vect/REzoreZuDidu.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;
using testing::TFakeSaveDialog;
using TQuestion = TFormMain::TUnmergedQuestion;
using TAnswer = TFormMain::TUnmergedAnswer;

// Builds a QString from UTF-8 bytes, the form in which this file writes its literals, for
// comparing with window texts and for joining error reports.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Converts a filesystem path into the QString form that the tree, the list and the window calls
// take and return.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Fill colour for every picture the tests write, unless a case passes its own.
const TRGB kGround = MakeRGB(70, 110, 140);

// Every pixel of a picture, for comparing states.
std::vector<TRGB> PixelsOf(TIEBitmap& picture) {
    // Pixels are collected row by row, top to bottom, so two pictures of the same size compare
    // equal only when every position matches; a picture with a different pixel count gives a
    // vector of a different length.
    std::vector<TRGB> pixels;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            pixels.push_back(picture.GetRGB(x, y));
    return pixels;
}

// Fixture that builds one main window per test and replaces its save dialog, error report and
// unmerged-mark question with test doubles.
class KeepWorkTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    // Destroys the window before the other members go; asked, errors and saveDialog are declared
    // after form and so would be destroyed before it, while the window's callbacks write to them.
    void TearDown() override { form.reset(); }
    // Start is also called by tests that restart the window, so every new window gets the same
    // hooks and the same settings file.
    void Start() {
        form = std::make_unique<TFormMain>(Ini());
        form->ReportError = [this](const QString& m) { errors << m; };
        // Each question is recorded in order and answered with whatever answer holds at that
        // moment, so a test sets answer before the action that asks.
        form->AskUnmerged = [this](TQuestion question) {
            asked.push_back(question);
            return answer;
        };
        auto dialog = std::make_unique<TFakeSaveDialog>();
        // The window owns the dialog and saveDialog only points at it; the pointer is valid until
        // form is reset, and the next Start sets it again.
        saveDialog = dialog.get();
        form->SavePictureDialog1 = std::move(dialog);
        // processEvents lets the show take effect before a test sends clicks or reads geometry.
        form->show();
        QApplication::processEvents();
    }
    // The settings file lives in the scratch folder, so a restarted window in the same test reads
    // what the previous one wrote.
    std::string Ini() const { return (folder / "vellinor.ini").string(); }

    // Writes a solid picture of the given size and colour into the scratch folder and returns its
    // path.
    fs::path WritePicture(const std::string& name, int width, int height, TRGB colour = kGround) {
        const fs::path file = folder / name;
        TIEImageIO io;
        io.IEBitmap()->Setup(width, height, ie24RGB);
        // FillAll takes the colour as a double, so the RGB is first turned into a colour value.
        io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(colour)));
        io.SaveFile(file.string());
        // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in functions
        // returning void and this one returns the path.
        EXPECT_FALSE(io.AbortFlag) << io.AbortReason;
        return file;
    }
    // Selects the folder in the tree, then the file in the list, and selecting the file is what
    // loads the picture. A failed ASSERT here only leaves this helper, so the test itself goes on.
    void Open(const fs::path& file) {
        ASSERT_TRUE(form->ShellTreeView1->SelectPath(Q(file.parent_path())));
        ASSERT_TRUE(form->FileListBox1->SelectFile(Q(file.filename())));
    }
    // Opens a 400 x 300 picture and stamps it as an object.
    void OpenAndStamp(const std::string& name = "photo.bmp") {
        // The 400 x 300 size is what later checks rely on; for example, the loading test expects a
        // width of 400 while first.bmp is kept.
        Open(WritePicture(name, 400, 300));
        form->CopyrightEdit->setText(U("Keep me"));
        form->ButtonAddCopyright->click();
        // One object afterwards means the stamp became an object rather than being drawn into the
        // pixels.
        ASSERT_EQ(View().ShapeCount(), 1);
    }
    // Saves through SaveAs with the options dialog confirmed.
    void SaveAs(const fs::path& file) {
        // The fake dialog returns this name instead of asking the user.
        saveDialog->Name = Q(file);
        // The options form is modal, so its exec blocks the click below; the zero-delay timer
        // fires inside that modal loop and confirms it. When no options form is open, as after a
        // cancelled question, the lambda does nothing.
        QTimer::singleShot(0, [] {
            if (auto* options = qobject_cast<TIOPreviewsForm*>(QApplication::activeModalWidget()))
                options->ButtonOK->click();
        });
        form->ButtonSaveAs->click();
    }
    // Pixels of a file as read back.
    std::vector<TRGB> FilePixels(const fs::path& file) {
        // The file is read back from disk, so a test compares what was written rather than what
        // the window holds.
        TIEImageIO io;
        io.LoadFile(file.string());
        EXPECT_FALSE(io.AbortFlag) << io.AbortReason;
        return PixelsOf(*io.IEBitmap());
    }
    TIEBitmap& Picture() { return form->ImageVect().CurrentBitmap(); }
    REzoreZuDidu& View() { return form->ImageVect(); }
    // Maps bitmap coordinates to widget coordinates through the view, so mouse events land on the
    // object whatever the zoom or scroll.
    QPoint OnScreen(int x, int y) { return QPoint(View().XBmp2Scr(x), View().YBmp2Scr(y)); }

    // Declared before form, so it is destroyed after the window, which writes its settings file
    // here when it is destroyed.
    testing::TScratchFolder folder{"vellinor-keep"};
    std::unique_ptr<TFormMain> form;
    TFakeSaveDialog* saveDialog = nullptr;
    QStringList errors;
    std::vector<TQuestion> asked;
    // Cancel by default, so a question a test did not expect stops the action instead of changing
    // the picture.
    TAnswer answer = TAnswer::Cancel;
};

// Three saves with the same unmerged stamp, one for each answer, then one save with nothing
// unmerged; asked grows by one for each question.
TEST_F(KeepWorkTest, SavingWithAnUnmergedMarkAsksAndEachAnswerDoesWhatItSays) {
    OpenAndStamp();
    const std::vector<TRGB> source = PixelsOf(Picture());

    answer = TAnswer::Cancel;
    SaveAs(folder / "cancelled.png");
    EXPECT_EQ(asked, std::vector<TQuestion>{TQuestion::Save});
    // Shown stays 0 because the question comes before the file dialog, so Cancel never reaches it.
    EXPECT_EQ(saveDialog->Shown, 0);
    EXPECT_FALSE(fs::exists(folder / "cancelled.png"));
    EXPECT_EQ(View().ShapeCount(), 1);

    answer = TAnswer::SaveWithoutMark;
    SaveAs(folder / "bare.png");
    // The file holds the picture without the stamp, identical to the pixels taken before any save.
    EXPECT_EQ(FilePixels(folder / "bare.png"), source);
    EXPECT_EQ(View().ShapeCount(), 1); // still there to merge later

    answer = TAnswer::MergeThenSave;
    // Merging first moves the stamp into the pixels, so the file differs from source yet matches
    // the window's picture.
    SaveAs(folder / "marked.png");
    EXPECT_EQ(View().ShapeCount(), 0);
    const std::vector<TRGB> marked = FilePixels(folder / "marked.png");
    EXPECT_NE(marked, source);
    EXPECT_EQ(marked, PixelsOf(Picture()));
    EXPECT_EQ(asked.size(), 3u);

    // With nothing unmerged, nothing is asked.
    SaveAs(folder / "again.png");
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_TRUE(fs::exists(folder / "again.png"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(U("; ")).toStdString();
}

// When the options form is cancelled after MergeThenSave, the merge must be rolled back: the
// object is still there and the pixels are still the source's.
TEST_F(KeepWorkTest, CancellingTheSaveAfterMergeThenSaveLeavesTheMarkUnmerged) {
    OpenAndStamp();
    const std::vector<TRGB> source = PixelsOf(Picture());
    answer = TAnswer::MergeThenSave;
    saveDialog->Name = Q(folder / "x.png");
    // This time the timer presses Cancel in the options form instead of OK.
    QTimer::singleShot(0, [] {
        if (auto* options = qobject_cast<TIOPreviewsForm*>(QApplication::activeModalWidget()))
            options->ButtonCancel->click();
    });
    form->ButtonSaveAs->click();
    EXPECT_FALSE(fs::exists(folder / "x.png"));
    EXPECT_EQ(View().ShapeCount(), 1);
    EXPECT_EQ(PixelsOf(Picture()), source);
}

TEST_F(KeepWorkTest, ClosingAsksOnlyWithUnmergedMarks) {
    // Without objects Esc closes at once.
    form->CopyrightEdit->setFocus();
    QTest::keyClick(form->CopyrightEdit, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(asked.empty());

    // The window is shown again after closing, so the same test can go on with a stamped picture.
    form->show();
    OpenAndStamp();
    answer = TAnswer::KeepWorking;
    QTest::keyClick(form->CopyrightEdit, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    // Button3 is the window's close button; Esc and the button both ask the same Close question.
    form->Button3->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(asked, (std::vector<TQuestion>{TQuestion::Close, TQuestion::Close}));
    EXPECT_EQ(View().ShapeCount(), 1);

    answer = TAnswer::Close;
    form->Button3->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(KeepWorkTest, LoadingAnotherPictureAsksToDiscardOrStay) {
    OpenAndStamp("first.bmp");
    const fs::path second = WritePicture("second.bmp", 200, 100, MakeRGB(10, 20, 30));
    // Refresh lets the list see second.bmp, which was written after the folder was listed.
    form->FileListBox1->Refresh();

    answer = TAnswer::Stay;
    form->FileListBox1->SelectFile(U("second.bmp"));
    EXPECT_EQ(asked, std::vector<TQuestion>{TQuestion::Load});
    EXPECT_EQ(Picture().Width(), 400);
    EXPECT_EQ(View().ShapeCount(), 1);
    // Stay keeps the picture and its object, and the list's selection goes back to first.bmp, so
    // the list and the window agree on the current file.
    EXPECT_EQ(form->FileListBox1->FileName(), Q(folder / "first.bmp"));
    EXPECT_EQ(form->CurrentFile(), Q(folder / "first.bmp"));

    answer = TAnswer::Discard;
    form->FileListBox1->SelectFile(U("second.bmp"));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Picture().Width(), 200);
    EXPECT_EQ(View().ShapeCount(), 0); // not carried over to the new picture
    // Discarding also empties the history, so steps taken on the old picture cannot be undone onto
    // the new one.
    EXPECT_FALSE(form->History().CanUndo());

    // Without objects nothing is asked.
    form->FileListBox1->SelectFile(U("first.bmp"));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Picture().Width(), 400);
}

TEST_F(KeepWorkTest, AnInPlaceEditIsTheTextFromThenOn) {
    OpenAndStamp();
    REzoreZuDidu& view = View();
    view.SelectShape(0);
    const QPoint inside = OnScreen(view.Shape(0).Left + 10, view.Shape(0).Top + 10);
    // A double-click inside the selected object opens the in-place edit box over it.
    QTest::mouseDClick(form->ImageVectWidget, Qt::LeftButton, {}, inside);
    TIEEdit* edit = form->ImageVectWidget->EditBox();
    ASSERT_TRUE(edit != nullptr && edit->isVisible());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("A much longer line typed in place"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form->CopyrightEdit->text(), U("A much longer line typed in place"));
    // The width after the edit is kept to check that a later restyle keeps the longer text's size
    // rather than the stamped text's.
    const int widthAfterEdit = view.Shape(0).Right - view.Shape(0).Left;

    // A colour change keeps the edited text and its width.
    view.SelectShape(0);
    form->ColorBoxTextColor->SetSelected(0x0000FF); // red
    EXPECT_EQ(*view.Shape(0).Text, "A much longer line typed in place");
    EXPECT_GE(view.Shape(0).Right - view.Shape(0).Left, widthAfterEdit);
    EXPECT_EQ(view.Shape(0).PenColor, 0x0000FFu);

    // The stored value is the edited line, not the "Keep me" that was stamped.
    form.reset(); // the settings file keeps it
    EXPECT_EQ(TSettingsFile(Ini()).ReadString(kSettingsSection, kKeyCopyright, ""),
              "A much longer line typed in place");
}

TEST_F(KeepWorkTest, UndoAndRedoGiveBackPixelsAndObjects) {
    Open(WritePicture("photo.bmp", 400, 300));
    REzoreZuDidu& view = View();
    form->CopyrightEdit->setText(U("Undo me"));
    // A snapshot of what undo must restore: the pixels, the width, the object count, and the left
    // edge of the first object, or -1 when there is none.
    struct TState {
        std::vector<TRGB> Pixels;
        int Width, Shapes, Left;
    };
    auto state = [&] {
        return TState{PixelsOf(Picture()), Picture().Width(), view.ShapeCount(),
                      view.ShapeCount() > 0 ? view.Shape(view.ShapeAt(0)).Left : -1};
    };
    auto same = [](const TState& a, const TState& b) {
        return a.Pixels == b.Pixels && a.Width == b.Width && a.Shapes == b.Shapes &&
               a.Left == b.Left;
    };
    // states[0] is the untouched picture; each later entry is taken right after one step.
    std::vector<TState> states{state()};
    EXPECT_FALSE(form->ButtonUndo->isEnabled());

    // A frame (direct), a stamp as an object, a drag of it, a merge.
    form->CheckBoxAddFrame->setChecked(true);
    form->CheckBoxUseObjects->setChecked(false);
    form->ButtonAddCopyright->click();
    states.push_back(state());
    ASSERT_EQ(states.back().Width, 520); // 60 on each side: a fifth of 300
    form->CheckBoxAddFrame->setChecked(false);
    form->CheckBoxUseObjects->setChecked(true);
    form->ButtonAddCopyright->click();
    states.push_back(state());
    ASSERT_EQ(states.back().Shapes, 1);
    const TVectShape& mark = view.Shape(view.ShapeAt(0));
    const QPoint from = OnScreen(mark.Left + 10, mark.Top + 10);
    // Press, move and release on the object drag it 30 pixels right and 20 up on screen; a changed
    // left edge shows that it moved.
    QTest::mousePress(form->ImageVectWidget, Qt::LeftButton, {}, from);
    QTest::mouseMove(form->ImageVectWidget, from + QPoint(30, -20));
    QTest::mouseRelease(form->ImageVectWidget, Qt::LeftButton, {}, from + QPoint(30, -20));
    states.push_back(state());
    ASSERT_NE(states.back().Left, states[2].Left);
    form->ButtonMerge->click();
    states.push_back(state());
    ASSERT_EQ(states.back().Shapes, 0);
    // Four steps give four history entries: frame, object, drag and merge.
    EXPECT_EQ(form->History().UndoCount(), 4);

    // Undo walks from the last state back to states[0] and checks each one; the button must still
    // be enabled before each click and disabled only at the start.
    for (size_t back = states.size() - 1; back > 0; --back) {
        SCOPED_TRACE("undo to state " + std::to_string(back - 1));
        ASSERT_TRUE(form->ButtonUndo->isEnabled());
        form->ButtonUndo->click();
        EXPECT_TRUE(same(state(), states[back - 1]));
    }
    EXPECT_FALSE(form->ButtonUndo->isEnabled());
    // Redo walks forward again through the same states, up to the merge.
    for (size_t forward = 1; forward < states.size(); ++forward) {
        SCOPED_TRACE("redo to state " + std::to_string(forward));
        ASSERT_TRUE(form->ButtonRedo->isEnabled());
        form->ButtonRedo->click();
        EXPECT_TRUE(same(state(), states[forward]));
    }
    EXPECT_FALSE(form->ButtonRedo->isEnabled());

    // A new change after undoing drops what could be redone.
    form->ButtonUndo->click();
    form->ButtonAddCopyright->click();
    EXPECT_FALSE(form->History().CanRedo());
}

// Twenty-five stamps, then undo until History().Undo() returns false; at least twenty undos must
// succeed, and each removes one object, so 20 undos leave 5 objects.
TEST_F(KeepWorkTest, TheHistoryKeepsAtLeastTwentySteps) {
    Open(WritePicture("photo.bmp", 120, 90));
    for (int i = 0; i < 25; ++i)
        form->ButtonAddCopyright->click();
    ASSERT_EQ(View().ShapeCount(), 25);
    int undone = 0;
    while (form->History().Undo())
        ++undone;
    EXPECT_GE(undone, 20);
    EXPECT_EQ(View().ShapeCount(), 25 - undone);
}

TEST_F(KeepWorkTest, APictureNamedAfterAnotherFormatIsReadByItsContent) {
    // A PNG renamed to .jpg must open by its content, with no error report and with its fill
    // colour at (5, 5).
    const fs::path png = WritePicture("real.png", 64, 48, MakeRGB(200, 10, 10));
    fs::rename(png, folder / "named.jpg");
    Open(folder / "named.jpg");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(U("; ")).toStdString();
    ASSERT_EQ(Picture().Width(), 64);
    EXPECT_TRUE(Picture().GetRGB(5, 5) == MakeRGB(200, 10, 10));

    // What nothing reads still fails with the reason of its name's reader.
    std::ofstream(folder / "junk.jpg") << "neither a JPEG nor anything else";
    form->FileListBox1->Refresh();
    form->FileListBox1->SelectFile(U("junk.jpg"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(U(texts::kCannotOpenFile))) << errors[0].toStdString();
}

TEST_F(KeepWorkTest, DroppedFilesAndFoldersOpenAsOnTheCommandLine) {
    const fs::path sub = folder / "sub";
    fs::create_directories(sub);
    const fs::path photo = WritePicture("sub/dropped.bmp", 50, 40);
    // Dropping a file opens it and moves the tree to the file's folder.
    EXPECT_TRUE(form->OpenDropped({QUrl::fromLocalFile(Q(photo))}));
    EXPECT_EQ(form->CurrentFile(), Q(photo));
    EXPECT_EQ(Picture().Width(), 50);
    EXPECT_EQ(form->ShellTreeView1->SelectedPath(), Q(sub));

    // A dropped folder only changes the listed directory.
    EXPECT_TRUE(form->OpenDropped({QUrl::fromLocalFile(Q(folder))}));
    EXPECT_EQ(form->FileListBox1->Directory(), Q(folder));
    // A URL that is not a local file is refused.
    EXPECT_FALSE(form->OpenDropped({QUrl(U("https://example.org/a.jpg"))}));
    EXPECT_TRUE(form->acceptDrops());
}

TEST_F(KeepWorkTest, ShortcutsRunTheCommands) {
    Open(WritePicture("photo.bmp", 300, 200));
    // Window shortcuts fire only in the active window, so the test waits until the form is active
    // before sending keys.
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Focus sits on the tree, away from the command buttons, so each key must be caught by the
    // window's shortcuts.
    QWidget* focus = form->ShellTreeView1;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(View().ShapeCount(), 1);
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(View().ShapeCount(), 0);
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(View().ShapeCount(), 1);
    QTest::keyClick(focus, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(View().ShapeCount(), 0);
    // Ctrl+O moves the focus to the file list.
    QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->FileListBox1));
}

TEST_F(KeepWorkTest, TheSettingsFileRemembersFolderFileSplittersAndLockPreview) {
    const fs::path photo = WritePicture("photo.bmp", 50, 40);
    Open(photo);
    // sizes() is read back after setting, since the splitter may adjust the requested sizes; the
    // restarted window must restore what was actually shown.
    form->SourceSplitter->setSizes({150, 250});
    const QList<int> sizes = form->SourceSplitter->sizes();
    // Lock preview is a flag in the IO's preview parameters, ORed in so that the other flags stay
    // as they were.
    form->ImageVect().AttachedIO()->PreviewsParams |= ioppDefaultLockPreview;
    // Destroying the window writes the folder, the file, the splitter sizes and the flags to the
    // settings file.
    form.reset();

    Start();
    form->OpenLastFile();
    EXPECT_EQ(form->CurrentFile(), Q(photo));
    EXPECT_EQ(Picture().Width(), 50);
    EXPECT_EQ(form->SourceSplitter->sizes(), sizes);
    EXPECT_TRUE(form->ImageVect().AttachedIO()->PreviewsParams & ioppDefaultLockPreview);

    // A file that went away: its folder is still shown.
    form.reset();
    // The file is removed between windows; OpenLastFile then opens nothing but still lists the
    // folder.
    fs::remove(photo);
    Start();
    form->OpenLastFile();
    EXPECT_TRUE(form->CurrentFile().isEmpty());
    EXPECT_EQ(form->FileListBox1->Directory(), Q(folder));
}

TEST_F(KeepWorkTest, RestoredGeometryLiesOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Three stored geometries: one hanging off the bottom-right corner, one far to the left of the
    // screen, and one larger than the screen in both directions.
    struct Case {
        int left, top, width, height;
    } cases[] = {{screen.width() - 100, screen.height() - 50, 800, 600},
                 {-5000, 40, 300, 200},
                 {10, 10, screen.width() * 2, screen.height() * 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.width));
        // The window is destroyed before the file is written, so its own settings do not overwrite
        // the hand-written ones.
        form.reset();
        std::ofstream(Ini()) << "[Copyright Form]\nLeft=" << c.left << "\nTop=" << c.top
                             << "\nWidth=" << c.width << "\nHeight=" << c.height
                             << "\nWindow State=0\n";
        Start();
        // frameGeometry includes the title bar and borders, so the whole window, not only its
        // client area, must lie within the available area.
        const QRect frame = form->frameGeometry();
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

} // namespace
} // namespace vellinor
