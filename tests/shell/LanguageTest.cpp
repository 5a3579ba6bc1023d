// The interface in Chinese (the texts as written) and in English (the
// compiled translation): the main window's buttons, the mark dialog, the
// About box and messages; every Chinese text has its English; the language
// box switches at once and is remembered; --lang wins over the settings file.

#include "shell/Language.h"

#include "platform/SettingsFile.h"
#include "shell/FileFailureMessages.h"
#include "shell/InterfaceTexts.h"
#include "shell/TFormMark.h"
#include "shell/UnitFormAbout.h"
#include "shell/UnitFormMain.h"
#include "view/Stamping.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Builds a QString from the UTF-8 bytes in which this file writes both the Chinese and the English
// expectations.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Fixture in which each test gets its own settings folder, and the window is built only after a
// test has installed its language.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so parallel runs and different
        // tests never share a settings file.
        folder = fs::temp_directory_path() /
                 ("vellinor-lang-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing the folder first clears anything an earlier run may have left behind.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        form.reset();
        // The installed language is global, so it is set back to Chinese for the next test, which
        // expects the texts as written.
        InstallLanguage(TLanguage::Chinese);
        fs::remove_all(folder);
    }
    TFormMain& Start() {
        form = std::make_unique<TFormMain>((folder / "vellinor.ini").string());
        // Errors are dropped, because these tests check texts, not failures.
        form->ReportError = [](const QString&) {};
        form->show();
        QApplication::processEvents();
        return *form;
    }

    fs::path folder;
    std::unique_ptr<TFormMain> form;
};

// Each case installs a language, builds a window, and checks its buttons, its language box, the
// mark dialog, the About box and a failure message. The window is destroyed at the end of each
// case, so the next case builds a fresh one under the other language.
TEST_F(LanguageTest, TheMainButtonsSpeakTheChosenLanguage) {
    const struct {
        TLanguage language;
        const char *add, *merge, *saveAs, *close, *about, *more, *source;
    } cases[] = {
        {TLanguage::Chinese, "添加版权", "合并", "另存为", "关闭", "关于", "更多...", "源图片"},
        {TLanguage::English, "Add Copyright", "Merge", "Save As...", "Close", "About", "More...",
         "Source pictures"},
    };
    for (const auto& c : cases) {
        const std::string name = LanguageCode(c.language);
        SCOPED_TRACE(name);
        // The language is installed before Start, because the window takes its texts when it is
        // built.
        ASSERT_TRUE(InstallLanguage(c.language)) << name;
        TFormMain& f = Start();
        EXPECT_EQ(f.ButtonAddCopyright->text(), U(c.add)) << name;
        EXPECT_EQ(f.ButtonMerge->text(), U(c.merge)) << name;
        EXPECT_EQ(f.ButtonSaveAs->text(), U(c.saveAs)) << name;
        EXPECT_EQ(f.Button3->text(), U(c.close)) << name;
        EXPECT_EQ(f.ButtonAbout->text(), U(c.about)) << name;
        EXPECT_EQ(f.ButtonMore->text(), U(c.more)) << name;
        EXPECT_EQ(f.GroupBox2->title(), U(c.source)) << name;
        // The language box lists Chinese at index 0 and English at index 1.
        EXPECT_EQ(f.LanguageBox->currentIndex(), c.language == TLanguage::English ? 1 : 0);
        // ButtonMoreClick creates the mark dialog, so FormMark is checked only after it.
        f.ButtonMoreClick();
        ASSERT_NE(f.FormMark, nullptr);
        EXPECT_EQ(f.FormMark->windowTitle(),
                  c.language == TLanguage::English ? U("Copyright mark") : U("版权标记"));
        auto* about = new TFormAbout(&f); // the window owns it
        // ApplyTexts puts the installed language's texts into the About box before Memo2 is read.
        about->ApplyTexts();
        EXPECT_EQ(about->Memo2->text(), c.language == TLanguage::English
                                            ? U("Add a copyright line and a frame to your pictures")
                                            : U("为您的图片添加版权和边框的工具"));
        // Only the prefix is compared, so the path and the empty details that follow do not
        // matter.
        EXPECT_TRUE(OpenFailureMessage(QStringLiteral("/x.jpg"), QString(), QString())
                        .startsWith(c.language == TLanguage::English ? U("Cannot open the file ")
                                                                     : U("无法打开文件 ")));
        form.reset();
    }
}

