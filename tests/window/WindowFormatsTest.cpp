// Every format the registry ranks for the window shows there, on the
// offscreen platform: its files in the file list's mask, a row of the save
// dialog's filter and the batch window's format list (formats that write),
// and a tab of the options dialog with its controls (formats that declare a
// page). Run on any tree, it names each format it checked, so that a tree
// with a new codec folder proves the codec reached the window.

#include "image/TIEBitmap.h"
#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/TIOParamsVals.h"
#include "shell/SavePictureDialog.h"
#include "shell/TFileListBox.h"
#include "shell/TFormBatch.h"
#include "shell/TIOPreviewsForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <cstdio>
#include <gtest/gtest.h>

namespace vellinor {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QStringList Tabs(const QTabWidget* pages) {
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    return tabs;
}

QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

TEST(WindowFormats, EveryRankedCodecShowsInTheWindow) {
    TIOParamsVals record;
    TIEBitmap source(32, 24, ie24RGB);
    TIEPreviewsSetup setup;
    setup.Params = &record;
    setup.Source = &source;
    setup.Pages = ppgAll;
    TIOPreviewsForm options(setup);
    options.show();
    QApplication::processEvents();
    const QStringList tabs = Tabs(options.PageControl);
    TFileListBox files;
    const QStringList mask = files.Mask().split(QLatin1Char(';'));
    const QStringList filters = QtNameFilters(SavePictureFilter());
    const std::string settings = (QDir::tempPath() + "/vellinor-windowformats-" +
                                  QString::number(QCoreApplication::applicationPid()) + ".ini")
                                     .toStdString();
    TFormBatch batch(settings, [] { return TStampSettings{}; });
    const QStringList formats = Items(batch.Format);

    int checked = 0;
    for (const TIECodec& codec : RegisteredCodecs()) {
        if (codec.WindowRank <= 0) continue;
        SCOPED_TRACE(codec.Description);
        const std::string extension = codec.Extensions.substr(0, codec.Extensions.find(';'));
        if (codec.Read)
            EXPECT_TRUE(mask.contains("*." + Q(extension).toLower()))
                << mask.join(';').toStdString();
        if (codec.Write && codec.InSaveDialog) {
            const int row = FilterRowOfExtension(Q(extension));
            ASSERT_GT(row, 0);
            const QString caption =
                Q(!codec.SaveFilterCaption.empty() ? codec.SaveFilterCaption : codec.Description);
            EXPECT_TRUE(filters.value(row - 1).startsWith(caption))
                << filters.value(row - 1).toStdString();
            EXPECT_EQ(OptionsPageOfFilterRow(row), codec.OptionsPage);
            const QString name = Q(!codec.ShortName.empty() ? codec.ShortName : codec.Description);
            EXPECT_EQ(formats.value(row), name); // after "the same format"
        }
        if (!codec.OptionsControls.empty()) {
            const QString caption =
                Q(!codec.OptionsCaption.empty() ? codec.OptionsCaption : codec.Description);
            EXPECT_TRUE(tabs.contains(caption)) << tabs.join(',').toStdString();
            const TPreviewsPage page = [&] {
                for (TPreviewsPage p : options.Model().VisiblePages())
                    if (options.Model().Info(p).FileFormat == codec.FormatId) return p;
                return TPreviewsPage::Jpeg;
            }();
            ASSERT_EQ(options.Model().Info(page).FileFormat, codec.FormatId);
            for (const TPreviewsField& control : codec.OptionsControls) {
                const bool shown = options.ListBox(page, control.Id) != nullptr ||
                                   options.Check(page, control.Id) != nullptr ||
                                   options.TrackBar(page, control.Id) != nullptr;
                EXPECT_TRUE(shown) << control.Caption;
            }
        }
        std::printf("window lists: %s\n", codec.Description.c_str());
        ++checked;
    }
    EXPECT_GT(checked, 0);
    QFile::remove(QString::fromStdString(settings));
}

} // namespace
} // namespace vellinor
