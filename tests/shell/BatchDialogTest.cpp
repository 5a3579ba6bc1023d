// The batch dialog in the main window under the offscreen platform: it lists
// the window's folder ticked with thumbnails, filters, adds by button and by
// drop; its preview shows the mark and follows the window, a preset and a
// placement by hand made in the main view; a run shows its progress, writes
// the outputs the plan names, reports failures with their reasons, can be
// cancelled leaving only whole files, asks before replacing inputs, uses the
// format's options page, and its settings come back after a restart.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsVals.h"
#include "shell/InterfaceTexts.h"
#include "shell/QtPictures.h"
#include "shell/TColorBox.h"
#include "shell/TFileListBox.h"
#include "shell/TFormBatch.h"
#include "shell/TIOPreviewsForm.h"
#include "shell/TImageViewWidget.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"
#include "tests/support/Pixels.h"
#include "tests/support/ScratchFolder.h"
#include "vect/MarkPreview.h"
#include "vect/REzoreZuDidu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Drives the batch dialog of TFormMain through its widgets and test hooks under the offscreen
// platform. Each test gets a scratch folder holding five generated 400x300 JPEG photos, a PNG, an
// unreadable broken.jpg and a text note, starts the main window on it with its ini file inside,
// and opens the dialog through Batch, which swaps the dialog's error, confirm and open-folder
// calls for recorders. Runs are started with Start and awaited until Running turns false; results
// are checked on disk, in the report list and in LastOutcomes, and a second Start shows which
// settings persist.
constexpr int kWidth = 400, kHeight = 300;

// Turns a filesystem path into the QString form the widgets list.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The whole file as a byte string, used to tell whether a file was replaced.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// File names of a folder sorted, so listings compare in a fixed order.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Pixels of a and b (same size) that differ noticeably.
int DifferentPixels(const QImage& a, const QImage& b) {
    // Sizes that differ count every pixel of a as different.
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel differs when its red, green and blue differences sum to more than 40, so
            // changes of a few levels per channel do not count.
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                40)
                ++count;
        }
    return count;
}

// The thumbnail's top-left pixel is the photo's (not the blank placeholder).
bool ThumbnailShown(const QListWidgetItem* item) {
    // Only the top-left pixel of a 64x64 rendering of the icon is read; a null image counts as not
    // shown.
    const QImage shown = item->icon().pixmap(64, 64).toImage();
    return !shown.isNull() && qAlpha(shown.pixel(0, 0)) == 255;
}

class BatchDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPreviewsForm();
        fs::create_directories(folder / "in");
        for (int i = 0; i < 5; ++i)
            Photo(folder / "in" / ("photo" + std::to_string(i) + ".jpg"), i);
        Photo(folder / "in" / "shot.png", 7);
        // 3000 bytes of one letter under a .jpg name: listed as a picture, yet unreadable.
        std::ofstream(folder / "in" / "broken.jpg", std::ios::binary) << std::string(3000, 'J');
        std::ofstream(folder / "in" / "notes.txt") << "not a picture";
        Start();
    }
    void TearDown() override { form.reset(); }

    void Start() {
        // The ini file lives in the scratch folder, so a second Start reads back what the first
        // window saved.
        form = std::make_unique<TFormMain>((folder / "vellinor.ini").string());
        form->ReportError = [this](const QString& m) { errors << m; };
        // The unmerged question is counted and answered Discard, so a test can tell whether it was
        // asked.
        form->AskUnmerged = [this](TFormMain::TUnmergedQuestion) {
            ++unmergedQuestions;
            return TFormMain::TUnmergedAnswer::Discard;
        };
        form->show();
        QApplication::processEvents();
        // The window must select the input folder, which the dialog lists when it opens.
        ASSERT_TRUE(form->ShellTreeView1->SelectPath(Q(folder / "in")));
    }

    static void Photo(const fs::path& path, int i, int width = kWidth, int height = kHeight) {
        TIEImageIO io;
        TIEBitmap& b = *io.IEBitmap();
        b.Setup(width, height, ie24RGB);
        // Red grows across the photo and shifts by 20 per index, green grows down it, so the
        // photos differ from one another.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                b.SetRGB(x, y,
                         MakeRGB(static_cast<uint8_t>(20 * i + x * 100 / width),
                                 static_cast<uint8_t>(60 + y * 100 / height), 90));
        io.SaveFile(path.string());
        ASSERT_FALSE(io.AbortFlag) << path;
    }

    // Opens the dialog through the window's button; hooks are installed on every call so a dialog
    // made after a restart records too.
    TFormBatch& Batch() {
        form->ButtonBatch->click();
        TFormBatch* batch = form->FormBatch;
        EXPECT_NE(batch, nullptr);
        batch->ReportError = [this](const QString& m) { errors << m; };
        // Every question is recorded and answered with the fixture's confirm flag, false until a
        // test sets it.
        batch->Confirm = [this](const QString& question) {
            questions << question;
            return confirm;
        };
        batch->OpenFolder = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        return *batch;
    }

    QString In(const char* name) const { return Q(folder / "in" / name); }

    // Runs to the end; false when it did not start or end in time.
    bool RunToTheEnd(TFormBatch& batch) {
        // Start returns false when the run is refused; otherwise Running is polled for at most 60
        // seconds.
        if (!batch.Start()) return false;
        return QTest::qWaitFor([&] { return !batch.Running(); }, 60000);
    }

    QImage PreviewImage(TFormBatch& batch) { return batch.Preview->pixmap().toImage(); }

    testing::TScratchFolder folder{"vellinor-batchdlg"};
    std::unique_ptr<TFormMain> form;
    QStringList errors, questions;
    QList<QUrl> opened;
    bool confirm = false;
    int unmergedQuestions = 0;
};

