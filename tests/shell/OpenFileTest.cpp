// A file named on the command line (the desktop entry's %F): the window shows
// it with its folder chosen in the tree and the file in the list.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "shell/TFileListBox.h"
#include "shell/TShellTreeView.h"
#include "shell/UnitFormMain.h"

#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

TEST(OpenFileTest, ANamedFileIsShownWithItsFolderAndListEntry) {
    const fs::path folder =
        fs::temp_directory_path() / ("vellinor-open-" + std::to_string(getpid())) / "shoot";
    fs::create_directories(folder);
    {
        TIEImageIO io;
        io.IEBitmap()->Setup(64, 48, ie24RGB);
        io.SaveFile((folder / "a.png").string());
        io.IEBitmap()->Setup(80, 60, ie24RGB);
        io.SaveFile((folder / "b.png").string());
    }
    {
        TFormMain form((folder.parent_path() / "vellinor.ini").string());
        form.show();
        QApplication::processEvents();
        ASSERT_TRUE(form.OpenFile(QString::fromStdString((folder / "b.png").string())));
        EXPECT_EQ(form.ImageVect().CurrentBitmap().Width(), 80);
        EXPECT_EQ(form.ShellTreeView1->SelectedPath(), QString::fromStdString(folder.string()));
        EXPECT_EQ(form.CurrentFile(), QString::fromStdString((folder / "b.png").string()));
        EXPECT_FALSE(form.OpenFile(QString::fromStdString((folder / "none.png").string())));
        EXPECT_EQ(form.ImageVect().CurrentBitmap().Width(), 80);
    }
    fs::remove_all(folder.parent_path());
}

} // namespace
} // namespace vellinor
