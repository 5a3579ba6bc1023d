// A JPEG stamped as JPEG at its own size keeps every block the mark does
// not touch: sources made by cjpeg (q92 4:4:4, q85 4:2:0 with restart
// markers, progressive 4:2:2, grey; widths and heights that are not
// multiples of the MCU), decoded by djpeg before and after, differ only in
// the MCUs the mark reaches; tables, sampling, mode and restart interval stay;
// the file stays within 3 % of its size. --reencode and a changed size take
// the full encode, at the source's own quality.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Neither size is a multiple of 8 or 16, so in every case the last MCU column and row are partial:
// 1003 = 62 × 16 + 11 and 701 = 43 × 16 + 13, or 125 × 8 + 3 and 87 × 8 + 5.
constexpr int kWidth = 1003;
constexpr int kHeight = 701;

// True when the shell's `command -v` finds the tool; its output is thrown away and only an exit
// status of 0 counts.
bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What the tests compare of a JPEG's header.
struct TJpegLayout {
    int Width = 0, Height = 0, Components = 0;
    // Sampling holds one (horizontal, vertical) factor pair per component, in component order;
    // Tables holds the 64 values of each defined quantisation table in slot order, so two layouts
    // compare equal only if the same slots hold the same tables.
    std::vector<std::pair<int, int>> Sampling;
    std::vector<std::vector<int>> Tables;
    bool Progressive = false;
    unsigned RestartInterval = 0;
};

// Reads only the header through libjpeg; a file that cannot be opened gives the default layout,
// with zero sizes and empty vectors. jpeg_read_header stops at the first scan, so only tables and
// a restart interval given before it are seen.
TJpegLayout LayoutOf(const std::string& path) {
    TJpegLayout layout;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return layout;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    layout.Width = static_cast<int>(info.image_width);
    layout.Height = static_cast<int>(info.image_height);
    layout.Components = info.num_components;
    for (int c = 0; c < info.num_components; ++c)
        layout.Sampling.emplace_back(info.comp_info[c].h_samp_factor,
                                     info.comp_info[c].v_samp_factor);
    // quant_tbl_ptrs is libjpeg's fixed array of table slots; unset slots are null and skipped, so
    // the length of Tables is the number of tables the header defines.
    for (const JQUANT_TBL* table : info.quant_tbl_ptrs)
        if (table != nullptr) layout.Tables.emplace_back(table->quantval, table->quantval + 64);
    layout.Progressive = info.progressive_mode != 0;
    layout.RestartInterval = info.restart_interval;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return layout;
}

class JpegBlocksTest : public TCliTest {
protected:
    // A photo-like picture: gradients with a fine deterministic texture.
    std::string SourcePpm() {
        // The picture is written as BMP, then piped through cjpeg at quality 100 without chroma
        // subsampling and back out of djpeg, so the returned PPM has already been through one JPEG
        // pass. A failed pipeline is only recorded by EXPECT_EQ, and the path is still returned.
        const std::string path = (folder / "photo.ppm").string();
        TIEImageIO io;
        TIEBitmap& b = *io.IEBitmap();
        b.Setup(kWidth, kHeight, ie24RGB);
        // A fixed seed makes the texture, and so every JPEG made from it, the same on each run.
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // A linear congruential step; uint32_t arithmetic wraps modulo 2^32.
                seed = seed * 1664525u + 1013904223u;
                // The top five bits give 0..31, so noise lies in -16..15.
                const int noise = static_cast<int>(seed >> 27) - 16;
                // Each channel is a gradient plus noise, clamped into a byte: blue at the
                // bottom-right pixel is (1002 + 700) × 120 / 1704 = 119, plus 60, minus noise, so
                // 164..195.
                auto level = [&](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
                b.SetRGB(x, y,
                         MakeRGB(level(x * 200 / kWidth + 30 + noise),
                                 level(y * 180 / kHeight + 40 + noise / 2),
                                 level((x + y) * 120 / (kWidth + kHeight) + 60 - noise)));
            }
        io.SaveFile((folder / "photo.bmp").string());
        EXPECT_EQ(std::system(("cjpeg -quality 100 -sample 1x1 " +
                               Quoted((folder / "photo.bmp").string()) + " | djpeg -pnm > " +
                               Quoted(path))
                                  .c_str()),
                  0);
        return path;
    }

