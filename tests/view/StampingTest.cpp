// The stamping routines: the frame step and direct-drawing mode.

#include "view/Stamping.h"

#include "image/TIEBitmap.h"
#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"
#include "proc/VEduzoDeRivi.h"
#include "tests/support/RecordingFeedback.h"
#include "view/DOrevaDeVeri.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vellinor {
namespace {

TRGB Rgb(TColor c) {
    return TColor2TRGB(c);
}

// Pixel (x, y) of the picture: a pattern with neither black nor white.
TRGB PicturePixel(int x, int y) {
    // Red runs 40..189, green 60..179 and blue is 90, so no pixel is ever pure black or white.
    // That lets the frame's black and white rings be told apart from the picture.
    return MakeRGB(static_cast<uint8_t>(40 + x % 150), static_cast<uint8_t>(60 + y % 120), 90);
}

void LoadPicture(DOrevaDeVeri& view, int width, int height) {
    TIEBitmap& b = view.CurrentBitmap();
    b.Setup(width, height, ie24RGB);
    for (int y = 0; y < height; ++y) {
        // Row(y) is written directly as TRGB values, which relies on the 24-bit layout that Setup
        // has just given the bitmap.
        auto* row = reinterpret_cast<TRGB*>(b.Row(y));
        for (int x = 0; x < width; ++x)
            row[x] = PicturePixel(x, y);
    }
}

using test::RecordingFeedback;

// A view holding a picture loaded from an existing file.
class StampTest : public ::testing::Test {
protected:
    StampTest() {
        file = std::filesystem::temp_directory_path() /
               ("vellinor-stamp-" + std::to_string(::getpid()) + ".jpg");
        // The file only needs to exist, because StampDirect returns false for a missing path (last
        // test).
        std::ofstream(file) << "x";
        settings.FilePath = file.string();
        settings.CopyrightText = "(c) Test";
        // The classic pixels on every picture; the sizes relative to the
        // picture are tested with the mark's geometry.
        settings.Mark.SizeRule = TMarkSizeRule::FixedPixels;
    }
    ~StampTest() override { std::filesystem::remove(file); }

    // The text's coverage as direct mode draws it: black on white.
    std::unique_ptr<TPlatformBitmap> ReferenceText(int width, int height, int x, int y, int points,
                                                   const std::string& text) {
        // The reference draws the same text black on white in Times New Roman bold italic. Its
        // darkness then measures, pixel by pixel, how much the text covers.
        auto reference = std::make_unique<TPlatformBitmap>(width, height, 24);
        TCanvas& canvas = reference->Canvas();
        canvas.Brush().Color = clWhite;
        canvas.FillRect(Rect(0, 0, width, height));
        canvas.Font().Name = "Times New Roman";
        canvas.Font().SetSize(points);
        canvas.Font().Color = clBlack;
        canvas.Font().Style = fsBold + fsItalic;
        canvas.TextOut(x, y, text);
        return reference;
    }

    // The picture's pixel with the text colour laid over it by the
    // reference's coverage; within 1 of each channel counts as equal.
    static bool Blended(TRGB got, TRGB picture, TRGB text, int coverage) {
        auto channel = [coverage](int under, int over) {
            // channel blends with rounding; for example, under 100, over 200 and coverage 128 give
            // (12700 + 25600 + 127) / 255 = 150.
            return (under * (255 - coverage) + over * coverage + 127) / 255;
        };
        return std::abs(got.r - channel(picture.r, text.r)) <= 1 &&
               std::abs(got.g - channel(picture.g, text.g)) <= 1 &&
               std::abs(got.b - channel(picture.b, text.b)) <= 1;
    }
    static int CoverageOf(TRGB reference) {
        // White reference pixels give coverage 0 and black ones give 255. Anti-aliased edges fall
        // in between.
        return 255 - std::min({reference.r, reference.g, reference.b});
    }

