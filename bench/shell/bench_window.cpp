// How fast the window answers, on a 6000 x 4000 photo fitted into a
// 1600 x 1000 view (offscreen Qt): a keystroke in the copyright box with the
// mark selected, one step of dragging the mark, the options dialog's preview
// of a JPEG quality change, and choosing the file until the fitted picture
// is painted. Each iteration ends with the view painted.
//   VELLINOR_BENCH_PHOTO=photo.jpg bench_window   (bench/make_photo.sh makes
//   one; without it a photo-like JPEG is written to the temporary folder)

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "shell/TFileListBox.h"
#include "shell/TIOPreviewsForm.h"
#include "shell/TImageViewWidget.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"
#include "vect/REzoreZuDidu.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace vellinor;

namespace {

namespace fs = std::filesystem;

// The target size of the view's widget; Window() sets the splitter so the view pane gets this
// width.
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1000;

// Smooth waves with a camera's grain, JPEG quality 92.
fs::path WritePhotoLikeJpeg(const fs::path& file) {
    TIEImageIO io;
    TIEBitmap& b = *io.IEBitmap();
    b.Setup(6000, 4000, ie24RGB);
    // A fixed seed, so the generated photo is the same on every run.
    std::mt19937 grain(7);
    std::normal_distribution<double> noise(0, 6);
    for (int y = 0; y < 4000; ++y) {
        uint8_t* row = b.Row(y);
        for (int x = 0; x < 6000; ++x)
            for (int c = 0; c < 3; ++c) {
                // 128 plus or minus 90 spans 38 to 218 before grain; each channel has its own
                // horizontal period (300, 340, 380), so colours shift across the picture, and the
                // clamp keeps grain from wrapping past 0 or 255.
                const double wave = 128 + 90 * std::sin(x / (300.0 + 40 * c)) * std::cos(y / 250.0);
                row[3 * x + c] = static_cast<uint8_t>(std::clamp(wave + noise(grain), 0.0, 255.0));
            }
    }
    io.Params().JpegQuality = 92;
    io.SaveFile(file.string());
    return file;
}

// Decided once: the VELLINOR_BENCH_PHOTO path if set, otherwise photo.jpg in the temporary folder,
// reused when an earlier run left one there.
fs::path Photo() {
    static const fs::path photo = [] {
        if (const char* given = std::getenv("VELLINOR_BENCH_PHOTO")) return fs::path(given);
        const fs::path folder = fs::temp_directory_path() / "vellinor-bench-window";
        fs::create_directories(folder);
        const fs::path file = folder / "photo.jpg";
        return fs::exists(file) ? file : WritePhotoLikeJpeg(file);
    }();
    return photo;
}

// The window with its view sized 1600 x 1000.
TFormMain& Window() {
    // Created on first use and kept for the whole process; the settings file is deleted first so
    // each run starts from the same settings.
    static TFormMain* form = [] {
        const fs::path ini = fs::temp_directory_path() / "vellinor-bench-window" / "bench.ini";
        fs::remove(ini);
        auto* f = new TFormMain(ini.string());
        f->ReportError = [](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
        f->show();
        f->setWindowState(Qt::WindowNoState);
        f->resize(kViewWidth + 440, kViewHeight + 71);
        // Events are processed after showing and resizing, and again after setSizes, so the layout
        // has settled before the view is measured.
        QApplication::processEvents();
        QSplitter* splitter = f->MainSplitter;
        // The first pane takes what remains after the handle, leaving kViewWidth for the view
        // pane.
        splitter->setSizes({f->width() - kViewWidth - splitter->handleWidth(), kViewWidth});
        QApplication::processEvents();
        return f;
    }();
    return *form;
}

void Open(TFormMain& form, const fs::path& file) {
    // Opening goes the way a user would: the folder chosen in the tree, then the file in the list.
    form.ShellTreeView1->SelectPath(QString::fromStdString(file.parent_path().string()));
    form.FileListBox1->ShowSelected({});
    form.FileListBox1->SelectFile(QString::fromStdString(file.filename().string()));
}

void Painted(TFormMain& form) {
    // repaint paints at once instead of queuing a paint event, so the painting falls inside the
    // timed iteration.
    form.ImageVectWidget->repaint();
}

// The photo loaded with the mark stamped and selected.
TFormMain& StampedWindow() {
    TFormMain& form = Window();
    // Each step runs only when needed, so later benchmarks reuse the loaded photo and the mark;
    // only the selection is reset every time.
    if (form.CurrentFile().isEmpty()) Open(form, Photo());
    REzoreZuDidu& view = form.ImageVect();
    if (view.ShapeCount() == 0) form.ButtonAddCopyrightClick();
    view.DeselectAll();
    view.SelectShape(view.ShapeAt(0));
    return form;
}

void BM_KeystrokeWithTheMarkSelected(benchmark::State& state) {
    TFormMain& form = StampedWindow();
    // Recorded so the results show the view size actually obtained.
    state.counters["view_w"] = form.ImageVectWidget->width();
    state.counters["view_h"] = form.ImageVectWidget->height();
    form.CopyrightEdit->setFocus();
    int typed = 0;
    for (auto _ : state) {
        // 20 characters typed, then taken back, over and over.
        const bool erase = (typed++ / 20) % 2 == 1;
        QTest::keyClick(form.CopyrightEdit, erase ? Qt::Key_Backspace : Qt::Key_A);
        Painted(form);
    }
}
BENCHMARK(BM_KeystrokeWithTheMarkSelected)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_DragStepOfTheMark(benchmark::State& state) {
    TFormMain& form = StampedWindow();
    REzoreZuDidu& view = form.ImageVect();
    const TVectShape& mark = view.Shape(view.ShapeAt(0));
    QWidget* widget = form.ImageVectWidget;
    const QPoint from(view.XBmp2Scr(mark.Left + 20), view.YBmp2Scr(mark.Top + 10));
    // The button is pressed once before the loop and released after it, so every timed move is a
    // drag step; from lies 20 by 10 picture pixels inside the mark's corner, mapped to the screen.
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 40 screen pixels.
        const int dx = (step++ % 40) < 20 ? step % 20 : 20 - step % 20;
        QTest::mouseMove(widget, from + QPoint(dx, dx / 2));
        Painted(form);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from);
}
BENCHMARK(BM_DragStepOfTheMark)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_JpegQualityPreview(benchmark::State& state) {
    TFormMain& form = StampedWindow();
    TIEImageIO& io = *form.ImageVect().AttachedIO();
    TIEPreviewsSetup setup;
    setup.Params = &io.Params();
    setup.Source = &form.ImageVect().CurrentBitmap();
    setup.Pages = ppgJpeg;
    setup.LockPreview = true;
    TIOPreviewsForm options(setup, &form);
    options.show();
    QApplication::processEvents();
    QSlider* quality = options.TrackBar(TPreviewsPage::Jpeg, pfQuality);
    int value = 60;
    for (auto _ : state) {
        // Alternating 60 and 61 makes every setValue a real change, as QSlider emits no change
        // when given its current value.
        quality->setValue(value = value == 60 ? 61 : 60);
        options.repaint();
    }
}
BENCHMARK(BM_JpegQualityPreview)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ChooseTheFileUntilThePictureIsPainted(benchmark::State& state) {
    TFormMain& form = Window();
    // Shapes are removed so the load and the paint carry no mark.
    form.ImageVect().RemoveAllShapes();
    const fs::path photo = Photo();
    form.ShellTreeView1->SelectPath(QString::fromStdString(photo.parent_path().string()));
    for (auto _ : state) {
        // Called outside the timing, before each selection, so that work is left out of the
        // measured time.
        state.PauseTiming();
        form.FileListBox1->ShowSelected({});
        state.ResumeTiming();
        // A failed SelectFile means the photo's name is not listed in the chosen folder.
        if (!form.FileListBox1->SelectFile(QString::fromStdString(photo.filename().string())))
            state.SkipWithError("the photo is not listed");
        Painted(form);
    }
    // Width of the loaded picture, reported to confirm which picture was loaded.
    state.counters["width"] = form.ImageVect().CurrentBitmap().Width();
}
BENCHMARK(BM_ChooseTheFileUntilThePictureIsPainted)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform, so the benchmark runs without a display;
    // QApplication must exist before any widget is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
