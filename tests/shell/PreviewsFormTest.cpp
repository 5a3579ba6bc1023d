// The options dialog on screen (offscreen platform): what it shows from the
// model, how its widgets pass changes on, the preview buttons, "&Apply", and
// the dialog opened through DoPreviews.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "shell/TIOPreviewsForm.h"
#include "shell/TImageViewWidget.h"
#include "tests/support/Codecs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vellinor {
namespace {

using testing::TCodecOverride;
using P = TPreviewsPage;

// Turns a UTF-8 literal into a QString, so expected captions with non-ASCII text compare exactly
// against the widgets' text.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Collects every item's text in list order. An empty combo box gives an empty list, so a whole
// list can be compared in one check.
QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

class PreviewsFormTest : public ::testing::Test {
protected:
    // Fills the 64 x 48 picture with a gradient rather than one colour. Red is x * 4 (0 to 252),
    // green is y * 5 (0 to 235) and blue is 90; for example, pixel (10, 3) is (40, 15, 90). Both
    // channels stay inside uint8_t.
    void SetUp() override {
        source.Setup(64, 48, ie24RGB);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                source.SetRGB(x, y,
                              TRGB{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 90});
    }
    // Each call replaces any earlier form. The setup points at the fixture's record and source.
    // Showing the form and then processing events lets its initial state settle before a test
    // inspects it.
    TIOPreviewsForm& Open(TIOPreviewsPages pages, bool lock = false, bool apply = false) {
        TIEPreviewsSetup setup;
        setup.Params = &record;
        setup.Source = &source;
        setup.Pages = pages;
        setup.LockPreview = lock;
        setup.ShowApplyButton = apply;
        form = std::make_unique<TIOPreviewsForm>(setup);
        form->show();
        QApplication::processEvents();
        return *form;
    }

