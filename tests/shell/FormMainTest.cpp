// The main window under the offscreen platform: start-up with and without a
// settings file, shutdown, texts and hints, the selection group, keys,
// enable rules, the About box and the home page.

#include "io/LzwRoutines.h"
#include "io/gif/GifLzw.h"
#include "io/tiff/TiffLzw.h"
#include "platform/SettingsFile.h"
#include "shell/InterfaceTexts.h"
#include "shell/TColorBox.h"
#include "shell/TImageViewWidget.h"
#include "shell/TShellTreeView.h"
#include "shell/TURLLabel.h"
#include "shell/UnitFormAbout.h"
#include "shell/UnitFormMain.h"
#include "shell/UrlOpener.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each test gets its own temporary folder and settings path and builds the main window on demand.
// The window is destroyed in TearDown or explicitly, and its shutdown writes the settings file.
class FormMainTest : public ::testing::Test {
protected:
    // The folder name joins the process id and the current test's name, so concurrent test
    // processes and different tests never share a settings file.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("vellinor-form-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left in the folder by an earlier run that stopped before TearDown, so
        // every test starts without a settings file unless it writes one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        settings = (folder / "vellinor.ini").string();
    }
    // The form is destroyed first because its shutdown writes the settings file. That write must
    // happen while the folder still exists; only then is the folder removed with everything
    // written into it.
    void TearDown() override {
        form.reset();
        fs::remove_all(folder);
    }
    // The constructor reads the settings path given here. ReportError is replaced so error
    // messages are collected in errors for the test to count, rather than shown to a user.
    TFormMain& Start() {
        form = std::make_unique<TFormMain>(settings);
        form->ReportError = [this](const QString& m) { errors << m; };
        return *form;
    }
    // processEvents lets the show and any pending window-state change be applied before the test
    // reads geometry, visibility or focus.
    TFormMain& StartShown() {
        Start().show();
        QApplication::processEvents();
        return *form;
    }
    void Restart() {
        form.reset();
        Start();
    }
    // The temporary stream is flushed and closed at the end of this statement, so the whole text
    // is on disk before Start reads it.
    void WriteSettings(const std::string& text) { std::ofstream(settings) << text; }
    // The primary screen's geometry is what the start-up code uses as its default size and as the
    // bounds it keeps the window within.
    QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }

    fs::path folder;
    std::string settings;
    // Owning the form through a unique_ptr lets a test end its life at a chosen point, which
    // triggers the settings write, and then construct a fresh one.
    std::unique_ptr<TFormMain> form;
    // Collects every message passed to ReportError. An empty list means every settings write
    // succeeded.
    QStringList errors;
};

TEST_F(FormMainTest, FirstRunOpensMaximizedWithTheScreenAsRestoredGeometry) {
    TFormMain& f = StartShown();
    EXPECT_TRUE(f.isMaximized());
    EXPECT_EQ(f.CopyrightEdit->text(), U(kDefaultCopyright));
    f.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(f.pos(), QPoint(0, 0));
    EXPECT_EQ(f.size(), Screen().size());
    EXPECT_EQ(QApplication::applicationName(), U("Vellinor"));
    EXPECT_EQ(f.windowTitle(), U("Vellinor"));
}

// The four global coder pointers are cleared first, so the checks prove that constructing the form
// installs them, rather than finding them left set by an earlier test.
TEST_F(FormMainTest, StartUpInstallsTheGifAndTiffLzwCoders) {
    DefaultGifLzwDecompressor = nullptr;
    DefaultGifLzwCompressor = nullptr;
    DefaultTiffLzwDecompressor = nullptr;
    DefaultTiffLzwCompressor = nullptr;
    Start();
    EXPECT_EQ(DefaultGifLzwDecompressor, &GifLzwDecompress);
    EXPECT_EQ(DefaultGifLzwCompressor, &GifLzwCompress);
    EXPECT_EQ(DefaultTiffLzwDecompressor, &TiffLzwDecompress);
    EXPECT_EQ(DefaultTiffLzwCompressor, &TiffLzwCompress);
}

