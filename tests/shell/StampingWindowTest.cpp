// Stamping in the main window under the offscreen platform: a picture loaded
// through the browser, "Add Copyright" with the controls' settings, and the
// colour picker.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "shell/TColorBox.h"
#include "shell/TFileListBox.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

const TRGB kGround = MakeRGB(70, 110, 140);

class StampingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("vellinor-stampwin-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        form = std::make_unique<TFormMain>((folder / "vellinor.ini").string());
        form->ReportError = [this](const QString& m) { errors << m; };
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        form.reset();
        fs::remove_all(folder);
    }

    // Writes a plain picture and opens it as the user would.
    void Open(const std::string& name, int width, int height) {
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
    QString Panel(int i) const { return form->StatusPanels[i]->text(); }

    fs::path folder;
    std::unique_ptr<TFormMain> form;
    QStringList errors;
};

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
    for (const Entry& e : expected) {
        const int index = box.findText(U(e.name));
        ASSERT_GE(index, 0) << e.name;
        EXPECT_EQ(box.ColorAt(index), e.color) << e.name;
    }
    EXPECT_EQ(box.count(), 16 + 4 + 30);
    EXPECT_LT(box.findText(U("Red")), box.findText(U("Cream")));
    EXPECT_LT(box.findText(U("Cream")), box.findText(U("Window Text")));
}

TEST_F(StampingWindowTest, DirectModeBurnsTheLineInAtOnce) {
    Open("direct.bmp", 400, 300);
    form->CheckBoxUseObjects->click();
    form->CheckBoxAddFrame->setChecked(true);
    form->CopyrightEdit->clear();
    form->ButtonAddCopyright->click();
    EXPECT_EQ(Picture().Width(), 560);
    EXPECT_EQ(Picture().Height(), 460);
    EXPECT_EQ(form->ImageVect().LayerCount(), 1);
    EXPECT_EQ(form->CopyrightEdit->text(), U("版权所有 \u00A9 2010, Osterlind"));
    EXPECT_EQ(Panel(1), QString());
    EXPECT_EQ(Panel(2), U("560 x 460"));
    // The text lies in the bottom margin, over the background colour.
    int inked = 0;
    const TRGB margin = Picture().GetRGB(10, 410);
    for (int y = 400; y < 450; ++y)
        for (int x = 70; x < 300; ++x)
            inked += Picture().GetRGB(x, y) == margin ? 0 : 1;
    EXPECT_GT(inked, 100);
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StampingWindowTest, NothingIsStampedWhenTheFileIsGone) {
    Open("gone.bmp", 200, 100);
    fs::remove(folder / "gone.bmp");
    form->CheckBoxUseObjects->click();
    form->ButtonAddCopyright->click();
    EXPECT_EQ(Picture().GetRGB(100, 60), kGround);
    EXPECT_EQ(Picture().GetRGB(80, 45), kGround);
    EXPECT_EQ(form->ImageVect().LayerCount(), 1);
}

} // namespace
} // namespace vellinor
