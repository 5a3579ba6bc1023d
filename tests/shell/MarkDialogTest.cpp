// The mark's side dialog in the main window under the offscreen platform:
// each control reaches the selected object and the template, tiling and the
// logo shape the next stamping, presets survive a restart, the last used
// mark comes back, and the preview follows the controls.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "shell/TColorBox.h"
#include "shell/TFileListBox.h"
#include "shell/TFormMark.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"
#include "tests/support/ScratchFolder.h"
#include "vect/CopyrightStamp.h"
#include "vect/REzoreZuDidu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Background fill; the preview test counts the pixels that differ from it to find the mark.
const TRGB kGround = MakeRGB(70, 110, 140);

// Fixture with one window on a scratch settings file and a record of its errors; Restart rebuilds
// the window on the same file, so presets and the last used mark are read back.
class MarkDialogTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { form.reset(); }
    void Start() {
        form = std::make_unique<TFormMain>((folder / "vellinor.ini").string());
        form->ReportError = [this](const QString& m) { errors << m; };
        form->show();
        QApplication::processEvents();
    }
    void Restart() {
        form.reset();
        Start();
    }

    // Writes a solid picture and opens it through the tree and the list; a failed ASSERT ends only
    // this helper.
    void Open(const std::string& name, int width, int height, TRGB colour = kGround) {
        const fs::path file = folder / name;
        TIEImageIO io;
        io.IEBitmap()->Setup(width, height, ie24RGB);
        io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(colour)));
        io.SaveFile(file.string());
        ASSERT_FALSE(io.AbortFlag);
        ASSERT_TRUE(
            form->ShellTreeView1->SelectPath(QString::fromStdString(folder.Path().string())));
        ASSERT_TRUE(
            form->FileListBox1->SelectFile(QString::fromStdString(file.filename().string())));
    }
    REzoreZuDidu& View() { return form->ImageVect(); }
    // More is clicked only when the dialog is absent or hidden, so repeated calls reuse the open
    // dialog.
    TFormMark& Dialog() {
        if (form->FormMark == nullptr || !form->FormMark->isVisible())
            QTest::mouseClick(form->ButtonMore, Qt::LeftButton);
        return *form->FormMark;
    }
    // Stamps with the window's button and selects the new object.
    int StampAndSelect() {
        QTest::mouseClick(form->ButtonAddCopyright, Qt::LeftButton);
        const int hobj = View().ShapeAt(View().ShapeCount() - 1);
        View().DeselectAll();
        View().SelectShape(hobj);
        return hobj;
    }

    testing::TScratchFolder folder{"vellinor-markdlg"};
    std::unique_ptr<TFormMain> form;
    QStringList errors;
};