// Integers are read with an optional 0x or 0X hex prefix. "0x200" gives 512 and "0X190" gives 400,
// while "abc", a bare "0x" and an empty value fall back to the screen width.
TEST_F(FormMainTest, SettingsValuesAndTheirDefaults) {
    struct Case {
        const char* width;
        int expected; // -1: the screen width
    } cases[] = {{"0x200", 512}, {"abc", -1}, {"640", 640}, {"0x", -1}, {"", -1}};
    // The init-statement keeps the case counter scoped to the loop. SCOPED_TRACE then labels any
    // failure with the case number.
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // Destroying the previous case's form writes its own values to the file. It must happen
        // before WriteSettings, or it would overwrite the text just written.
        form.reset(); // its shutdown writes the file too
        WriteSettings(std::string("[Copyright Form]\nLeft=10\nTop=20\nWidth=") + c.width +
                      "\nHeight=0X190\nWindow State=0\n");
        Start();
        // A width of -1 in the table stands for the screen width. Every other value must be taken
        // exactly as read.
        EXPECT_EQ(form->width(), c.expected < 0 ? Screen().width() : c.expected) << c.width;
        EXPECT_EQ(form->height(), 400) << c.width;
        // As read, unless that would push the window past the screen's edge.
        EXPECT_EQ(form->pos(), QPoint(std::min(10, Screen().width() - form->width()), 20));
        // Window State=0 opens a normal window, neither maximized nor minimized.
        EXPECT_FALSE(form->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
    }
}

// 7 is not one of the states the form accepts, so the form uses the same maximized state a first
// run gets.
TEST_F(FormMainTest, WindowStateOutsideTheThreeFallsBackToMaximized) {
    WriteSettings("[Copyright Form]\nWindow State=7\n");
    Start();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
}

// Bounds of -20000 lie far outside any screen. The test demands only that the window overlaps the
// primary screen, not any particular position.
TEST_F(FormMainTest, AWindowOffEveryScreenIsBroughtBack) {
    WriteSettings("[Copyright Form]\nLeft=-20000\nTop=-20000\nWidth=300\nHeight=200\n"
                  "Window State=0\n");
    Start();
    EXPECT_TRUE(Screen().intersects(form->geometry()));
}

// Minimizing and then closing must store state 1 on shutdown. The next start must read it back as
// a minimized window.
TEST_F(FormMainTest, ClosingMinimizedStoresOneAndTheNextRunOpensMinimized) {
    TFormMain& f = StartShown();
    f.showMinimized();
    QApplication::processEvents();
    f.close();
    form.reset();
    // The default of -1 makes a missing key fail the check rather than pass by accident.
    EXPECT_EQ(TSettingsFile(settings).ReadInteger("Copyright Form", "Window State", -1), 1);
    Start();
    EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
}

TEST_F(FormMainTest, ShutdownWritesBoundsStateAndTheCopyrightLine) {
    WriteSettings("[Copyright Form]\nLeft=30\nTop=40\nWidth=700\nHeight=500\nWindow State=0\n");
    TFormMain& f = StartShown();
    const QString line = U("版权所有 \u00A9 2024, 张三");
    f.CopyrightEdit->setText(line);
    const QPoint pos = f.pos();
    const QSize size = f.size();
    form.reset();
    const TSettingsFile ini(settings);
    EXPECT_EQ(ini.ReadInteger("Copyright Form", "Left", -1), pos.x());
    EXPECT_EQ(ini.ReadInteger("Copyright Form", "Top", -1), pos.y());
    EXPECT_EQ(ini.ReadInteger("Copyright Form", "Width", -1), size.width());
    EXPECT_EQ(ini.ReadInteger("Copyright Form", "Height", -1), size.height());
    EXPECT_EQ(ini.ReadInteger("Copyright Form", "Window State", -1), 0);
    Start();
    EXPECT_EQ(form->CopyrightEdit->text(), line);
    // No error was reported, so every key was written.
    EXPECT_TRUE(errors.isEmpty());
}

// A regular file named "blocker" stands where the settings folder should be, so the write at
// shutdown cannot create the file.
TEST_F(FormMainTest, AnUnwritableSettingsFileReportsUnableToWriteOnce) {
    std::ofstream(folder / "blocker") << "a file, not a folder";
    settings = (folder / "blocker" / "vellinor.ini").string();
    Start();
    form.reset();
    // Exactly one message is reported even though the form has several keys to write, because
    // writing stops at the first failure.
    ASSERT_EQ(errors.size(), 1); // writing stopped at the first key
    EXPECT_EQ(errors[0], QString::fromStdString("Unable to write to " + settings));
}