// With English installed, every listed text, plus the select-item and mark-place arrays, must
// translate to something different from itself and free of Chinese.
TEST_F(LanguageTest, EveryChineseTextHasItsEnglish) {
    ASSERT_TRUE(InstallLanguage(TLanguage::English));
    std::vector<const char*> all = {texts::kSourceGroup,
                                    texts::kCopyrightLabel,
                                    texts::kCopyrightHint,
                                    texts::kCopyrightGroup,
                                    texts::kAddCopyright,
                                    texts::kGeneralOptions,
                                    texts::kAddFrame,
                                    texts::kCopyrightInMargin,
                                    texts::kObjectOptions,
                                    texts::kSelectGroup,
                                    texts::kTextColor,
                                    texts::kUseObjects,
                                    texts::kAddSoftShadow,
                                    texts::kAntialiasText,
                                    texts::kNoteLine,
                                    texts::kMerge,
                                    texts::kSaveAs,
                                    texts::kSaveAsHint,
                                    texts::kClose,
                                    texts::kAbout,
                                    texts::kHomePageButton,
                                    texts::kNote1,
                                    texts::kNote2,
                                    texts::kAboutCaption,
                                    texts::kAboutHomePage,
                                    texts::kAboutEMail,
                                    texts::kAboutChinese,
                                    texts::kAboutClose,
                                    texts::kCannotOpenFile,
                                    texts::kCannotSaveFile,
                                    texts::kUnsupportedFormat,
                                    texts::kIncompleteFile,
                                    texts::kMoreButton,
                                    texts::kMoreHint,
                                    texts::kMarkCaption,
                                    texts::kMarkSize,
                                    texts::kMarkSizeClassic,
                                    texts::kMarkFixedPixels,
                                    texts::kMarkPlace,
                                    texts::kMarkPlaceClassic,
                                    texts::kMarkMargin,
                                    texts::kMarkOpacity,
                                    texts::kMarkAngle,
                                    texts::kMarkTile,
                                    texts::kMarkSpacing,
                                    texts::kMarkLogo,
                                    texts::kMarkLogoBrowse,
                                    texts::kMarkLogoSize,
                                    texts::kMarkLogoOnly,
                                    texts::kMarkOutline,
                                    texts::kMarkCenterLines,
                                    texts::kMarkFont,
                                    texts::kMarkPresets,
                                    texts::kMarkSavePreset,
                                    texts::kMarkPresetName,
                                    texts::kMarkNextStamp,
                                    texts::kMarkLinesHint,
                                    texts::kZoomItemPrefix,
                                    texts::kBatchButton,
                                    texts::kBatchHint,
                                    texts::kBatchCaption,
                                    texts::kBatchInput,
                                    texts::kBatchAllPictures,
                                    texts::kBatchAddFiles,
                                    texts::kBatchAddFolder,
                                    texts::kBatchMark,
                                    texts::kBatchWindowMark,
                                    texts::kBatchAdjustHint,
                                    texts::kBatchPlacedByHand,
                                    texts::kBatchOutput,
                                    texts::kBatchFolder,
                                    texts::kBatchBrowse,
                                    texts::kBatchPattern,
                                    texts::kBatchFormat,
                                    texts::kBatchSameFormat,
                                    texts::kBatchOptions,
                                    texts::kBatchKeepQuality,
                                    texts::kBatchStart,
                                    texts::kBatchProgress,
                                    texts::kBatchTimeLeft,
                                    texts::kBatchCurrent,
                                    texts::kBatchCancelling,
                                    texts::kBatchReport,
                                    texts::kBatchWritten,
                                    texts::kBatchFailed,
                                    texts::kBatchSummary,
                                    texts::kBatchNotRun,
                                    texts::kBatchShowFolder,
                                    texts::kBatchNoFiles,
                                    texts::kBatchNoFolder,
                                    texts::kBatchSameFolder,
                                    texts::kBatchCannotRun,
                                    texts::kUnmergedCaption,
                                    texts::kSaveUnmerged,
                                    texts::kMergeThenSave,
                                    texts::kSaveWithoutMark,
                                    texts::kCancel,
                                    texts::kCloseUnmerged,
                                    texts::kKeepWorking,
                                    texts::kLoadUnmerged,
                                    texts::kDiscardMark,
                                    texts::kStayOnPicture,
                                    texts::kUndo,
                                    texts::kRedo,
                                    kLanguageHint,
                                    stamptexts::kDrawing,
                                    stamptexts::kResizing,
                                    stamptexts::kAddingLayer,
                                    stamptexts::kAddingCopyright,
                                    stamptexts::kSettingObject,
                                    stamptexts::kSettingText,
                                    stamptexts::kSettingFont,
                                    stamptexts::kAddingObject,
                                    stamptexts::kMergingLayer};
    // The arrays are appended whole, so a new entry in either array is checked without changing
    // this list.
    all.insert(all.end(), std::begin(texts::kSelectItems), std::end(texts::kSelectItems));
    all.insert(all.end(), std::begin(texts::kMarkPlaces), std::end(texts::kMarkPlaces));
    for (const char* text : all) {
        // UiText looks the text up in the installed translation.
        const QString english = UiText(text);
        // An English result equal to the Chinese source fails here.
        EXPECT_NE(english, U(text)) << text;
        bool chinese = false;
        // Any code unit at or above 0x2E80 counts as Chinese, while letters, digits and ASCII
        // punctuation lie below it; "Merge" passes, but a result that kept a single Chinese
        // character fails.
        for (const QChar c : english)
            chinese = chinese || c.unicode() >= 0x2E80;
        EXPECT_FALSE(chinese) << text << " -> " << english.toStdString();
    }
}

