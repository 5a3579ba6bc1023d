// The image view without a toolkit: emptiness, fit, wheel, scroll steps,
// conversions, zoom events, mouse interaction and the back buffer.

#include "view/DOrevaDeVeri.h"

#include "io/TIEImageIO.h"
#include "view/StampingViewSettings.h"
#include "view/ViewBackground.h"
#include "view/ViewHost.h"
#include "view/ViewTimer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vellinor {
namespace {

// Builds a TRGB with all three channels equal.
TRGB Gray(uint8_t v) {
    return TRGB{v, v, v};
}

// A view of a width x height picture in a client of the given size.
class ViewTest : public ::testing::Test {
protected:
    // Show refreshes after resizing, so the zoom, scroll bars and back buffer reflect the new
    // sizes before any check.
    void Show(int width, int height, int clientWidth, int clientHeight) {
        view.CurrentBitmap().Setup(width, height, ie24RGB);
        view.SetClientSize(clientWidth, clientHeight);
        view.Update();
    }
    void Wheel(int delta) {
        TIEWheelEvent e;
        e.Delta = delta;
        view.MouseWheel(e);
    }
    DOrevaDeVeri view;
};

// A picture is empty when it is under 2 pixels in both width and height. So 2 x 1 and 1 x 2 count
// as pictures, while 0 x 0 is empty.
TEST_F(ViewTest, EmptyMeansSmallerThanTwoInBothDirections) {
    EXPECT_TRUE(view.IsEmptyImage()); // fresh: 1 x 1
    EXPECT_EQ(view.CurrentBitmap().Width(), 1);
    struct Case {
        int w, h;
        bool empty;
    } cases[] = {{1, 1, true}, {2, 1, false}, {1, 2, false}, {0, 0, true}, {5, 5, false}};
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        view.CurrentBitmap().Setup(c.w, c.h, ie24RGB);
        EXPECT_EQ(view.IsEmptyImage(), c.empty) << c.w << " x " << c.h;
    }
}

// A grey picture with an alpha plane becomes one 24-bit pixel of the background colour. The TColor
// 0x00336699 keeps red in its low byte, so it reads back as r 0x99, g 0x66, b 0x33.
TEST_F(ViewTest, ClearImageLeavesOneBackgroundPixelWithoutAlpha) {
    view.CurrentBitmap().Setup(30, 20, ie8g);
    view.CurrentBitmap().AlphaPlane();
    view.Background = 0x00336699;
    view.ClearImage();
    TIEBitmap& b = view.CurrentBitmap();
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Height(), 1);
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_FALSE(b.HasAlphaPlane());
    EXPECT_EQ(b.GetRGB(0, 0), MakeRGB(0x99, 0x66, 0x33));
    EXPECT_TRUE(view.IsEmptyImage());
    ASSERT_NE(view.LegacyVclBitmap(), nullptr); // the picture lives in a platform bitmap
}

// The fit zoom is the smaller of the two client-to-picture ratios. 400 x 300 in 200 x 300 gives
// min(50, 100) = 50, 100 x 50 in 300 x 300 gives min(300, 600) = 300, and a 0 x 0 picture falls
// back to 100.
TEST_F(ViewTest, FitZoomIsTheLargestZoomShowingTheWholePicture) {
    Show(400, 300, 200, 300);
    EXPECT_DOUBLE_EQ(view.GetFitZoom(), 50);
    Show(100, 50, 300, 300);
    EXPECT_DOUBLE_EQ(view.GetFitZoom(), 300); // small pictures are enlarged
    view.CurrentBitmap().Setup(0, 0, ie24RGB);
    EXPECT_DOUBLE_EQ(view.GetFitZoom(), 100);
}

