// Object-mode stamping, the settings that follow the controls, and the merge
// of the workflow, on the toolkit-free view.

#include "vect/CopyrightStamp.h"

#include "VectTestSupport.h"
#include "tests/support/RecordingFeedback.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// The colour every test picture is filled with; the merge test counts any pixel that differs from
// it as ink, and the missing-file test expects it to be left untouched.
const TRGB kGround = MakeRGB(40, 80, 120);

using test::RecordingFeedback;

// Each test gets a real file on disk and a 1000 x 800 picture in the ground colour. The name's
// byte length enters the expected width of the text object, so the file name and the picture must
// stay as they are.
class CopyrightStampTest : public ::testing::Test {
protected:
    CopyrightStampTest() {
        // A file name of 17 bytes: "ü" counts two.
        file = fs::temp_directory_path() /
               ("vellinor-" + std::to_string(getpid() % 10000) + "-\xC3\xBC.jpg");
        // The workflow returns false for a path that does not exist, so one byte is written to
        // give it a real file.
        std::ofstream(file) << "x";
        settings.FilePath = file.string();
        settings.CopyrightText = "(c) Test";
        view.CurrentBitmap().Setup(1000, 800, ie24RGB);
        test::FillImage(view.CurrentBitmap(), kGround);
    }
    ~CopyrightStampTest() override { fs::remove(file); }
    // Counts UTF-8 bytes, not characters, so the two-byte letter makes this one more than the
    // character count. The expected object width is the picture width minus this value, e.g. 1000
    // - NameBytes().
    int NameBytes() const { return static_cast<int>(file.filename().string().size()); }

    fs::path file;
    TStampSettings settings;
    // Shared by every case in a test, so a test that checks the call list must start from one
    // stamping.
    RecordingFeedback feedback;
    REzoreZuDidu view;
};

TEST_F(CopyrightStampTest, DefaultsMakeOneItalicYellowShadowedObjectInTheMargin) {
    ASSERT_TRUE(StampCopyright(view, settings, feedback));
    ASSERT_EQ(view.ShapeCount(), 1);
    const TVectShape& s = view.Shape(0);
    EXPECT_EQ(s.Kind, vkText);
    EXPECT_EQ(s.Left, 80);
    EXPECT_EQ(s.Top, 740);
    // The shape's corners are inclusive, so the height and width are Bottom - Top + 1; the 32-row
    // line therefore covers rows 740 to 771.
    EXPECT_EQ(s.Bottom - s.Top + 1, 32);
    EXPECT_EQ(s.Right - s.Left + 1, 1000 - NameBytes());
    EXPECT_EQ(*s.Text, "(c) Test");
    EXPECT_EQ(std::string(s.Font->lfFaceName), "Times New Roman");
    EXPECT_EQ(s.Font->lfHeight, 0);
    EXPECT_EQ(s.Font->lfItalic, 1);
    EXPECT_EQ(s.PenColor, 0x0000FFFFu);
    EXPECT_EQ(s.FillColor, 0x0000FFFFu);
    EXPECT_EQ(s.FillStyle, bsClear);
    EXPECT_EQ(s.PenStyle, psClear);
    EXPECT_EQ(s.Opacity, 255);
    EXPECT_EQ(s.FitToText, 1);
    EXPECT_EQ(s.Shadow->Enabled, 1);
    // Supersampling is on because the shadow is on; the shadow-switch test shows the switch only
    // turns it on.
    EXPECT_EQ(view.SupersampleShapes(), 1);
    EXPECT_EQ(view.GetShapeInteract(), oiSelect);
    EXPECT_EQ(view.MoveByCenterGrip, 0);
    // With no frame the picture keeps its size.
    EXPECT_EQ(view.CurrentBitmap().Width(), 1000);
    EXPECT_EQ(view.CurrentBitmap().Height(), 800);
    // The font holder now carries the object's font.
    EXPECT_EQ(settings.Font.Name, "Times New Roman");
    EXPECT_TRUE(settings.Font.Style.Contains(fsItalic));
    EXPECT_EQ(settings.Font.Color, 0x0000FFFFu);
    // The text is not empty, so no "box:" entry appears; the fallback test shows one when it is.
    // Panel 2 shows the picture size at both ends, and the empty panel-1 texts clear the status
    // line.
    const std::vector<std::string> expected = {"busy",
                                               "2:1000 x 800",
                                               "1:正在绘制...",
                                               "show",
                                               "1:添加版权信息...",
                                               "text mode",
                                               "1:设置对象...",
                                               "1:设置文本...",
                                               "1:设置对象字体...",
                                               "1:添加新对象...",
                                               "hide",
                                               "1:",
                                               "2:1000 x 800",
                                               "1:",
                                               "idle"};
    // The whole list is compared, so adding, dropping or reordering any feedback call in the
    // workflow fails here.
    EXPECT_EQ(feedback.Calls, expected);
}

