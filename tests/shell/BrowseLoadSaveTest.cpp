// Browsing, loading and saving in the main window under the offscreen
// platform: the folder tree and the masked file list, the load handler with
// its caption, status panels, enable rules and failure messages, and the save
// flow through a stand-in save dialog and the real options dialog.

#include "image/ApplyOrientation.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/JpegBlockPatch.h"
#include "platform/Stream.h"
#include "shell/SavePictureDialog.h"
#include "shell/TFileListBox.h"
#include "shell/TIOPreviewsForm.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"
#include "tests/shell/FakeSaveDialog.h"
#include "tests/support/Codecs.h"
#include "tests/support/ScratchFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;
using testing::CodecOf;
using testing::TCodecOverride;
using testing::TFakeSaveDialog;
using testing::WriterOutput;

// Wraps a UTF-8 literal so expectations with non-ASCII text, such as the message prefixes below,
// compare equal to the QStrings the window produces.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Collects the options dialog's tab captions in tab order; the save tests compare this list with
// the single page they expect the chosen format to open.
QStringList TabTexts(const TIOPreviewsForm& options) {
    QStringList tabs;
    for (int i = 0; i < options.PageControl->count(); ++i)
        tabs << options.PageControl->tabText(i);
    return tabs;
}

// Converts through the narrow std::string form of the path, so results compare directly with the
// paths the form and list report.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Reads the whole file as bytes; if the file cannot be opened, the stream fails at once and the
// result is an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Binary mode writes the text byte for byte, and an existing file is truncated first, so a later
// read sees only this text.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A BMP file of a size, with a few colours in it.
void WriteBmp(const fs::path& path, int width, int height) {
    // The bitmap belongs to the TIEImageIO, so saving through io writes exactly the pixels set
    // below.
    TIEImageIO io;
    TIEBitmap& bitmap = *io.IEBitmap();
    bitmap.Setup(width, height, ie24RGB);
    // Only every (height/8)-th row is painted, which keeps large pictures cheap: height 2000
    // paints rows 0, 250, …, 1750, height 20 steps by 2, and height 5 gives 5/8 = 0, which
    // std::max raises to 1. Red takes x truncated to a byte, so at width 3000 it wraps every 256
    // columns.
    for (int y = 0; y < height; y += std::max(1, height / 8))
        for (int x = 0; x < width; ++x)
            bitmap.SetRGB(x, y, TRGB{static_cast<uint8_t>(x), 40, static_cast<uint8_t>(y)});
    io.SaveFile(path.string());
    // An ASSERT in a void helper only returns from the helper, so the calling test continues after
    // a failed write.
    ASSERT_FALSE(io.AbortFlag);
}

// A writer for a format whose codec is not built yet: it writes a marker
// with the colour fields, so the file shows which writer ran with what.
class TStandInWriter {
public:
    // When the format's codec already has a writer, nothing is overridden and the real writer
    // runs. Otherwise a copy of the codec gets a writer that records the format id, bits per
    // sample, samples per pixel and bitmap width, such as "writer <id> 8x3 40" for a 40-pixel-wide
    // RGB picture.
    explicit TStandInWriter(TIOFormatId format) {
        if (CodecOf(format).Write) return;
        TIECodec codec = CodecOf(format);
        codec.Write = [format](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                               TIOProgressRec&) {
            const std::string marker =
                "writer " + std::to_string(format) + " " + std::to_string(params.BitsPerSample) +
                "x" + std::to_string(params.SamplesPerPixel) + " " + std::to_string(bitmap.Width());
            // Only the marker's characters are written, with no terminator, so the file's bytes
            // are the marker text and nothing more.
            stream.WriteExact(marker.data(), static_cast<int64_t>(marker.size()));
        };
        // The override object is kept for as long as this TStandInWriter exists, so a test's local
        // instance covers every save made in that test.
        fOverride.emplace(format, std::move(codec));
    }

private:
    // Stays empty when the codec's own writer is used.
    std::optional<TCodecOverride> fOverride;
};

class BrowseLoadSaveTest : public ::testing::Test {
protected:
    // The settings file lives in the scratch folder, so each test starts from its own settings.
    // Reported errors are collected instead of shown, which lets tests count them and compare
    // their text.
    void SetUp() override {
        form = std::make_unique<TFormMain>((folder / "vellinor.ini").string());
        form->ReportError = [this](const QString& m) { errors << m; };
        auto dialog = std::make_unique<TFakeSaveDialog>();
        // The raw pointer must be taken before the move, because ownership passes to the form; the
        // pointer stays valid for as long as the form is alive.
        saveDialog = dialog.get();
        form->SavePictureDialog1 = std::move(dialog);
        // Showing the window and running pending events lays out the widgets, which the visibility
        // checks and the item rectangles used by the click test depend on.
        form->show();
        QApplication::processEvents();
    }
    // The form is destroyed here, while the scratch folder holding its settings file still exists;
    // member order would also destroy folder after form.
    void TearDown() override { form.reset(); }