TEST_F(BatchDialogTest, ListsTheFolderTickedWithThumbnailsFiltersAndTakesMoreByButtonAndDrop) {
    EXPECT_EQ(form->ButtonBatch->text(), QString::fromUtf8("批量添加版权..."));
    // Ctrl+B opens the dialog as the button does.
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_NE(form->FormBatch, nullptr);
    EXPECT_TRUE(form->FormBatch->isVisible());
    TFormBatch& batch = Batch();
    ASSERT_TRUE(batch.isVisible());
    // Listed in name order without notes.txt, all ticked at first.
    const QStringList pictures = {In("broken.jpg"), In("photo0.jpg"), In("photo1.jpg"),
                                  In("photo2.jpg"), In("photo3.jpg"), In("photo4.jpg"),
                                  In("shot.png")};
    EXPECT_EQ(batch.ListedFiles(), pictures);
    EXPECT_EQ(batch.TickedFiles(), pictures);

    // Thumbnails come from their own thread; the unreadable file says why.
    const auto item = [&](const QString& file) {
        return batch.FileList->item(int(batch.ListedFiles().indexOf(file)));
    };
    // Thumbnails arrive asynchronously, so the test waits up to 20 seconds for each readable
    // file's icon.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(pictures.begin() + 1, pictures.end(),
                               [&](const QString& f) { return ThumbnailShown(item(f)); });
        },
        20000));
    // The unreadable file's tooltip gains a second line with its reason, and it gets no thumbnail.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return item(In("broken.jpg"))->toolTip().contains('\n'); }, 20000));
    EXPECT_FALSE(ThumbnailShown(item(In("broken.jpg"))));

    batch.Filter->setCurrentIndex(batch.Filter->findText(QStringLiteral("*.png")));
    // The PNG filter limits the ticked files to shot.png; index 0 brings back all seven.
    EXPECT_EQ(batch.TickedFiles(), QStringList{In("shot.png")});
    batch.Filter->setCurrentIndex(0);
    batch.SetTicked(In("photo1.jpg"), false);
    EXPECT_FALSE(batch.TickedFiles().contains(In("photo1.jpg")));
    // Unticking photo1 leaves six of seven ticked.
    EXPECT_EQ(batch.TickedFiles().size(), 6);

    // A folder and files by button: only pictures, each once.
    fs::create_directories(folder / "more");
    Photo(folder / "more" / "a.jpg", 1);
    Photo(folder / "more" / "b.bmp", 2);
    batch.AskFolder = [&](const QString&) { return Q(folder / "more"); };
    batch.AddFolder->click();
    batch.AskFiles = [&] { return QStringList{In("notes.txt"), In("photo0.jpg")}; };
    batch.AddFiles->click();
    // The folder adds a.jpg and b.bmp; the files button adds nothing, since notes.txt is no
    // picture and photo0.jpg is already listed: 7 + 2 = 9.
    EXPECT_EQ(batch.ListedFiles().size(), 9);
    EXPECT_TRUE(batch.ListedFiles().contains(Q(folder / "more" / "b.bmp")));

    // Dropped on the dialog.
    Photo(folder / "dropped.png", 3);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Q(folder / "dropped.png"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&batch, &enter);
    // The drag must be accepted on enter for the drop to reach the dialog.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&batch, &drop);
    EXPECT_TRUE(batch.ListedFiles().contains(Q(folder / "dropped.png")));
    // Dropped files are listed and ticked.
    EXPECT_TRUE(batch.TickedFiles().contains(Q(folder / "dropped.png")));
}

