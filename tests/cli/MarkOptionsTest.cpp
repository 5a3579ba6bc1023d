// The mark's options of `vellinor-cli stamp` as a user runs them, judged by
// the pixels of the written pictures: size and place on pictures of any
// size, the nine places, opacity, tiling, angle, logo, variables, several
// lines, presets and the help.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// The ground every picture is filled with; InkOf and the pixel counts treat any other colour as
// the mark's.
const TRGB kGrey = MakeRGB(128, 128, 128);

// Where the pixels differ from the ground; Right and Bottom inclusive.
struct TInk {
    // Left and Top start at INT32_MAX and Right and Bottom at -1, so the first inked pixel sets
    // all four bounds; with no ink the sizes come out negative, which is why callers check Any()
    // first.
    int Left = INT32_MAX, Top = INT32_MAX, Right = -1, Bottom = -1;
    int Count = 0;
    bool Any() const { return Count > 0; }
    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
    // Centres are midpoints of the inclusive bounds: Left 10 and Right 13 give 11.5.
    double CentreX() const { return (Left + Right) / 2.0; }
    double CentreY() const { return (Top + Bottom) / 2.0; }
};

class MarkOptionsTest : public TCliTest {
protected:
    // Forwards to the fixture's PlainPicture with the grey ground by default, so InkOf finds no
    // ink on the unmarked picture.
    std::string Picture(const std::string& name, int width, int height, TRGB colour = kGrey) {
        return PlainPicture(name, width, height, colour);
    }

    // Stamps input with the options into out.png and loads it.
    std::unique_ptr<TIEImageIO> Stamp(const std::string& input, std::vector<std::string> options,
                                      const std::string& name = "out.png") {
        // Each call writes out.png unless a name is given, so two results compared side by side
        // need distinct names. A failed run is only recorded by EXPECT and the output is still
        // loaded; the returned object owns the bitmap that callers reference.
        const std::string out = (folder / name).string();
        std::vector<std::string> args = {"stamp", input, "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        auto io = std::make_unique<TIEImageIO>();
        io->LoadFile(out);
        EXPECT_FALSE(io->AbortFlag) << out;
        return io;
    }

    // The bounds of the pixels other than the ground, or of those of one colour.
    static TInk InkOf(TIEBitmap& b, std::optional<TRGB> only = std::nullopt) {
        TInk ink;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const TRGB c = b.GetRGB(x, y);
                // With a colour given, every pixel not of that colour is skipped; without one,
                // only the grey ground is.
                if (only ? !(c == *only) : c == kGrey) continue;
                ink.Left = std::min(ink.Left, x);
                ink.Right = std::max(ink.Right, x);
                ink.Top = std::min(ink.Top, y);
                ink.Bottom = std::max(ink.Bottom, y);
                ++ink.Count;
            }
        return ink;
    }
};

TEST_F(MarkOptionsTest, TheDefaultMarkFitsPicturesOfEverySize) {
    const struct { int width, height; } sizes[] = {{300, 225}, {1000, 800}, {6000, 4000}};
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        const std::string in = Picture(name + ".png", size.width, size.height);
        auto out = Stamp(in, {"--no-shadow"});
        const TInk ink = InkOf(*out->IEBitmap());
        ASSERT_TRUE(ink.Any()) << name;
        // The height is judged against the shorter side: on 1000 × 800 the ink must be 20 to 48
        // pixels tall.
        const double shorter = std::min(size.width, size.height);
        EXPECT_GE(ink.Height() / shorter, 0.025) << name << " ink height " << ink.Height();
        EXPECT_LE(ink.Height() / shorter, 0.06) << name << " ink height " << ink.Height();
        // Wholly inside, in the lower part.
        EXPECT_GT(ink.Left, 0) << name;
        EXPECT_LT(ink.Right, size.width - 1) << name;
        EXPECT_LT(ink.Bottom, size.height - 1) << name;
        EXPECT_GT(ink.Top, size.height / 2) << name;
    }
}