    // Selects a folder in the tree and a file in the list, as the user would.
    void Open(const fs::path& file) {
        // These ASSERTs end only this helper, so a failed selection shows up as a failure but the
        // calling test goes on.
        ASSERT_TRUE(form->ShellTreeView1->SelectPath(Q(file.parent_path())));
        ASSERT_TRUE(form->FileListBox1->SelectFile(Q(file.filename())));
    }
    // Returns the item texts in the list's own order, so comparisons also check the sorting.
    QStringList Listed() const {
        QStringList names;
        for (int i = 0; i < form->FileListBox1->count(); ++i)
            names << form->FileListBox1->item(i)->text();
        return names;
    }
    // In these tests panel 0 holds the selected or saved file name, panel 1 the last message and
    // panel 2 the picture size as "W x H".
    QString Panel(int i) const { return form->StatusPanels[i]->text(); }

    // Runs act on the options dialog once it shows; false when it never did.
    void WhenOptionsShow(std::function<void(TIOPreviewsForm&)> act) {
        // The flag is cleared first so a true left over from an earlier save cannot pass a later
        // check.
        optionsShown = false;
        // A zero-delay timer fires once the event loop runs again, which happens inside the modal
        // dialog's own loop. It must therefore be queued before the click that opens the dialog.
        // If no TIOPreviewsForm is active when it fires, act is skipped and optionsShown stays
        // false.
        QTimer::singleShot(0, [this, act] {
            auto* options = qobject_cast<TIOPreviewsForm*>(QApplication::activeModalWidget());
            if (options == nullptr) return;
            optionsShown = true;
            act(*options);
        });
    }
    // The click runs the whole save flow synchronously: the fake dialog answers with Name and Row,
    // and any options dialog is handled by a timer queued earlier.
    void Save(const fs::path& file, int row) {
        saveDialog->Name = Q(file);
        saveDialog->Row = row;
        form->ButtonSaveAs->click();
    }

    // Declared first, so the folder exists before the form opens its settings file and is removed
    // only after the form is destroyed.
    testing::TScratchFolder folder{"vellinor-browse"};
    std::unique_ptr<TFormMain> form;
    TFakeSaveDialog* saveDialog = nullptr;
    QStringList errors;
    bool optionsShown = false;
};

// Twenty-four files are made, and only the twenty readable extensions are expected back. c.txt,
// noext, u.psd and the dot-prefixed file drop out.
TEST_F(BrowseLoadSaveTest, AFolderListsExactlyTheMaskedFilesByName) {
    for (const char* name :
         {"photo.JPG", "b.tif", "a.png",  "c.txt",  "d.jpeg", "E.Bmp", ".hidden.jpg", "noext",
          "f.jp2",     "g.dcm", "h.emf",  "i.wmf",  "j.cur",  "k.ico", "l.pcx",       "m.gif",
          "n.tiff",    "o.jpe", "p.webp", "q.HEIC", "r.avif", "s.jxl", "t.heif",      "u.psd"})
        WriteText(folder / name, "x");
    // A directory whose name has a listed extension must not show up as a file, and the
    // dot-prefixed directory must not appear in the tree.
    fs::create_directories(folder / "folder.jpg");
    fs::create_directories(folder / ".hiddenfolder");
    ASSERT_TRUE(form->ShellTreeView1->SelectPath(Q(folder)));
    EXPECT_EQ(form->FileListBox1->Directory(), Q(folder));
    // Every extension of every format the window reads (not PSD, which is
    // only listed in the registry).
    EXPECT_EQ(Listed(),
              (QStringList{"a.png",  "b.tif",     "d.jpeg", "E.Bmp",  "f.jp2", "g.dcm",  "h.emf",
                           "i.wmf",  "j.cur",     "k.ico",  "l.pcx",  "m.gif", "n.tiff", "o.jpe",
                           "p.webp", "photo.JPG", "q.HEIC", "r.avif", "s.jxl", "t.heif"}));
    EXPECT_EQ(form->FileListBox1->currentRow(), -1); // listing loads nothing
    EXPECT_TRUE(form->CurrentFile().isEmpty());

    // The tree shows the folder, not the hidden one; the list follows the tree.
    QTreeWidgetItem* node = form->ShellTreeView1->currentItem();
    // After expanding, the only child is folder.jpg: files are not tree nodes and the dot-prefixed
    // directory is left out.
    node->setExpanded(true);
    ASSERT_EQ(node->childCount(), 1);
    EXPECT_EQ(node->child(0)->text(0), U("folder.jpg"));
    form->ShellTreeView1->setCurrentItem(node->child(0));
    // folder.jpg is empty, so following the tree leaves the list empty.
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BrowseLoadSaveTest, TheTreeStartsAtHomeAndRootAndARightClickSelects) {
    TShellTreeView& tree = *form->ShellTreeView1;
    // Exactly two roots are expected; the first starts expanded, and the second is the file-system
    // root "/".
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree.topLevelItem(1)->text(0), U("/"));
    tree.topLevelItem(1)->setExpanded(true);
    ASSERT_GT(tree.topLevelItem(1)->childCount(), 0);
    QTreeWidgetItem* target = tree.topLevelItem(1)->child(0);
    // Events are processed so the newly expanded children get a layout; without it visualItemRect
    // could be empty and the click would miss.
    QApplication::processEvents();
    const QRect at = tree.visualItemRect(target);
    ASSERT_FALSE(at.isEmpty());
    // A right button click, not a left one, is expected to make the clicked node current.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, at.center());
    EXPECT_EQ(tree.currentItem(), target);
    // The selected path joins the root and the child's name, so a child named X gives "/X".
    EXPECT_EQ(tree.SelectedPath(), U("/") + target->text(0));
}

