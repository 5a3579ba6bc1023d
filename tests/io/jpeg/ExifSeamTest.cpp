// The EXIF routines the TIFF codec installs: with them the reader parses
// the EXIF segment (thumbnail, orientation) and the save rebuilds it; without
// them the segment travels unchanged. While the fields stay as read, the
// block as read goes back; a changed field makes a built block.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/jpeg/ExifBlock.h"
#include "io/jpeg/JpegMarkerOrder.h"
#include "io/tiff/ExifBlockEngine.h"
#include "platform/Stream.h"
#include "tests/io/jpeg/JpegTestFiles.h"

#include <gtest/gtest.h>

namespace vellinor {
namespace {

const std::vector<uint8_t> kExifInFile = {'E', 'x', 'i', 'f', 0, 0, 'o', 'l', 'd'};
const std::vector<uint8_t> kExifBuilt = {'E', 'x', 'i', 'f', 0, 0, 'n', 'e', 'w'};

bool ParseForTest(std::span<const uint8_t> block, TIOParamsVals& params) {
    if (!std::equal(block.begin(), block.end(), kExifInFile.begin(), kExifInFile.end())) {
        return false;
    }
    params.HasExif = true;
    params.ExifOrientation = 6;
    params.GetExifThumbnail().Setup(4, 2, ie24RGB);
    return true;
}

// The built block names the camera, so that a changed field shows.
std::vector<uint8_t> BuildForTest(TIOParamsVals& params) {
    std::vector<uint8_t> block = kExifBuilt;
    block.insert(block.end(), params.ExifModel.begin(), params.ExifModel.end());
    return block;
}

class ExifSeam : public ::testing::Test {
protected:
    // The codecs register once, installing the TIFF codec's routines; these
    // stand in for them and the real ones come back afterwards.
    void SetUp() override {
        InitializeImageIO();
        InstallExifRoutines(ParseForTest, BuildForTest);
    }
    void TearDown() override { InstallExifRoutines(ParseTiffExifBlock, BuildTiffExifBlock); }

    std::vector<uint8_t> File() const {
        jpegtest::TJpegSpec spec;
        spec.Width = 32;
        spec.Height = 16;
        spec.Segments = {{JPEG_APP0 + 1, kExifInFile}};
        return jpegtest::MakeJpeg(spec);
    }
};

TEST_F(ExifSeam, ThumbnailOnlyDeliversTheThumbnail) {
    TIEImageIO io;
    io.Params().SetThumbnailOnly(true);
    io.LoadBuffer(File(), iofJPEG);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_EQ(io.IEBitmap()->Width(), 4);
    EXPECT_EQ(io.IEBitmap()->Height(), 2);
    EXPECT_TRUE(io.Params().HasExif);
}

TEST_F(ExifSeam, AutoOrientTurnsThePictureUpright) {
    TIEImageIO io;
    io.Params().JpegAutoOrient = true;
    io.LoadBuffer(File(), iofJPEG);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_EQ(io.IEBitmap()->Width(), 16);
    EXPECT_EQ(io.IEBitmap()->Height(), 32);
}

TEST_F(ExifSeam, SaveWritesTheBlockAsReadUntilAFieldChanges) {
    const struct {
        const char* name;
        const char* model; // nullptr: left as read
        std::vector<uint8_t> written;
    } cases[] = {
        {"fields as read", nullptr, kExifInFile},
        {"a changed field", "Other Camera",
         [] {
             std::vector<uint8_t> b = kExifBuilt;
             const std::string model = "Other Camera";
             b.insert(b.end(), model.begin(), model.end());
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallExifRoutines(ParseForTest, BuildForTest);
        TIEImageIO io;
        io.LoadBuffer(File(), iofJPEG);
        if (c.model != nullptr) io.Params().ExifModel = c.model;
        TMemoryStream saved;
        io.SaveStreamByFormat(saved, iofJPEG);
        InstallExifRoutines(nullptr, nullptr);
        TIEImageIO again;
        again.LoadBuffer(saved.Data(), iofJPEG);
        const TIEMarkerList& markers = again.Params().Markers;
        ASSERT_EQ(markers.Count(), 1);
        EXPECT_EQ(markers.MarkerCode(0), kJpegApp1);
        EXPECT_EQ(markers.MarkerData(0), c.written);
    }
}

} // namespace
} // namespace vellinor