TEST_F(MarkOptionsTest, ALongLineShrinksToStayInsideASmallPicture) {
    const std::string in = Picture("small.png", 300, 225);
    auto out = Stamp(
        in, {"--no-shadow", "--text", "Copyright (c) 2026 A Photographer With A Rather Long Name"});
    const TInk ink = InkOf(*out->IEBitmap());
    ASSERT_TRUE(ink.Any());
    // Bounds short of both side edges show the long line was not cut off by the picture's edges.
    EXPECT_GT(ink.Left, 0);
    EXPECT_LT(ink.Right, 299);
}

TEST_F(MarkOptionsTest, EachOfTheNinePlacesPutsTheMarkInItsNinth) {
    const std::string in = Picture("p.png", 1000, 800);
    // The places run row by row, so i % 3 is the column of thirds and i / 3 the row.
    const char* places[9] = {"top-left", "top",         "top-right", "left",        "center",
                             "right",    "bottom-left", "bottom",    "bottom-right"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(places[i]);
        auto out = Stamp(in, {"--no-shadow", "--position", places[i]});
        const TInk ink = InkOf(*out->IEBitmap());
        ASSERT_TRUE(ink.Any()) << places[i];
        // The ink's centre scaled to thirds: a centre at x = 850 gives 850 × 3 / 1000 = 2.55,
        // truncated to column 2.
        EXPECT_EQ(static_cast<int>(ink.CentreX() * 3 / 1000), i % 3) << places[i];
        EXPECT_EQ(static_cast<int>(ink.CentreY() * 3 / 800), i / 3) << places[i];
    }
}

TEST_F(MarkOptionsTest, HalfOpacityBlendsTheTextHalfIntoThePicture) {
    const std::string in = Picture("p.png", 1000, 800);
    auto out = Stamp(in, {"--no-shadow", "--opacity", "50", "--size", "10%"});
    TIEBitmap& b = *out->IEBitmap();
    // The colour of the glyphs' inner pixels: the most frequent ink colour.
    std::map<std::array<int, 3>, int> counts;
    // Edge pixels blend into many different colours, so the plain glyph fill wins the count.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TRGB c = b.GetRGB(x, y);
            if (!(c == kGrey)) ++counts[{c.r, c.g, c.b}];
        }
    ASSERT_FALSE(counts.empty());
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    // Half opacity puts yellow (255, 255, 0) ink halfway to the grey 128: (255 + 128) / 2 = 191.5
    // and (0 + 128) / 2 = 64, within 2.
    EXPECT_NEAR(most->first[0], 191, 2);
    EXPECT_NEAR(most->first[1], 191, 2);
    EXPECT_NEAR(most->first[2], 64, 2);
}

TEST_F(MarkOptionsTest, TilesReachEveryCellOfThePicture) {
    const std::string in = Picture("p.png", 1200, 900);
    auto out = Stamp(in, {"--tile"});
    TIEBitmap& b = *out->IEBitmap();
    // The picture is cut into a 3 × 3 grid of 400 × 300 cells, each of which must hold over 500
    // non-grey pixels; the shadow is left on, so its pixels count as ink too.
    for (int cell = 0; cell < 9; ++cell) {
        const int x0 = (cell % 3) * 400, y0 = (cell / 3) * 300;
        int ink = 0;
        for (int y = y0; y < y0 + 300; ++y)
            for (int x = x0; x < x0 + 400; ++x)
                ink += b.GetRGB(x, y) == kGrey ? 0 : 1;
        EXPECT_GT(ink, 500) << "cell " << cell;
    }
}