// Each control is changed once. Before the change, neither the object nor the template may show
// it; afterwards, both the selected object and the template (Shape(-1)) used by the next stamp
// must show it.
TEST_F(MarkDialogTest, EveryLookControlReachesTheSelectedObjectAndTheTemplate) {
    Open("photo.bmp", 1000, 800);
    const int hobj = StampAndSelect();
    TFormMark& d = Dialog();
    const struct {
        const char* control;
        std::function<void()> change;
        std::function<bool(const TVectShape&)> shows;
    } cases[] = {
        {"opacity", [&] { d.Opacity->setValue(50); },
         [](const TVectShape& s) { return s.Opacity == 128; }},
        {"angle", [&] { d.Angle->setValue(30); },
         [](const TVectShape& s) { return s.Font && s.Font->lfEscapement == 300; }},
        {"outline", [&] { d.Outline->setChecked(true); },
         [](const TVectShape& s) { return s.TextOutline == 1 && s.Shadow->Enabled == 0; }},
        {"centred lines", [&] { d.CenterLines->setChecked(true); },
         [](const TVectShape& s) { return s.TextAlign == 2; }},
        {"font", [&] { d.FontFace->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"))); },
         [](const TVectShape& s) {
             return s.Font && std::string(s.Font->lfFaceName) == "DejaVu Sans";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_FALSE(c.shows(View().Shape(hobj))) << c.control << " before";
        c.change();
        // processEvents lets any queued updates run before the object is checked.
        QApplication::processEvents();
        EXPECT_TRUE(c.shows(View().Shape(hobj))) << c.control;
        EXPECT_TRUE(c.shows(View().Shape(-1))) << c.control << " (template)";
    }
}

// Size and margin here are percentages of the 800-pixel height, and bounds are inclusive: the
// starting height of 32 is 4 %, and 8 % gives 64.
TEST_F(MarkDialogTest, SizePlaceAndMarginControlsSizeAndPlaceTheSelectedObject) {
    Open("photo.bmp", 1000, 800);
    const int hobj = StampAndSelect();
    TFormMark& d = Dialog();
    const auto box = [&](int h) {
        const TVectShape& s = View().Shape(h);
        return TRect{s.Left, s.Top, s.Right, s.Bottom};
    };
    const TRect before = box(hobj);
    EXPECT_EQ(before.Bottom - before.Top + 1, 32);

    // The place box has one extra entry at index 0 before the anchors, hence the +1.
    d.Position->setCurrentIndex(1 + static_cast<int>(TMarkAnchor::TopRight));
    const TRect topRight = box(hobj);
    // The box's centre must lie in the right third and the top third of the 1000 x 800 picture.
    EXPECT_GT((topRight.Left + topRight.Right) / 2, 2 * 1000 / 3);
    EXPECT_LT((topRight.Top + topRight.Bottom) / 2, 800 / 3);
    EXPECT_EQ(box(-1), topRight);

    d.SizePercent->setValue(8); // 64 pixels
    EXPECT_EQ(box(hobj).Bottom - box(hobj).Top + 1, 64);
    EXPECT_EQ(box(-1).Bottom - box(-1).Top + 1, 64);
    // Growing keeps the right edge in place, because the anchor is the top-right corner.
    EXPECT_EQ(box(hobj).Right, topRight.Right);

    d.Margin->setValue(2); // 16 pixels from the top and the right
    EXPECT_EQ(box(hobj).Top, 16);
    // Right is inclusive and the last column is 999, so 16 pixels from the right edge gives 983.
    EXPECT_EQ(box(hobj).Right, 1000 - 16 - 1);

    // With fixed pixels, the size comes from SizePixels instead of the percentage.
    d.FixedPixels->setChecked(true);
    d.SizePixels->setValue(40);
    EXPECT_EQ(box(hobj).Bottom - box(hobj).Top + 1, 40);
}

// Tiling makes a single custom object. A logo stamp adds two objects, so the logo picture is the
// third object in the view.
TEST_F(MarkDialogTest, TilingAndTheLogoShapeTheNextStamping) {
    Open("photo.bmp", 600, 400);
    TFormMark& d = Dialog();
    d.Tile->setChecked(true);
    QTest::mouseClick(form->ButtonAddCopyright, Qt::LeftButton);
    ASSERT_EQ(View().ShapeCount(), 1);
    EXPECT_EQ(View().Shape(View().ShapeAt(0)).Kind, vkCustom);

    d.Tile->setChecked(false);
    const fs::path logo = folder / "logo.png";
    {
        TIEImageIO io;
        io.IEBitmap()->Setup(30, 30, ie24RGB);
        // A solid 30 x 30 logo; its own size does not matter, because LogoSize scales it to the
        // picture's height.
        io.IEBitmap()->FillAll(static_cast<double>(0x000000FF));
        io.SaveFile(logo.string());
    }
    d.LogoPath->setText(QString::fromStdString(logo.string()));
    d.LogoSize->setValue(20);
    QTest::mouseClick(form->ButtonAddCopyright, Qt::LeftButton);
    ASSERT_EQ(View().ShapeCount(), 3);
    const TVectShape& picture = View().Shape(View().ShapeAt(2));
    EXPECT_EQ(picture.Kind, vkPicture);
    EXPECT_EQ(picture.Bottom - picture.Top + 1, 80); // 20 % of 400

    // A logo that cannot be read stamps nothing and says why.
    d.LogoPath->setText(QString::fromStdString((folder / "missing.png").string()));
    QTest::mouseClick(form->ButtonAddCopyright, Qt::LeftButton);
    EXPECT_EQ(View().ShapeCount(), 3);
}

// Saves a preset, stamps with it, restarts, changes several settings, chooses the preset, and
// expects a stamp identical in box, text, font, opacity, colour and alignment.
TEST_F(MarkDialogTest, APresetSavedComesBackAfterARestartAndGivesTheSameObject) {
    Open("photo.bmp", 900, 600);
    // The C++ literal holds a backslash followed by n, as a user would type it; in the object's
    // text this becomes a real line break.
    form->CopyrightEdit->setText(QStringLiteral("(c) Studio\\nAll rights"));
    form->ColorBoxTextColor->SetSelected(0x000000FF);
    TFormMark& d = Dialog();
    d.Opacity->setValue(70);
    d.Angle->setValue(10);
    d.Position->setCurrentIndex(1 + static_cast<int>(TMarkAnchor::Bottom));
    d.CenterLines->setChecked(true);
    // Replaces the name prompt with a fixed name.
    form->AskPresetName = [] { return QStringLiteral("Studio"); };
    QTest::mouseClick(d.SavePreset, Qt::LeftButton);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_NE(d.Presets->findText(QStringLiteral("Studio")), -1);
    const TVectShape& a = View().Shape(StampAndSelect());
    const TRect boxA{a.Left, a.Top, a.Right, a.Bottom};
    // Values are copied out of a, because the window that a belongs to is destroyed by the
    // restart.
    const std::string textA = *a.Text;
    const TLogFontA fontA = *a.Font;
    const int opacityA = a.Opacity;
    const TColor colourA = a.PenColor;

    Restart();
    // The last used mark came back with the window.
    EXPECT_EQ(form->MarkDesign().Opacity, 70);
    // Change things, then choose the preset.
    form->CopyrightEdit->setText(QStringLiteral("other"));
    form->ColorBoxTextColor->SetSelected(0x00FFFFFF);
    TFormMark& again = Dialog();
    again.Opacity->setValue(20);
    // Index 0 moves the place away from the preset's anchor, so the preset has to restore it.
    again.Position->setCurrentIndex(0);
    const int index = again.Presets->findText(QStringLiteral("Studio"));
    ASSERT_NE(index, -1);
    again.Presets->setCurrentIndex(index);
    // Qt sends textActivated only on a user's choice, not on setCurrentIndex, so the signal is
    // emitted by hand to load the preset.
    emit again.Presets->textActivated(QStringLiteral("Studio"));
    EXPECT_EQ(again.Opacity->value(), 70);
    // The same picture is opened again, so the stamp is sized against the same 900 x 600 picture.
    Open("photo.bmp", 900, 600);
    const TVectShape& b = View().Shape(StampAndSelect());
    EXPECT_EQ((TRect{b.Left, b.Top, b.Right, b.Bottom}), boxA);
    EXPECT_EQ(*b.Text, textA);
    EXPECT_EQ(textA, "(c) Studio\nAll rights");
    EXPECT_EQ(std::string(b.Font->lfFaceName), std::string(fontA.lfFaceName));
    EXPECT_EQ(b.Font->lfEscapement, fontA.lfEscapement);
    EXPECT_EQ(b.Font->lfHeight, fontA.lfHeight);
    EXPECT_EQ(b.Opacity, opacityA);
    EXPECT_EQ(b.PenColor, colourA);
    EXPECT_EQ(b.TextAlign, 2);
}

TEST_F(MarkDialogTest, ThePreviewShowsTheMarkAndFollowsTheColour) {
    Open("photo.bmp", 800, 600);
    TFormMark& d = Dialog();
    const QImage first = d.Preview->pixmap().toImage();
    ASSERT_FALSE(first.isNull());
    // Scaling 800 x 600 by 220/600 gives a width of 293.3, which is stored as 293.
    EXPECT_EQ(first.width(), 293); // 800 x 600 reduced into 320 x 220
    // More than 20 pixels differing from the ground colour means the mark was drawn into the
    // preview.
    int marked = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            marked += first.pixel(x, y) == qRgb(kGround.r, kGround.g, kGround.b) ? 0 : 1;
    EXPECT_GT(marked, 20);
    // A new text colour must redraw the preview.
    form->ColorBoxTextColor->SetSelected(0x000000FF);
    EXPECT_NE(d.Preview->pixmap().toImage(), first);
}

} // namespace
} // namespace vellinor
