// Stamping in the main window under the offscreen platform: a picture loaded
// through the browser, "Add Copyright" with the controls' settings, and the
// colour picker.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "shell/TColorBox.h"
#include "shell/TFileListBox.h"
#include "shell/TIEEdit.h"
#include "shell/TImageViewWidget.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"
#include "tests/support/ScratchFolder.h"
#include "vect/REzoreZuDidu.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Turns a UTF-8 literal into a QString for exact comparisons with widget text.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Turns a filesystem path into the QString the shell widgets take.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The fill colour of every test picture. A pixel that differs from it counts as ink.
const TRGB kGround = MakeRGB(70, 110, 140);

class StampingWindowTest : public ::testing::Test {
protected:
    // The settings file lives in the scratch folder. ReportError collects messages in errors
    // instead of showing them, so tests can check that none were raised.
    void SetUp() override {
        form = std::make_unique<TFormMain>((folder / "vellinor.ini").string());
        form->ReportError = [this](const QString& m) { errors << m; };
        form->show();
        QApplication::processEvents();
    }
    // Destroys the window in TearDown, before the fixture's members, the scratch folder among
    // them, are destroyed.
    void TearDown() override { form.reset(); }

    // Writes a plain picture and opens it as the user would.
    void Open(const std::string& name, int width, int height) {
        // Saves a plain picture filled with kGround, then loads it by choosing the folder in the
        // tree and the file in the list. The width check confirms that the list choice really
        // loaded it.
        const fs::path file = folder / name;
        TIEImageIO io;
        io.IEBitmap()->Setup(width, height, ie24RGB);
        io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(kGround)));
        io.SaveFile(file.string());
        ASSERT_FALSE(io.AbortFlag);
        ASSERT_TRUE(form->ShellTreeView1->SelectPath(Q(folder)));
        ASSERT_TRUE(form->FileListBox1->SelectFile(Q(file.filename())));
        ASSERT_EQ(Picture().Width(), width);
    }
    TIEBitmap& Picture() { return form->ImageVect().CurrentBitmap(); }
    REzoreZuDidu& View() { return form->ImageVect(); }
    // The widget point that shows bitmap point (x, y).
    QPoint OnScreen(int x, int y) { return QPoint(View().XBmp2Scr(x), View().YBmp2Scr(y)); }
    // Text of status-bar panel i; panel 2 shows the picture size.
    QString Panel(int i) const { return form->StatusPanels[i]->text(); }

    testing::TScratchFolder folder{"vellinor-stampwin"};
    std::unique_ptr<TFormMain> form;
    QStringList errors;
};

// The default choice 0x0000FFFF is Yellow. System colours carry 0xFF in the high byte and an index
// in the low byte. The list holds 16 standard, 4 extended and 30 system colours, in that group
// order.
TEST_F(StampingWindowTest, TheColourPickerListsStandardExtendedAndSystemColoursByName) {
    const TColorBox& box = *form->ColorBoxTextColor;
    EXPECT_EQ(box.Selected(), 0x0000FFFFu);
    EXPECT_EQ(box.currentText(), U("Yellow"));
    struct Entry {
        TColor color;
        const char* name;
    } expected[] = {{0x000000, "Black"},        {0xFFFFFF, "White"},
                    {0xC0DCC0, "Money Green"},  {0xA4A0A0, "Medium Gray"},
                    {0xFF000000, "Scroll Bar"}, {0xFF00000F, "Button Face"},
                    {0xFF00001E, "Menu Bar"}};
    for (int caseIndex = 0; const Entry& e : expected) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        const int index = box.findText(U(e.name));
        ASSERT_GE(index, 0) << e.name;
        EXPECT_EQ(box.ColorAt(index), e.color) << e.name;
    }
    EXPECT_EQ(box.count(), 16 + 4 + 30);
    EXPECT_LT(box.findText(U("Red")), box.findText(U("Cream")));
    EXPECT_LT(box.findText(U("Cream")), box.findText(U("Window Text")));
}