    // djpeg's decode (without fancy upsampling, which lets chroma cross MCUs).
    std::unique_ptr<TIEImageIO> Djpeg(const std::string& jpeg) {
        // The BMP goes beside the JPEG with .bmp appended, so decoding the same JPEG again
        // overwrites it; -nosmooth is what lets DifferingMcus put each changed pixel down to the
        // MCU that holds it.
        const std::string bmp = jpeg + ".bmp";
        EXPECT_EQ(
            std::system(
                ("djpeg -nosmooth -bmp -outfile " + Quoted(bmp) + " " + Quoted(jpeg)).c_str()),
            0);
        return Load(bmp);
    }

    // A failed load is only recorded; the object is returned anyway, so callers go on with
    // whatever bitmap it holds.
    std::unique_ptr<TIEImageIO> Load(const std::string& path) {
        auto io = std::make_unique<TIEImageIO>();
        io->LoadFile(path);
        EXPECT_FALSE(io->AbortFlag) << path;
        return io;
    }

    // MCUs (column, row) where two pictures differ.
    static std::set<std::pair<int, int>> DifferingMcus(TIEBitmap& a, TIEBitmap& b, int mcuW,
                                                       int mcuH) {
        // Scans a's size and reads b at the same coordinates, so b must be at least as large. Each
        // differing pixel maps to its MCU by integer division: pixel (1000, 700) with 16 × 16 MCUs
        // is MCU (62, 43), the partial last one; the set keeps each MCU once.
        std::set<std::pair<int, int>> mcus;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (!(a.GetRGB(x, y) == b.GetRGB(x, y))) mcus.emplace(x / mcuW, y / mcuH);
        return mcus;
    }
};

