// WebP, HEIC, AVIF and JPEG XL from the command line, checked by the formats'
// own reference tools: what `convert` writes, dwebp, heif-convert, avifdec
// and djxl read as our reader does (lossless modes exactly as the source);
// a JPEG saved as JPEG XL unchanged comes back from djxl byte for byte; a
// photo is stamped into its own format; decode shows a JPEG XL picture as
// its header orients it.

#include "cli/CliTest.h"
#include "image/ApplyOrientation.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "tests/io/modern/ModernFormats.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace vellinor {
namespace {

namespace fs = std::filesystem;
using testing::MeanDifference;

// True when the shell's `command -v` finds the tool, with its output discarded.
bool Have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

class ModernFormatsCliTest : public TCliTest {
protected:
    // A 200 x 120 PNG with smooth colours and a few hard edges.
    std::string Source() {
        // Pixels where (x / 25 + y / 30) % 5 == 0 are off-white and the rest follow the gradient
        // (x, 2y, 120): (0, 0) is off-white and (25, 0) is (25, 0, 120); 2y stays at most 238,
        // within a byte.
        const std::string path = (folder / "source.png").string();
        TIEImageIO io;
        TIEBitmap& p = *io.IEBitmap();
        p.Setup(200, 120, ie24RGB);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                p.SetRGB(x, y,
                         (x / 25 + y / 30) % 5 == 0
                             ? TRGB{250, 250, 240}
                             : TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y * 2), 120});
        io.SaveFile(path);
        EXPECT_FALSE(io.AbortFlag);
        return path;
    }
    // Runs a command with both outputs discarded; true only on exit status 0.
    bool Shell(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    void Load(TIEImageIO& io, const std::string& path) {
        // ASSERT in a void helper ends only the helper; the calling test goes on unless it checks
        // for the failure itself.
        io.LoadFile(path);
        ASSERT_FALSE(io.AbortFlag) << path << ": " << io.AbortReason;
    }
};

TEST_F(ModernFormatsCliTest, ReferenceToolsReadWhatWeWrite) {
    const std::string source = Source();
    const struct {
        const char* Name;
        std::vector<std::string> Settings;
        const char* Tool;
        const char* Command; // {in} {out}
        double Loss;         // against the source; 0: exact
    } cases[] = {
        {"lossy.webp", {}, "dwebp", "dwebp {in} -o {out}", 4},
        {"lossless.webp", {"WebpLossless=true"}, "dwebp", "dwebp {in} -o {out}", 0},
        {"pillow.webp",
         {"WebpLossless=true"},
         "/usr/bin/python3",
         "/usr/bin/python3 -c \"import sys; from PIL import Image; "
         "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])\" {in} {out}",
         0},
        {"photo.heic", {}, "heif-convert", "heif-convert {in} {out}", 6},
        {"photo.avif", {}, "avifdec", "avifdec {in} {out}", 6},
        {"photo444.avif",
         {"AvifChroma=444", "AvifBitDepth=10"},
         "heif-convert",
         "heif-convert {in} {out}",
         6},
        {"photo.jxl", {}, "djxl", "djxl {in} {out}", 4},
        {"lossless.jxl", {"JxlLossless=true"}, "djxl", "djxl {in} {out}", 0},
    };
    // The source is loaded once, and each case's reference decode is compared with it.
    TIEImageIO original;
    Load(original, source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A missing tool skips only its case, with a note on stdout, so the other formats are
        // still checked.
        if (!Have(c.Tool)) {
            std::printf("skipped %s: %s is not installed\n", c.Name, c.Tool);
            continue;
        }
        const std::string written = (folder / c.Name).string();
        std::vector<std::string> args = {"convert", source, written};
        // Each setting becomes its own --set pair after the paths.
        for (const std::string& s : c.Settings)
            args.insert(args.end(), {"--set", s});
        const TRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string theirs = (folder / (std::string(c.Name) + ".png")).string();
        std::string command = c.Command;
        // Each command holds {in} and {out} once; the first occurrence of each is replaced by the
        // quoted written file and by the reference tool's PNG.
        command.replace(command.find("{in}"), 4, Quoted(written));
        command.replace(command.find("{out}"), 5, Quoted(theirs));
        ASSERT_TRUE(Shell(command)) << command;
        TIEImageIO ours, reference;
        Load(ours, written);
        Load(reference, theirs);
        // Decoders of one format may convert colours a little differently.
        EXPECT_LE(MeanDifference(*ours.IEBitmap(), *reference.IEBitmap()), 1.0);
        if (c.Loss == 0)
            EXPECT_EQ(MeanDifference(*original.IEBitmap(), *reference.IEBitmap()), 0.0);
        else
            EXPECT_LE(MeanDifference(*original.IEBitmap(), *reference.IEBitmap()), c.Loss);
    }
}