TEST_F(BatchDialogTest, ThePreviewShowsTheMarkAndFollowsTheWindowAPresetAndAPlacement) {
    // With the margin option off, the preview keeps the size of the plain photo read at 320x220,
    // so the two compare pixel for pixel.
    form->CheckBoxCopyrightInMargin->setChecked(false);
    TFormBatch& batch = Batch();
    batch.SelectFile(In("photo2.jpg"));
    // Read on the reading thread, then shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return batch.PreviewRead(); }, 20000));
    TPreviewPhoto plain;
    ASSERT_EQ(LoadPreviewPhoto(In("photo2.jpg").toStdString(), 320, 220, plain), "");
    const QImage unmarked = QImageOf(plain.Picture);
    QImage shown = PreviewImage(batch);
    ASSERT_EQ(shown.size(), unmarked.size());
    EXPECT_GT(DifferentPixels(shown, unmarked), 50) << "no mark on the preview";

    // The window's text changes: the preview follows soon after.
    form->CopyrightEdit->setText(QStringLiteral("A much longer line of copyright text"));
    // The preview is rebuilt from the window's new text within five seconds without any call from
    // the test.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return DifferentPixels(PreviewImage(batch), shown) > 50; }, 5000));
    shown = PreviewImage(batch);

    // A preset in another colour.
    form->ColorBoxTextColor->SetSelected(0x000000FF); // red
    ASSERT_TRUE(form->SaveMarkPresetAs(QStringLiteral("Red")));
    form->ColorBoxTextColor->SetSelected(0x0000FFFF);
    form->ButtonBatch->click();
    batch.MarkSource->setCurrentIndex(batch.MarkSource->findText(QStringLiteral("Red")));
    // The preset brings its red; index 0 goes back to the window's current colour, 0x0000FFFF.
    EXPECT_EQ(batch.MarkSettings().TextColor, TColor(0x000000FF));
    EXPECT_GT(DifferentPixels(PreviewImage(batch), shown), 50);
    batch.MarkSource->setCurrentIndex(0);
    EXPECT_EQ(batch.MarkSettings().TextColor, TColor(0x0000FFFF));

    // A placement by hand moves the mark on the preview and marks the photo.
    const QImage before = PreviewImage(batch);
    // Placement is given as fractions of the photo's width and height, here 5% from the left and
    // top.
    batch.SetOverride(In("photo2.jpg"), 0.05, 0.05);
    batch.UpdatePreview();
    const QImage placed = PreviewImage(batch);
    EXPECT_GT(DifferentPixels(placed, before), 50);
    // Finds the first row holding any pixel that differs from the unmarked photo; the outer loop
    // stops once top is set.
    int top = placed.height();
    for (int y = 0; y < placed.height() && top == placed.height(); ++y)
        for (int x = 0; x < placed.width(); ++x)
            if (DifferentPixels(placed.copy(x, y, 1, 1), unmarked.copy(x, y, 1, 1)) > 0) {
                top = y;
                break;
            }
    EXPECT_LT(top, placed.height() / 5) << "the placed mark is not near the top";
    // The list entry now ends with the placed-by-hand text.
    EXPECT_TRUE(batch.FileList->currentItem()->text().endsWith(UiText(texts::kBatchPlacedByHand)));
}