// 800 x 600 in 300 x 400 gives min(37.5, 66.7) = 37.5. Resizing to 600 x 400 refits to min(75,
// 66.67). A picture 100000 wide in 500 would need 0.5 % and is held at 1.
TEST_F(ViewTest, AutoFitRefitsAtEveryRefreshButNeverBelowOnePercent) {
    view.SetAutoFit(true);
    Show(800, 600, 300, 400);
    EXPECT_DOUBLE_EQ(view.Zoom(), 37.5);
    view.SetClientSize(600, 400);
    EXPECT_NEAR(view.Zoom(), 200.0 / 3, 1e-9);
    Show(100000, 10, 500, 500);
    EXPECT_DOUBLE_EQ(view.Zoom(), 1);
}

// 1000 x 500 in 400 x 400 fits at 40, which needs no bars. AutoFit stays off, so the later resize
// keeps 40.
TEST_F(ViewTest, FitAfterLoadFitsOnceAndHidesTheScrollBars) {
    view.SetScrollBarSize(17);
    Show(1000, 500, 400, 400);
    EXPECT_TRUE(view.HorizontalScroll().Visible);
    view.FitAfterLoad();
    EXPECT_DOUBLE_EQ(view.Zoom(), 40);
    EXPECT_FALSE(view.HorizontalScroll().Visible);
    EXPECT_FALSE(view.VerticalScroll().Visible);
    EXPECT_FALSE(view.AutoFit());
    view.SetClientSize(800, 800);
    EXPECT_DOUBLE_EQ(view.Zoom(), 40); // not refitted: AutoFit is off
}

TEST_F(ViewTest, WheelDoesNothingInAutoFit) {
    ApplyStampingViewSettings(view);
    view.SetAutoFit(true);
    Show(1000, 4000, 500, 500);
    view.SetAutoFit(false);
    view.SetZoom(100);
    // Turning AutoFit back on does not refit at once, so the 1000 x 4000 picture could still
    // scroll, yet the wheel must refuse.
    view.SetAutoFit(true); // zoom 100 kept until the next refresh
    const int before = view.ViewY();
    TIEWheelEvent e;
    e.Delta = -120;
    EXPECT_FALSE(view.MouseWheel(e));
    EXPECT_EQ(view.ViewY(), before);
}

// Under the stamping settings a notch moves 15 % of the visible height: 300 x 15 / 100 = 45. A
// negative delta scrolls down.
TEST_F(ViewTest, WheelScrollsFifteenPercentOfTheVisibleHeightPerNotch) {
    ApplyStampingViewSettings(view);
    Show(1000, 1000, 400, 300);
    EXPECT_EQ(view.VisibleHeight(), 300);
    Wheel(-120); // towards the user: down
    EXPECT_EQ(view.ViewY(), 45);
    Wheel(-120);
    EXPECT_EQ(view.ViewY(), 90);
    Wheel(120);
    EXPECT_EQ(view.ViewY(), 45);
    EXPECT_EQ(view.ViewX(), 0);

    // With a 17-pixel bar the notch becomes 283 x 15 / 100 = 42.45, rounded to 42.
    view.SetScrollBarSize(17); // the visible height shrinks to 283
    view.SetViewXY(0, 0);
    Wheel(-120);
    EXPECT_EQ(view.ViewY(), 42); // round(283 * 15 / 100)
}

// A 2000 x 100 picture in 400 x 300 has nothing to scroll vertically, so the notch moves ViewX by
// 15 % of 400.
TEST_F(ViewTest, WheelScrollsSidewaysWhenOnlyThatIsPossible) {
    ApplyStampingViewSettings(view);
    Show(2000, 100, 400, 300);
    Wheel(-120);
    EXPECT_EQ(view.ViewX(), 60); // 15 % of 400
    EXPECT_EQ(view.ViewY(), 0);
}