    // The parameters the dialog reads at opening and writes back on OK or Apply. Tests check it
    // after the buttons are clicked.
    TIOParamsVals record;
    TIEBitmap source;
    // Declared after record and source, so it is destroyed before the two objects its setup points
    // at.
    std::unique_ptr<TIOPreviewsForm> form;
};

// Opens every page and checks tab order, captions, list contents, slider ranges, initial values,
// the lock box, button state and DPI-scaled sizes.
TEST_F(PreviewsFormTest, TheShortPagesWithTheirControlsAndCaptions) {
    TIOPreviewsForm& f = Open(ppgAll);
    EXPECT_EQ(f.windowTitle(), U("Parameters preview"));
    QStringList tabs;
    for (int i = 0; i < f.PageControl->count(); ++i)
        tabs << f.PageControl->tabText(i);
    // The first seven tabs and the remaining ones are compared separately.
    EXPECT_EQ(tabs.mid(0, 7),
              (QStringList{"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "JPEG2000"}));
    EXPECT_EQ(tabs.mid(7), (QStringList{"WebP", "HEIC", "AVIF", "JPEG XL"}));

    QStringList labels;
    for (QLabel* label : f.PageControl->findChildren<QLabel*>())
        labels << label->text();
    for (const char* caption : {"&Quality:", "&Compression:", "C&olors:", "&Colors:", "&Rate:",
                                "Original size:", "Compressed size:"})
        EXPECT_TRUE(labels.contains(U(caption))) << caption;

    EXPECT_EQ(Items(f.ListBox(P::Gif, pfColors)),
              (QStringList{"B/W", "4", "8", "16", "32", "64", "128", "256"}));
    EXPECT_EQ(Items(f.ListBox(P::Bmp, pfColors)),
              (QStringList{"B/W", "16", "256", "16M", "16M (32bit)"}));
    EXPECT_EQ(Items(f.ListBox(P::Pcx, pfCompression)), (QStringList{"UNCOMPRESSED", "RLE"}));
    EXPECT_EQ(Items(f.ListBox(P::Png, pfColors)), (QStringList{"B/W", "256", "16M"}));
    EXPECT_EQ(Items(f.ListBox(P::Tiff, pfColors)), (QStringList{"2", "16", "256", "16777216"}));
    EXPECT_EQ(f.TrackBar(P::Jpeg, pfQuality)->maximum(), 100);
    EXPECT_EQ(f.TrackBar(P::Jpeg2000, pfRate)->maximum(), 1000);
    EXPECT_EQ(f.Edit(P::Jpeg, pfQuality)->text(), U("80"));
    EXPECT_EQ(f.Edit(P::Jpeg2000, pfRate)->text(), U("1000"));
    // The 9216 bytes are 64 pixels at three bytes each (192 bytes per row), times 48 rows.
    EXPECT_EQ(f.OriginalSizeLabel(P::Bmp)->text(), U("9216 bytes")); // 192 x 48
    EXPECT_EQ(f.CompressedSizeLabel(P::Bmp)->text(), U("---"));

    EXPECT_EQ(f.CheckLockPreview->text(), U("Lock Preview"));
    EXPECT_EQ(f.CheckLockPreview->toolTip(),
              U("Automatically updates your preview with the changes you have selected"));
    EXPECT_FALSE(f.CheckLockPreview->isChecked());
    EXPECT_TRUE(f.ButtonPreview->isEnabled());
    EXPECT_FALSE(f.ButtonApply->isVisible());
    EXPECT_EQ(f.ButtonPreview->text(), U("&Preview"));

    // Heights scale from values designed for 96 dpi, with truncating integer division. At 96 dpi
    // the page control is 122 and the form 360. At 144 dpi they are 183 and 540.
    const int ppi = int(f.screen()->logicalDotsPerInch());
    EXPECT_EQ(f.PageControl->height(), ppi * 122 / 96);
    EXPECT_EQ(f.height(), ppi * 360 / 96);
    EXPECT_EQ(f.SourceView().ChessboardSize(), 12);
    EXPECT_EQ(f.ResultView().ChessboardSize(), 12);
    EXPECT_EQ(f.SourceView().BackgroundStyle, iebsChessboard);
    EXPECT_EQ(f.SourceView().CurrentBitmap().Width(), 64);
}

// Even though TIFF comes first among the chosen pages, FileFormat picks the PNG tab. A page that
// was not asked for has no tab (-1) and no widgets (nullptr).
TEST_F(PreviewsFormTest, OnlyTheChosenPageShowsAndFileFormatPicksTheFirst) {
    record.FileFormat = iofPNG;
    TIOPreviewsForm& f = Open(ppgTiff | ppgPng);
    ASSERT_EQ(f.PageControl->count(), 2);
    EXPECT_EQ(f.PageControl->tabText(f.PageControl->currentIndex()), U("PNG"));
    EXPECT_EQ(f.TabOf(P::Jpeg), -1);
    EXPECT_EQ(f.ListBox(P::Jpeg, pfQuality), nullptr);
}

// Choosing G4FAX forces the colours to 2. Choosing 256 colours moves compression back to
// UNCOMPRESSED. Choosing JPEG compression forces 16777216 colours.
TEST_F(PreviewsFormTest, TheTiffListsFollowTheirTies) {
    TIOPreviewsForm& f = Open(ppgTiff);
    QComboBox* compression = f.ListBox(P::Tiff, pfCompression);
    QComboBox* colors = f.ListBox(P::Tiff, pfColors);
    compression->setCurrentText(U("G4FAX"));
    EXPECT_EQ(colors->currentText(), U("2"));
    colors->setCurrentText(U("256"));
    EXPECT_EQ(compression->currentText(), U("UNCOMPRESSED"));
    compression->setCurrentText(U("JPEG"));
    EXPECT_EQ(colors->currentText(), U("16777216"));
}

// While the keep box is ticked, the quality edit and slider are greyed. Clearing the box
// re-enables them, and OK writes both the flag and the new quality.
TEST_F(PreviewsFormTest, KeepingTheBlocksGreysTheQuality) {
    record.JpegKeepBlocks = true; // a picture read from a JPEG
    TIOPreviewsForm& f = Open(ppgJpeg);
    QCheckBox* keep = f.Check(P::Jpeg, pfKeepBlocks);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->text(), U("&Keep original quality outside the mark"));
    EXPECT_TRUE(keep->isChecked());
    EXPECT_FALSE(f.Edit(P::Jpeg, pfQuality)->isEnabled());
    EXPECT_FALSE(f.TrackBar(P::Jpeg, pfQuality)->isEnabled());
    keep->setChecked(false);
    EXPECT_TRUE(f.Edit(P::Jpeg, pfQuality)->isEnabled());
    f.TrackBar(P::Jpeg, pfQuality)->setValue(45);
    f.ButtonOK->click();
    EXPECT_FALSE(record.JpegKeepBlocks);
    EXPECT_EQ(record.JpegQuality, 45);
}

// Moving the slider updates the edit. Text that is not a number stays visible but counts as 50, in
// both the slider and the model.
TEST_F(PreviewsFormTest, EditAndTrackBarStayTogether) {
    TIOPreviewsForm& f = Open(ppgJpeg);
    QLineEdit* edit = f.Edit(P::Jpeg, pfQuality);
    QSlider* trackBar = f.TrackBar(P::Jpeg, pfQuality);
    trackBar->setValue(35);
    EXPECT_EQ(edit->text(), U("35"));
    edit->selectAll();
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text(), U("abc")); // what is typed stays
    EXPECT_EQ(trackBar->value(), 50);  // and counts as 50
    EXPECT_EQ(f.Model().Value(P::Jpeg, pfQuality), 50);
}

// After "100" is typed, one more "0" makes "1000", which is out of range. The model keeps 100, the
// edit goes back to it, and the tooltip names the range; the tooltip is empty while the value is
// valid.
TEST_F(PreviewsFormTest, ANumberOutsideTheRangeIsRefusedWithTheRange) {
    TIOPreviewsForm& f = Open(ppgJpeg);
    QLineEdit* edit = f.Edit(P::Jpeg, pfQuality);
    edit->selectAll();
    QTest::keyClicks(edit, "100");
    ASSERT_EQ(f.Model().Value(P::Jpeg, pfQuality), 100);
    EXPECT_TRUE(edit->toolTip().isEmpty());
    QTest::keyClicks(edit, "0"); // 1000
    EXPECT_EQ(f.Model().Value(P::Jpeg, pfQuality), 100);
    EXPECT_EQ(edit->text(), U("100")) << "the edit shows the value in force";
    EXPECT_EQ(f.TrackBar(P::Jpeg, pfQuality)->value(), 100);
    EXPECT_EQ(edit->toolTip(), U("from 0 to 100"));
}

// Without the lock, a change leaves the size label at "---" and the result view empty until
// Preview is clicked. Sixteen colours give an 8-bit palette result, and the progress bar is back
// at 0 afterwards. Ticking the lock disables Preview, and each later change recomputes at once.
TEST_F(PreviewsFormTest, WithoutLockPreviewOnlyThePreviewButtonComputes) {
    TIOPreviewsForm& f = Open(ppgBmp);
    f.ListBox(P::Bmp, pfColors)->setCurrentText(U("16"));
    EXPECT_EQ(f.CompressedSizeLabel(P::Bmp)->text(), U("---"));
    EXPECT_TRUE(f.ResultView().IsEmptyImage());
    f.ButtonPreview->click();
    EXPECT_NE(f.CompressedSizeLabel(P::Bmp)->text(), U("---"));
    EXPECT_TRUE(f.CompressedSizeLabel(P::Bmp)->text().endsWith(U(" bytes")));
    EXPECT_EQ(f.ResultView().CurrentBitmap().PixelFormat(), ie8p);
    EXPECT_EQ(f.ResultView().CurrentBitmap().Width(), 64);
    EXPECT_EQ(f.ProgressBar->value(), 0);

    f.CheckLockPreview->click();
    EXPECT_FALSE(f.ButtonPreview->isEnabled());
    f.ListBox(P::Bmp, pfColors)->setCurrentText(U("B/W"));
    EXPECT_EQ(f.ResultView().CurrentBitmap().PixelFormat(), ie1g); // recomputed at once
}

// Opening with the lock on computes the preview before any change.
TEST_F(PreviewsFormTest, LockedAtOpeningThePreviewIsThereFromTheStart) {
    TIOPreviewsForm& f = Open(ppgBmp, true);
    EXPECT_TRUE(f.CheckLockPreview->isChecked());
    EXPECT_FALSE(f.ButtonPreview->isEnabled());
    EXPECT_NE(f.CompressedSizeLabel(P::Bmp)->text(), U("---"));
    EXPECT_FALSE(f.ResultView().IsEmptyImage());
}

// TCodecOverride replaces the JPEG codec with an empty one for as long as noJpeg lives. A preview
// then only changes the title, but the fields stay usable and OK still writes the values and the
// format.
TEST_F(PreviewsFormTest, AMissingWriterShowsTheCaptionAndKeepsTheFieldsEditable) {
    const TCodecOverride noJpeg(iofJPEG, TIECodec{});
    TIOPreviewsForm& f = Open(ppgJpeg);
    f.ButtonPreview->click();
    EXPECT_EQ(f.windowTitle(), U("Result can not be shown but parameters may be entered"));
    EXPECT_EQ(f.CompressedSizeLabel(P::Jpeg)->text(), U("---"));
    EXPECT_TRUE(f.Edit(P::Jpeg, pfQuality)->isEnabled());
    f.TrackBar(P::Jpeg, pfQuality)->setValue(60);
    f.ButtonOK->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(record.JpegQuality, 60);
    EXPECT_EQ(record.FileFormat, iofJPEG);
}

// Apply writes the record and the format without closing, and stays disabled until the next
// change. Cancel then leaves the record as Apply wrote it, so the "16" colours chosen afterwards
// never reach BitsPerSample.
TEST_F(PreviewsFormTest, ApplyWritesAndWaitsForTheNextChange) {
    TIOPreviewsForm& f = Open(ppgPcx, false, true);
    EXPECT_TRUE(f.ButtonApply->isVisible());
    f.ListBox(P::Pcx, pfCompression)->setCurrentText(U("UNCOMPRESSED"));
    f.ButtonApply->click();
    EXPECT_EQ(record.PcxCompression, 0);
    EXPECT_EQ(record.FileFormat, iofPCX);
    EXPECT_FALSE(f.ButtonApply->isEnabled());
    EXPECT_TRUE(f.isVisible()); // Apply does not close
    f.ListBox(P::Pcx, pfColors)->setCurrentText(U("16"));
    EXPECT_TRUE(f.ButtonApply->isEnabled());
    f.ButtonCancel->click();
    EXPECT_EQ(record.BitsPerSample, 8); // what came after Apply is not written
}

// InstallPreviewsForm makes DoPreviews show this form. A zero-delay timer fires inside DoPreviews'
// modal loop, where the form is the active modal widget. A failed ASSERT there only leaves the
// lambda, and the seen flag catches that case. Sixteen colours give 4 bits per sample.
TEST_F(PreviewsFormTest, DoPreviewsRunsTheFormModally) {
    InstallPreviewsForm();
    TIEImageIO io;
    io.IEBitmap()->CopyFrom(source);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TIOPreviewsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        seen = true;
        EXPECT_EQ(f->PageControl->count(), 1);
        f->ListBox(P::Gif, pfColors)->setCurrentText(U("16"));
        f->ButtonOK->click();
    });
    EXPECT_TRUE(io.DoPreviews(ppgGif));
    EXPECT_TRUE(seen);
    EXPECT_EQ(io.Params().BitsPerSample, 4);
    EXPECT_EQ(io.Params().FileFormat, iofGIF);