TEST_F(FormMainTest, AFileOfTheEightBitCodePageStillReads) {
    WriteSettings("[Copyright Form]\nCopyright=Copyright \xA9 2010\n");
    Start();
    EXPECT_EQ(form->CopyrightEdit->text(), U("Copyright \u00A9 2010"));
}

// Each pair holds a widget's shown text and the Chinese text it must carry once start-up has
// applied the interface texts.
TEST_F(FormMainTest, EveryCaptionIsChineseAfterStartUp) {
    TFormMain& f = StartShown();
    const std::pair<QString, QString> captions[] = {
        {f.GroupBox2->title(), U("源图片")},
        {f.CopyrightEditLabel->text(), U("版权")},
        {f.GroupBox1->title(), U("版权")},
        {f.ButtonAddCopyright->text(), U("添加版权")},
        {f.GroupBox4->title(), U("常规参数")},
        {f.CheckBoxAddFrame->text(), U("给图像加框")},
        {f.CheckBoxCopyrightInMargin->text(), U("版权信息加在图像下方空白处")},
        {f.GroupBox3->title(), U("目标参数")},
        {f.SelectRadioGroup->title(), U("选择")},
        {f.Label1->text(), U("文本颜色")},
        {f.CheckBoxUseObjects->text(), U("使用对象")},
        {f.CheckBoxAddSoftShadow->text(), U("添加软阴影")},
        {f.CheckBoxAntialiasText->text(), U("平滑文本")},
        {f.ButtonMerge->text(), U("合并")},
        {f.ButtonSaveAs->text(), U("另存为")},
        {f.Button3->text(), U("关闭")},
        {f.ButtonAbout->text(), U("关于")},
        {f.ButtonHomePage->text(), U("主页")},
        {f.Label2->text(), U("注意:(1)添加版权信息后,可以使用鼠标拖放来改变位置。")},
        {f.Label3->text(), U("(2)还可以使用鼠标来改变框架和字体大小。")},
    };
    for (const auto& [shown, expected] : captions)
        EXPECT_EQ(shown, expected) << expected.toStdString();

    // The selection group has three items. The first shows the current zoom as a caption, and the
    // second, Auto Fit, is chosen at start, which also puts the view into auto-fit.
    ASSERT_EQ(f.SelectRadioGroupItemCount(), 3);
    EXPECT_EQ(f.SelectRadioGroupItem(0)->text(), U("放大 (100.00%)"));
    EXPECT_EQ(f.SelectRadioGroupItem(1)->text(), U("自动匹配"));
    EXPECT_EQ(f.SelectRadioGroupItem(2)->text(), U("文本"));
    EXPECT_EQ(f.SelectRadioGroupItemIndex(), 1);
    EXPECT_TRUE(f.ImageVect().AutoFit());

    // The read-only note memo holds exactly one line.
    const QStringList note = f.Memo1Lines();
    ASSERT_EQ(note.size(), 1);
    EXPECT_EQ(note[0], U(texts::kNoteLine));
    EXPECT_TRUE(f.Memo1->isReadOnly());
}

// The whole map is compared, so a tooltip on any other widget, a missing one or a renamed
// objectName makes the test fail.
TEST_F(FormMainTest, HintsExactlyAsListed) {
    TFormMain& f = StartShown();
    const std::map<QString, QString> expected = {
        {"Button3", "Close"},
        {"CopyrightEdit", U("编辑版权信息")},
        {"SelectRadioGroup", "View"},
        {"CheckBoxUseObjects", "Use Objects or GDI Drawing"},
        {"CheckBoxAntialiasText", "Antialias Text"},
        {"ButtonMerge", "Merge (Ctrl+M)"},
        {"ButtonSaveAs", U("另存前,请确认进行了合并,否则不会保存标记内容. (Ctrl+S)")},
        {"ButtonAddCopyright", "Ctrl+T"},
        {"ButtonUndo", U("撤销 (Ctrl+Z)")},
        {"ButtonRedo", U("重做 (Ctrl+Shift+Z)")},
        {"ButtonBatch", U("给整个文件夹的照片添加版权标记 (Ctrl+B)")},
        {"ButtonAbout", "F1"},
        {"FileListBox1", "Ctrl+O"},
        {"ButtonMore", U("大小、位置、透明度、角度、平铺、标志和预设")},
        {"LanguageBox", U("界面语言")},
    };
    std::map<QString, QString> shown;
    // Widgets without a tooltip are skipped; each remaining one is keyed by its objectName.
    for (QWidget* w : f.findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) shown[w->objectName()] = w->toolTip();
    EXPECT_EQ(shown, expected);
}