TEST_F(ViewTest, WheelAbsoluteScrollAndZoomFollowTheirKinds) {
    Show(1000, 1000, 100, 100);
    view.MouseWheelParams.WheelAction = 1;
    view.MouseWheelParams.WheelAmountKind = 0;
    view.MouseWheelParams.WheelAmount = 8;
    view.SetZoom(250);
    view.SetViewXY(0, 0);
    Wheel(-120);
    EXPECT_EQ(view.ViewY(), 16); // 8 x trunc(250 / 100)

    // Default wheel: zoom by 8 % of the zoom; towards the user zooms in.
    view.MouseWheelParams = TIEMouseWheelParams{};
    std::vector<double> in, out;
    // Each zoom-in entry packs the zoom held when the event fires (times 1000) together with the
    // new zoom, so one value shows both.
    view.OnZoomIn = [&](DOrevaDeVeri& v, double z) { in.push_back(v.Zoom() * 1000 + z); };
    view.OnZoomOut = [&](DOrevaDeVeri&, double z) { out.push_back(z); };
    view.SetZoom(100);
    Wheel(-120);
    // 100 plus 8 % of 100 gives 108.
    EXPECT_DOUBLE_EQ(view.Zoom(), 108);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_DOUBLE_EQ(in[0], 100 * 1000 + 108); // fired before the step
    Wheel(120);
    // Zooming out from 108 removes 8 % of 108: 108 - 8.64 = 99.36, which comes out as 99.
    EXPECT_DOUBLE_EQ(view.Zoom(), 99);
    ASSERT_EQ(out.size(), 1u);
}

TEST_F(ViewTest, ScrollBarSteps) {
    ApplyStampingViewSettings(view);
    Show(1000, 1000, 200, 100);
    view.ScrollLines(false, 1);
    EXPECT_EQ(view.ViewY(), 15);
    view.ScrollLines(true, 2);
    EXPECT_EQ(view.ViewX(), 30);
    view.ScrollPages(false, 1); // built-in page: the visible height
    EXPECT_EQ(view.ViewY(), 115);
    view.VerticalScrollBarParams.PageStep = 7;
    view.ScrollPages(false, -1);
    EXPECT_EQ(view.ViewY(), 108);
    view.VerticalScrollBarParams.LineStep = -1;
    view.ScrollLines(false, -1);
    EXPECT_EQ(view.ViewY(), 107);
    view.ScrollPages(false, 1000);
    // The largest position is 1000 - 100 = 900.
    EXPECT_EQ(view.ViewY(), 900); // clamped to the last position
    EXPECT_EQ(view.VerticalScroll().Max, 900);
}

// At 500 x 290 in 400 x 300 the width overflows. The 17-pixel horizontal bar leaves 283 rows,
// fewer than 290, so a vertical bar appears too and the width drops to 383.
TEST_F(ViewTest, ScrollBarsAppearOnlyWhereThePictureDoesNotFit) {
    view.SetScrollBarSize(17);
    Show(500, 290, 400, 300); // wider; the horizontal bar then makes it too high
    EXPECT_TRUE(view.HorizontalScroll().Visible);
    EXPECT_TRUE(view.VerticalScroll().Visible);
    EXPECT_EQ(view.VisibleWidth(), 383);
    EXPECT_EQ(view.VisibleHeight(), 283);
    // At 500 x 200, the 200 rows fit in 283, so only the horizontal bar shows and the back buffer
    // covers the client above it.
    Show(500, 200, 400, 300);
    EXPECT_TRUE(view.HorizontalScroll().Visible);
    EXPECT_FALSE(view.VerticalScroll().Visible);
    EXPECT_EQ(view.BackBuffer().Width(), 400);
    EXPECT_EQ(view.BackBuffer().Height(), 283);
}