TEST_F(BrowseLoadSaveTest, SelectingAFileSetsCaptionAndPanelZero) {
    WriteText(folder / "photo.JPG", "not a picture");
    Open(folder / "photo.JPG");
    EXPECT_EQ(form->CurrentFile(), Q(folder / "photo.JPG"));
    // The caption names the folder with a trailing slash, not the file; panel 0 carries the bare
    // file name.
    EXPECT_EQ(form->windowTitle(), U("Vellinor - ") + Q(folder) + U("/"));
    EXPECT_EQ(Panel(0), U("photo.JPG"));
    // It cannot be read: the user is told, naming the file.
    ASSERT_EQ(errors.size(), 1);
    // Only the start is checked, the fixed prefix and the full path, because the reason that
    // follows comes from the reader.
    EXPECT_TRUE(errors[0].startsWith(U("无法打开文件 ") + Q(folder / "photo.JPG")))
        << errors[0].toStdString();
    EXPECT_EQ(Panel(1), errors[0]);
    // The message must fit on one line, since panel 1 repeats it word for word.
    EXPECT_FALSE(errors[0].contains(QLatin1Char('\n')));
}

TEST_F(BrowseLoadSaveTest, LoadingShowsTheSizeAndEnablesTheButtons) {
    WriteBmp(folder / "big.bmp", 3000, 2000);
    Open(folder / "big.bmp");
    // 3000 x 2000 is large enough that the view zooms below 100 percent to fit, while the bitmap
    // keeps its full width.
    EXPECT_EQ(Panel(2), U("3000 x 2000"));
    EXPECT_TRUE(form->ButtonAddCopyright->isEnabled());
    EXPECT_TRUE(form->ButtonSaveAs->isEnabled());
    EXPECT_FALSE(form->ProgressBar->isVisible());
    // The bar resets to 0 once progress reaches 100, as the next test shows directly.
    EXPECT_EQ(form->ProgressBar->value(), 0); // back to 0 at 100
    EXPECT_LT(form->ImageVect().Zoom(), 100); // fitted
    EXPECT_EQ(form->ImageVect().CurrentBitmap().Width(), 3000);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(Panel(1).isEmpty());
}

TEST_F(BrowseLoadSaveTest, ProgressFollowsTheViewAndFallsBackToZero) {
    form->ImageVectProgress(42);
    EXPECT_EQ(form->ProgressBar->value(), 42);
    form->ImageVectProgress(100);
    // 100 counts as finished and is shown as 0, not as a full bar.
    EXPECT_EQ(form->ProgressBar->value(), 0);
}