    // Every pixel is the picture (which starts at margin) with the text
    // blended in by the reference's coverage: no fringe of the ground it was
    // drawn on. Returns the number of inked pixels.
    int ExpectPictureWithText(const TPlatformBitmap& reference, int margin) {
        TIEBitmap& b = view.CurrentBitmap();
        const TRGB text = Rgb(settings.TextColor);
        int ink = 0, wrong = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const int coverage = CoverageOf(reference.GetPixelRGB(x, y));
                ink += coverage > 0 ? 1 : 0;
                // With a frame, its innermost ring covers the picture's edge.
                const int ring = margin > 0 ? 1 : 0;
                const bool inPicture = x >= margin + ring && y >= margin + ring &&
                                       x < b.Width() - margin - ring &&
                                       y < b.Height() - margin - ring;
                if (!inPicture) continue; // the frame's margin
                // The stamped pixel is compared with the picture pixel shifted back by the margin,
                // blended with the text colour. A light or dark halo from the ground the text was
                // drawn on would fail here.
                wrong +=
                    Blended(b.GetRGB(x, y), PicturePixel(x - margin, y - margin), text, coverage)
                        ? 0
                        : 1;
            }
        EXPECT_EQ(wrong, 0);
        return ink;
    }

    std::filesystem::path file;
    TStampSettings settings;
    RecordingFeedback feedback;
    DOrevaDeVeri view;
};

TEST_F(StampTest, FrameSurroundsThePictureWithWhiteAndBlackRings) {
    LoadPicture(view, 400, 410);
    DrawFrame(view, 400, 410);
    TIEBitmap& b = view.CurrentBitmap();
    // Each side gains 80 pixels: 400 + 160 = 560 and 410 + 160 = 570.
    ASSERT_EQ(b.Width(), 560);
    ASSERT_EQ(b.Height(), 570);
    const TRGB white = MakeRGB(255, 255, 255), black = MakeRGB(0, 0, 0);
    // The rings are drawn over the picture's border. Pixel (80, 80), formerly the picture's
    // corner, is white, while (81, 81) is still the picture.
    EXPECT_EQ(b.GetRGB(80, 80), white); // the picture's former corner
    EXPECT_EQ(b.GetRGB(77, 100), black);
    EXPECT_EQ(b.GetRGB(70, 100), black);
    EXPECT_EQ(b.GetRGB(69, 100), white);
    EXPECT_EQ(b.GetRGB(68, 100), Rgb(clBtnFace));
    EXPECT_EQ(b.GetRGB(0, 0), Rgb(clBtnFace));
    EXPECT_EQ(b.GetRGB(81, 81), PicturePixel(1, 1));
    EXPECT_EQ(b.GetRGB(479, 100), white);
    // On the right side, columns 482..489 are black, with white at 479 and at 490 and the button
    // face from 491 outward.
    for (int x = 482; x <= 489; ++x)
        EXPECT_EQ(b.GetRGB(x, 100), black) << x;
    EXPECT_EQ(b.GetRGB(490, 100), white);
    EXPECT_EQ(b.GetRGB(491, 100), Rgb(clBtnFace));
    // Bottom edge: rows H + 159 - k.
    EXPECT_EQ(b.GetRGB(130, 489), white);
    EXPECT_EQ(b.GetRGB(130, 492), black);
    EXPECT_EQ(b.GetRGB(130, 500), white);
    // The pen is left as the rings set it.
    EXPECT_EQ(b.DrawingCanvas()->Pen().Width, 10);
    // The resize is recorded on the attached processor's undo list with the new size in its
    // caption.
    EXPECT_EQ(view.AttachedProc()->UndoList().At(0).Caption, "ImageResize 560,570");
}

TEST_F(StampTest, FrameOnAPalettePictureIsDrawnInTrueColour) {
    LoadPicture(view, 30, 20);
    // The palette conversion shows that the frame step returns a 24-bit bitmap rather than drawing
    // into the palette.
    view.CurrentBitmap().ConvertTo(ie8p);
    DrawFrame(view, 30, 20);
    TIEBitmap& b = view.CurrentBitmap();
    // A small picture's frame is the band alone: 12 pixels.
    ASSERT_EQ(b.Width(), 54);
    ASSERT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_EQ(b.GetRGB(0, 0), Rgb(clBtnFace));
    EXPECT_EQ(b.GetRGB(5, 20), MakeRGB(0, 0, 0));
    EXPECT_EQ(b.GetRGB(1, 20), MakeRGB(255, 255, 255));
}