TEST_F(FormMainTest, ControlsStartAsDesigned) {
    TFormMain& f = StartShown();
    EXPECT_FALSE(f.CheckBoxAddFrame->isChecked());
    EXPECT_TRUE(f.CheckBoxCopyrightInMargin->isChecked());
    EXPECT_TRUE(f.CheckBoxUseObjects->isChecked());
    EXPECT_TRUE(f.CheckBoxAddSoftShadow->isChecked());
    EXPECT_TRUE(f.CheckBoxAntialiasText->isChecked());
    // The expected value is the raw colour number returned by Selected.
    EXPECT_EQ(f.ColorBoxTextColor->Selected(), 0x0000FFFFu); // yellow
    EXPECT_FALSE(f.ProgressBar->isVisible());
    EXPECT_EQ(f.ProgressBar->height(), 17);
    // Each status panel must take its width from the form's own width table and start with no
    // text.
    for (int i = 0; i < TFormMain::kStatusPanelCount; ++i) {
        EXPECT_EQ(f.StatusPanels[i]->width(), TFormMain::kStatusPanelWidths[i]);
        EXPECT_TRUE(f.StatusPanels[i]->text().isEmpty());
    }
    EXPECT_EQ(f.GroupBox1->height(), 272);
    // Start-up leaves keyboard focus on the folder tree.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.ShellTreeView1));
}

TEST_F(FormMainTest, TheViewIsConfiguredAndEmpty) {
    TFormMain& f = StartShown();
    // The view starts empty, with a chessboard background and these wheel and scroll-step
    // settings. Auto Fit mode gives the default cursor.
    DOrevaDeVeri& view = f.ImageVect();
    EXPECT_TRUE(view.IsEmptyImage());
    EXPECT_EQ(view.BackgroundStyle, iebsChessboard);
    EXPECT_EQ(view.ChessboardSize(), 6);
    EXPECT_EQ(view.ChessboardBrushStyle(), bsSolid);
    EXPECT_EQ(view.MouseWheelParams.WheelAction, 1);
    EXPECT_EQ(view.MouseWheelParams.WheelAmountKind, 1);
    EXPECT_EQ(view.MouseWheelParams.WheelAmount, 15);
    EXPECT_FALSE(view.MouseWheelParams.WheelInverted);
    EXPECT_FALSE(view.MouseWheelParams.WheelZoomAtPointer);
    EXPECT_EQ(view.HorizontalScrollBarParams.LineStep, 15);
    EXPECT_EQ(view.VerticalScrollBarParams.LineStep, 15);
    EXPECT_EQ(view.ShownCursor(), crDefault); // Auto Fit
}

// With no image loaded, only About is enabled.
TEST_F(FormMainTest, CommandButtonsAreDisabledBeforeAnythingIsLoaded) {
    TFormMain& f = StartShown();
    EXPECT_FALSE(f.ButtonAddCopyright->isEnabled());
    EXPECT_FALSE(f.ButtonSaveAs->isEnabled());
    EXPECT_FALSE(f.ButtonMerge->isEnabled());
    EXPECT_TRUE(f.ButtonAbout->isEnabled());
}

// A 2×1 bitmap followed by ImageChange is enough to run the enable rules that depend on having an
// image.
TEST_F(FormMainTest, TheEnableRulesFollowTheImage) {
    TFormMain& f = StartShown();
    DOrevaDeVeri& view = f.ImageVect();
    view.CurrentBitmap().Setup(2, 1, ie24RGB);
    view.ImageChange();
    EXPECT_TRUE(f.ButtonAddCopyright->isEnabled());
    EXPECT_TRUE(f.ButtonSaveAs->isEnabled());
    EXPECT_FALSE(f.ButtonMerge->isEnabled()); // no objects

    // The objects check box has its own rule. After it is checked again, Merge is enabled even
    // though the view holds no objects.
    f.CheckBoxUseObjects->click(); // unchecked
    EXPECT_FALSE(f.ButtonMerge->isEnabled());
    f.CheckBoxUseObjects->click(); // checked again
    EXPECT_TRUE(f.ButtonMerge->isEnabled());
    // A click on the view re-evaluates: without objects Merge is off again.
    QTest::mouseClick(f.ImageVectWidget, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f.ButtonMerge->isEnabled());

    view.ClearImage();
    view.ImageChange();
    EXPECT_FALSE(f.ButtonAddCopyright->isEnabled());
}