TEST_F(BrowseLoadSaveTest, AFailedLoadKeepsThePreviousPictureAndSaysSo) {
    WriteBmp(folder / "good.bmp", 30, 20);
    WriteText(folder / "bad.bmp", "XX not a bitmap at all, but long enough");
    Open(folder / "good.bmp");
    ASSERT_EQ(Panel(2), U("30 x 20"));
    // A failed load must leave the earlier 30 x 20 picture, its pixel format, its size panel and
    // the enabled save button in place; only panel 0 follows the selection.
    form->FileListBox1->SelectFile(U("bad.bmp"));
    EXPECT_EQ(Panel(0), U("bad.bmp"));
    EXPECT_EQ(form->ImageVect().CurrentBitmap().Width(), 30);
    EXPECT_EQ(form->ImageVect().CurrentBitmap().PixelFormat(), ie24RGB);
    EXPECT_EQ(Panel(2), U("30 x 20"));
    EXPECT_TRUE(form->ButtonSaveAs->isEnabled());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], U("无法打开文件 ") + Q(folder / "bad.bmp") + U(": not a BMP file"));

    // A file that cannot be opened at all gives the system's reason.
    fs::create_directories(folder / "locked.bmp");
    // SetDirectory rebuilds the listing, which leaves the directory out, so the item is added by
    // hand with its full path in Qt::UserRole.
    form->FileListBox1->SetDirectory(Q(folder));  // directories are not listed ...
    form->FileListBox1->addItem(U("locked.bmp")); // ... so put one in by hand
    form->FileListBox1->item(form->FileListBox1->count() - 1)
        ->setData(Qt::UserRole, Q(folder / "locked.bmp"));
    // Changing the current row starts the load; only the prefix, path and ": " are checked because
    // the reason text comes from the system.
    form->FileListBox1->setCurrentRow(form->FileListBox1->count() - 1);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].startsWith(U("无法打开文件 ") + Q(folder / "locked.bmp") + U(": ")))
        << errors[1].toStdString();
    EXPECT_EQ(form->ImageVect().CurrentBitmap().Width(), 30);
}

TEST_F(BrowseLoadSaveTest, APartialPictureIsShownWithTheMessage) {
    TIECodec partial = CodecOf(iofPCX);
    // This reader fills a 7 x 5 picture, reports 3 of 5 rows read and aborts, which the window
    // treats as a partial picture rather than a failure.
    partial.Read = [](TStream&, TIEBitmap& bitmap, TIOParamsVals&, TIOProgressRec& progress,
                      TIEReadOptions&) {
        bitmap.Setup(7, 5, ie24RGB);
        progress.Truncated(3, 5);
        progress.Abort();
    };
    // The override applies only while pcx is in scope, which is the rest of this test.
    const TCodecOverride pcx(iofPCX, partial);
    WriteBmp(folder / "good.bmp", 30, 20);
    WriteText(folder / "cut.pcx", "whatever");
    Open(folder / "good.bmp");
    form->FileListBox1->SelectFile(U("cut.pcx"));
    // Unlike a failed load, the partial picture replaces the previous one, and the size panel
    // follows it.
    EXPECT_EQ(Panel(2), U("7 x 5"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], U("文件不完整 ") + Q(folder / "cut.pcx") + U(": truncated: 3 of 5 rows"));
    EXPECT_EQ(Panel(1), errors[0]);
}

