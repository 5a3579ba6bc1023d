// The mark's variables and lines, and the mark kept in the settings file.

#include "view/MarkText.h"

#include "io/TIOParamsVals.h"
#include "platform/SettingsFile.h"
#include "view/MarkPresets.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

TEST(MarkTextTest, VariablesAreFilledAndBracesEscaped) {
    TMarkFacts f;
    f.Year = "2024";
    f.Date = "2024-05-06";
    f.Camera = "X100";
    f.FileName = "a.jpg";
    f.Width = 640;
    f.Height = 480;
    const struct {
        const char* text;
        const char* filled;
    } cases[] = {
        {"(c) {year} {camera}", "(c) 2024 X100"},
        {"{date} {filename} {width}x{height}", "2024-05-06 a.jpg 640x480"},
        {"{{year}} }}", "{year} }"},
        {"{lens}{artist}{unknown}|", "|"},
        {"open { brace", "open { brace"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandMarkVariables(c.text, f), c.filled) << c.text;
}

TEST(MarkTextTest, FactsComeFromExifFirstThenTheFile) {
    TIOParamsVals params;
    // The EXIF date form with colons gives the year and a dashed date. The model loses its
    // trailing spaces, and the file name is the path's last part.
    params.ExifDateTimeOriginal = "2019:12:31 23:59:59";
    params.ExifModel = "Model Z  ";
    params.ExifLensModel = "50mm f/1.8";
    const TMarkFacts f = MarkFactsOf(params, "/some/where/photo.jpg", 10, 20);
    EXPECT_EQ(f.Year, "2019");
    EXPECT_EQ(f.Date, "2019-12-31");
    EXPECT_EQ(f.Camera, "Model Z");
    EXPECT_EQ(f.Lens, "50mm f/1.8");
    EXPECT_EQ(f.FileName, "photo.jpg");

    // Without EXIF dates: the file's modification time.
    const fs::path file =
        fs::temp_directory_path() / ("vellinor-facts-" + std::to_string(getpid()));
    { std::ofstream(file) << "x"; }
    // Without EXIF the date comes from the file just written. Its value depends on the clock, so
    // only the lengths are checked: four for the year and ten for the date.
    const TMarkFacts fromFile = MarkFactsOf(TIOParamsVals{}, file.string(), 1, 1);
    EXPECT_EQ(fromFile.Year.size(), 4u);
    EXPECT_EQ(fromFile.Date.size(), 10u);
    fs::remove(file);
}

TEST(MarkTextTest, LinesSplitAtBreaksAndTypedBreaks) {
    // Both "\n" and "\r\n" end a line. An empty text still gives one empty line.
    EXPECT_EQ(MarkLines("a\nb\r\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(MarkLines(""), (std::vector<std::string>{""}));
    // UnescapeLineBreaks turns a typed backslash followed by n into a real line break.
    EXPECT_EQ(UnescapeLineBreaks("one\\ntwo"), "one\ntwo");
}

TEST(MarkTextTest, APresetKeepsEveryPartOfTheMark) {
    const fs::path path =
        fs::temp_directory_path() / ("vellinor-presets-" + std::to_string(getpid()) + ".ini");
    fs::remove(path);
    TStampSettings s;
    // The text holds a real line break and a literal backslash, and both must survive the settings
    // file.
    s.CopyrightText = "Line 1\nLine \\2";
    s.TextColor = 0x00123456;
    s.Font.Style = fsBold;
    s.AddFrame = true;
    s.CopyrightInMargin = false;
    s.AddSoftShadow = false;
    s.Mark.SizeRule = TMarkSizeRule::FixedPixels;
    s.Mark.SizePixels = 48;
    s.Mark.SizePercent = 6.5;
    s.Mark.Anchor = TMarkAnchor::Right;
    s.Mark.MarginPercent = 2.5;
    s.Mark.Opacity = 40;
    s.Mark.Angle = -30;
    s.Mark.Tile = true;
    s.Mark.SpacingPercent = 12;
    s.Mark.LogoPath = "/tmp/logo.png";
    s.Mark.LogoSizePercent = 7;
    s.Mark.LogoOnly = true;
    s.Mark.Outline = true;
    s.Mark.CenterLines = true;
    s.Mark.FontFace = "DejaVu Serif";
    {
        TSettingsFile file(path.string());
        ASSERT_TRUE(SaveMarkPreset(file, "Studio", s));
        ASSERT_TRUE(SaveMarkPreset(file, "Plain", TStampSettings{}));
        // A name containing '|' is refused and is not listed among the names.
        EXPECT_FALSE(SaveMarkPreset(file, "bad|name", s));
    }
    const TSettingsFile reread(path.string());
    // Names come back in the order they were saved.
    EXPECT_EQ(MarkPresetNames(reread), (std::vector<std::string>{"Studio", "Plain"}));
    const std::optional<TStampSettings> back = LoadMarkPreset(reread, "Studio", TStampSettings{});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->CopyrightText, s.CopyrightText);
    EXPECT_EQ(back->TextColor, s.TextColor);
    EXPECT_EQ(back->Font.Style, s.Font.Style);
    EXPECT_EQ(back->AddFrame, true);
    EXPECT_EQ(back->CopyrightInMargin, false);
    EXPECT_EQ(back->AddSoftShadow, false);
    EXPECT_TRUE(back->Mark == s.Mark);
    // The defaults come back as defaults (no place, no margin).
    const std::optional<TStampSettings> plain = LoadMarkPreset(reread, "Plain", s);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->Mark == TMarkDesign{});
    // An unknown preset name gives an empty optional rather than the fallback.
    EXPECT_FALSE(LoadMarkPreset(reread, "Missing", s));
    fs::remove(path);
}

} // namespace
} // namespace vellinor