TEST_F(StampTest, DirectModeWithFrameWritesTheLineInTheBottomMargin) {
    LoadPicture(view, 1000, 800);
    settings.AddFrame = true;
    settings.AddSoftShadow = false;
    ASSERT_TRUE(StampDirect(view, settings, feedback));
    ASSERT_EQ(view.CurrentBitmap().Width(), 1160);
    ASSERT_EQ(view.CurrentBitmap().Height(), 960);
    // The text layer added during stamping is merged away again, leaving one layer with no alpha
    // plane.
    EXPECT_EQ(view.LayerCount(), 1);
    EXPECT_FALSE(view.CurrentBitmap().HasAlphaPlane());
    auto reference = ReferenceText(1160, 960, 70, 900, 24, settings.CopyrightText);
    EXPECT_GT(ExpectPictureWithText(*reference, 80), 200);
    // In the frame's band the text lies on the button face, blended likewise.
    const TRGB face = Rgb(clBtnFace), text = Rgb(settings.TextColor);
    int wrong = 0;
    // Rows 893..944 lie in the bottom band under the rings. The picture's 800 rows end at row 880
    // of the framed bitmap.
    for (int y = 893; y < 945; ++y) // below the rings
        for (int x = 70; x < 300; ++x)
            wrong += Blended(view.CurrentBitmap().GetRGB(x, y), face, text,
                             CoverageOf(reference->GetPixelRGB(x, y)))
                         ? 0
                         : 1;
    EXPECT_EQ(wrong, 0);
    // The recorded feedback must match this sequence exactly and in this order: busy, size and
    // progress messages, show and hide, then idle.
    const std::vector<std::string> expected = {
        "busy",          "2:1000 x 800", "1:正在绘制...",     "1:调整图像的大小...",
        "1:添加图层...", "show",         "1:添加版权信息...", "1:合并图层 2...",
        "hide",          "1:",           "2:1160 x 960",      "1:",
        "idle"};
    EXPECT_EQ(feedback.Calls, expected);
}

TEST_F(StampTest, DirectModeLeavesThePictureAloneOutsideTheCharacters) {
    LoadPicture(view, 400, 300);
    settings.CopyrightInMargin = false;
    settings.AddSoftShadow = false;
    settings.TextColor = 0x00FF8000;
    ASSERT_TRUE(StampDirect(view, settings, feedback));
    auto reference = ReferenceText(400, 300, 100, 80, 24, settings.CopyrightText);
    EXPECT_GT(ExpectPictureWithText(*reference, 0), 200);
    // Fully covered pixels carry the text colour.
    int solid = 0;
    // Inside the text's area, more than 50 pixels must be fully covered and carry exactly the text
    // colour.
    for (int y = 80; y < 120; ++y)
        for (int x = 100; x < 250; ++x)
            solid += view.CurrentBitmap().GetRGB(x, y) == Rgb(settings.TextColor) ? 1 : 0;
    EXPECT_GT(solid, 50);
}

TEST_F(StampTest, DirectModeTextSizeFollowsTheWidth) {
    // A width of 2000 still gives 24 points, and 2001 switches to 48. The switch therefore lies
    // between these two widths.
    for (auto [width, points] : {std::pair{2000, 24}, std::pair{2001, 48}}) {
        SCOPED_TRACE(::testing::Message() << "width=" << ::testing::PrintToString(width)
                                          << " points=" << ::testing::PrintToString(points));
        DOrevaDeVeri wide;
        LoadPicture(wide, width, 120);
        settings.AddSoftShadow = false;
        ASSERT_TRUE(StampDirect(wide, settings, feedback));
        auto reference = ReferenceText(width, 120, 70, 60, points, settings.CopyrightText);
        int wrong = 0;
        for (int y = 40; y < 120; ++y)
            for (int x = 60; x < 400; ++x)
                wrong += Blended(wide.CurrentBitmap().GetRGB(x, y), PicturePixel(x, y),
                                 Rgb(settings.TextColor), CoverageOf(reference->GetPixelRGB(x, y)))
                             ? 0
                             : 1;
        EXPECT_EQ(wrong, 0) << width;
    }
}