// A 4000×3000 bitmap is larger than the view, so Auto Fit must pick a zoom below 100%.
TEST_F(FormMainTest, SelectionGroupModes) {
    TFormMain& f = StartShown();
    DOrevaDeVeri& view = f.ImageVect();
    view.CurrentBitmap().Setup(4000, 3000, ie24RGB);
    view.Update(); // Auto Fit: a reduced zoom
    const double fitted = view.Zoom();
    ASSERT_LT(fitted, 100);

    // Switching to Zoom mode turns off auto-fit and keeps the fitted zoom. The first item's
    // caption then shows that zoom.
    f.SelectRadioGroupItem(0)->click(); // Zoom: keeps the zoom
    EXPECT_FALSE(view.AutoFit());
    EXPECT_EQ(view.MouseInteract(), (TIEMouseInteract{miZoom, miScroll}));
    EXPECT_DOUBLE_EQ(view.Zoom(), fitted);
    EXPECT_EQ(f.SelectRadioGroupItem(0)->text(), QString::fromStdString(ZoomItemCaption(fitted)));
    EXPECT_EQ(view.ShownCursor(), crIEZoomIn);

    // Each click zooms; the caption always shows the zoom in effect.
    const QPoint centre = f.ImageVectWidget->rect().center();
    // Builds the caption expected for whatever zoom the view now has. After every zoom change, the
    // first item must match it.
    auto caption = [&] { return QString::fromStdString(ZoomItemCaption(view.Zoom())); };
    QTest::mouseClick(f.ImageVectWidget, Qt::LeftButton, {}, centre);
    EXPECT_GT(view.Zoom(), fitted);
    EXPECT_EQ(f.SelectRadioGroupItem(0)->text(), caption());
    QTest::mouseClick(f.ImageVectWidget, Qt::LeftButton, {}, centre);
    EXPECT_EQ(f.SelectRadioGroupItem(0)->text(), caption());
    // A right click in Zoom mode shows the zoom-out cursor.
    QTest::mouseClick(f.ImageVectWidget, Qt::RightButton, {}, centre);
    EXPECT_EQ(view.ShownCursor(), crIEZoomOut);
    EXPECT_EQ(f.SelectRadioGroupItem(0)->text(), caption());
    // SetZoom changes the zoom without a click, and the caption must still follow it.
    view.SetZoom(37.5); // as Ctrl+wheel does
    EXPECT_EQ(f.SelectRadioGroupItem(0)->text(), caption());
    const double zoomed = view.Zoom();

    // Text mode changes only the cursor. Zoom and auto-fit stay as they were.
    f.SelectRadioGroupItem(2)->click(); // Text: cursor only
    EXPECT_EQ(view.ShownCursor(), crIEHand);
    EXPECT_DOUBLE_EQ(view.Zoom(), zoomed);
    EXPECT_FALSE(view.AutoFit());

    // Going back to Auto Fit restores the fitted zoom exactly, because the view and the image have
    // not changed since it was first computed.
    f.SelectRadioGroupItem(1)->click(); // Auto Fit again
    EXPECT_TRUE(view.AutoFit());
    EXPECT_DOUBLE_EQ(view.Zoom(), fitted);
    EXPECT_EQ(view.ShownCursor(), crDefault);
    EXPECT_EQ(f.SelectRadioGroupItem(0)->text(), QString::fromStdString(ZoomItemCaption(fitted)));
    // Resizing the view refits, and the caption follows.
    auto* splitter = f.findChild<QSplitter*>(QStringLiteral("Splitter1"));
    ASSERT_NE(splitter, nullptr);
    // Moving 150 pixels from the second pane to the first shrinks the view. Auto Fit then refits
    // to a smaller zoom.
    splitter->setSizes({splitter->sizes()[0] + 150, splitter->sizes()[1] - 150});
    QApplication::processEvents();
    EXPECT_LT(view.Zoom(), fitted);
    EXPECT_EQ(f.SelectRadioGroupItem(0)->text(), caption());
}

