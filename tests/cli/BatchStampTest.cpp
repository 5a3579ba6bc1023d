// The batch engine the command line and the window share: twelve photos
// (one cut short, one not a picture) with one mark placed by hand give ten
// outputs with their names, the mark where the hand put it, two failures
// with reasons and no temporary file; a cancel after three leaves three
// whole files; and the command line writes the very same bytes.

#include "vect/BatchStamp.h"

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/FormatRegistry.h"
#include "io/TIEImageIO.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 400, kHeight = 300;

class BatchStampTest : public TCliTest {
protected:
    void SetUp() override {
        TCliTest::SetUp();
        InitializeImageIO();
        fs::create_directories(folder / "in");
        for (int i = 0; i < 10; ++i)
            inputs.push_back(Photo(i));
        // Cut short, and not a picture at all.
        const std::string good = ReadText(inputs[0]);
        std::ofstream((folder / "in" / "cut.jpg").string(), std::ios::binary)
            << good.substr(0, good.size() / 3);
        std::ofstream((folder / "in" / "junk.jpg").string(), std::ios::binary)
            << std::string(3000, 'J');
        inputs.push_back((folder / "in" / "cut.jpg").string());
        inputs.push_back((folder / "in" / "junk.jpg").string());
    }

    // A photo-like JPEG, each a colour of its own.
    std::string Photo(int i) {
        const std::string path = (folder / "in" / ("photo" + std::to_string(i) + ".jpg")).string();
        TIEImageIO io;
        TIEBitmap& b = *io.IEBitmap();
        b.Setup(kWidth, kHeight, ie24RGB);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                b.SetRGB(x, y,
                         MakeRGB(static_cast<uint8_t>(20 * i + x / 4),
                                 static_cast<uint8_t>(60 + y / 3), static_cast<uint8_t>(90)));
        io.SaveFile(path);
        EXPECT_FALSE(io.AbortFlag);
        return path;
    }

    std::vector<TBatchFile> Batch(const fs::path& out) {
        fs::create_directories(out);
        std::vector<TBatchFile> files;
        for (const std::string& input : inputs)
            files.push_back({input, (out / fs::path(input).filename()).string(), std::nullopt});
        return files;
    }

    static std::vector<std::string> Names(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> inputs;
};

TEST_F(BatchStampTest, TenWrittenTwoFailedWithReasonsAndTheHandPlacedMarkWhereItWasPut) {
    std::vector<TBatchFile> files = Batch(folder / "out");
    files[3].MarkAt = std::pair{0.5, 0.2};
    TBatchSettings settings;
    settings.Workers = 2;
    TBatchStamper stamper;
    std::mutex lock;
    std::vector<size_t> reported;
    const std::vector<TBatchOutcome> outcomes =
        stamper.Run(files, settings, [&](size_t i, const TBatchOutcome&) {
            const std::lock_guard guard(lock);
            reported.push_back(i);
        });
    ASSERT_EQ(outcomes.size(), 12u);
    EXPECT_EQ(reported.size(), 12u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(outcomes[i].Written()) << files[i].Input << ": " << outcomes[i].Text;
        EXPECT_GT(outcomes[i].Seconds, 0);
    }
    for (size_t i = 10; i < 12; ++i) {
        EXPECT_EQ(outcomes[i].State, TBatchOutcome::TState::Failed) << files[i].Input;
        EXPECT_NE(outcomes[i].Text.find("cannot read it"), std::string::npos) << outcomes[i].Text;
    }
    // The ten outputs, named as their inputs, and nothing else.
    std::vector<std::string> expected;
    for (size_t i = 0; i < 10; ++i)
        expected.push_back(fs::path(files[i].Output).filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder / "out"), expected);

    // What the stamp changed starts where the hand put the mark's box (its
    // left at half the width, its top a fifth down).
    const auto [left, top] = testing::FirstChange(files[3].Output, files[3].Input);
    EXPECT_GE(left, kWidth / 2 - 2);
    EXPECT_LT(left, kWidth / 2 + kWidth / 10);
    EXPECT_GE(top, kHeight / 5 - 2);
    EXPECT_LT(top, kHeight / 5 + kHeight / 10);
}

TEST_F(BatchStampTest, AMarkPlacedByHandIsPlacedWhenTheMarkIsDrawnDirectly) {
    std::vector<TBatchFile> files = Batch(folder / "out");
    files.resize(2);
    files[1].MarkAt = std::pair{0.6, 0.5};
    TBatchSettings settings;
    settings.Settings.UseObjects = false;
    settings.Settings.CopyrightInMargin = false;
    const std::vector<TBatchOutcome> outcomes = TBatchStamper().Run(files, settings);
    ASSERT_TRUE(outcomes[0].Written() && outcomes[1].Written()) << outcomes[1].Text;
    // The first change of each, from the top: the placed one half way down.
    const int placed = testing::FirstChange(files[1].Output, files[1].Input).Top;
    EXPECT_GE(placed, kHeight / 2 - 2);
    EXPECT_LT(placed, kHeight / 2 + kHeight / 10);
    // Where direct drawing puts it.
    EXPECT_LT(testing::FirstChange(files[0].Output, files[0].Input).Top, kHeight / 2 - 2);
}

