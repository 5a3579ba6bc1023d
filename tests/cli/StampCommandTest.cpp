// `vellinor-cli stamp` and `vellinor-cli demo` as a user runs them: the
// argument checks, a batch with a broken file, the progress lines, the exit
// status, and the same pictures whatever the number of workers.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Runs the stamp and demo commands on plain pictures of one ground colour and checks the exit
// status, the text on standard output and standard error, and the pictures written. Picture and
// Load wrap the shared test helpers. InkedRows finds the mark as the pixels that differ from
// kGround, so the inputs must be exactly that colour. Status 2 marks an argument error, and status
// 1 marks a batch in which a file failed.
const TRGB kGround = MakeRGB(90, 120, 150);

class StampCommandTest : public TCliTest {
protected:
    // A plain picture of one colour.
    std::string Picture(const std::string& name, int width, int height) {
        return PlainPicture(name, width, height, kGround);
    }

    static std::unique_ptr<TIEImageIO> Load(const std::string& path) {
        auto io = std::make_unique<TIEImageIO>();
        io->LoadFile(path);
        EXPECT_FALSE(io->AbortFlag) << path;
        return io;
    }
};

// Rows holding pixels other than the ground colour.
std::vector<int> InkedRows(TIEBitmap& b) {
    std::vector<int> rows;
    // Each row stops at its first differing pixel, so a row appears once and the rows come in
    // rising order.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (!(b.GetRGB(x, y) == kGround)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// a and b sit in the test folder, so writing the output there would replace them. sub/a.bmp has
// the same name as a.bmp, so in one output folder both would become out/a.bmp.
TEST_F(StampCommandTest, MistakesInTheArgumentsAreReportedBeforeAnyFileIsTouched) {
    const std::string a = Picture("a.bmp", 40, 30), b = Picture("b.bmp", 40, 30);
    fs::create_directories(folder / "sub");
    const std::string twin = Picture("sub/a.bmp", 40, 30);
    const std::string out = (folder / "out").string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-o", "x.png"}, "no input files"},
        {{a}, "give -o OUT or --out-dir DIR"},
        {{a, b, "-o", "x.png"}, "-o names one output"},
        {{a, "--out-dir", out, "--bold"}, "unknown option --bold"},
        {{a, "--out-dir", out, "--color", "yellow"}, "--color takes #RRGGBB"},
        {{a, "--out-dir", out, "--set", "NoSuchField=1"}, "cannot set NoSuchField=1"},
        {{a, "--out-dir", out, "--format", "xyz"}, "no writer for .xyz files"},
        {{a, "-o", (folder / "x.ico").string()}, "no writer for .ico files"},
        {{a, "--out-dir", folder.string()}, "would replace an input file"},
        {{a, twin, "--out-dir", out}, "would both be written to"},
        {{a, "--out-dir", out, "-j", "0"}, "-j takes a number of workers"},
        {{a, "--out-dir"}, "--out-dir needs a value"},
        {{"", "--out-dir", out}, "a file name is empty"},
        {{a, "-o", ""}, "give -o OUT or --out-dir DIR"},
        {{a, "--out-dir", out, "--text", ""}, "--text needs a line to stamp"},
    };
    // The init-statement keeps caseIndex local to the loop, so that each trace names the failing
    // case by its place in the list.
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        std::vector<std::string> args = {"stamp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 2) << c.message;
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        // Every argument error must also print the usage line.
        EXPECT_NE(run.Err.find("usage: vellinor-cli stamp"), std::string::npos);
    }
    // The output folder must not exist after any case, which shows the arguments are checked
    // before any file is written.
    EXPECT_FALSE(fs::exists(out));
}

// "-j2" and "-oOUT" as every other Linux command takes them.
TEST_F(StampCommandTest, ShortOptionsTakeTheirValuesAttached) {
    const std::string a = Picture("a.bmp", 300, 200);
    const fs::path out = folder / "out.png";
    const TRun run = Run({"stamp", a, "-j2", "-o" + out.string()});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(out));
}

