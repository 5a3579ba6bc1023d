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
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (!(b.GetRGB(x, y) == kGround)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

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
    };
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        std::vector<std::string> args = {"stamp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 2) << c.message;
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("usage: vellinor-cli stamp"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(StampCommandTest, ABatchWithABrokenFileWritesTheOthersNamesItAndFails) {
    const std::string good1 = Picture("one.bmp", 300, 200), good2 = Picture("two.bmp", 300, 200);
    const std::string broken = (folder / "broken.bmp").string();
    std::ofstream(broken) << "not a picture";
    const fs::path out = folder / "stamped";
    const TRun run = Run({"stamp", good1, broken, good2, "--out-dir", out.string(), "--format",
                          "png", "--direct", "--text", "(c) Tester"});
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
        EXPECT_GE(rows.front(), 200 - 60 - 20) << name;
        EXPECT_LE(rows.back(), 199) << name;
    }
}

TEST_F(StampCommandTest, TheFrameOptionEnlargesThePicture) {
    const std::string in = Picture("framed.bmp", 120, 90);
    const std::string out = (folder / "framed-out.bmp").string();
    const TRun run = Run({"stamp", in, "-o", out, "--frame", "--direct"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto io = Load(out);
    EXPECT_EQ(io->IEBitmap()->Width(), 280);
    EXPECT_EQ(io->IEBitmap()->Height(), 250);
    EXPECT_EQ(io->IEBitmap()->GetRGB(72, 120), MakeRGB(0, 0, 0)); // the black band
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
        EXPECT_EQ(ReadText(folder / "w1" / name), ReadText(folder / "w4" / name)) << name;
    }
}

TEST_F(StampCommandTest, DemoWritesAStampedPictureAndPrintsItsPath) {
    const TRun run = Run({"demo", "--out-dir", (folder / "out").string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string path = run.Out.substr(0, run.Out.find('\n'));
    ASSERT_TRUE(fs::is_regular_file(path)) << run.Out;
    EXPECT_EQ(fs::path(path).parent_path(), folder / "out");
    const auto io = Load(path);
    EXPECT_GT(io->IEBitmap()->Width(), 1000);
}

} // namespace
} // namespace vellinor