TEST_F(BatchDialogTest, ADoubleClickOpensThePhotoWithItsMarkAndDraggingStoresItsPlacement) {
    form->CheckBoxCopyrightInMargin->setChecked(false);
    TFormBatch& batch = Batch();
    QListWidgetItem* item =
        batch.FileList->item(int(batch.ListedFiles().indexOf(In("photo2.jpg"))));
    const QPoint at = batch.FileList->visualItemRect(item).center();
    // (QTest's double click needs the press before it for an item view.)
    QTest::mousePress(batch.FileList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(batch.FileList->viewport(), Qt::LeftButton, {}, at);
    // The double click opens the photo in the main window, where the mark is shape 0; opening
    // alone stores no placement.
    ASSERT_EQ(QFileInfo(form->CurrentFile()), QFileInfo(In("photo2.jpg")));
    REzoreZuDidu& view = form->ImageVect();
    ASSERT_GE(view.ShapeCount(), 1);
    ASSERT_TRUE(view.IsLiveShape(0));
    EXPECT_FALSE(batch.OverrideOf(In("photo2.jpg")));

    // Dragged in the main view, 40 screen pixels right and 30 up.
    const TVectShape& mark = view.Shape(0);
    // The drag starts 10 bitmap pixels inside the mark's top-left corner, converted to screen
    // coordinates.
    const QPoint from(view.XBmp2Scr(mark.Left + 10), view.YBmp2Scr(mark.Top + 10));
    QTest::mousePress(form->ImageVectWidget, Qt::LeftButton, {}, from);
    QTest::mouseMove(form->ImageVectWidget, from + QPoint(20, -15));
    QTest::mouseMove(form->ImageVectWidget, from + QPoint(40, -30));
    QTest::mouseRelease(form->ImageVectWidget, Qt::LeftButton, {}, from + QPoint(40, -30));
    QApplication::processEvents();
    const auto placement = batch.OverrideOf(In("photo2.jpg"));
    ASSERT_TRUE(placement);
    // The stored placement is the shape's new left and top as fractions of the 400x300 photo.
    EXPECT_DOUBLE_EQ(placement->first, double(view.Shape(0).Left) / kWidth);
    EXPECT_DOUBLE_EQ(placement->second, double(view.Shape(0).Top) / kHeight);
    EXPECT_TRUE(item->text().endsWith(UiText(texts::kBatchPlacedByHand)));

    // The next photo opens without a question: the mark was the batch's.
    const QPoint next = batch.FileList
                            ->visualItemRect(batch.FileList->item(
                                int(batch.ListedFiles().indexOf(In("photo3.jpg")))))
                            .center();
    QTest::mousePress(batch.FileList->viewport(), Qt::LeftButton, {}, next);
    QTest::mouseDClick(batch.FileList->viewport(), Qt::LeftButton, {}, next);
    EXPECT_EQ(QFileInfo(form->CurrentFile()), QFileInfo(In("photo3.jpg")));
    EXPECT_EQ(unmergedQuestions, 0);

    // The batch puts photo2's mark where the hand put it.
    batch.OutputFolder->setText(Q(folder / "out"));
    batch.NamePattern->setCurrentText(QStringLiteral("{name}"));
    ASSERT_TRUE(RunToTheEnd(batch));
    // left and top come from testing::FirstChange on output and input, and must fall between 2
    // pixels before the stored placement and a tenth of the photo after it: a placement of 0.3
    // gives wantLeft 120, accepting 118..159.
    const auto [left, top] = testing::FirstChange((folder / "out" / "photo2.jpg").string(),
                                                  In("photo2.jpg").toStdString());
    const int wantLeft = int(placement->first * kWidth), wantTop = int(placement->second * kHeight);
    EXPECT_GE(left, wantLeft - 2);
    EXPECT_LT(left, wantLeft + kWidth / 10);
    EXPECT_GE(top, wantTop - 2);
    EXPECT_LT(top, wantTop + kHeight / 10);
}

TEST_F(BatchDialogTest, ARunShowsProgressWritesThePlannedNamesAndReportsFailuresWithReasons) {
    TFormBatch& batch = Batch();
    batch.OutputFolder->setText(Q(folder / "out"));
    batch.NamePattern->setCurrentText(QStringLiteral("{name}-marked"));
    QList<int> done;
    QStringList progressTexts;
    bool respondedWhileRunning = false;
    // FileDone fires once per ticked file, the failing one included, always with a total of 7; the
    // handler also records the progress text and whether the run was still going.
    QObject::connect(&batch, &TFormBatch::FileDone, [&](int n, int total) {
        done << n;
        EXPECT_EQ(total, 7);
        progressTexts << batch.ProgressText->text();
        respondedWhileRunning = respondedWhileRunning || batch.Running();
    });
    ASSERT_TRUE(RunToTheEnd(batch)) << errors.join('\n').toStdString();
    EXPECT_EQ(done, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(respondedWhileRunning) << "the progress came only after the run";
    EXPECT_EQ(batch.Progress->value(), 7);
    EXPECT_EQ(batch.Progress->maximum(), 7);
    // For time left and current file only the text before each message's first % placeholder is
    // matched, since the rest is filled in during the run.
    EXPECT_TRUE(progressTexts.first().startsWith(UiText(texts::kBatchProgress).arg(1).arg(7)))
        << progressTexts.first().toStdString();
    EXPECT_TRUE(progressTexts.first().contains(UiText(texts::kBatchTimeLeft).section('%', 0, 0)))
        << progressTexts.first().toStdString();
    // ... and the file in progress.
    EXPECT_TRUE(progressTexts.first().contains(UiText(texts::kBatchCurrent).section('%', 0, 0)))
        << progressTexts.first().toStdString();

    // broken.jpg yields no output, so six names remain, each with the -marked suffix and its own
    // format.
    EXPECT_EQ(
        Names(folder / "out"),
        (std::vector<std::string>{"photo0-marked.jpg", "photo1-marked.jpg", "photo2-marked.jpg",
                                  "photo3-marked.jpg", "photo4-marked.jpg", "shot-marked.png"}));
    // One report line per input; exactly one starts as a failure, naming broken.jpg and its
    // reason.
    ASSERT_EQ(batch.Report->count(), 7);
    int failures = 0;
    for (int i = 0; i < batch.Report->count(); ++i) {
        const QString line = batch.Report->item(i)->text();
        if (!line.startsWith(UiText(texts::kBatchFailed))) continue;
        ++failures;
        EXPECT_TRUE(line.contains(QStringLiteral("broken.jpg"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("cannot read it"))) << line.toStdString();
    }
    EXPECT_EQ(failures, 1);
    // Summary of six written and one failed.
    EXPECT_EQ(batch.ReportSummary->text(), UiText(texts::kBatchSummary).arg(6).arg(1));
    ASSERT_TRUE(batch.ShowInFolder->isEnabled());
    // ShowInFolder passes the output folder as a local-file URL to the OpenFolder hook.
    batch.ShowInFolder->click();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(Q(folder / "out"))}));
    // After the run Start is enabled again and Cancel disabled.
    EXPECT_TRUE(batch.StartButton->isEnabled());
    EXPECT_FALSE(batch.CancelButton->isEnabled());

    // Remembered: folder, pattern, format, after a restart.
    batch.Format->setCurrentIndex(batch.Format->findText(QStringLiteral("PNG")));
    ASSERT_TRUE(RunToTheEnd(batch));
    // Destroying and recreating the window reads the ini file back, so output folder, pattern and
    // format must survive.
    form.reset();
    Start();
    TFormBatch& again = Batch();
    EXPECT_EQ(again.OutputFolder->text(), Q(folder / "out"));
    EXPECT_EQ(again.NamePattern->currentText(), QStringLiteral("{name}-marked"));
    EXPECT_EQ(again.Format->currentText(), QStringLiteral("PNG"));
}