TEST_F(MarkOptionsTest, AnOutlineAndAnotherFaceChangeTheGlyphs) {
    const std::string in = Picture("p.png", 1000, 800);
    // The bitmap references stay valid only while the returned objects are held, hence the named
    // variables.
    auto level = Stamp(in, {"--no-shadow", "--size", "8%"}, "plain.png");
    TIEBitmap& plain = *level->IEBitmap();
    // Yellow text gets a black stroke, which plain text has nowhere.
    auto outlined = Stamp(in, {"--outline", "--size", "8%"}, "outlined.png");
    TIEBitmap& stroked = *outlined->IEBitmap();
    int blackPlain = 0, blackStroked = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1000; ++x) {
            blackPlain += plain.GetRGB(x, y) == MakeRGB(0, 0, 0) ? 1 : 0;
            blackStroked += stroked.GetRGB(x, y) == MakeRGB(0, 0, 0) ? 1 : 0;
        }
    EXPECT_EQ(blackPlain, 0);
    EXPECT_GT(blackStroked, 200);
    // Another face draws other glyphs.
    auto sans = Stamp(in, {"--no-shadow", "--size", "8%", "--font", "DejaVu Sans"}, "sans.png");
    TIEBitmap& other = *sans->IEBitmap();
    int differ = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1000; ++x)
            differ += plain.GetRGB(x, y) == other.GetRGB(x, y) ? 0 : 1;
    EXPECT_GT(differ, 500);
}

TEST_F(MarkOptionsTest, ATurnedMarkIsTallerThanWide) {
    const std::string in = Picture("p.png", 1000, 800);
    // level is written to level.png so the turned stamp, in out.png, does not overwrite it; each
    // TInk is taken before its temporary object is freed.
    const TInk level = InkOf(*Stamp(in, {"--no-shadow"}, "level.png")->IEBitmap());
    const TInk turned = InkOf(*Stamp(in, {"--no-shadow", "--angle", "90"})->IEBitmap());
    ASSERT_TRUE(turned.Any());
    EXPECT_GT(turned.Height(), 3 * turned.Width());
    // A quarter turn swaps the ink's extents: the turned height must match the level width within
    // an eighth, e.g. 350..450 for a width of 400.
    EXPECT_NEAR(turned.Height(), level.Width(), level.Width() / 8.0);
    EXPECT_GT(turned.Top, 0);
    EXPECT_LT(turned.Bottom, 799);
}

TEST_F(MarkOptionsTest, ALogoGoesWhereItsPlaceSays) {
    const std::string in = Picture("p.png", 1000, 800);
    const std::string logo = Picture("red.png", 40, 40, MakeRGB(255, 0, 0));
    auto out = Stamp(in, {"--logo", logo, "--position", "top-right"});
    TIEBitmap& b = *out->IEBitmap();
    const TInk red = InkOf(b, MakeRGB(255, 0, 0));
    ASSERT_TRUE(red.Any());
    // The red must lie in the top-right ninth: Left beyond 666 and Bottom above 266.
    EXPECT_GT(red.Left, 2 * 1000 / 3);
    EXPECT_LT(red.Bottom, 800 / 3);
    // 10 % of the shorter side, square like the logo.
    EXPECT_NEAR(red.Height(), 80, 2);
    EXPECT_NEAR(red.Width(), 80, 2);

    // The logo alone, and a logo that cannot be read.
    const TInk alone = InkOf(*Stamp(in, {"--logo", logo, "--logo-only"}, "alone.png")->IEBitmap());
    // Alone, the logo keeps the same 80-pixel width, twice the 40 pixels of its file.
    EXPECT_NEAR(alone.Width(), 80, 2);
    // A file holding text under a .png name cannot be read as a logo; the run must exit with 2 and
    // say so.
    std::ofstream(folder / "broken.png") << "not a picture";
    const TRun broken = Run({"stamp", in, "-o", (folder / "x.png").string(), "--logo",
                             (folder / "broken.png").string()});
    EXPECT_EQ(broken.Status, 2);
    EXPECT_NE(broken.Err.find("cannot read the logo"), std::string::npos) << broken.Err;
}