TEST_F(BatchStampTest, ACancelAfterThreeLeavesThreeWholeFiles) {
    const std::vector<TBatchFile> files = Batch(folder / "out");
    TBatchSettings settings;
    settings.Workers = 1;
    TBatchStamper stamper;
    int done = 0;
    const std::vector<TBatchOutcome> outcomes =
        stamper.Run(files, settings, [&](size_t, const TBatchOutcome&) {
            if (++done == 3) stamper.Cancel();
        });
    EXPECT_TRUE(stamper.Cancelled());
    int written = 0, notRun = 0;
    for (const TBatchOutcome& outcome : outcomes) {
        written += outcome.Written();
        notRun += outcome.State == TBatchOutcome::TState::NotRun;
    }
    EXPECT_EQ(written, 3);
    EXPECT_EQ(notRun, 9);
    const std::vector<std::string> names = Names(folder / "out");
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
        TIEImageIO io;
        io.LoadFile((folder / "out" / name).string());
        EXPECT_FALSE(io.AbortFlag) << name;
        EXPECT_TRUE(io.Warning.empty()) << name << ": " << io.Warning;
        EXPECT_EQ(io.IEBitmap()->Height(), kHeight) << name;
    }
}

TEST_F(BatchStampTest, TheCommandLineWritesTheSameBytes) {
    const std::vector<TBatchFile> files = Batch(folder / "engine");
    TBatchStamper stamper;
    stamper.Run(files, TBatchSettings{});
    fs::create_directories(folder / "cli");
    std::vector<std::string> args = {"stamp"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), {"--out-dir", (folder / "cli").string()});
    const TRun run = Run(args);
    EXPECT_EQ(run.Status, 1) << run.Err; // the two bad inputs
    EXPECT_NE(run.Err.find("2 of 12 files failed"), std::string::npos) << run.Err;
    for (size_t i = 0; i < 10; ++i) {
        const fs::path name = fs::path(files[i].Output).filename();
        EXPECT_EQ(ReadText(folder / "cli" / name), ReadText(files[i].Output)) << name;
        EXPECT_FALSE(ReadText(files[i].Output).empty()) << name;
    }
}

TEST_F(BatchStampTest, OutputsAreNamedByThePatternAndCollisionsStopTheBatch) {
    const struct {
        const char* pattern;
        const char* extension;
        const char* expected; // for photo0.jpg
    } cases[] = {
        {"{name}", "", "photo0.jpg"},
        {"{name}-marked", "", "photo0-marked.jpg"},
        {"{name}-{width}x{height}", ".png", "photo0-400x300.png"},
        {"a/{name}", "", "a_photo0.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(
            fs::path(BatchOutputPath(inputs[0], (folder / "out").string(), c.pattern, c.extension))
                .filename()
                .string(),
            c.expected);
    }
    // {date} takes the photo's date (its file's time here, written today).
    const std::string dated = BatchOutputPath(inputs[0], "out", "{date}-{name}", "");
    EXPECT_EQ(fs::path(dated).filename().string().size(),
              std::string("2026-12-13-photo0.jpg").size())
        << dated;

    std::vector<TBatchFile> files = Batch(folder / "out");
    EXPECT_EQ(BatchCollision(files), "");
    files[1].Output = files[0].Output;
    EXPECT_NE(BatchCollision(files).find("two inputs would both be written to"), std::string::npos);
    files[1].Output = files[2].Input;
    EXPECT_NE(BatchCollision(files).find("would replace an input file"), std::string::npos);
    // Allowed to replace inputs: a file its own input only, never another's.
    EXPECT_NE(BatchCollision(files, true).find("would replace an input file"), std::string::npos);
    files[1].Output = files[1].Input;
    EXPECT_NE(BatchCollision(files).find("would replace an input file"), std::string::npos);
    EXPECT_EQ(BatchCollision(files, true), "");

    // A file that is not there gets the pattern's facts empty, not an error:
    // its stamping says why it failed.
    EXPECT_EQ(fs::path(BatchOutputPath((folder / "gone.jpg").string(), "out", "{name}-{width}", ""))
                  .filename()
                  .string(),
              "gone-.jpg");

    // The command line: a pattern, and one that makes two inputs collide.
    const TRun named = Run({"stamp", inputs[0], inputs[1], "--out-dir", (folder / "named").string(),
                            "--name", "{name}-marked"});
    ASSERT_EQ(named.Status, 0) << named.Err;
    EXPECT_TRUE(fs::exists(folder / "named" / "photo0-marked.jpg"));
    EXPECT_TRUE(fs::exists(folder / "named" / "photo1-marked.jpg"));
    const TRun same = Run(
        {"stamp", inputs[0], inputs[1], "--out-dir", (folder / "same").string(), "--name", "one"});
    EXPECT_EQ(same.Status, 2);
    EXPECT_NE(same.Err.find("two inputs would both be written to"), std::string::npos) << same.Err;
    EXPECT_FALSE(fs::exists(folder / "same" / "one.jpg"));
}

} // namespace
} // namespace vellinor