// The wheel does not scroll in Auto Fit. In Zoom mode, one notch of 120 units scrolls by 15% of
// the visible height.
TEST_F(FormMainTest, TheWheelScrollsOnlyInZoomMode) {
    TFormMain& f = StartShown();
    DOrevaDeVeri& view = f.ImageVect();
    view.CurrentBitmap().Setup(3000, 3000, ie24RGB);
    view.Update();
    // Sends a synthetic vertical wheel event at the view's centre. A negative delta scrolls down,
    // so ViewY grows.
    auto wheel = [&](int delta) {
        const QPointF at = f.ImageVectWidget->rect().center();
        QWheelEvent e(at, f.ImageVectWidget->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.ImageVectWidget, &e);
    };
    wheel(-120);
    EXPECT_EQ(view.ViewY(), 0); // Auto Fit

    f.SelectRadioGroupItem(0)->click();
    view.SetZoom(100);
    view.SetViewXY(0, 0);
    // Delta units accumulate until a full notch of 120 is reached, so two halves of -60 make one
    // step.
    wheel(-60); // half a notch does nothing yet
    EXPECT_EQ(view.ViewY(), 0);
    wheel(-60);
    // The expected step is 15% of the visible height, rounded. For example, a visible height of
    // 600 gives 90. The scroll bar must show the same value.
    const int step = static_cast<int>(std::nearbyint(view.VisibleHeight() * 0.15));
    EXPECT_EQ(view.ViewY(), step);
    EXPECT_EQ(f.ImageVectWidget->VerticalBar()->value(), step);
}