TEST_F(BrowseLoadSaveTest, AFileGoneSinceListingChangesOnlyCaptionAndPanelZero) {
    WriteBmp(folder / "good.bmp", 30, 20);
    WriteBmp(folder / "gone.bmp", 8, 8);
    Open(folder / "good.bmp");
    // The list is not refreshed after the removal, so the stale name can still be selected.
    fs::remove(folder / "gone.bmp");
    form->FileListBox1->SelectFile(U("gone.bmp"));
    EXPECT_EQ(Panel(0), U("gone.bmp"));
    EXPECT_EQ(Panel(2), U("30 x 20"));
    // A vanished file reports nothing and keeps the previous picture's size; only panel 0 changes.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BrowseLoadSaveTest, ThePcxRowWritesAPcxAfterThePcxPageIsConfirmed) {
    const TStandInWriter pcxWriter(iofPCX);
    WriteBmp(folder / "photo.bmp", 40, 30);
    Open(folder / "photo.bmp");
    QStringList pages;
    WhenOptionsShow([&](TIOPreviewsForm& options) {
        pages = TabTexts(options);
        options.ButtonOK->click();
    });
    // Rows count from 1 in filter order (GIF, JPEG, BMP, PCX, PNG, TIF, JP2), so row 4 is PCX.
    Save(folder / "photo.pcx", 4);
    EXPECT_TRUE(optionsShown);
    EXPECT_EQ(pages, QStringList{"PCX"});
    ASSERT_TRUE(fs::exists(folder / "photo.pcx"));
    TIEImageIO& io = *form->ImageVect().AttachedIO();
    // The file is compared with WriterOutput for the shown bitmap, the attached parameters and
    // PCX, so it must be exactly what the writer registered above produced.
    EXPECT_EQ(ReadAll(folder / "photo.pcx"),
              WriterOutput(form->ImageVect().CurrentBitmap(), io.Params(), iofPCX));
    EXPECT_EQ(Panel(0), U("photo.pcx"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BrowseLoadSaveTest, TheTypedExtensionDecidesTheFormatAndItsPage) {
    WriteBmp(folder / "photo.bmp", 40, 30);
    Open(folder / "photo.bmp");
    QStringList pages;
    WhenOptionsShow([&](TIOPreviewsForm& options) {
        pages = TabTexts(options);
        options.TrackBar(TPreviewsPage::Jpeg, pfQuality)->setValue(61);
        options.ButtonOK->click();
    });
    // Row 1 picks GIF, but the ".jpg" name wins, so the JPEG page is offered and the file is
    // written as JPEG.
    Save(folder / "x.jpg", 1); // the GIF row, a JPEG name
    EXPECT_TRUE(optionsShown);
    EXPECT_EQ(pages, QStringList{"JPEG"});
    TIEImageIO& io = *form->ImageVect().AttachedIO();
    EXPECT_EQ(io.Params().FileFormat, iofJPEG);
    ASSERT_TRUE(fs::exists(folder / "x.jpg"));
    const std::vector<uint8_t> written = ReadAll(folder / "x.jpg");
    ASSERT_GE(written.size(), 2u);
    // 0xFF 0xD8 is the JPEG start-of-image marker, and the quality read back must equal the 61 set
    // on the page.
    EXPECT_EQ(written[0], 0xFF); // a JPEG, at the page's quality
    EXPECT_EQ(written[1], 0xD8);
    EXPECT_EQ(ReadJpegSourceFacts(written).Quality, 61);
    // The new file is listed, and the loaded picture stays selected.
    EXPECT_TRUE(Listed().contains(U("x.jpg")));
    // Saving refreshes the list so the new file appears, while the selection stays on the loaded
    // picture.
    EXPECT_EQ(form->FileListBox1->FileName(), Q(folder / "photo.bmp"));

    // A name without an extension keeps to the chosen row.
    WhenOptionsShow([&](TIOPreviewsForm& options) {
        pages = TabTexts(options);
        options.ButtonCancel->click();
    });
    // With no extension to go by, row 1 decides, so the GIF page opens; Cancel keeps anything from
    // being written.
    Save(folder / "noext", 1);
    EXPECT_EQ(pages, QStringList{"GIF"});
}

TEST_F(BrowseLoadSaveTest, TheSaveDialogStartsBesideThePictureInItsOwnFormat) {
    struct Case {
        const char* file;
        const char* name;
        int row;
    } cases[] = {{"photo.jpeg", "photo-marked.jpeg", 2},
                 {"scan.TIF", "scan-marked.TIF", 6},
                 {"icon.ico", "icon-marked.png", 5},
                 {"a.b.gif", "a.b-marked.gif", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TSaveSuggestion s = SuggestSaveOf(Q(folder / c.file));
        EXPECT_EQ(s.Folder, Q(folder));
        EXPECT_EQ(s.Name, U(c.name));
        EXPECT_EQ(s.Row, c.row);
    }
    WriteBmp(folder / "photo.bmp", 40, 30);
    Open(folder / "photo.bmp");
    // With Confirm off, the fake dialog only records what it was offered; photo.bmp yields
    // "photo-marked.bmp" on the Bitmaps row, 3.
    saveDialog->Confirm = false;
    form->ButtonSaveAs->click();
    EXPECT_EQ(saveDialog->SuggestedFolder, Q(folder));
    EXPECT_EQ(saveDialog->SuggestedName, U("photo-marked.bmp"));
    EXPECT_EQ(saveDialog->SuggestedRow, 3);
}

TEST_F(BrowseLoadSaveTest, CancelInTheOptionsDialogWritesNothing) {
    WriteBmp(folder / "photo.bmp", 40, 30);
    Open(folder / "photo.bmp");
    WhenOptionsShow([](TIOPreviewsForm& options) {
        options.TrackBar(TPreviewsPage::Jpeg, pfQuality)->setValue(10);
        options.ButtonCancel->click();
    });
    Save(folder / "out.jpg", 2);
    EXPECT_TRUE(optionsShown);
    EXPECT_FALSE(fs::exists(folder / "out.jpg"));
    // The quality of 10 set before Cancel is dropped, and the attached parameters keep 80.
    EXPECT_EQ(form->ImageVect().AttachedIO()->Params().JpegQuality, 80);
    EXPECT_EQ(Panel(0), U("photo.bmp"));
    EXPECT_TRUE(errors.isEmpty());

    // Cancelling the save dialog shows no options dialog at all.
    saveDialog->Confirm = false;
    WhenOptionsShow([](TIOPreviewsForm& options) { options.ButtonCancel->click(); });
    form->ButtonSaveAs->click();
    QApplication::processEvents();
    EXPECT_FALSE(optionsShown);
}

TEST_F(BrowseLoadSaveTest, AFailedSaveLeavesTheOldFileAndSaysSo) {
    WriteBmp(folder / "photo.bmp", 40, 30);
    WriteText(folder / "keep.bmp", "the old file");
    Open(folder / "photo.bmp");
    TIECodec failing = CodecOf(iofBMP);
    // This writer puts 7 bytes into the stream and then aborts, so the save fails partway through.
    failing.Write = [](TStream& stream, TIEBitmap&, TIOParamsVals&, TIOProgressRec& progress) {
        stream.WriteExact("BM half", 7);
        progress.Abort();
    };
    {
        const TCodecOverride bmp(iofBMP, failing);
        WhenOptionsShow([](TIOPreviewsForm& options) { options.ButtonOK->click(); });
        Save(folder / "keep.bmp", 3);
    }
    EXPECT_TRUE(optionsShown);
    const std::vector<uint8_t> old = {'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    // The twelve bytes of "the old file" must still be there: the 7 bytes from the failed writer
    // never replace the existing file.
    EXPECT_EQ(ReadAll(folder / "keep.bmp"), old);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], U("无法保存文件 ") + Q(folder / "keep.bmp") + U(": the writer failed"));
    EXPECT_EQ(Panel(1), errors[0]);
    EXPECT_EQ(Panel(0), U("photo.bmp")); // not the name that was not written

    // A name no writer takes: nothing is created, and the reason is given.
    WhenOptionsShow([](TIOPreviewsForm& options) { options.ButtonOK->click(); });
    // ".xyz" maps to no writer, so the reason is the fixed unsupported-format text and no file is
    // created.
    Save(folder / "photo.xyz", 3);
    EXPECT_FALSE(fs::exists(folder / "photo.xyz"));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[1], U("无法保存文件 ") + Q(folder / "photo.xyz") + U(": 不支持此文件格式"));

    // And a folder that does not exist gives the system's reason.
    WhenOptionsShow([](TIOPreviewsForm& options) { options.ButtonOK->click(); });
    // The missing "no" subfolder makes the write fail with a system reason, so only the prefix,
    // path and ": " are checked.
    Save(folder / "no" / "such.bmp", 3);
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[2].startsWith(U("无法保存文件 ") + Q(folder / "no" / "such.bmp") + U(": ")))
        << errors[2].toStdString();
}

