// The settings file: private-profile reading and writing, integers, limits,
// and where the file lives.

#include "platform/SettingsFile.h"

#include "platform/SettingsLocation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
protected:
    // The folder name holds the process id and the test name, so runs and tests never share a
    // file. Removing it first makes a leftover folder of the same name start empty.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("vellinor-settings-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "vellinor.ini").string();
    }
    void TearDown() override { fs::remove_all(folder); }
    // Writes in binary mode, so "\r\n" reaches the file unchanged. Each call replaces the whole
    // file.
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // Returns the file's bytes exactly as stored, for byte-for-byte comparison after writes.
    std::string Contents() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path folder;
    std::string path;
};

// Section and key names match without regard to case, and spaces around keys and values are
// dropped. Surrounding quotes are removed but the spaces inside them are kept. An empty value
// gives "" rather than the default. Of two equal keys in one section, the first wins, and comment
// lines are never keys.
TEST_F(SettingsFileTest, ReadsLikeThePrivateProfileFunctions) {
    Write("; comment\r\n[other]\r\nLeft=99\r\n[copyright form]\r\n  left =  12  \r\n"
          "WINDOW STATE=1\r\nCopyright=\"  quoted  \"\r\nEmpty=\r\nLeft=77\r\n");
    const TSettingsFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Copyright Form", "Left", 0), 12); // first key of the section
    EXPECT_EQ(ini.ReadInteger("Copyright Form", "Window State", 2), 1);
    EXPECT_EQ(ini.ReadString("Copyright Form", "Copyright", "x"), "  quoted  ");
    EXPECT_EQ(ini.ReadString("Copyright Form", "Empty", "x"), "");
    EXPECT_EQ(ini.ReadString("Copyright Form", "Missing", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadInteger("Missing Section", "Left", -5), -5);
    EXPECT_FALSE(ini.ValueExists("Copyright Form", "; comment"));
}

// "0xFFFFFFFF" fits 32 bits and reads as -1, while "0x1FFFFFFFF" does not fit and is refused.
// Decimal text must lie within int32_t, and any trailing character refuses the whole text.
TEST_F(SettingsFileTest, IntegersAreDecimalOrHexAfter0x) {
    struct Case {
        const char* text;
        bool converts;
        int32_t value;
    } cases[] = {
        {"0x200", true, 512},
        {"0X1f4", true, 500},
        {"512", true, 512},
        {"-40", true, -40},
        {"+7", true, 7},
        {"abc", false, 0},
        {"0x", false, 0},
        {"12abc", false, 0},
        {"", false, 0},
        {"0xFFFFFFFF", true, -1},
        {"0x1FFFFFFFF", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"0x7g", false, 0},
    };
    // The counter in the range-for's init statement numbers each case for the trace.
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        int32_t v = 0;
        EXPECT_EQ(ParseSettingsInteger(c.text, v), c.converts) << c.text;
        if (c.converts) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // A value that does not convert makes ReadInteger return the default.
    Write("[S]\nWidth=abc\n");
    EXPECT_EQ(TSettingsFile(path).ReadInteger("S", "Width", 1280), 1280);
}

// The cut is 2047 bytes. With three-byte characters, 2047 / 3 gives 682 whole characters (2046
// bytes), and the partial 2047th byte is dropped.
TEST_F(SettingsFileTest, StringsStopAt2047BytesWithoutSplittingACharacter) {
    const std::string longAscii(3000, 'a');
    std::string chinese;
    for (int i = 0; i < 1000; ++i)
        chinese += "版"; // three bytes each
    Write("[S]\nA=" + longAscii + "\nC=" + chinese + "\n");
    const TSettingsFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "A", "").size(), 2047u);
    const std::string c = ini.ReadString("S", "C", "");
    EXPECT_EQ(c.size(), 2046u); // 682 whole characters
    EXPECT_EQ(c, chinese.substr(0, 2046));
}

// Writing an existing key replaces its line in place, with the key spelled as given ("left"). A
// new key goes at the end of its section, before the blank line. A new section is appended after a
// blank line, and all other lines are kept.
TEST_F(SettingsFileTest, WritesReplaceInPlaceAndKeepEverythingElse) {
    Write("; kept\n[Other]\nx=1\n\n[Copyright Form]\nLeft=5\nTop=6\n\n[Tail]\ny=2\n");
    TSettingsFile ini(path);
    ini.WriteInteger("Copyright Form", "left", 40);
    ini.WriteInteger("Copyright Form", "Width", 800);
    ini.WriteString("New", "Copyright", "版权所有 \u00A9 2010");
    EXPECT_EQ(Contents(), "; kept\n[Other]\nx=1\n\n[Copyright Form]\nleft=40\nTop=6\nWidth=800\n\n"
                          "[Tail]\ny=2\n\n[New]\nCopyright=版权所有 \u00A9 2010\n");
    const TSettingsFile again(path);
    EXPECT_EQ(again.ReadInteger("COPYRIGHT FORM", "LEFT", 0), 40);
    EXPECT_EQ(again.ReadString("new", "copyright", ""), "版权所有 \u00A9 2010");
}

// The path's parent is a regular file, so the write cannot create it and raises
// ESettingsWriteError naming the full path.
TEST_F(SettingsFileTest, AFileThatCannotBeWrittenRaisesUnableToWrite) {
    Write("blocker");
    const std::string blocked = path + "/vellinor.ini"; // its folder is a file
    TSettingsFile ini(blocked);
    try {
        ini.WriteInteger("Copyright Form", "Left", 1);
        FAIL() << "no error";
    } catch (const ESettingsWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + blocked);
    }
}

// Writing creates every missing folder on the way to the file.
TEST_F(SettingsFileTest, WritingCreatesTheConfigurationFolder) {
    const std::string nested = (folder / "config" / "vellinor" / "vellinor.ini").string();
    TSettingsFile ini(nested);
    ini.WriteString("Copyright Form", "Copyright", "x");
    EXPECT_EQ(TSettingsFile(nested).ReadString("Copyright Form", "Copyright", ""), "x");
}

// A writable executable folder gets the file beside the program. Otherwise it goes to the
// configuration base plus "vellinor/vellinor.ini". An empty or relative base falls back to
// $HOME/.config. HOME is restored afterwards, or set to "" if it was unset.
TEST_F(SettingsFileTest, LivesBesideAWritableExecutableElseInTheConfigurationFolder) {
    const std::string exe = (folder / "vellinor").string();
    EXPECT_EQ(SettingsFilePath(exe, "/cfg"), (folder / "vellinor.ini").string());
    EXPECT_EQ(SettingsFilePath("/no/such/folder/vellinor", "/cfg"), "/cfg/vellinor/vellinor.ini");
    const char* home = std::getenv("HOME");
    const std::string oldHome = home != nullptr ? home : "";
    setenv("HOME", folder.c_str(), 1);
    EXPECT_EQ(SettingsFilePath("/no/such/folder/vellinor", ""),
              (folder / ".config" / "vellinor" / "vellinor.ini").string());
    EXPECT_EQ(SettingsFilePath("/no/such/folder/vellinor", "relative"),
              (folder / ".config" / "vellinor" / "vellinor.ini").string());
    setenv("HOME", oldHome.c_str(), 1);
}

} // namespace
} // namespace vellinor