TEST_F(BatchDialogTest, ACancelStopsAfterTheFilesInProgressLeavingOnlyWholeFiles) {
    fs::create_directories(folder / "many");
    for (int i = 0; i < 16; ++i)
        Photo(folder / "many" / ("big" + std::to_string(100 + i) + ".jpg"), i, 1600, 1200);
    TFormBatch& batch = Batch();
    batch.SetFolder(Q(folder / "many"));
    batch.OutputFolder->setText(Q(folder / "out"));
    batch.Format->setCurrentIndex(batch.Format->findText(QStringLiteral("PNG")));
    QObject::connect(&batch, &TFormBatch::FileDone, [&](int n, int) {
        // The cancel is clicked from the second FileDone, while later files may already be in
        // progress.
        if (n == 2) batch.CancelButton->click();
    });
    ASSERT_TRUE(RunToTheEnd(batch));
    size_t written = 0, notRun = 0;
    for (const TBatchOutcome& outcome : batch.LastOutcomes()) {
        written += outcome.Written();
        notRun += outcome.State == TBatchOutcome::TState::NotRun;
    }
    EXPECT_GE(written, 2u);
    EXPECT_GT(notRun, 0u);
    // Every outcome is either written or not run: cancelled files count as not run, and files in
    // progress finish.
    EXPECT_EQ(written + notRun, 16u);
    const std::vector<std::string> names = Names(folder / "out");
    // The folder holds exactly the written files, and each loads without a warning at its full
    // 1200 rows.
    EXPECT_EQ(names.size(), written) << "a partial or temporary file is left";
    for (const std::string& name : names) {
        TIEImageIO io;
        io.LoadFile((folder / "out" / name).string());
        EXPECT_FALSE(io.AbortFlag) << name;
        EXPECT_TRUE(io.Warning.empty()) << name << ": " << io.Warning;
        EXPECT_EQ(io.IEBitmap()->Height(), 1200) << name;
    }
    // The summary reports the not-run count through its own message.
    EXPECT_TRUE(batch.ReportSummary->text().contains(UiText(texts::kBatchNotRun).arg(notRun)))
        << batch.ReportSummary->text().toStdString();
}