// At zoom 200 from view (30, 50), XBmp2Scr(10) = 20 - 30 = -10 and YBmp2Scr(40) = 80 - 50 = 30.
// Going back, XScr2Bmp(-9) = floor(21 / 2) = 10 and XScr2Bmp(21) = floor(51 / 2) = 25.
TEST_F(ViewTest, ConversionsAt200PercentWithScrolling) {
    Show(800, 800, 100, 100);
    view.SetZoom(200);
    view.SetViewXY(30, 50);
    EXPECT_EQ(view.XBmp2Scr(10), -10);
    EXPECT_EQ(view.YBmp2Scr(40), 30);
    EXPECT_EQ(view.XScr2Bmp(-10), 10);
    EXPECT_EQ(view.XScr2Bmp(-9), 10);
    EXPECT_EQ(view.XScr2Bmp(21), 25);
    EXPECT_EQ(view.YScr2Bmp(31), 40);
    for (int x = -5; x < 60; ++x)
        EXPECT_EQ(view.XScr2Bmp(view.XBmp2Scr(x)), x);
}

// The fitted 300 x 225 picture is centred (400 - 300) / 2 = 50 pixels in. XBmp2Scr(8) = 50 + 3,
// YBmp2Scr(599) = trunc(224.6) = 224, and YScr2Bmp(224) = floor(597.3) = 597. Since 1 / 0.375 is
// about 2.67, each screen column steps 2 or 3 bitmap columns.
TEST_F(ViewTest, ConversionsAt37Point5PercentWithCentring) {
    view.SetAutoFit(true);
    Show(800, 600, 400, 225); // fit 37.5 %: 300 x 225, centred 50 pixels in
    ASSERT_DOUBLE_EQ(view.Zoom(), 37.5);
    EXPECT_EQ(view.OffsetX(), 50);
    EXPECT_EQ(view.XBmp2Scr(0), 50);
    EXPECT_EQ(view.XBmp2Scr(8), 53);
    EXPECT_EQ(view.XScr2Bmp(53), 8);
    EXPECT_EQ(view.XScr2Bmp(54), 10); // floor(4 / 0.375)
    EXPECT_EQ(view.YBmp2Scr(599), 224);
    EXPECT_EQ(view.YScr2Bmp(224), 597);
    for (int s = 50; s < 349; ++s) { // each screen column advances 2 or 3 bitmap columns
        const int step = view.XScr2Bmp(s + 1) - view.XScr2Bmp(s);
        EXPECT_TRUE(step == 2 || step == 3) << s;
    }
}

TEST_F(ViewTest, ZeroOrNegativeZoomIsIgnored) {
    Show(100, 100, 100, 100);
    view.SetZoom(150);
    view.SetZoom(0);
    view.SetZoom(-20);
    EXPECT_DOUBLE_EQ(view.Zoom(), 150);
}

// With click zoom on, a left click steps from 100 to 125 and a right click back to 100. Both
// events fire while Zoom() still holds the old value, and zoom-out entries are stored negated to
// tell them apart.
TEST_F(ViewTest, ClickZoomStepsAndFiresBeforeApplying) {
    Show(100, 100, 400, 400);
    view.SetMouseInteract({miZoom, miScroll});
    std::vector<std::pair<double, double>> events; // zoom held, new zoom
    view.OnZoomIn = [&](DOrevaDeVeri& v, double z) { events.emplace_back(v.Zoom(), z); };
    view.OnZoomOut = [&](DOrevaDeVeri& v, double z) { events.emplace_back(v.Zoom(), -z); };
    int clicks = 0;
    view.OnClick = [&](DOrevaDeVeri&) { ++clicks; };
    TIEMouseEvent e;
    e.X = 200;
    e.Y = 200;
    view.MouseDown(e);
    view.MouseUp(e);
    EXPECT_DOUBLE_EQ(view.Zoom(), 125);
    e.Button = mbRight;
    view.MouseDown(e);
    view.MouseUp(e);
    EXPECT_DOUBLE_EQ(view.Zoom(), 100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(100.0, 125.0));
    EXPECT_EQ(events[1], std::make_pair(125.0, -100.0));
    EXPECT_EQ(clicks, 1); // left button only

    view.SetMouseInteract({miScroll}); // no zoom by click
    e.Button = mbLeft;
    view.MouseDown(e);
    view.MouseUp(e);
    EXPECT_DOUBLE_EQ(view.Zoom(), 100);
}

