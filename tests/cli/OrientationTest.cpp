// Photos stored with EXIF / TIFF Orientation 2 to 8 are stamped upright and
// saved as stored: turned upright by ImageMagick (-auto-orient, an
// independent reader of the tag), each stamped file shows the same pixels as
// the stamp of the upright photo.

#include "cli/CliTest.h"
#include "image/ApplyOrientation.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "view/UprightPicture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// ImageMagick's convert (not a stand-in of the same name), or empty.
std::string ImageMagick() {
    for (const char* candidate : {"/usr/bin/convert", "/usr/bin/magick"}) {
        if (!fs::exists(candidate)) continue;
        FILE* p = popen((std::string(candidate) + " -version 2>/dev/null").c_str(), "r");
        if (p == nullptr) continue;
        char line[256] = {};
        const bool real = std::fgets(line, sizeof line, p) != nullptr &&
                          std::string(line).find("ImageMagick") != std::string::npos;
        pclose(p);
        if (real) return candidate;
    }
    return {};
}

class OrientationTest : public TCliTest {
protected:
    // The upright photo: a gradient that tells every corner apart.
    static void PaintUpright(TIEBitmap& b) {
        b.Setup(kWidth, kHeight, ie24RGB);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                b.SetRGB(x, y, MakeRGB(x * 255 / kWidth, y * 255 / kHeight, 90));
    }

    // The upright photo as a file that stores it turned by orientation.
    std::string Stored(int orientation, const std::string& extension) {
        const std::string path =
            (folder / ("stored" + std::to_string(orientation) + extension)).string();
        TIEImageIO io;
        PaintUpright(*io.IEBitmap());
        ApplyOrientation(*io.IEBitmap(), InverseOrientation(orientation));
        io.Params().HasExif = true;
        io.Params().SetOrientation(orientation);
        io.Params().JpegQuality = 95;
        io.SaveFile(path);
        EXPECT_FALSE(io.AbortFlag) << path;
        return path;
    }

    std::unique_ptr<TIEImageIO> Load(const std::string& path) {
        auto io = std::make_unique<TIEImageIO>();
        io->LoadFile(path);
        EXPECT_FALSE(io->AbortFlag) << path;
        return io;
    }

    // ImageMagick's upright version of a file, loaded.
    std::unique_ptr<TIEImageIO> UprightByImageMagick(const std::string& magick,
                                                     const std::string& path) {
        const std::string png = path + ".upright.png";
        const std::string command =
            Quoted(magick) + " " + Quoted(path) + " -auto-orient " + Quoted(png) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Load(png);
    }
};

TEST_F(OrientationTest, EveryOrientationStampsLikeTheUprightPhoto) {
    const std::string magick = ImageMagick();
    if (magick.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string reference = (folder / "reference.tif").string();
    ASSERT_EQ(Run({"stamp", Stored(1, ".tif"), "-o", reference}).Status, 0);
    auto expected = Load(reference);
    TIEBitmap& want = *expected->IEBitmap();

    for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string out = (folder / ("out" + std::to_string(orientation) + ".tif")).string();
        const TRun run = Run({"stamp", Stored(orientation, ".tif"), "-o", out});
        ASSERT_EQ(run.Status, 0) << run.Err;

        // Laid out as stored, with its tag.
        auto written = Load(out);
        EXPECT_EQ(written->Params().ExifOrientation, orientation);
        const bool quarter = orientation >= 5;
        EXPECT_EQ(written->IEBitmap()->Width(), quarter ? kHeight : kWidth) << orientation;

        auto upright = UprightByImageMagick(magick, out);
        TIEBitmap& got = *upright->IEBitmap();
        ASSERT_EQ(got.Width(), kWidth) << orientation;
        ASSERT_EQ(got.Height(), kHeight) << orientation;
        int differ = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                differ += got.GetRGB(x, y) == want.GetRGB(x, y) ? 0 : 1;
        EXPECT_EQ(differ, 0) << "orientation " << orientation;
    }
}

// A portrait (6) goes through the whole picture; a photo upside down or
// mirrored (2 to 4) keeps its blocks, with only the rows of the mark decoded.
TEST_F(OrientationTest, ATurnedJpegKeepsItsTagAndGetsItsMarkAlongTheBottom) {
    const std::string magick = ImageMagick();
    if (magick.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    const struct {
        int orientation;
        const char* output;
    } cases[] = {{6, ".jpg"}, {6, ".png"}, {3, ".jpg"}, {2, ".jpg"}, {4, ".jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + c.output);
        const std::string out = (folder / (std::string("turned") + c.output)).string();
        const TRun run = Run(
            {"stamp", Stored(c.orientation, ".jpg"), "-o", out, "--no-shadow", "--size", "12%"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        auto written = Load(out);
        // A PNG has no tag to tell a viewer: its pixels go upright.
        const bool tagged = std::string(c.output) == ".jpg";
        if (tagged) {
            EXPECT_EQ(written->Params().ExifOrientation, c.orientation);
            EXPECT_NE(run.Err.find("blocks kept"), std::string::npos) << run.Err;
            // Only a photo that stays level is decoded in the mark's rows alone.
            EXPECT_EQ(run.Err.find("rows decoded") != std::string::npos, c.orientation < 5)
                << run.Err;
        } else {
            EXPECT_LE(written->Params().ExifOrientation, 1);
        }
        const bool sideways = tagged && c.orientation >= 5;
        EXPECT_EQ(written->IEBitmap()->Width(), sideways ? kHeight : kWidth);

        auto upright = UprightByImageMagick(magick, out);
        TIEBitmap& b = *upright->IEBitmap();
        ASSERT_EQ(b.Width(), kWidth);
        // The yellow text lies along the bottom, read left to right.
        int top = kHeight, left = kWidth, right = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const TRGB p = b.GetRGB(x, y);
                if (p.r > 170 && p.g > 170 && p.b < 60) {
                    top = std::min(top, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        EXPECT_GT(top, kHeight * 3 / 4);
        EXPECT_GT(right - left, kWidth / 4);
        EXPECT_LT(left, kWidth / 3); // starts at the left, as the upright photo's does
    }
}

} // namespace
} // namespace vellinor