// The box switches the texts at once and writes "en" to the settings file, and StartLanguage then
// decides the language for the next start.
TEST_F(LanguageTest, TheLanguageBoxSwitchesAtOnceAndIsRemembered) {
    TFormMain& f = Start();
    EXPECT_EQ(f.ButtonAddCopyright->text(), U("添加版权"));
    f.LanguageBox->setCurrentIndex(1);
    // The test calls the change handler itself after setting the index.
    f.LanguageBoxChange();
    EXPECT_EQ(f.ButtonAddCopyright->text(), U("Add Copyright"));
    EXPECT_EQ(TSettingsFile((folder / "vellinor.ini").string())
                  .ReadString(kSettingsSection, kKeyLanguage, ""),
              "en");
    // The next start: the settings file's choice, unless the command line says otherwise.
    const std::string ini = (folder / "vellinor.ini").string();
    // With no command-line choice, the settings file's "en" decides.
    EXPECT_EQ(StartLanguage(std::nullopt, ini), TLanguage::English);
    // A command-line choice overrides the settings file.
    EXPECT_EQ(StartLanguage(TLanguage::Chinese, ini), TLanguage::Chinese);
    // A settings file that does not exist gives Chinese.
    EXPECT_EQ(StartLanguage(std::nullopt, (folder / "none.ini").string()), TLanguage::Chinese);
    // Switching back restores the texts as written.
    f.LanguageBox->setCurrentIndex(0);
    f.LanguageBoxChange();
    EXPECT_EQ(f.ButtonAddCopyright->text(), U("添加版权"));
}

TEST_F(LanguageTest, LanguageNamesAreReadLeniently) {
    // Letter case, a region suffix after "_" or "-", and the full name all map to the language; an
    // unknown name such as "fr" gives an empty result.
    for (const char* zh : {"zh", "ZH_CN", "zh-CN", "chinese"})
        EXPECT_EQ(LanguageOfName(zh), TLanguage::Chinese) << zh;
    for (const char* en : {"en", "EN", "en_US", "English"})
        EXPECT_EQ(LanguageOfName(en), TLanguage::English) << en;
    EXPECT_FALSE(LanguageOfName("fr"));
}

} // namespace
} // namespace vellinor