// A picture of one palette colour stamped into its own format: the colour
// stays, and the mark's colours need more than one bit, so the file is
// written in 24-bit colour and the command says so.
TEST_F(StampCommandTest, APictureOfFewColoursIsWrittenDeepEnoughForTheMark) {
    const std::string in = (folder / "plain.png").string();
    {
        TIEImageIO io;
        io.IEBitmap()->Setup(600, 400, ie24RGB);
        io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(kGround)));
        // One sample of one bit asks for a bilevel file, so the stamp must deepen it to hold the
        // mark.
        io.Params().BitsPerSample = 1;
        io.Params().SamplesPerPixel = 1;
        io.SaveFile(in);
        ASSERT_FALSE(io.AbortFlag);
    }
    // This confirms that the source really was written at one bit. Otherwise the test would not
    // reach the deepening at all.
    ASSERT_EQ(Load(in)->Params().BitsPerSample, 1);
    const fs::path out = folder / "stamped.png";
    const TRun run = Run({"stamp", in, "-o", out.string(), "--color", "#FFFF00"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE((run.Out + run.Err).find("written in 24-bit colour"), std::string::npos) << run.Out;
    auto stamped = Load(out.string());
    EXPECT_EQ(stamped->Params().SamplesPerPixel, 3);
    TIEBitmap& b = *stamped->IEBitmap();
    // The corner pixel must keep the ground colour exactly, so the colour must survive the change
    // of depth. ReadAsRGB reads the pixel as RGB whatever depth the file was loaded in.
    EXPECT_EQ(b.ReadAsRGB(5, 5), kGround);
    bool yellow = false;
    for (int y = 0; y < b.Height() && !yellow; ++y)
        for (int x = 0; x < b.Width() && !yellow; ++x) {
            const TRGB c = b.ReadAsRGB(x, y);
            yellow = c.r > 200 && c.g > 200 && c.b < 60;
        }
    EXPECT_TRUE(yellow) << "the mark in its own colour";
}

// A mark that cannot fit a small picture at a legible size is stamped with
// a warning, or refused with --strict-fit.
TEST_F(StampCommandTest, AMarkThatDoesNotFitIsWarnedAboutOrRefused) {
    const std::string small = Picture("small.bmp", 120, 80);
    const fs::path out = folder / "out.png";
    // 40px is too tall for an 80-pixel-high picture. Without --strict-fit the stamp still succeeds
    // and warns.
    const TRun warned = Run({"stamp", small, "-o", out.string(), "--size", "40px"});
    EXPECT_EQ(warned.Status, 0) << warned.Err;
    EXPECT_NE((warned.Out + warned.Err).find("does not fit the picture at a legible size"),
              std::string::npos)
        << warned.Out << warned.Err;
    // The first run's output is removed, so the check below sees only what the refused run left.
    fs::remove(out);
    const TRun refused =
        Run({"stamp", small, "-o", out.string(), "--size", "40px", "--strict-fit"});
    EXPECT_NE(refused.Status, 0);
    EXPECT_NE(refused.Err.find("--strict-fit"), std::string::npos) << refused.Err;
    EXPECT_FALSE(fs::exists(out));
    // With no --size, the default size fits 120 x 80, so --strict-fit alone does not refuse.
    const TRun fits = Run({"stamp", small, "-o", out.string(), "--strict-fit"});
    EXPECT_EQ(fits.Status, 0) << fits.Err;
}

// A face that is not installed is named with the one used instead; the
// classic face, served by its look-alike, is not.
TEST_F(StampCommandTest, AFontThatIsNotInstalledIsNamedWithTheOneUsed) {
    const std::string in = Picture("photo.bmp", 400, 300);
    const fs::path out = folder / "out.png";
    const TRun missing = Run({"stamp", in, "-o", out.string(), "--font", "No Such Face Xyzzy"});
    EXPECT_EQ(missing.Status, 0) << missing.Err;
    const std::string said = missing.Out + missing.Err;
    // The message ends with an opening quote before the name of the face used instead, so that
    // name is not fixed here.
    EXPECT_NE(said.find("the font \"No Such Face Xyzzy\" is not installed: \""), std::string::npos)
        << said;
    const TRun classic = Run({"stamp", in, "-o", out.string()});
    EXPECT_EQ(classic.Status, 0) << classic.Err;
    // The run without --font uses the classic face and must print no such notice.
    EXPECT_EQ((classic.Out + classic.Err).find("is not installed"), std::string::npos)
        << classic.Out;
}

TEST_F(StampCommandTest, ABatchWithABrokenFileWritesTheOthersNamesItAndFails) {
    const std::string good1 = Picture("one.bmp", 300, 200), good2 = Picture("two.bmp", 300, 200);
    const std::string broken = (folder / "broken.bmp").string();
    std::ofstream(broken) << "not a picture";
    const fs::path out = folder / "stamped";
    // The broken file is placed between the good ones, so the [3/3] line shows that the batch goes
    // on after a failure.
    const TRun run = Run({"stamp", good1, broken, good2, "--out-dir", out.string(), "--format",
                          "png", "--direct", "--text", "(c) Tester"});
    // Status 1, not 2: the arguments were valid and one file failed.
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("[1/3]"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("[3/3]"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(broken + ": FAILED"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(good1 + " -> " + (out / "one.png").string()), std::string::npos);
    EXPECT_NE(run.Err.find("1 of 3 files failed: " + broken), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(out / "broken.png"));
    for (const char* name : {"one.png", "two.png"}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        const auto io = Load((out / name).string());
        TIEBitmap& b = *io->IEBitmap();
        EXPECT_EQ(b.Width(), 300);
        EXPECT_EQ(b.Height(), 200);
        // The line sits near the bottom: 60 pixels above the lower edge.
        const std::vector<int> rows = InkedRows(b);
        ASSERT_FALSE(rows.empty()) << name;
        // The top inked row must be no higher than 200 − 60 − 20 = 120, which leaves 20 rows for
        // the height of the text.
        EXPECT_GE(rows.front(), 200 - 60 - 20) << name;
        EXPECT_LE(rows.back(), 199) << name;
    }
}

TEST_F(StampCommandTest, TheFrameOptionEnlargesThePicture) {
    struct TCase {
        int Width, Height, Border;
    };
    // 80 pixels from 400 on the shorter side; a fifth of it below.
    for (const TCase c : {TCase{500, 400, 80}, TCase{120, 90, 18}, TCase{40, 30, 12}}) {
        SCOPED_TRACE(::testing::Message() << c.Width << " x " << c.Height);
        const std::string in = Picture("framed.bmp", c.Width, c.Height);
        const std::string out = (folder / "framed-out.bmp").string();
        const TRun run = Run({"stamp", in, "-o", out, "--frame", "--direct"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const auto io = Load(out);
        ASSERT_EQ(io->IEBitmap()->Width(), c.Width + 2 * c.Border);
        ASSERT_EQ(io->IEBitmap()->Height(), c.Height + 2 * c.Border);
        // The band: three white rings at the picture, eight black, one white.
        const int y = c.Border + c.Height / 2;
        EXPECT_EQ(io->IEBitmap()->GetRGB(c.Border - 2, y), MakeRGB(255, 255, 255));
        EXPECT_EQ(io->IEBitmap()->GetRGB(c.Border - 5, y), MakeRGB(0, 0, 0));
        EXPECT_EQ(io->IEBitmap()->GetRGB(c.Border - 11, y), MakeRGB(255, 255, 255));
    }
}

TEST_F(StampCommandTest, ParallelWorkersGiveTheSamePicturesAsOne) {
    std::vector<std::string> inputs;
    for (int i = 0; i < 4; ++i)
        inputs.push_back(Picture("p" + std::to_string(i) + ".bmp", 260 + 10 * i, 180));
    for (const char* workers : {"1", "4"}) {
        SCOPED_TRACE(::testing::PrintToString(workers));
        std::vector<std::string> args = {"stamp"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        for (const std::string& a :
             {std::string("--out-dir"), (folder / ("w" + std::string(workers))).string(),
              std::string("--direct"), std::string("-j"), std::string(workers)})
            args.push_back(a);
        const TRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
    }
    for (int i = 0; i < 4; ++i) {
        const std::string name = "p" + std::to_string(i) + ".bmp";
        // Without --format each output keeps its input's name and format, and the two runs must
        // write the same bytes.
        EXPECT_EQ(ReadText(folder / "w1" / name), ReadText(folder / "w4" / name)) << name;
    }
}

TEST_F(StampCommandTest, DemoWritesAStampedPictureAndPrintsItsPath) {
    const TRun run = Run({"demo", "--out-dir", (folder / "out").string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The first line of standard output is taken as the path of the written picture.
    const std::string path = run.Out.substr(0, run.Out.find('\n'));
    ASSERT_TRUE(fs::is_regular_file(path)) << run.Out;
    EXPECT_EQ(fs::path(path).parent_path(), folder / "out");
    const auto io = Load(path);
    EXPECT_GT(io->IEBitmap()->Width(), 1000);
}

} // namespace
} // namespace vellinor