    // Closing through the window box returns false and leaves FileFormat at the GIF from the first
    // run.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TIOPreviewsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->close(); // the window's close box: like Cancel
    });
    EXPECT_FALSE(io.DoPreviews(ppgJpeg));
    EXPECT_EQ(io.Params().FileFormat, iofGIF);
}

// The first pass expects the box to open unticked, ticks it and cancels. The second pass expects
// it ticked, clears it and cancels. After each pass, the ioppDefaultLockPreview bit follows what
// was left.
TEST_F(PreviewsFormTest, LockPreviewAsLeftBecomesTheNextDefault) {
    InstallPreviewsForm();
    TIEImageIO io;
    io.IEBitmap()->CopyFrom(source);
    for (bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "ticked" : "cleared");
        bool shownLocked = !lock;
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TIOPreviewsForm*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            shownLocked = f->CheckLockPreview->isChecked();
            f->CheckLockPreview->setChecked(lock);
            f->ButtonCancel->click(); // kept whichever button closes the dialog
        });
        io.DoPreviews(ppgJpeg);
        EXPECT_EQ(shownLocked, !lock); // it opened as the last one left it
        EXPECT_EQ((io.PreviewsParams & ioppDefaultLockPreview) != 0, lock);
    }
}

} // namespace
} // namespace vellinor