// ZoomAt changes the zoom but keeps the bitmap pixel under screen point (50, 120) in place.
TEST_F(ViewTest, ZoomAtKeepsThePointUnderThePointer) {
    Show(1000, 1000, 200, 200);
    const int bx = view.XScr2Bmp(50), by = view.YScr2Bmp(120);
    view.ZoomAt(300, 50, 120);
    EXPECT_EQ(view.XScr2Bmp(50), bx);
    EXPECT_EQ(view.YScr2Bmp(120), by);
}

// Dragging the pointer from (100, 100) to (60, 80) scrolls the view the opposite way, by 40 and
// 20.
TEST_F(ViewTest, DraggingScrollsInScrollMode) {
    Show(1000, 1000, 200, 200);
    view.SetMouseInteract({miZoom, miScroll});
    TIEMouseEvent e;
    e.X = 100;
    e.Y = 100;
    view.MouseDown(e);
    e.X = 60;
    e.Y = 80;
    view.MouseMove(e);
    view.MouseUp(e);
    EXPECT_EQ(view.ViewX(), 40);
    EXPECT_EQ(view.ViewY(), 20);
    EXPECT_DOUBLE_EQ(view.Zoom(), 100); // a drag is no click
}

// At 500 % the 2 x 2 picture becomes 10 x 10, centred at screen 10..19 in the 30 x 30 client.
// Pixel (1, 1) covers screen 15..19 on both axes, so probes there see the chessboard behind the
// transparent pixel.
TEST_F(ViewTest, BackBufferShowsThePictureOverTheChessboard) {
    ApplyStampingViewSettings(view);
    view.CurrentBitmap().Setup(2, 2, ie24RGB);
    TIEBitmap& b = view.CurrentBitmap();
    b.SetRGB(0, 0, MakeRGB(255, 0, 0));
    b.SetRGB(1, 0, MakeRGB(0, 255, 0));
    b.SetRGB(0, 1, MakeRGB(0, 0, 255));
    b.SetRGB(1, 1, MakeRGB(10, 20, 30));
    b.SetAlpha(1, 1, 0); // transparent: the chessboard shows through
    view.SetClientSize(30, 30);
    view.SetZoom(500); // 10 x 10, centred at (10, 10)
    TIEBitmap& buffer = view.BackBuffer();
    ASSERT_EQ(buffer.Width(), 30);
    EXPECT_EQ(buffer.GetRGB(10, 10), MakeRGB(255, 0, 0));
    EXPECT_EQ(buffer.GetRGB(19, 14), MakeRGB(0, 255, 0));
    EXPECT_EQ(buffer.GetRGB(14, 15), MakeRGB(0, 0, 255));
    const TRGB light = TColor2TRGB(kChessboardLight), dark = TColor2TRGB(kChessboardDark);
    EXPECT_EQ(buffer.GetRGB(0, 0), light);
    EXPECT_EQ(buffer.GetRGB(6, 0), dark);
    EXPECT_EQ(buffer.GetRGB(6, 6), light);
    // Under the transparent pixel (screen 15..19) the chessboard shows.
    EXPECT_EQ(buffer.GetRGB(18, 15), dark);
    EXPECT_EQ(buffer.GetRGB(16, 16), light);
}

// A descendant drawing over the picture, as the vector layer does.
class MarkingView : public DOrevaDeVeri {
public:
    int markX = 0;
    int draws = 0;

protected:
    // The view calls this after painting the picture into the back buffer. It marks row 0 at
    // markX.
    void DrawOverImage(TIEBitmap& buffer) override {
        ++draws;
        buffer.SetRGB(markX, 0, MakeRGB(1, 2, 3));
    }
};