TEST_F(BrowseLoadSaveTest, ASuccessfulSaveNamesTheFileAndKeepsTheCurrentFile) {
    WriteBmp(folder / "photo.bmp", 40, 30);
    Open(folder / "photo.bmp");
    WhenOptionsShow([](TIOPreviewsForm& options) {
        // Compression index 1 and colours index 2 are expected to produce one 8-bit sample with
        // BmpCompression 1, checked by reloading below.
        options.ListBox(TPreviewsPage::Bmp, pfCompression)->setCurrentIndex(1); // RLE
        options.ListBox(TPreviewsPage::Bmp, pfColors)->setCurrentIndex(2);      // 256
        options.ButtonOK->click();
    });
    Save(folder / "copy.bmp", 3);
    EXPECT_EQ(Panel(0), U("copy.bmp"));
    // Panel 0 names the copy, but the current file stays the picture that was opened.
    EXPECT_EQ(form->CurrentFile(), Q(folder / "photo.bmp"));
    // The file is an 8-bit RLE bitmap, as the page said.
    TIEImageIO check;
    check.LoadFile((folder / "copy.bmp").string());
    ASSERT_FALSE(check.AbortFlag);
    EXPECT_EQ(check.Params().BitsPerSample, 8);
    EXPECT_EQ(check.Params().SamplesPerPixel, 1);
    EXPECT_EQ(check.Params().BmpCompression, 1);
}