TEST_F(ModernFormatsCliTest, AJpegSavedAsJpegXlComesBackFromDjxlByteForByte) {
    // Here convert is ImageMagick's tool, which makes the fractal test JPEG; exiftool is optional,
    // since the assertion also passes when it is missing.
    if (!Have("djxl") || !Have("convert")) GTEST_SKIP() << "djxl or ImageMagick is not installed";
    const std::string jpeg = (folder / "photo.jpg").string();
    ASSERT_TRUE(Shell("convert -size 320x240 plasma:fractal -seed 5 -quality 88 " + Quoted(jpeg)));
    ASSERT_TRUE(
        Shell("exiftool -q -overwrite_original -Model='Test Camera X100' " + Quoted(jpeg)) ||
        !Have("exiftool"));
    const std::string jxl = (folder / "photo.jxl").string();
    const TRun run = Run({"convert", jpeg, jxl});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Without settings a JPEG goes into JPEG XL as a lossless recompression, so djxl must rebuild
    // the very bytes and the JPEG XL file must be smaller.
    EXPECT_NE(run.Err.find("recompressed losslessly"), std::string::npos) << run.Err;
    const std::string back = (folder / "back.jpg").string();
    ASSERT_TRUE(Shell("djxl " + Quoted(jxl) + " " + Quoted(back)));
    EXPECT_EQ(ReadText(back), ReadText(jpeg));
    EXPECT_LT(fs::file_size(jxl), fs::file_size(jpeg));
    // Asked for settings, the pixels are encoded instead.
    const TRun set = Run({"convert", jpeg, (folder / "set.jxl").string(), "--set", "JxlEffort=3"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_EQ(set.Err.find("recompressed losslessly"), std::string::npos) << set.Err;
}

TEST_F(ModernFormatsCliTest, APhotoIsStampedIntoItsOwnFormat) {
    const std::string png = Source();
    // Each format is made from the PNG with convert and then stamped; the stamped file must keep
    // the format and differ from its source.
    for (const char* extension : {".heic", ".avif", ".webp", ".jxl"}) {
        SCOPED_TRACE(extension);
        const std::string photo = (folder / (std::string("photo") + extension)).string();
        ASSERT_EQ(Run({"convert", png, photo}).Status, 0);
        // extension + 1 skips the dot, giving folders such as out-heic; stamp keeps the input's
        // file name inside --out-dir.
        const fs::path out = folder / (std::string("out-") + (extension + 1));
        fs::create_directories(out);
        const TRun run = Run({"stamp", photo, "--out-dir", out.string(), "--text", "(c) Test"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const fs::path stamped = out / (std::string("photo") + extension);
        ASSERT_TRUE(fs::exists(stamped)) << run.Err;
        TIEImageIO before, after;
        Load(before, photo);
        Load(after, stamped.string());
        EXPECT_EQ(after.Params().FileFormat, before.Params().FileFormat);
        // A mean difference above 0.05 shows the mark was drawn.
        EXPECT_GT(MeanDifference(*before.IEBitmap(), *after.IEBitmap()), 0.05) << "marked";
    }
}

TEST_F(ModernFormatsCliTest, DecodeShowsAJpegXlPictureAsItsHeaderOrientsIt) {
    // Stored 60 x 40, shown a quarter turn clockwise (orientation 6).
    TIEImageIO io;
    TIEBitmap& p = *io.IEBitmap();
    p.Setup(60, 40, ie24RGB);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            p.SetRGB(x, y, x < 30 ? TRGB{240, 20, 20} : TRGB{20, 20, 240});
    // Orientation 6 swaps the shown width and height, so decode must write a PAM 40 wide and 60
    // tall, checked in its header text.
    io.Params().SetOrientation(6);
    const std::string jxl = (folder / "turned.jxl").string();
    io.SaveFile(jxl);
    ASSERT_FALSE(io.AbortFlag) << io.AbortReason;
    const std::string pam = (folder / "turned.pam").string();
    const TRun run = Run({"decode", jxl, pam});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string data = ReadText(pam);
    EXPECT_NE(data.find("WIDTH 40\nHEIGHT 60"), std::string::npos) << data.substr(0, 60);
    if (Have("djxl")) {
        const std::string theirs = (folder / "theirs.png").string();
        ASSERT_TRUE(Shell("djxl " + Quoted(jxl) + " " + Quoted(theirs)));
        TIEImageIO reference;
        Load(reference, theirs);
        TIEBitmap turned;
        // djxl's output is compared with a copy of the stored pixels turned by ApplyOrientation,
        // allowing a mean difference of up to 3.
        turned.CopyFrom(p);
        ApplyOrientation(turned, 6);
        EXPECT_LE(MeanDifference(turned, *reference.IEBitmap()), 3.0);
    }
}

} // namespace
} // namespace vellinor