TEST_F(JpegBlocksTest, OnlyTheMarksBlocksChange) {
    if (!Have("cjpeg") || !Have("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    const std::string ppm = SourcePpm();
    const struct {
        const char* name;
        const char* cjpeg;
        // The MCU size each sampling gives: 8 × 8 for 1x1 and for grey, 16 × 16 for 2x2, and 16 ×
        // 8 for 2x1 (two blocks across, one down).
        int mcuW, mcuH;
    } cases[] = {
        {"q92 4:4:4", "-quality 92 -sample 1x1", 8, 8},
        {"q85 4:2:0 restarts", "-quality 85 -sample 2x2 -restart 2", 16, 16},
        {"progressive 4:2:2", "-quality 90 -sample 2x1 -progressive", 16, 8},
        {"grey", "-quality 88 -grayscale", 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same three paths serve every case, so each iteration overwrites the files of the one
        // before.
        const std::string source = (folder / "source.jpg").string();
        const std::string out = (folder / "stamped.jpg").string();
        const std::string lossless = (folder / "stamped.png").string();
        ASSERT_EQ(std::system(("cjpeg " + std::string(c.cjpeg) + " -outfile " + Quoted(source) +
                               " " + Quoted(ppm))
                                  .c_str()),
                  0);
        // Stamping JPEG to JPEG at the same size must take the block-keeping path, which the
        // report on stderr names with both phrases checked below.
        const TRun run = Run({"stamp", source, "-o", out});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Err.find("blocks kept"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("rows decoded"), std::string::npos) << run.Err;

        // Where the mark lands: the same stamp written losslessly, against the decode.
        ASSERT_EQ(Run({"stamp", source, "-o", lossless}).Status, 0);
        // Both pictures are read by our own reader: the PNG holds the mark with no second JPEG
        // loss, so where it differs from the source's decode is exactly where the mark lands.
        auto decoded = Load(source);
        auto marked = Load(lossless);
        const std::set<std::pair<int, int>> markMcus =
            DifferingMcus(*decoded->IEBitmap(), *marked->IEBitmap(), c.mcuW, c.mcuH);
        // An empty set would let the containment check below pass without testing anything.
        ASSERT_FALSE(markMcus.empty()) << c.name;

        // djpeg sees changes in those MCUs only.
        auto before = Djpeg(source);
        auto after = Djpeg(out);
        const std::set<std::pair<int, int>> changed =
            DifferingMcus(*before->IEBitmap(), *after->IEBitmap(), c.mcuW, c.mcuH);
        EXPECT_FALSE(changed.empty()) << c.name;
        // Counts the changed MCUs the mark does not reach; any such MCU means a block the mark
        // never touched was re-encoded.
        int outside = 0;
        for (const auto& mcu : changed)
            outside += markMcus.count(mcu) ? 0 : 1;
        EXPECT_EQ(outside, 0) << c.name << ": " << changed.size() << " MCUs changed";

        const TJpegLayout a = LayoutOf(source), b = LayoutOf(out);
        EXPECT_EQ(b.Width, a.Width);
        EXPECT_EQ(b.Sampling, a.Sampling) << c.name;
        EXPECT_EQ(b.Tables, a.Tables) << c.name;
        EXPECT_EQ(b.Progressive, a.Progressive) << c.name;
        EXPECT_EQ(b.RestartInterval, a.RestartInterval) << c.name;
        // The output may be at most 3 % larger or smaller than the source: the ratio must lie in
        // 0.97..1.03.
        const double ratio = double(fs::file_size(out)) / double(fs::file_size(source));
        EXPECT_NEAR(ratio, 1.0, 0.03) << c.name;
    }
}

// Every case forces the full encode of a q92 4:4:4 source; the report must name the quality used,
// which is the source's unless JpegQuality is set.
TEST_F(JpegBlocksTest, AFullEncodeTakesTheSourcesQualityAndSampling) {
    if (!Have("cjpeg") || !Have("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    const std::string ppm = SourcePpm();
    const std::string source = (folder / "source.jpg").string();
    ASSERT_EQ(
        std::system(("cjpeg -quality 92 -sample 1x1 -outfile " + Quoted(source) + " " + Quoted(ppm))
                        .c_str()),
        0);
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* says;
        // True where the new encode at the source's quality must reproduce the source's
        // quantisation tables exactly; false where a chosen quality must give other tables.
        bool sameTables;
    } cases[] = {
        {"--reencode", {"--reencode"}, "re-encoded at q92", true},
        {"a frame", {"--frame"}, "re-encoded at q92", true},
        {"a chosen quality", {"--reencode", "--set", "JpegQuality=70"}, "re-encoded at q70", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = (folder / "out.jpg").string();
        std::vector<std::string> args = {"stamp", source, "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const TRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Err.find(c.says), std::string::npos) << run.Err;
        const TJpegLayout a = LayoutOf(source), b = LayoutOf(out);
        EXPECT_EQ(b.Sampling, a.Sampling) << c.name;
        // Checks whether the tables match against what the case expects, so the q70 case fails if
        // its tables come out the same as the source's.
        EXPECT_EQ(b.Tables == a.Tables, c.sameTables) << c.name;
    }
}

// With nothing to change, a JPEG converted to JPEG is copied block for
// block and segment for segment: the very bytes (standard Huffman tables, as
// cjpeg writes them, come out the same).
TEST_F(JpegBlocksTest, ConvertingAJpegToAJpegChangesNoByte) {
    // Only cjpeg is needed: the check is on the bytes, with no decode.
    if (!Have("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    const std::string ppm = SourcePpm();
    for (const char* options : {"-quality 92 -sample 1x1", "-quality 85 -sample 2x2 -restart 2"}) {
        SCOPED_TRACE(options);
        const std::string source = (folder / "source.jpg").string();
        const std::string out = (folder / "converted.jpg").string();
        ASSERT_EQ(std::system(("cjpeg " + std::string(options) + " -outfile " + Quoted(source) +
                               " " + Quoted(ppm))
                                  .c_str()),
                  0);
        const TRun run = Run({"convert", source, out});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Err.find("blocks kept (0 of"), std::string::npos) << run.Err;
        // ReadText gives the whole file as a string, so equality means the output repeats the
        // source byte for byte.
        EXPECT_EQ(ReadText(out), ReadText(source));
    }
}

// JPEG settings the user gives that differ from the source's mean a new
// encode at them, for convert and stamp alike, and the command says so; a
// setting equal to the source's keeps the blocks.
TEST_F(JpegBlocksTest, ChosenJpegSettingsThatDifferFromTheSourcesAreEncoded) {
    if (!Have("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    const std::string ppm = SourcePpm();
    // The source is sequential, q92 with 2x1 sampling; each case differs from it in one setting
    // except the last, which repeats the source's quality.
    const std::string source = (folder / "source.jpg").string();
    ASSERT_EQ(
        std::system(("cjpeg -quality 92 -sample 2x1 -outfile " + Quoted(source) + " " + Quoted(ppm))
                        .c_str()),
        0);
    const struct {
        const char* Setting;
        const char* Says; // "" when the blocks are kept
        bool Progressive;
    } cases[] = {
        {"JpegQuality=70", "re-encoded at q70 (as asked: JpegQuality=70, the source's is 92)",
         false},
        {"JpegChromaSubsampling=2", "as asked: JpegChromaSubsampling=2, the source's is 0", false},
        {"JpegProgressive=true", "as asked: JpegProgressive=1, the source is sequential", true},
        {"JpegQuality=92", "", false},
    };
    for (const auto& c : cases) {
        for (const char* command : {"convert", "stamp"}) {
            SCOPED_TRACE(std::string(command) + " " + c.Setting);
            const std::string out = (folder / "out.jpg").string();
            const TRun run = std::string(command) == "convert"
                                 ? Run({"convert", source, out, "--set", c.Setting})
                                 : Run({"stamp", source, "-o", out, "--set", c.Setting});
            ASSERT_EQ(run.Status, 0) << run.Err;
            // `*c.Says == 0` tests for the empty string, the case whose setting equals the
            // source's.
            if (*c.Says == 0) {
                EXPECT_NE(run.Err.find("blocks kept"), std::string::npos) << run.Err;
            } else {
                EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
            }
            // Only the progressive case may give a progressive file; every other output, kept or
            // re-encoded, stays sequential like the source.
            EXPECT_EQ(LayoutOf(out).Progressive, c.Progressive);
        }
    }
}

// A full encode keeps what the source's layout has beyond quality: its
// restart interval, and a YCCK picture's sampling.
TEST_F(JpegBlocksTest, AFullEncodeKeepsTheRestartIntervalAndTheYcckSampling) {
    if (!Have("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    const std::string ppm = SourcePpm();
    const std::string restarts = (folder / "restarts.jpg").string();
    // cjpeg's -restart 3B sets the interval in MCUs rather than MCU rows, so the header holds 3,
    // as checked at the end.
    ASSERT_EQ(std::system(
                  ("cjpeg -quality 90 -restart 3B -outfile " + Quoted(restarts) + " " + Quoted(ppm))
                      .c_str()),
              0);
    const std::string ycck = (folder / "ycck.jpg").string();
    {
        // A small picture written as YCCK by our own writer, each component sampled 1x1, as the
        // last check confirms.
        TIEImageIO io;
        io.IEBitmap()->Setup(96, 64, ie24RGB);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                io.IEBitmap()->SetRGB(
                    x, y, MakeRGB(static_cast<uint8_t>(x * 2), 90, static_cast<uint8_t>(y * 3)));
        io.Params().JpegColorSpace = 4;        // YCCK
        io.Params().JpegChromaSubsampling = 2; // 1x1
        io.SaveFile(ycck);
        ASSERT_FALSE(io.AbortFlag);
    }
    // Each source is re-encoded by convert with --reencode; component count, sampling and restart
    // interval must survive the full encode.
    for (const std::string& source : {restarts, ycck}) {
        SCOPED_TRACE(source);
        const std::string out = (folder / "out.jpg").string();
        const TRun run = Run({"convert", source, out, "--reencode"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const TJpegLayout a = LayoutOf(source), b = LayoutOf(out);
        EXPECT_EQ(b.Components, a.Components);
        EXPECT_EQ(b.Sampling, a.Sampling);
        EXPECT_EQ(b.RestartInterval, a.RestartInterval);
    }
    // These last checks make sure the sources really have the layout being kept, so the equalities
    // above cannot pass on two plain layouts.
    EXPECT_EQ(LayoutOf(restarts).RestartInterval, 3u);
    EXPECT_EQ(LayoutOf(ycck).Sampling, (std::vector<std::pair<int, int>>(4, {1, 1})));
}

} // namespace
} // namespace vellinor