// The first mark lands at (0, 0) when the client is sized. RedrawOverImage repaints the picture
// before calling the hook again, so after markX moves to 2, column 0 is back to grey 0x80.
TEST(ViewPainting, TheOverlayHookDrawsAfterThePictureAndRedrawsOverAClean) {
    MarkingView view;
    view.Background = 0x00FFFFFF;
    view.CurrentBitmap().Setup(4, 4, ie24RGB);
    view.CurrentBitmap().FillAll(0x00808080);
    view.SetClientSize(4, 4);
    EXPECT_EQ(view.BackBuffer().GetRGB(0, 0), MakeRGB(1, 2, 3));
    view.markX = 2;
    const int before = view.draws;
    view.RedrawOverImage();
    EXPECT_EQ(view.draws, before + 1);
    EXPECT_EQ(view.BackBuffer().GetRGB(0, 0), Gray(0x80)); // the old mark is gone
    EXPECT_EQ(view.BackBuffer().GetRGB(2, 0), MakeRGB(1, 2, 3));
    ASSERT_NE(view.BackBuffer().AsVclBitmap(), nullptr); // drawable with the canvas
}

// This host counts repaint notices, created timers and wake-ups, and records each cursor it is
// asked to show.
class RecordingHost : public TIEViewHost {
public:
    void ViewChanged() override { ++changes; }
    void ShowViewCursor(int index) override { cursors.push_back(index); }
    std::unique_ptr<TIETimer> CreateTimer() override {
        ++timers;
        return std::make_unique<TIEManualTimer>();
    }
    void WakeViewThread() override { ++wakes; }
    int changes = 0;
    int timers = 0;
    int wakes = 0;
    std::vector<int> cursors;
};

// Without a host, CreateTimer returns a manual timer that ignores ticks until it is started. Once
// a host is set, cursors, repaint notices and timers all go through it.
TEST(ViewHost, CursorsRepaintsAndTimersGoThroughTheHost) {
    DOrevaDeVeri view;
    EXPECT_EQ(view.Cursor(), crIECross3);
    auto manual = view.CreateTimer(); // no host: a manual timer
    int ticks = 0;
    manual->OnTimer = [&] { ++ticks; };
    auto* m = dynamic_cast<TIEManualTimer*>(manual.get());
    ASSERT_NE(m, nullptr);
    m->Tick();
    EXPECT_EQ(ticks, 0); // not started
    m->Start(50);
    m->Tick();
    EXPECT_EQ(ticks, 1);

    RecordingHost host;
    view.SetHost(&host);
    view.SetViewCursor(crIEZoomIn);
    EXPECT_EQ(host.cursors.back(), crIEZoomIn);
    EXPECT_EQ(view.Cursor(), crIEZoomIn);
    const int before = host.changes;
    view.SetClientSize(50, 50);
    EXPECT_GT(host.changes, before);
    view.CreateTimer();
    EXPECT_EQ(host.timers, 1);
    // The host is declared after the view and so is destroyed first, which is why the view is
    // detached here.
    view.SetHost(nullptr);
}

// Repeated calls return the same IO object. It works on the view's current bitmap and reads the
// view's Background.
TEST(ViewAttachedIO, CreatedOnceAndBoundToTheCurrentBitmap) {
    DOrevaDeVeri view;
    TIEImageIO* io = view.AttachedIO();
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(view.AttachedIO(), io);
    EXPECT_EQ(io->IEBitmap(), &view.CurrentBitmap());
    view.Background = 0x00123456;
    EXPECT_EQ(io->Background(), 0x00123456u);
}