// Escape closes the window even while focus is in the line edit.
TEST_F(FormMainTest, EscapeClosesFromAnyControl) {
    TFormMain& f = StartShown();
    f.CopyrightEdit->setFocus();
    QTest::keyClick(f.CopyrightEdit, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

// With no objects selected, Delete reaches the focused edit. Typing "ab", moving left and deleting
// leaves "a", and the window stays open.
TEST_F(FormMainTest, OtherKeysReachTheFocusedControl) {
    TFormMain& f = StartShown();
    f.CopyrightEdit->clear();
    f.CopyrightEdit->setFocus();
    QTest::keyClicks(f.CopyrightEdit, "ab");
    QTest::keyClick(f.CopyrightEdit, Qt::Key_Left);
    QTest::keyClick(f.CopyrightEdit, Qt::Key_Delete);
    EXPECT_EQ(f.CopyrightEdit->text(), U("a"));
    EXPECT_TRUE(f.isVisible());
}

// Four shapes are added and the ones at 3 and 1 are selected. Delete, pressed while the line edit
// has focus, removes them, and the remaining shapes keep the values 0 and 2.
TEST_F(FormMainTest, DeleteRemovesEverySelectedObjectFromAnyControl) {
    TFormMain& f = StartShown();
    REzoreZuDidu& view = f.ImageVect();
    view.CurrentBitmap().Setup(100, 80, ie24RGB);
    view.SetShapeKind(-1, vkBox);
    for (int i = 0; i < 4; ++i)
        view.AddShape();
    view.SelectShape(3);
    view.SelectShape(1);
    f.CopyrightEdit->setText(U("ab"));
    f.CopyrightEdit->setFocus();
    QTest::keyClick(f.CopyrightEdit, Qt::Key_Delete);
    EXPECT_EQ(view.ShapeCount(), 2);
    EXPECT_EQ(view.ShapeAt(0), 0);
    EXPECT_EQ(view.ShapeAt(1), 2);
    EXPECT_EQ(view.SelectedCount(), 0);
    EXPECT_TRUE(f.ButtonMerge->isEnabled());          // objects are left
    // With nothing selected, Delete removes no shape.
    QTest::keyClick(f.CopyrightEdit, Qt::Key_Delete); // nothing selected: nothing removed
    EXPECT_EQ(view.ShapeCount(), 2);
    view.SelectShape(0);
    view.SelectShape(2);
    QTest::keyClick(f.CopyrightEdit, Qt::Key_Delete);
    EXPECT_EQ(view.ShapeCount(), 0);
    // Once the last object is gone, Merge turns off through the handler run when the objects
    // change.
    EXPECT_FALSE(f.ButtonMerge->isEnabled()); // re-evaluated by the objects-changed handler
}

// PickDistance is first set to -1, so the check proves that FormActivate sets it to 32.
TEST_F(FormMainTest, ActivationSetsThePickDistance) {
    TFormMain& f = StartShown();
    f.ImageVect().PickDistance = -1;
    f.FormActivate();
    EXPECT_EQ(f.ImageVect().PickDistance, 32);
}

TEST_F(FormMainTest, CloseButtonCloses) {
    TFormMain& f = StartShown();
    f.Button3->click();
    EXPECT_FALSE(f.isVisible());
}

// SetUrlOpener installs a recording opener and returns the previous one. Restoring it before the
// assertions means an early return from a failed ASSERT cannot leave the fake in place.
TEST_F(FormMainTest, HomePageOpensTheProjectPage) {
    TFormMain& f = StartShown();
    std::vector<QUrl> opened;
    const TUrlOpener old = SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    f.ButtonHomePage->click();
    SetUrlOpener(old);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(U(kHomePage)));
    // The home page must open over https.
    EXPECT_EQ(opened[0].scheme(), U("https"));
}

// ButtonAboutClick runs the About box modally and returns only once the box is closed. The
// zero-delay timer therefore fires inside the modal loop, inspects the active modal widget and
// closes it with Button1.
TEST_F(FormMainTest, AboutBoxShowsItsChineseTexts) {
    TFormMain& f = StartShown();
    std::vector<QUrl> opened;
    const TUrlOpener old = SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<TFormAbout*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        inspected = true;
        EXPECT_EQ(about->windowTitle(), U("关于"));
        EXPECT_EQ(about->size(), QSize(337, 202));
        EXPECT_EQ(about->minimumSize(), about->maximumSize()); // fixed border
        EXPECT_EQ(about->Label1->text(), U("Vellinor"));
        EXPECT_TRUE(about->Label1->font().bold());
        EXPECT_EQ(about->Label2->text(), U("(Ver 2.0)"));
        EXPECT_EQ(about->Label5->text(), U("主页:"));
        EXPECT_EQ(about->Label6->text(), U("邮箱:"));
        EXPECT_EQ(about->URLLabel4->text(), U(kHomePage));
        EXPECT_EQ(about->URLLabel4->toolTip(), U(kHomePage));
        EXPECT_EQ(about->URLLabel4->Target(), QUrl(U(kHomePage)));
        EXPECT_EQ(about->URLLabel1->text(), U(kEMail));
        EXPECT_EQ(about->URLLabel1->Target(), QUrl(U("mailto:") + U(kEMail)));
        EXPECT_FALSE(about->Memo1->isVisible());
        EXPECT_TRUE(about->Memo2->isVisible());
        EXPECT_EQ(about->Memo2->text(), U("为您的图片添加版权和边框的工具"));
        EXPECT_EQ(about->Button1->text(), U("关闭"));
        EXPECT_EQ(about->font().family(), U("Arial"));
        const QFont link = about->URLLabel4->font();
        EXPECT_TRUE(link.underline());
        EXPECT_EQ(link.family(), U("Verdana"));
        EXPECT_EQ(about->URLLabel4->palette().color(QPalette::WindowText),
                  QColor(0x3C, 0x3C, 0x78));
        // Clicking the link goes to the recording opener and marks the link visited, which changes
        // its text colour.
        QTest::mouseClick(about->URLLabel4, Qt::LeftButton);
        EXPECT_TRUE(about->URLLabel4->Visited());
        EXPECT_EQ(about->URLLabel4->palette().color(QPalette::WindowText),
                  QColor(0x82, 0x5F, 0x46));
        about->Button1->click();
    });
    f.ButtonAboutClick(); // returns when the box is closed
    SetUrlOpener(old);
    // The flag proves the timer's lambda actually ran while the box was open, rather than the box
    // closing without being inspected.
    EXPECT_TRUE(inspected);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(U(kHomePage)));
    // The box is no longer among the form's children once it is closed.
    EXPECT_TRUE(f.findChildren<TFormAbout*>().isEmpty()); // destroyed after closing
}

// The caption shows the zoom with two decimals, rounded, so 66.666666 becomes 66.67. There is no
// padding, so 5 shows as 5.00 with no leading spaces.
TEST(ZoomItemCaption, FormatsWithTwoDecimalsLeftAligned) {
    EXPECT_EQ(QString::fromStdString(ZoomItemCaption(100)), U("放大 (100.00%)"));
    EXPECT_EQ(QString::fromStdString(ZoomItemCaption(37.5)), U("放大 (37.50%)"));
    EXPECT_EQ(QString::fromStdString(ZoomItemCaption(5)), U("放大 (5.00%)"));
    EXPECT_EQ(QString::fromStdString(ZoomItemCaption(66.666666)), U("放大 (66.67%)"));
}

} // namespace
} // namespace vellinor