TEST_F(StampTest, EmptyBoxGetsTheFallbackLine) {
    LoadPicture(view, 500, 200);
    settings.CopyrightText.clear();
    settings.AddSoftShadow = false;
    ASSERT_TRUE(StampDirect(view, settings, feedback));
    // An empty text box is reported through feedback as "box:" followed by the fallback line. That
    // line is then drawn like any other text.
    EXPECT_NE(std::find(feedback.Calls.begin(), feedback.Calls.end(),
                        std::string("box:") + stamptexts::kDirectFallbackLine),
              feedback.Calls.end());
    auto reference = ReferenceText(500, 200, 70, 140, 24, stamptexts::kDirectFallbackLine);
    EXPECT_GT(ExpectPictureWithText(*reference, 0), 200);
}

TEST_F(StampTest, DirectModeHasNoLightFringeAndDrawsTheShadowWhenAsked) {
    // Dark text on a dark picture: nothing may come out lighter than both.
    auto darkPicture = [](DOrevaDeVeri& v) {
        TIEBitmap& b = v.CurrentBitmap();
        b.Setup(400, 200, ie24RGB);
        b.FillAll(static_cast<double>(TRGB2TColor(MakeRGB(30, 30, 30))));
    };
    settings.CopyrightInMargin = false;
    settings.TextColor = TRGB2TColor(MakeRGB(60, 0, 0));
    for (bool shadow : {false, true}) {
        SCOPED_TRACE(shadow ? "with shadow" : "without shadow");
        DOrevaDeVeri v;
        darkPicture(v);
        settings.AddSoftShadow = shadow;
        ASSERT_TRUE(StampDirect(v, settings, feedback));
        TIEBitmap& b = v.CurrentBitmap();
        int lighter = 0, darker = 0, reddened = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const TRGB c = b.GetRGB(x, y);
                // The text is red 60 and the picture is grey 30. With the tolerance of 1, no
                // channel may exceed 61 in red or 31 in green and blue.
                lighter += (c.r > 61 || c.g > 31 || c.b > 31) ? 1 : 0;
                // Red and green both below 29 are darker than the picture and the text, which only
                // the shadow can produce.
                darker += (c.r < 29 && c.g < 29) ? 1 : 0; // shadow only
                reddened += c.r > 40 ? 1 : 0;
            }
        EXPECT_EQ(lighter, 0);
        EXPECT_GT(reddened, 100);
        if (shadow)
            EXPECT_GT(darker, 100);
        else
            EXPECT_EQ(darker, 0);
    }
}

TEST_F(StampTest, NothingHappensWithoutAFileOrWithAnEmptyView) {
    // A fresh view holds a 1 x 1 picture, which counts as empty.
    EXPECT_FALSE(StampDirect(view, settings, feedback)); // 1 x 1: empty
    LoadPicture(view, 50, 40);
    settings.FilePath = file.string() + ".missing";
    EXPECT_FALSE(StampDirect(view, settings, feedback));
    // A path that names a directory is refused like a missing file.
    settings.FilePath = std::filesystem::temp_directory_path().string(); // a folder
    EXPECT_FALSE(StampDirect(view, settings, feedback));
    // None of the three refusals sends feedback or changes the picture or its layers.
    EXPECT_TRUE(feedback.Calls.empty());
    EXPECT_EQ(view.CurrentBitmap().GetRGB(10, 10), PicturePixel(10, 10));
    EXPECT_EQ(view.LayerCount(), 1);
}

} // namespace
} // namespace vellinor