// A standalone TIEImageIO writes a 7 x 5 BMP. Loading it through the view's attached IO must fill
// the picture and fire the change, progress and finish events.
TEST(ViewAttachedIO, LoadingFillsThePictureAndReports) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vellinor-view-" + std::to_string(getpid()) + ".bmp"))
                                 .string();
    {
        TIEImageIO writer;
        writer.IEBitmap()->Setup(7, 5, ie24RGB);
        writer.IEBitmap()->SetRGB(3, 2, MakeRGB(200, 100, 50));
        writer.SaveFile(path);
        ASSERT_FALSE(writer.AbortFlag);
    }
    DOrevaDeVeri view;
    view.SetClientSize(70, 50);
    int changes = 0, finished = 0;
    std::vector<int> progress;
    view.OnImageChange = [&](DOrevaDeVeri&) { ++changes; };
    view.OnFinishWork = [&](DOrevaDeVeri&) { ++finished; };
    view.OnProgress = [&](DOrevaDeVeri&, int per) { progress.push_back(per); };
    view.AttachedIO()->LoadFile(path);
    std::filesystem::remove(path);
    EXPECT_FALSE(view.AttachedIO()->AbortFlag);
    EXPECT_EQ(view.CurrentBitmap().Width(), 7);
    EXPECT_EQ(view.CurrentBitmap().ReadAsRGB(3, 2), MakeRGB(200, 100, 50));
    EXPECT_FALSE(view.IsEmptyImage());
    EXPECT_GE(changes, 1);
    EXPECT_EQ(finished, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    view.FitAfterLoad();
    // 7 x 5 in a 70 x 50 client fits at 1000 %, so pixel (3, 2) covers screen 30..39 by 20..29,
    // including (35, 25).
    EXPECT_DOUBLE_EQ(view.Zoom(), 1000);
    EXPECT_EQ(view.BackBuffer().GetRGB(35, 25), MakeRGB(200, 100, 50));
}

// Posting from another thread only queues the work and wakes the host once. DispatchPostedWork
// runs it on the calling thread, and a second dispatch finds nothing queued.
TEST(ViewPostedWork, RunsOnTheViewThreadWhenDispatched) {
    DOrevaDeVeri view;
    RecordingHost host;
    view.SetHost(&host);
    int runs = 0;
    std::thread worker([&] { view.PostToViewThread([&] { ++runs; }); });
    worker.join();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(host.wakes, 1);
    view.DispatchPostedWork();
    EXPECT_EQ(runs, 1);
    view.DispatchPostedWork();
    EXPECT_EQ(runs, 1);
    view.SetHost(nullptr);
}

// Percentages reach OnProgress unchanged and in call order.
TEST(ViewProgress, ForwardsPercentages) {
    DOrevaDeVeri view;
    std::vector<int> seen;
    view.OnProgress = [&](DOrevaDeVeri&, int per) { seen.push_back(per); };
    view.NotifyProgress(0);
    view.NotifyProgress(100);
    EXPECT_EQ(seen, (std::vector<int>{0, 100}));
}

// Cursor constants map to roles: crIEMove2 to diagonal-down sizing, crIEMove1 to diagonal-up, and
// crDefault to the arrow.
TEST(ViewCursors, RolesOfTheCursorTable) {
    EXPECT_EQ(CursorRole(crIEZoomIn), TCursorRole::ZoomIn);
    EXPECT_EQ(CursorRole(crIEZoomOut), TCursorRole::ZoomOut);
    EXPECT_EQ(CursorRole(crIEHand), TCursorRole::Hand);
    EXPECT_EQ(CursorRole(crDefault), TCursorRole::Arrow);
    EXPECT_EQ(CursorRole(crIEMove2), TCursorRole::SizeDiagonalDown);
    EXPECT_EQ(CursorRole(crIEMove1), TCursorRole::SizeDiagonalUp);
    EXPECT_EQ(CursorRole(crIEMoveX), TCursorRole::SizeHorizontal);
    EXPECT_EQ(CursorRole(crIEMoveY), TCursorRole::SizeVertical);
    EXPECT_EQ(CursorRole(crIEMove), TCursorRole::SizeAll);
}

} // namespace
} // namespace vellinor