TEST_F(BatchDialogTest, WritingIntoTheInputFolderAsksFirstAndReplacesOnlyWhenConfirmed) {
    TFormBatch& batch = Batch();
    // Only photo0 and photo1 stay ticked; the {name} pattern in the input folder would replace
    // them.
    for (const QString& file : batch.ListedFiles())
        batch.SetTicked(file, file == In("photo0.jpg") || file == In("photo1.jpg"));
    batch.OutputFolder->setText(Q(folder / "in"));
    batch.NamePattern->setCurrentText(QStringLiteral("{name}"));
    const std::string original = Bytes(folder / "in" / "photo0.jpg");

    confirm = false;
    // With confirm false, Start asks once, refuses, and leaves photo0 byte for byte as it was.
    EXPECT_FALSE(batch.Start());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(Bytes(folder / "in" / "photo0.jpg"), original);

    confirm = true;
    // With confirm true the question comes again and both inputs are replaced.
    ASSERT_TRUE(RunToTheEnd(batch));
    EXPECT_EQ(questions.size(), 2);
    ASSERT_EQ(batch.LastOutcomes().size(), 2u);
    for (const TBatchOutcome& outcome : batch.LastOutcomes())
        EXPECT_TRUE(outcome.Written()) << outcome.Text;
    EXPECT_NE(Bytes(folder / "in" / "photo0.jpg"), original);
    // Nothing but the pictures and the note: no temporary file.
    EXPECT_EQ(Names(folder / "in"),
              (std::vector<std::string>{"broken.jpg", "notes.txt", "photo0.jpg", "photo1.jpg",
                                        "photo2.jpg", "photo3.jpg", "photo4.jpg", "shot.png"}));

    // Two photos to one name is refused before any work.
    fs::create_directories(folder / "twice");
    batch.OutputFolder->setText(Q(folder / "twice"));
    batch.NamePattern->setCurrentText(QStringLiteral("same"));
    errors.clear();
    // The pattern same maps both ticked inputs to one name; Start refuses with one error naming
    // two inputs and writes nothing.
    EXPECT_FALSE(batch.Start());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("two inputs"))) << errors[0].toStdString();
    EXPECT_TRUE(Names(folder / "twice").empty());
}

TEST_F(BatchDialogTest, TheFormatsOptionsPageSetsWhatTheBatchWrites) {
    TFormBatch& batch = Batch();
    for (const QString& file : batch.ListedFiles())
        batch.SetTicked(file, file == In("photo0.jpg"));
    batch.OutputFolder->setText(Q(folder / "out"));
    EXPECT_FALSE(batch.FormatOptions->isEnabled()); // same as source: each its own
    batch.Format->setCurrentIndex(batch.Format->findText(QStringLiteral("GIF")));
    ASSERT_TRUE(batch.FormatOptions->isEnabled());
    bool seen = false;
    // FormatOptions opens a modal dialog, so this callback runs inside its event loop: it checks
    // that the active modal widget is the previews form, picks 16 GIF colours and accepts.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TIOPreviewsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        seen = true;
        f->ListBox(TPreviewsPage::Gif, pfColors)->setCurrentText(QStringLiteral("16"));
        f->ButtonOK->click();
    });
    batch.FormatOptions->click();
    EXPECT_TRUE(seen);
    ASSERT_TRUE(RunToTheEnd(batch));
    TIEImageIO io;
    io.ReadFileParams((folder / "out" / "photo0-marked.gif").string());
    ASSERT_FALSE(io.AbortFlag);
    // 16 colours are written with 4 bits per sample.
    EXPECT_EQ(io.Params().BitsPerSample, 4);
}

} // namespace
} // namespace vellinor