// Clicking the objects box switches to direct mode, so the line is burnt in with no extra layer.
// The frame grows 560 x 400 to 720 x 560. Ink is counted against the margin colour sampled at (10,
// 510), over rows 500 to 549 and columns 70 to 299.
TEST_F(StampingWindowTest, DirectModeBurnsTheLineInAtOnce) {
    Open("direct.bmp", 560, 400);
    form->CheckBoxUseObjects->click();
    form->CheckBoxAddFrame->setChecked(true);
    form->CopyrightEdit->setText(U("版权所有 \u00A9 2026, Jane Doe"));
    form->ButtonAddCopyright->click();
    ASSERT_EQ(Picture().Width(), 720);
    ASSERT_EQ(Picture().Height(), 560);
    EXPECT_EQ(form->ImageVect().LayerCount(), 1);
    EXPECT_EQ(form->CopyrightEdit->text(), U("版权所有 \u00A9 2026, Jane Doe"));
    EXPECT_EQ(Panel(1), QString());
    EXPECT_EQ(Panel(2), U("720 x 560"));
    // The text lies in the bottom margin, over the background colour.
    int inked = 0;
    const TRGB margin = Picture().GetRGB(10, 510);
    for (int y = 500; y < 550; ++y)
        for (int x = 70; x < 300; ++x)
            inked += Picture().GetRGB(x, y) == margin ? 0 : 1;
    EXPECT_GT(inked, 100);
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(errors.isEmpty());
}

// Once the loaded file has been deleted, stamping leaves every pixel at kGround and adds no layer.
TEST_F(StampingWindowTest, NothingIsStampedWhenTheFileIsGone) {
    Open("gone.bmp", 200, 100);
    fs::remove(folder / "gone.bmp");
    form->CheckBoxUseObjects->click();
    form->ButtonAddCopyright->click();
    EXPECT_EQ(Picture().GetRGB(100, 60), kGround);
    EXPECT_EQ(Picture().GetRGB(80, 45), kGround);
    EXPECT_EQ(form->ImageVect().LayerCount(), 1);
}

// A name of 9 bytes, so that the width says which length was taken.
constexpr int kNameBytes = 9;