TEST_F(MarkOptionsTest, CameraVariableGivesTheSamePixelsAsTheLiteralText) {
    // The source is a grey 640 × 480 JPEG written by our own writer, with the EXIF model and
    // original date the variables are filled from.
    const std::string in = (folder / "camera.jpg").string();
    {
        TIEImageIO io;
        io.IEBitmap()->Setup(640, 480, ie24RGB);
        io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(kGrey)));
        io.Params().HasExif = true;
        io.Params().ExifModel = "Test Camera X100";
        io.Params().ExifDateTimeOriginal = "2021:07:04 10:00:00";
        io.SaveFile(in);
        ASSERT_FALSE(io.AbortFlag);
    }
    const struct {
        const char* variable;
        // Each variable text must draw exactly the pixels of its literal: the EXIF date 2021:07:04
        // shows as 2021-07-04, {year} as 2021, and an unknown variable as nothing.
        const char* literal;
    } cases[] = {
        {"{camera}", "Test Camera X100"},
        {"(c) {year}", "(c) 2021"},
        {"{date}{nonsense}!", "2021-07-04!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        auto filled = Stamp(in, {"--text", c.variable}, "filled.png");
        auto literal = Stamp(in, {"--text", c.literal}, "literal.png");
        TIEBitmap &a = *filled->IEBitmap(), &b = *literal->IEBitmap();
        int differ = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                differ += a.GetRGB(x, y) == b.GetRGB(x, y) ? 0 : 1;
        EXPECT_EQ(differ, 0) << c.variable;
        // The ink check keeps two empty stamps from passing as equal.
        EXPECT_TRUE(InkOf(a).Any()) << c.variable;
    }
}

