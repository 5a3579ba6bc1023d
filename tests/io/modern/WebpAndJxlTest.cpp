// WebP and JPEG XL specifics: the first frame of an animation, the orientation
// each carries (stored, reported, saved back with its tag), and a WebP that
// claims the format's largest picture with a few bytes of data.

#include "image/ApplyOrientation.h"
#include "io/InterleavedPixels.h"
#include "io/TIOProgressRec.h"
#include "io/jxl/JxlCodec.h"
#include "io/webp/WebpCodec.h"
#include "tests/io/modern/ModernFormats.h"

#include <webp/encode.h>
#include <webp/mux.h>

namespace vellinor {
namespace {

using namespace testing;

// Two frames of one colour each: red, then blue.
std::vector<uint8_t> TwoFrameWebp() {
    // The canvas is 40 x 30 and each frame is lossless, so colours come back exactly. Timestamps 0
    // and 100 give the first frame 100 units.
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(40, 30, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const uint8_t red : {uint8_t{230}, uint8_t{10}}) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 40 * 30; ++i)
            rgba.insert(rgba.end(), {red, 20, static_cast<uint8_t>(240 - red), 255});
        WebPPicture frame;
        WebPPictureInit(&frame);
        frame.width = 40;
        frame.height = 30;
        frame.use_argb = 1;
        WebPPictureImportRGBA(&frame, rgba.data(), 40 * 4);
        WebPAnimEncoderAdd(encoder, &frame, timestamp, &config);
        WebPPictureFree(&frame);
        timestamp += 100;
    }
    // A null frame at timestamp 200 ends the animation and sets the last frame's duration before
    // Assemble writes the file.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    std::vector<uint8_t> file(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return file;
}

TEST(WebpCodec, AnAnimationGivesItsFirstFrame) {
    TIEImageIO io;
    io.LoadBuffer(TwoFrameWebp(), FormatOf(".webp"));
    ASSERT_FALSE(io.AbortFlag) << io.AbortReason;
    // Two frames must be counted while the bitmap holds only the first: red 230 and blue 10
    // exactly, where the second frame has them swapped.
    EXPECT_EQ(io.Params().FrameCount(), 2);
    EXPECT_TRUE(io.Params().Group<TWebpFields>().WebpAnimated);
    const TRGB c = io.IEBitmap()->GetRGB(20, 15);
    EXPECT_EQ(c.r, 230);
    EXPECT_EQ(c.b, 10);
}

TEST(WebpCodec, TheLargestPictureWithTenBytesOfDataIsRefused) {
    // A lossless header of 16383 x 16383 (the format's limit) and ten bytes.
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'E', 'B',
                                 'P', 'V', 'P', '8', 'L', 15, 0, 0, 0,   0x2F};
    // The field is 16382 in the low 14 bits plus 16382 shifted up 14, 0x0FFFBFFE, pushed
    // little-endian as FE BF FF 0F.
    const uint32_t bits = (16383 - 1) | ((16383 - 1) << 14); // width-1, height-1, no alpha, v0
    for (int b = 0; b < 4; ++b)
        file.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    file.insert(file.end(), 10, 0x55);
    file.push_back(0); // a chunk of odd size is padded
    // The chunk size 15 covers the byte after it, the 4 header bytes and the 10 data bytes. Being
    // odd, it takes the padding byte. The file is 21 + 4 + 10 + 1 = 36 bytes, so the RIFF size,
    // which excludes the first 8, is 28.
    const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
    for (int b = 0; b < 4; ++b)
        file[4 + b] = static_cast<uint8_t>(riff >> (8 * b));
    TIEImageIO io;
    io.LoadBuffer(file, FormatOf(".webp"));
    EXPECT_TRUE(io.AbortFlag);
    // A width of 16383 in the params shows the refusal came after the header was parsed, not from
    // an unreadable file.
    EXPECT_EQ(io.Params().Width, 16383) << "the header was read";
    EXPECT_FALSE(io.AbortReason.empty());
}