// With the defaults, one italic Times New Roman text object is placed in the margin. Its top-left
// is (80, 740), it is 32 high and 1000 - 9 = 991 wide, and its colour is yellow with a shadow. The
// picture size is unchanged, Merge becomes usable and the selection group moves to Text.
TEST_F(StampingWindowTest, AddCopyrightWithTheDefaultsMakesOneObjectInTheMargin) {
    Open("photo.bmp", 1000, 800);
    form->CopyrightEdit->setText(U("(c) Window"));
    form->ButtonAddCopyright->click();
    ASSERT_EQ(View().ShapeCount(), 1);
    const TVectShape& s = View().Shape(0);
    EXPECT_EQ(s.Kind, vkText);
    EXPECT_EQ(s.Left, 80);
    EXPECT_EQ(s.Top, 740);
    EXPECT_EQ(s.Bottom - s.Top + 1, 32);
    EXPECT_EQ(s.Right - s.Left + 1, 1000 - kNameBytes);
    EXPECT_EQ(*s.Text, "(c) Window");
    EXPECT_EQ(std::string(s.Font->lfFaceName), "Times New Roman");
    EXPECT_EQ(s.Font->lfItalic, 1);
    EXPECT_EQ(s.PenColor, 0x0000FFFFu);
    EXPECT_EQ(s.Shadow->Enabled, 1);
    EXPECT_EQ(Picture().Width(), 1000);
    EXPECT_EQ(Picture().Height(), 800);
    EXPECT_EQ(Panel(2), U("1000 x 800"));
    EXPECT_EQ(Panel(1), QString());
    EXPECT_TRUE(form->ButtonMerge->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
    // The selection group now shows the Text item.
    EXPECT_EQ(form->SelectRadioGroupItemIndex(), 2);
}

// Without the margin option, the object's top-left is (110, 110) and it is 60 high.
TEST_F(StampingWindowTest, WithoutTheMarginOptionTheObjectStartsAt110) {
    Open("photo.bmp", 1000, 800);
    form->CheckBoxCopyrightInMargin->setChecked(false);
    form->ButtonAddCopyright->click();
    ASSERT_EQ(View().ShapeCount(), 1);
    const TVectShape& s = View().Shape(0);
    EXPECT_EQ(s.Left, 110);
    EXPECT_EQ(s.Top, 110);
    EXPECT_EQ(s.Bottom - s.Top + 1, 60);
}

// An empty box stamps nothing: the button waits for a line.
TEST_F(StampingWindowTest, AnEmptyBoxDisablesTheCopyrightButton) {
    // Clearing the box disables the button, so the click adds nothing. Any text enables it again.
    Open("photo.bmp", 400, 300);
    ASSERT_TRUE(form->ButtonAddCopyright->isEnabled());
    form->CopyrightEdit->clear();
    EXPECT_FALSE(form->ButtonAddCopyright->isEnabled());
    form->ButtonAddCopyright->click();
    EXPECT_EQ(View().ShapeCount(), 0);
    form->CopyrightEdit->setText(U("Photo: Jane Doe"));
    EXPECT_TRUE(form->ButtonAddCopyright->isEnabled());
    form->ButtonAddCopyright->click();
    ASSERT_EQ(View().ShapeCount(), 1);
    EXPECT_EQ(*View().Shape(0).Text, "Photo: Jane Doe");
}

// Bitmap point (300, 755) lies within the margin object (top 740, 32 high), so the click selects
// handle 1. A colour change reaches that object and the template Shape(-1) but not handle 0. Each
// keystroke updates the selected object's text.
TEST_F(StampingWindowTest, ColourAndTypingReachTheClickedObjectAndTheTemplateOnly) {
    Open("photo.bmp", 1000, 800);
    form->CheckBoxCopyrightInMargin->setChecked(false);
    form->ButtonAddCopyright->click(); // handle 0 at (110, 110)
    form->CheckBoxCopyrightInMargin->setChecked(true);
    form->ButtonAddCopyright->click(); // handle 1 in the margin
    ASSERT_EQ(View().ShapeCount(), 2);
    // A click on the margin object in the view selects it.
    QTest::mouseClick(form->ImageVectWidget, Qt::LeftButton, {}, OnScreen(300, 755));
    ASSERT_EQ(View().SelectedCount(), 1);
    EXPECT_EQ(View().SelectedShape(0), 1);
    ASSERT_TRUE(form->ColorBoxTextColor->SetSelected(0x000000FF)); // red
    EXPECT_EQ(View().Shape(1).PenColor, 0x000000FFu);
    EXPECT_EQ(View().Shape(-1).PenColor, 0x000000FFu);
    EXPECT_EQ(View().Shape(0).PenColor, 0x0000FFFFu);
    // Every keystroke in the copyright box reaches the selected object.
    form->CopyrightEdit->clear();
    form->CopyrightEdit->setFocus();
    QTest::keyClick(form->CopyrightEdit, Qt::Key_A);
    EXPECT_EQ(*View().Shape(1).Text, "a");
    QTest::keyClick(form->CopyrightEdit, Qt::Key_B);
    EXPECT_EQ(*View().Shape(1).Text, "ab");
    EXPECT_NE(*View().Shape(0).Text, "ab");
}

// Merge burns both objects into the bitmap. Handle 0 is no longer live and handle 1 still is. Ink
// is checked in rows 740 to 771 (the margin object) and 110 to 169 (the object at 110, 60 high).
TEST_F(StampingWindowTest, MergeBurnsBothInRemovesHandleZeroAndStaysEnabled) {
    Open("photo.bmp", 1000, 800);
    form->ButtonAddCopyright->click();
    form->CheckBoxCopyrightInMargin->setChecked(false);
    form->ButtonAddCopyright->click();
    ASSERT_EQ(View().ShapeCount(), 2);
    EXPECT_EQ(form->ButtonMerge->text(), U("合并"));
    form->ButtonMerge->click();
    EXPECT_EQ(View().ShapeCount(), 1);
    EXPECT_FALSE(View().IsLiveShape(0));
    EXPECT_TRUE(View().IsLiveShape(1));
    EXPECT_TRUE(form->ButtonMerge->isEnabled());
    auto inked = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 80; x < 500; ++x)
                n += Picture().GetRGB(x, y) == kGround ? 0 : 1;
        return n;
    };
    EXPECT_GT(inked(740, 772), 500);
    EXPECT_GT(inked(110, 170), 500);
    EXPECT_FALSE(QApplication::overrideCursor());
    // Unchecking object mode disables the merge.
    EXPECT_EQ(form->CheckBoxUseObjects->text(), U("使用对象"));
    form->CheckBoxUseObjects->click();
    EXPECT_FALSE(form->ButtonMerge->isEnabled());
}