TEST_F(BrowseLoadSaveTest, FilterRowsGiveTheirPages) {
    // Row 0 gives no page, and rows 1 to 7 follow the seven built-in filters in order.
    const TIOPreviewsPages expected[] = {0,      ppgGif, ppgJpeg, ppgBmp,
                                         ppgPcx, ppgPng, ppgTiff, ppgJpeg2000};
    for (int row = 0; row <= 7; ++row)
        EXPECT_EQ(OptionsPageOfFilterRow(row), expected[row]) << row;
    // The formats codecs added follow, each with a page of its own.
    const QStringList filters = QtNameFilters(SavePictureFilter());
    EXPECT_EQ(filters.mid(0, 7),
              (QStringList{"GIF Image (*.gif)", "JPEG Image File (*.jpg)", "Bitmaps (*.bmp)",
                           "PCX (*.pcx)", "PNG (*.png)", "TIF (*.tif)", "JP2 (*.jp2)"}));
    EXPECT_EQ(filters.mid(7),
              (QStringList{"WebP (*.webp)", "HEIC (*.heic)", "AVIF (*.avif)", "JPEG XL (*.jxl)"}));
    // filters.size() is 11 and rows start at 1, so rows 8 to 11 are the codec formats. Each must
    // give a single-bit page at or above ppgFirstCodecPage that no earlier row uses.
    for (int row = 8; row <= int(filters.size()); ++row) {
        const TIOPreviewsPages page = OptionsPageOfFilterRow(row);
        EXPECT_GE(page, ppgFirstCodecPage) << row;
        EXPECT_EQ(page & (page - 1), 0u) << "one bit, row " << row;
        for (int other = 1; other < row; ++other)
            EXPECT_NE(OptionsPageOfFilterRow(other), page) << row << " and " << other;
    }
    // The row after the last filter gives no page.
    EXPECT_EQ(OptionsPageOfFilterRow(int(filters.size()) + 1), 0u);
    const struct {
        const char* Extension;
        int Row;
    } named[] = {{"JPEG", 2},  {"tiff", 6}, {"j2k", 7}, {"heif", 9},
                 {"avif", 10}, {"jxl", 11}, {"ico", 0}};
    for (const auto& n : named)
        EXPECT_EQ(FilterRowOfExtension(QString::fromLatin1(n.Extension)), n.Row) << n.Extension;
}

TEST(SavePictureDialog, TheQtDialogStartsEmptyWithoutPlacesAndAddsGif) {
    // The process id keeps parallel runs from sharing a folder.
    const fs::path folder =
        fs::temp_directory_path() / ("vellinor-savedialog-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::unique_ptr<TSavePictureDialog> dialog = CreateSavePictureDialog();
    struct Run {
        const char* typed;
        const char* filter;
        const char* expected;
        int row;
    } runs[] = {{"marked", "PCX (*.pcx)", "marked.gif", 4},
                {"photo.png", "GIF Image (*.gif)", "photo.png", 1}};
    bool first = true;
    // Each timer fires inside Execute, so the captured filters, before and run are still alive
    // when it writes to them.
    for (int caseIndex = 0; const Run& run : runs) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        QStringList filters;
        QString before;
        QTimer::singleShot(0, [&] {
            auto* file = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(file, nullptr);
            filters = file->nameFilters();
            auto* name = file->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            before = name->text();
            auto* places = file->findChild<QWidget*>(QStringLiteral("sidebar"));
            ASSERT_NE(places, nullptr);
            EXPECT_FALSE(places->isVisible());
            // Only the first run sets the folder; the second still expects a path in it, so the
            // dialog must keep its last directory between calls.
            if (first) file->setDirectory(QString::fromStdString(folder.string()));
            file->selectNameFilter(QString::fromLatin1(run.filter));
            name->setText(QString::fromLatin1(run.typed));
            static_cast<QDialog*>(file)->accept();
        });
        ASSERT_TRUE(dialog->Execute(nullptr));
        first = false;
        // The seven built-in filters plus WebP, HEIC, AVIF and JPEG XL give 11.
        EXPECT_EQ(filters.size(), 11); // the seven, then WebP, HEIC, AVIF, JPEG XL
        EXPECT_TRUE(before.isEmpty()) << before.toStdString();
        EXPECT_EQ(dialog->FileName(), QString::fromStdString((folder / run.expected).string()));
        EXPECT_EQ(dialog->FilterIndex(), run.row);
    }
    fs::remove_all(folder);
}