// A frame widens the picture from 1000 to 1160. The margin decides the position and line height:
// in the margin the text goes at (80, 900) with a 32-row line when framed; otherwise it goes at
// (110, 110) with 60 rows. Frame off with margin on is the fixture's default case.
TEST_F(CopyrightStampTest, PlacementFollowsTheMarginAndFrameOptions) {
    struct Case {
        bool frame, margin;
        int left, top, height, width;
    } cases[] = {
        {false, false, 110, 110, 60, 1000},
        {true, true, 80, 900, 32, 1160},
        {true, false, 110, 110, 60, 1160},
    };
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // A new view for each case keeps the new object at handle 0 and stops a frame from
        // widening an already framed picture.
        REzoreZuDidu v;
        v.CurrentBitmap().Setup(1000, 800, ie24RGB);
        // A copy, so each case starts from the fixture's settings.
        TStampSettings s = settings;
        s.AddFrame = c.frame;
        s.CopyrightInMargin = c.margin;
        ASSERT_TRUE(StampCopyright(v, s, feedback));
        const TVectShape& o = v.Shape(0);
        EXPECT_EQ(o.Left, c.left) << c.frame << c.margin;
        EXPECT_EQ(o.Top, c.top) << c.frame << c.margin;
        EXPECT_EQ(o.Bottom - o.Top + 1, c.height) << c.frame << c.margin;
        EXPECT_EQ(o.Right - o.Left + 1, c.width - NameBytes()) << c.frame << c.margin;
        EXPECT_EQ(v.CurrentBitmap().Width(), c.frame ? 1160 : 1000);
    }
}

TEST_F(CopyrightStampTest, AnEmptyLineGetsTheFallbackInTheBoxAndTheObject) {
    settings.CopyrightText.clear();
    ASSERT_TRUE(StampCopyright(view, settings, feedback));
    EXPECT_EQ(*view.Shape(0).Text, "Copyright \u00A9 2010, Osterlind");
    EXPECT_EQ(settings.CopyrightText, "Copyright \u00A9 2010, Osterlind");
    // Only the presence of the fallback in the box call is checked, not its position in the call
    // list.
    EXPECT_NE(std::find(feedback.Calls.begin(), feedback.Calls.end(),
                        "box:Copyright \u00A9 2010, Osterlind"),
              feedback.Calls.end());
}

TEST_F(CopyrightStampTest, NothingHappensWithoutAFileOrAPicture) {
    TStampSettings gone = settings;
    gone.FilePath = (file.parent_path() / "no-such-file.jpg").string();
    EXPECT_FALSE(StampCopyright(view, gone, feedback));
    REzoreZuDidu empty;
    // After ClearImage the view has no picture to stamp.
    empty.ClearImage();
    EXPECT_FALSE(StampCopyright(empty, settings, feedback));
    EXPECT_EQ(view.ShapeCount() + empty.ShapeCount(), 0);
    // No feedback at all, not even busy then idle: both refusals happen before the first call.
    EXPECT_TRUE(feedback.Calls.empty());
    // (100, 760) lies inside the default margin line (x from 80, rows 740 to 771), so it would
    // have been inked by a stamp.
    EXPECT_EQ(view.CurrentBitmap().GetRGB(100, 760), kGround);
}

