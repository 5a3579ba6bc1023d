// Pictures of one or two colours through every writer that can write them at
// one bit a pixel: the colours come back as they were, whatever shades they
// are (a single colour once came back black or white).

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellinor {
namespace {

struct TWriterCase {
    const char* Name;
    TIOFormatId Format;
};

const TWriterCase kWriters[] = {
    {"BMP", iofBMP}, {"GIF", iofGIF}, {"PCX", iofPCX}, {"PNG", iofPNG}, {"TIFF", iofTIFF},
};

struct TColours {
    const char* Name;
    std::vector<TRGB> Colours; // painted in vertical bands
};

const TColours kPictures[] = {
    {"one colour", {MakeRGB(90, 110, 130)}},
    {"white", {MakeRGB(255, 255, 255)}},
    {"black", {MakeRGB(0, 0, 0)}},
    {"two colours", {MakeRGB(90, 110, 130), MakeRGB(240, 200, 20)}},
    {"black and white", {MakeRGB(255, 255, 255), MakeRGB(0, 0, 0)}},
};

TRGB ColourAt(const TColours& picture, int x) {
    return picture.Colours[static_cast<size_t>(x / 5) % picture.Colours.size()];
}

TEST(FewColourWriters, EveryColourComesBackAtOneBitAPixel) {
    for (const TWriterCase& writer : kWriters) {
        for (const TColours& picture : kPictures) {
            SCOPED_TRACE(std::string(writer.Name) + ", " + picture.Name);
            TIEImageIO io;
            TIEBitmap& bitmap = *io.IEBitmap();
            bitmap.Setup(21, 7, ie24RGB);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 21; ++x)
                    bitmap.SetRGB(x, y, ColourAt(picture, x));
            io.Params().BitsPerSample = 1;
            io.Params().SamplesPerPixel = 1;
            TMemoryStream stream;
            io.SaveStreamByFormat(stream, writer.Format);
            ASSERT_FALSE(io.AbortFlag) << io.AbortReason;

            TIEImageIO back;
            back.LoadBuffer(stream.Data(), writer.Format);
            ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
            TIEBitmap& read = *back.IEBitmap();
            ASSERT_EQ(read.Width(), 21);
            for (int x = 0; x < 21; ++x)
                EXPECT_EQ(read.ReadAsRGB(x, 3), ColourAt(picture, x)) << "column " << x;
        }
    }
}

} // namespace
} // namespace vellinor