TEST(WebpCodec, TheExifOrientationIsReportedAndTheStoredPictureKept) {
    TIEImageIO io;
    PaintGradient(*io.IEBitmap(), 48, 32);
    io.Params().HasExif = true;
    // Orientation 6 travels in the EXIF. The reader must report it and leave the 48 x 32 pixels as
    // stored, exact since the file is lossless.
    io.Params().SetOrientation(6);
    io.Params().Group<TWebpFields>().WebpLossless = true;
    TIEImageIO back;
    back.LoadBuffer(Saved(io, FormatOf(".webp")), FormatOf(".webp"));
    ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
    EXPECT_EQ(back.Params().Orientation(), 6);
    EXPECT_EQ(back.IEBitmap()->Width(), 48) << "stored, as a viewer gets it";
    EXPECT_EQ(MeanDifference(*io.IEBitmap(), *back.IEBitmap()), 0.0);
}

TEST(JxlCodec, TheHeaderOrientationIsReportedAndTheStoredPictureKept) {
    TIEImageIO io;
    PaintGradient(*io.IEBitmap(), 48, 32);
    // No EXIF is switched on: the orientation goes in the JPEG XL header and must still be
    // reported without turning the pixels.
    io.Params().SetOrientation(6);
    io.Params().Group<TJxlFields>().JxlLossless = true;
    TIEImageIO back;
    back.LoadBuffer(Saved(io, FormatOf(".jxl")), FormatOf(".jxl"));
    ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
    EXPECT_EQ(back.Params().Orientation(), 6);
    EXPECT_EQ(back.IEBitmap()->Width(), 48);
    EXPECT_EQ(MeanDifference(*io.IEBitmap(), *back.IEBitmap()), 0.0);
}

TEST(JxlCodec, QualityMapsToDistanceAsCjxlDoes) {
    const struct {
        int Quality;
        double Distance;
    } cases[] = {{100, 0.0}, {90, 1.0}, {30, 6.4}, {0, 6.4 + 244.140625 / 6.25}};
    for (const auto& c : cases)
        EXPECT_NEAR(JxlDistanceFromQuality(c.Quality), c.Distance, 1e-9) << c.Quality;
}

TEST(InterleavedPixels, DeepSamplesAreRoundedNeverCutToTheirLowByte) {
    const struct {
        int Bits;
        uint16_t Sample;
        uint8_t Eight;
        uint16_t Sixteen;
    } cases[] = {
        {10, 1023, 255, 65535},     {10, 512, 128, 32800},  {10, 1, 0, 64},
        {12, 4095, 255, 65535},     {12, 2048, 128, 32776}, {16, 0x1280, 0x12, 0x1280},
        {16, 0x12FF, 0x13, 0x12FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bits) + " bits, " + std::to_string(c.Sample));
        const uint16_t samples[3] = {c.Sample, c.Sample, c.Sample};
        TInterleavedPicture picture;
        picture.Data = reinterpret_cast<const uint8_t*>(samples);
        // One pixel of three 16-bit samples, so the stride is the array's 6 bytes.
        picture.Stride = sizeof samples;
        picture.Width = 1;
        picture.Height = 1;
        picture.Channels = 3;
        picture.SignificantBits = c.Bits;
        TIOProgressRec progress;
        // Each case stores once into an 8-bit bitmap and once into a depth-keeping one. For the
        // deep one, the first 16-bit word is checked.
        for (const bool keep : {false, true}) {
            TIEBitmap bitmap(1, 1, PixelFormatFor(3, c.Bits, keep));
            ASSERT_TRUE(StoreInterleaved(picture, bitmap, progress));
            if (keep)
                EXPECT_EQ(reinterpret_cast<const uint16_t*>(bitmap.Row(0))[0], c.Sixteen);
            else
                EXPECT_EQ(bitmap.GetRGB(0, 0).r, c.Eight);
        }
    }
}

} // namespace
} // namespace vellinor