TEST_F(MarkOptionsTest, TwoLinesAreAtLeastNearlyTwiceAsTallAsOne) {
    const std::string in = Picture("p.png", 1000, 800);
    // Both the objects path and the --direct path must lay out two lines.
    for (const char* mode : {"objects", "direct"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> extra = {"--no-shadow"};
        if (std::string(mode) == "direct") extra.push_back("--direct");
        std::vector<std::string> one = extra, two = extra;
        one.insert(one.end(), {"--text", "Alpha Beta"});
        // \\n reaches the command line as a backslash and an n, which the stamp turns into a line
        // break.
        two.insert(two.end(), {"--text", "Alpha\\nBeta"});
        const TInk a = InkOf(*Stamp(in, one, "one.png")->IEBitmap());
        const TInk b = InkOf(*Stamp(in, two, "two.png")->IEBitmap());
        ASSERT_TRUE(a.Any() && b.Any()) << mode;
        // Two lines must be at least 1.7 times as tall as one, narrower because each is shorter
        // than Alpha Beta, and still short of the bottom edge.
        EXPECT_GE(b.Height(), 1.7 * a.Height()) << mode;
        EXPECT_LT(b.Width(), a.Width()) << mode;
        EXPECT_LT(b.Bottom, 799) << mode;
    }
}

TEST_F(MarkOptionsTest, APresetSavedIsThePresetUsedAndOptionsOverrideIt) {
    const std::string in = Picture("p.png", 800, 600);
    const std::string settings = (folder / "vellinor.ini").string();
    const TRun saved =
        Run({"stamp", "--settings", settings, "--save-preset", "corner", "--text", "(c) Corner",
             "--position", "top-right", "--opacity", "70", "--angle", "15", "--color", "#FF0000"});
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    auto direct = Stamp(in,
                        {"--text", "(c) Corner", "--position", "top-right", "--opacity", "70",
                         "--angle", "15", "--color", "#FF0000"},
                        "direct.png");
    auto preset = Stamp(in, {"--settings", settings, "--preset", "corner"}, "preset.png");
    TIEBitmap &a = *direct->IEBitmap(), &b = *preset->IEBitmap();
    int differ = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            differ += a.GetRGB(x, y) == b.GetRGB(x, y) ? 0 : 1;
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(InkOf(b).Any());
    // An option after the preset wins over it.
    const TInk moved = InkOf(
        *Stamp(in, {"--settings", settings, "--preset", "corner", "--position", "bottom-left"},
               "moved.png")
             ->IEBitmap());
    // bottom-left puts the centre left of 266.7 and below 400 on 800 × 600.
    EXPECT_LT(moved.CentreX(), 800 / 3.0);
    EXPECT_GT(moved.CentreY(), 2 * 600 / 3.0);

    const TRun unknown = Run({"stamp", in, "-o", (folder / "u.png").string(), "--settings",
                              settings, "--preset", "nowhere"});
    // An unknown preset exits with 2, naming the missing preset and listing the saved one.
    EXPECT_EQ(unknown.Status, 2);
    EXPECT_NE(unknown.Err.find("no preset nowhere"), std::string::npos) << unknown.Err;
    EXPECT_NE(unknown.Err.find("corner"), std::string::npos) << unknown.Err;
}

TEST_F(MarkOptionsTest, WrongMarkOptionsAreRefusedWithTheirRange) {
    // Every bad option must exit with 2, name the accepted range or form, and leave no output; all
    // cases share out, so the exists check covers each.
    const std::string in = Picture("p.png", 100, 80);
    const std::string out = (folder / "o.png").string();
    const struct {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {{"--size", "70%"}, "0.5% to 50%"},
        {{"--size", "big"}, "P% or Npx"},
        {{"--position", "middle"}, "bottom-right"},
        {{"--opacity", "101"}, "0 to 100"},
        {{"--margin", "50%"}, "0% to 40%"},
        {{"--angle", "x"}, "degrees"},
        {{"--direct", "--tile"}, "leave out --direct"},
        {{"--logo-only"}, "needs --logo"},
    };
    for (const auto& c : cases) {
        // The trace shows the first and last option, e.g. --size 70%, or --logo-only twice for a
        // single option.
        SCOPED_TRACE(c.options[0] + " " + c.options.back());
        std::vector<std::string> args = {"stamp", in, "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 2) << c.options[0];
        EXPECT_NE(run.Err.find(c.says), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(MarkOptionsTest, TheHelpListsEveryOptionOfTheCommand) {
    const TRun help = Run({"stamp", "--help"});
    ASSERT_EQ(help.Status, 0);
    for (const char* option : {"-o",         "--out-dir",       "--format",       "--set",
                               "--jobs",     "--allow-partial", "--reencode",     "--text",
                               "--color",    "--font",          "--center-lines", "--no-shadow",
                               "--outline",  "--no-antialias",  "--size",         "--fixed-pixels",
                               "--position", "--margin",        "--no-margin",    "--opacity",
                               "--angle",    "--tile",          "--spacing",      "--frame",
                               "--logo",     "--logo-size",     "--logo-only",    "--direct",
                               "--preset",   "--save-preset",   "--settings",     "{year}",
                               "{date}",     "{artist}",        "{copyright}",    "{camera}",
                               "{lens}",     "{filename}",      "{width}",        "{height}"}) {
        // The option as a word of its own.
        bool listed = false;
        // Scans each occurrence until one stands as a word: preceded by the start, a space or a
        // newline, and followed by a space, newline or comma. This keeps -o from matching inside
        // --out-dir, where a dash precedes it; an occurrence that ends the text does not count.
        for (size_t at = help.Out.find(option); at != std::string::npos && !listed;
             at = help.Out.find(option, at + 1)) {
            const size_t end = at + std::string(option).size();
            const bool startsWord = at == 0 || help.Out[at - 1] == ' ' || help.Out[at - 1] == '\n';
            listed = startsWord && end < help.Out.size() &&
                     (help.Out[end] == ' ' || help.Out[end] == '\n' || help.Out[end] == ',');
        }
        EXPECT_TRUE(listed) << option;
    }
}

} // namespace
} // namespace vellinor