TEST_F(BrowseLoadSaveTest, ASidewaysPhotoIsShownUprightAndSavedAsStored) {
    // Stored a quarter turn counter-clockwise; Orientation 6 turns it upright.
    const fs::path stored = folder / "portrait.tif";
    {
        TIEImageIO io;
        io.IEBitmap()->Setup(240, 320, ie24RGB);
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 240; ++x)
                io.IEBitmap()->SetRGB(x, y, MakeRGB(x, y / 2, 60));
        io.Params().HasExif = true;
        io.Params().SetOrientation(6);
        io.SaveFile(stored.string());
        ASSERT_FALSE(io.AbortFlag);
    }
    Open(stored);
    TIEBitmap& shown = form->ImageVect().CurrentBitmap();
    // Orientation 6 makes the 240 x 320 stored picture display as 320 x 240.
    ASSERT_EQ(shown.Width(), 320);
    ASSERT_EQ(shown.Height(), 240);
    form->ButtonAddCopyright->click();
    form->ButtonMerge->click();
    TIEBitmap stamped;
    // The stamped, upright pixels are copied now, to compare with the saved file after turning it
    // upright again.
    stamped.CopyFrom(shown);

    WhenOptionsShow([](TIOPreviewsForm& options) { options.ButtonOK->click(); });
    Save(folder / "marked.tif", 6);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(shown.Width(), 320); // still upright on screen

    TIEImageIO written;
    written.LoadFile((folder / "marked.tif").string());
    ASSERT_FALSE(written.AbortFlag);
    // The file must keep its stored 240-pixel width and orientation 6, so the stamp is turned back
    // before writing.
    EXPECT_EQ(written.Params().ExifOrientation, 6);
    TIEBitmap& file = *written.IEBitmap();
    EXPECT_EQ(file.Width(), 240);
    ApplyOrientation(file, 6);
    ASSERT_EQ(file.Width(), 320);
    int differ = 0;
    // Every one of the 320 x 240 pixels must match once the file is turned upright, so the stamp
    // was rotated exactly.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            differ += file.GetRGB(x, y) == stamped.GetRGB(x, y) ? 0 : 1;
    EXPECT_EQ(differ, 0);
}

TEST_F(BrowseLoadSaveTest, AStampedJpegKeepsItsBlocksUnlessTheCheckBoxIsCleared) {
    const fs::path photo = folder / "photo.jpg";
    {
        TIEImageIO io;
        io.IEBitmap()->Setup(400, 300, ie24RGB);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                io.IEBitmap()->SetRGB(x, y, MakeRGB((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255));
        io.Params().JpegQuality = 92;
        io.Params().JpegChromaSubsampling = 2; // 4:4:4
        io.SaveFile(photo.string());
        ASSERT_FALSE(io.AbortFlag);
    }
    const std::vector<uint8_t> sourceBytes = ReadAll(photo);
    const TJpegSourceFacts source = ReadJpegSourceFacts(sourceBytes);
    // The quality read back from the source is the baseline the kept copy must match.
    ASSERT_EQ(source.Quality, 92);
    Open(photo);
    form->ButtonAddCopyright->click();
    form->ButtonMerge->click();

    // The check box is on for a JPEG: the quality is greyed, the blocks kept.
    bool keptChecked = false, qualityGreyed = false;
    WhenOptionsShow([&](TIOPreviewsForm& options) {
        keptChecked = options.Check(TPreviewsPage::Jpeg, pfKeepBlocks)->isChecked();
        qualityGreyed = !options.TrackBar(TPreviewsPage::Jpeg, pfQuality)->isEnabled();
        options.ButtonOK->click();
    });
    Save(folder / "kept.jpg", 2);
    EXPECT_TRUE(keptChecked);
    EXPECT_TRUE(qualityGreyed);
    EXPECT_TRUE(Panel(1).startsWith(U("blocks kept"))) << Panel(1).toStdString();
    const std::vector<uint8_t> kept = ReadAll(folder / "kept.jpg");
    EXPECT_EQ(ReadJpegSourceFacts(kept).Quality, 92);
    EXPECT_EQ(ReadJpegSourceFacts(kept).ChromaSubsampling, 2);
    // A size within 5 percent of the source, with the same quality and subsampling, shows that the
    // blocks were reused rather than encoded again.
    EXPECT_NEAR(double(kept.size()) / double(sourceBytes.size()), 1.0, 0.05);

    // Cleared, the quality chosen in the dialog is used.
    WhenOptionsShow([](TIOPreviewsForm& options) {
        // Clearing the check box enables the quality, so the 50 set next is used, and panel 1
        // reports the new quality.
        options.Check(TPreviewsPage::Jpeg, pfKeepBlocks)->setChecked(false);
        options.TrackBar(TPreviewsPage::Jpeg, pfQuality)->setValue(50);
        options.ButtonOK->click();
    });
    Save(folder / "again.jpg", 2);
    EXPECT_EQ(Panel(1), U("re-encoded at q50"));
    EXPECT_EQ(ReadJpegSourceFacts(ReadAll(folder / "again.jpg")).Quality, 50);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
}

} // namespace
} // namespace vellinor