TEST_F(CopyrightStampTest, SettingsReachTheTemplateAndTheSelectedObjectsOnly) {
    ASSERT_TRUE(StampCopyright(view, settings, feedback));
    // The two stampings give handles 0 and 1; only handle 1 is selected, and -1 is the template.
    ASSERT_TRUE(StampCopyright(view, settings, feedback));
    view.SelectShape(1);
    TStampSettings changed = settings;
    changed.CopyrightText = "(c) New";
    // The text colour and the font colour are set apart so the test can tell which one reaches the
    // pen.
    changed.TextColor = 0x000000FF;
    changed.Font.Color = 0x00FF0000;
    changed.AddSoftShadow = false;
    ApplyTextSettings(view, changed);
    for (int h : {-1, 1}) {
        SCOPED_TRACE(::testing::PrintToString(h));
        const TVectShape& s = view.Shape(h);
        EXPECT_EQ(*s.Text, "(c) New") << h;
        EXPECT_EQ(s.PenColor, 0x000000FFu) << h; // the text colour wins over the font's
        EXPECT_EQ(s.Shadow->Enabled, 0) << h;
    }
    // Object 0 was not selected and keeps the settings it was stamped with.
    const TVectShape& other = view.Shape(0);
    EXPECT_EQ(*other.Text, "(c) Test");
    EXPECT_EQ(other.PenColor, 0x0000FFFFu);
    EXPECT_EQ(other.Shadow->Enabled, 1);
    // Once on, the supersampled shadows stay on.
    EXPECT_EQ(view.SupersampleShapes(), 1);
}

TEST_F(CopyrightStampTest, TheShadowSwitchTurnsSupersamplingOnButNeverOff) {
    // Applied to a fresh view with the shadow on, this alone turns supersampling on.
    ApplyTextSettings(view, settings);
    EXPECT_EQ(view.SupersampleShapes(), 1);
    EXPECT_EQ(view.Shape(-1).Shadow->Enabled, 1);
    // Before the first stamping the template takes the font dialog's design font.
    EXPECT_EQ(std::string(view.Shape(-1).Font->lfFaceName), "MS Sans Serif");
    // Turning the shadow off clears the template's shadow but leaves supersampling at 1.
    settings.AddSoftShadow = false;
    ApplyTextSettings(view, settings);
    EXPECT_EQ(view.SupersampleShapes(), 1);
    EXPECT_EQ(view.Shape(-1).Shadow->Enabled, 0);
}

// The first object sits in the margin and the second at (110, 110); the merge draws both into the
// bitmap and removes only handle 0.
TEST_F(CopyrightStampTest, MergeBurnsEveryObjectInAndRemovesHandleZeroOnly) {
    ASSERT_TRUE(StampCopyright(view, settings, feedback));
    settings.CopyrightInMargin = false;
    ASSERT_TRUE(StampCopyright(view, settings, feedback));
    MergeCopyright(view, true);
    EXPECT_EQ(view.ShapeCount(), 1);
    EXPECT_TRUE(view.IsLiveShape(1));
    EXPECT_FALSE(view.IsLiveShape(0));
    TIEBitmap& b = view.CurrentBitmap();
    // Counts the pixels in columns 80 to 499 of rows [top, bottom) that are not the ground colour.
    auto inked = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 80; x < 500; ++x)
                n += b.GetRGB(x, y) == kGround ? 0 : 1;
        return n;
    };
    EXPECT_GT(inked(740, 772), 500); // the margin line
    EXPECT_GT(inked(110, 170), 500); // the second, at (110, 110)
    // Rows 300 to 599 lie below the second object and above the margin line, so nothing may be
    // drawn there.
    EXPECT_EQ(inked(300, 600), 0);
}

} // namespace
} // namespace vellinor