// Bitmap point (200, 140) lies inside the object placed at (110, 110).
TEST_F(StampingWindowTest, TheObjectIsDraggedAndRetypedInPlaceInTheView) {
    Open("photo.bmp", 1000, 800);
    form->CheckBoxCopyrightInMargin->setChecked(false);
    form->CopyrightEdit->setText(U("Drag me"));
    form->ButtonAddCopyright->click();
    ASSERT_EQ(View().ShapeCount(), 1);
    REzoreZuDidu& view = View();
    const int left = view.Shape(0).Left, top = view.Shape(0).Top;
    // Press on the object, move by 40 screen pixels, release.
    const QPoint from = OnScreen(200, 140);
    QWidget* widget = form->ImageVectWidget;
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QTest::mouseMove(widget, from + QPoint(20, 10));
    QTest::mouseMove(widget, from + QPoint(40, 20));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(40, 20));
    // Screen pixels become bitmap pixels by dividing by the zoom, then truncating. At zoom 0.5 the
    // 40-pixel move gives 80 bitmap pixels.
    const double perScreen = 100 / view.ZoomX();
    EXPECT_EQ(view.Shape(0).Left, left + static_cast<int>(40 * perScreen));
    EXPECT_EQ(view.Shape(0).Top, top + static_cast<int>(20 * perScreen));
    // A double click opens the line edit over it; Enter keeps the typing.
    const QPoint inside = OnScreen(view.Shape(0).Left + 20, view.Shape(0).Top + 20);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, inside);
    TIEEdit* edit = form->ImageVectWidget->EditBox();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(view.EditingShape(), 0);
    EXPECT_EQ(edit->text(), U("Drag me"));
    EXPECT_EQ(edit->geometry().topLeft(), OnScreen(view.Shape(0).Left, view.Shape(0).Top));
    EXPECT_TRUE(edit->font().italic());
    // Delete in the line edit removes a character, not the object.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), U("rag me"));
    EXPECT_EQ(view.ShapeCount(), 1);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Moved"));
    QTest::keyClick(edit, Qt::Key_Tab); // stays in the box
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(view.EditingShape(), -1);
    EXPECT_EQ(*view.Shape(0).Text, "Moved");
    // Esc in the line edit gives up the typing and leaves the window open.
    QTest::mouseDClick(widget, Qt::LeftButton, {}, inside);
    ASSERT_TRUE(edit->isVisible());
    QTest::keyClicks(edit, QStringLiteral(" more"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(*view.Shape(0).Text, "Moved");
    EXPECT_TRUE(form->isVisible());
}

} // namespace
} // namespace vellinor
