// HEIF and AVIF specifics: the file's transformations turn the picture once
// (an EXIF orientation beside them is not applied again), 10-bit AVIF keeps
// its depth or rounds to 8 bits, and a file claiming a picture it cannot hold
// is refused before anything is decoded.

#include "io/heif/HeifCodec.h"

#include "image/ApplyOrientation.h"
#include "io/PhotoMetadata.h"
#include "io/heif/HeifHandles.h"
#include "tests/io/modern/ModernFormats.h"

#include <algorithm>
#include <avif/avif.h>
#include <cstring>

namespace vellinor {
namespace {

using namespace testing;

// Four quadrants of clearly different colours.
void PaintQuadrants(TIEBitmap& picture, int width, int height) {
    // The colour index adds 2 for the bottom half and 1 for the right half. On 64 x 32, pixel (40,
    // 20) takes index 3, the near-white, and (10, 5) takes index 0, the red. Halves split at width
    // / 2 and height / 2, so with odd sizes the right and bottom halves get the extra column or
    // row.
    picture.Setup(width, height, ie24RGB);
    const TRGB colours[4] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {240, 240, 240}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetRGB(x, y, colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)]);
}

// A libheif writer callback that appends each chunk to the byte vector passed as userdata, so the
// whole file builds up in order. It always reports success, so writing never stops here.
heif_error Collect(heif_context*, const void* data, size_t size, void* userdata) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(userdata);
    bytes->insert(bytes->end(), static_cast<const uint8_t*>(data),
                  static_cast<const uint8_t*>(data) + size);
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// An AVIF of picture whose irot and imir (from `transform`, an EXIF
// orientation value) turn it for showing, with an EXIF block that says
// exifOrientation.
std::vector<uint8_t> TransformedAvif(TIEBitmap& picture, heif_orientation transform,
                                     int exifOrientation) {
    // The picture is copied into an 8-bit interleaved RGB plane and encoded as AV1 at lossy
    // quality 90. It gets image_orientation, which libheif writes as irot and imir boxes while
    // keeping the pixels as painted. The EXIF block is attached to the same image handle before
    // the context is written out.
    const THeifContext context(heif_context_alloc());
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &encoder);
    const THeifEncoder owner(encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* raw = nullptr;
    heif_image_create(picture.Width(), picture.Height(), heif_colorspace_RGB,
                      heif_chroma_interleaved_RGB, &raw);
    const THeifImage image(raw);
    heif_image_add_plane(raw, heif_channel_interleaved, picture.Width(), picture.Height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    // Rows are addressed by the stride libheif returns, which may exceed 3 * width, so pixel (x,
    // y) lives at y * stride + 3 * x.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const TRGB c = picture.GetRGB(x, y);
            uint8_t* p = plane + y * stride + 3 * x;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = transform;
    heif_image_handle* handle = nullptr;
    EXPECT_FALSE(
        HeifFailed(heif_context_encode_image(context.get(), raw, encoder, options, &handle)));
    heif_encoding_options_free(options);
    TIOParamsVals exif;
    exif.HasExif = true;
    exif.ExifModel = "Turned Camera";
    exif.SetOrientation(exifOrientation);
    // The EXIF comes from the project's own writer, so its orientation tag says exifOrientation
    // whatever the boxes say. The handle is released only after the metadata is attached to it.
    const std::vector<uint8_t> tiff = TPhotoMetadata::ToWrite(exif).ExifTiff;
    heif_context_add_exif_metadata(context.get(), handle, tiff.data(),
                                   static_cast<int>(tiff.size()));
    heif_image_handle_release(handle);
    std::vector<uint8_t> file;
    heif_writer writer{1, Collect};
    EXPECT_FALSE(HeifFailed(heif_context_write(context.get(), &writer, &file)));
    return file;
}

// The 64 x 32 picture is stored with transpose boxes, so it must come back 32 x 64 and match the
// same picture turned by orientation 5. The EXIF 6 must be reported as 1, since applying it too
// would turn the already turned picture a second time. A mean difference of 4.0 covers the
// quality-90 loss.
TEST(HeifCodec, TheTransformationsTurnThePictureOnceAndTheExifOrientationIsNotApplied) {
    TIEBitmap stored;
    PaintQuadrants(stored, 64, 32);
    // irot + imir of orientation 5 (transpose), EXIF saying 6 (a quarter turn).
    const std::vector<uint8_t> file =
        TransformedAvif(stored, heif_orientation_rotate_90_cw_then_flip_horizontally, 6);
    TIEImageIO io;
    io.LoadBuffer(file, FormatOf(".avif"));
    ASSERT_FALSE(io.AbortFlag) << io.AbortReason;
    EXPECT_EQ(io.Params().ExifModel, "Turned Camera");
    EXPECT_EQ(io.Params().Orientation(), 1) << "nothing is left to turn";
    EXPECT_EQ(io.Params().ExifOrientation, 1);
    TIEBitmap expected;
    expected.CopyFrom(stored);
    ApplyOrientation(expected, 5);
    ASSERT_EQ(io.IEBitmap()->Width(), 32);
    ASSERT_EQ(io.IEBitmap()->Height(), 64);
    EXPECT_LE(MeanDifference(expected, *io.IEBitmap()), 4.0);
}

TEST(HeifCodec, AGridPictureIsAssembledWhole) {
    // Two 64 x 64 HEVC tiles side by side (tests/data/heif/make_grid_heic.py).
    TIEImageIO io;
    // The tiles are 64 wide. On the middle row, y = 32, x = 10 and 60 lie in the left tile (red)
    // and x = 70 and 120 in the right tile (blue). A reader returning only the first tile would
    // already fail the 128 x 64 size check.
    io.LoadFile(VELLINOR_SOURCE_DIR "/tests/data/heif/grid-2x1.heic");
    ASSERT_FALSE(io.AbortFlag) << io.AbortReason;
    ASSERT_EQ(io.IEBitmap()->Width(), 128);
    ASSERT_EQ(io.IEBitmap()->Height(), 64);
    const struct {
        int X;
        TRGB Colour;
    } samples[] = {{10, MakeRGB(220, 40, 40)},
                   {60, MakeRGB(220, 40, 40)},
                   {70, MakeRGB(40, 60, 220)},
                   {120, MakeRGB(40, 60, 220)}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.X);
        const TRGB c = io.IEBitmap()->GetRGB(sample.X, 32);
        EXPECT_NEAR(c.r, sample.Colour.r, 6);
        EXPECT_NEAR(c.g, sample.Colour.g, 6);
        EXPECT_NEAR(c.b, sample.Colour.b, 6);
    }
}

// Two frames, red then blue, as an AVIF image sequence (libavif, as avifenc
// writes one).
std::vector<uint8_t> TwoFrameAvif() {
    // Speed 9 and a quantizer fixed at 10 keep encoding fast and near lossless. YUV444 keeps full
    // chroma, so flat colours survive. Blue is 240 - red, so frame one is (230, 20, 10) and frame
    // two is (10, 20, 230).
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = 9;
    encoder->minQuantizer = encoder->maxQuantizer = 10;
    for (const uint8_t red : {uint8_t{230}, uint8_t{10}}) {
        avifImage* frame = avifImageCreate(64, 48, 8, AVIF_PIXEL_FORMAT_YUV444);
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, frame);
        rgb.format = AVIF_RGB_FORMAT_RGB;
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 64 * 48; ++i)
            pixels.insert(pixels.end(), {red, 20, static_cast<uint8_t>(240 - red)});
        rgb.pixels = pixels.data();
        rgb.rowBytes = 64 * 3;
        avifImageRGBToYUV(frame, &rgb);
        // Each frame has duration 1; adding a second image makes libavif write an image sequence
        // rather than a still.
        EXPECT_EQ(avifEncoderAddImage(encoder, frame, 1, AVIF_ADD_IMAGE_FLAG_NONE), AVIF_RESULT_OK);
        avifImageDestroy(frame);
    }
    avifRWData output = AVIF_DATA_EMPTY;
    EXPECT_EQ(avifEncoderFinish(encoder, &output), AVIF_RESULT_OK);
    std::vector<uint8_t> file(output.data, output.data + output.size);
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    return file;
}

// The centre must match the first frame. The second frame's red 10 and blue 230 would miss the
// tolerance of 8 by far.
TEST(HeifCodec, AnAvifSequenceGivesItsFirstFrame) {
    TIEImageIO io;
    io.LoadBuffer(TwoFrameAvif(), FormatOf(".avif"));
    ASSERT_FALSE(io.AbortFlag) << io.AbortReason;
    ASSERT_EQ(io.IEBitmap()->Width(), 64);
    const TRGB c = io.IEBitmap()->GetRGB(32, 24);
    EXPECT_NEAR(c.r, 230, 8);
    EXPECT_NEAR(c.b, 10, 8);
}

TEST(HeifCodec, TenBitAvifKeepsItsDepthOrRoundsToEightBits) {
    TIEImageIO io;
    // The picture is written into io's own bitmap so that Saved encodes it. At the sampled pixel
    // (32, 24) its samples are 29600, 34800 and 40000.
    TIEBitmap& picture = *io.IEBitmap();
    picture.Setup(64, 48, ieRGB48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            auto* p = reinterpret_cast<uint16_t*>(picture.Row(y)) + 3 * x;
            p[0] = static_cast<uint16_t>(20000 + x * 300);
            p[1] = static_cast<uint16_t>(30000 + y * 200);
            p[2] = 40000;
        }
    TAvifFields& avif = io.Params().Group<TAvifFields>();
    avif.AvifBitDepth = 10;
    avif.AvifChroma = 444;
    avif.AvifQuality = 95;
    const std::vector<uint8_t> file = Saved(io, FormatOf(".avif"));

    TIEImageIO deep;
    // With the native pixel format the 10-bit file loads as 48-bit RGB. The tolerance of 700 out
    // of 65535 covers 10-bit steps of about 64 plus coding loss.
    deep.SetNativePixelFormat(true);
    deep.LoadBuffer(file, FormatOf(".avif"));
    ASSERT_FALSE(deep.AbortFlag) << deep.AbortReason;
    EXPECT_EQ(deep.Params().BitsPerSample, 10);
    ASSERT_EQ(deep.IEBitmap()->PixelFormat(), ieRGB48);
    const auto* middle = reinterpret_cast<const uint16_t*>(deep.IEBitmap()->Row(24)) + 3 * 32;
    EXPECT_NEAR(middle[0], 20000 + 32 * 300, 700);
    EXPECT_NEAR(middle[1], 30000 + 24 * 200, 700);
    EXPECT_NEAR(middle[2], 40000, 700);

    TIEImageIO eight;
    eight.LoadBuffer(file, FormatOf(".avif"));
    ASSERT_FALSE(eight.AbortFlag) << eight.AbortReason;
    ASSERT_EQ(eight.IEBitmap()->PixelFormat(), ie24RGB);
    // Dividing by 257 maps 65535 to 255. For example, 29600 / 257 is about 115.2, while the low
    // byte of 29600 is 160, far outside the tolerance of 3.
    const TRGB c = eight.IEBitmap()->GetRGB(32, 24);
    // The high byte of each sample, rounded (never its low byte).
    EXPECT_NEAR(c.r, (20000 + 32 * 300) / 257.0, 3);
    EXPECT_NEAR(c.g, (30000 + 24 * 200) / 257.0, 3);
    EXPECT_NEAR(c.b, 40000 / 257.0, 3);
}

// The file with every ispe box claiming width x height.
std::vector<uint8_t> ClaimingSize(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
    // Every offset is tested for the box type. At i the type starts, four version and flag bytes
    // follow, then width and height as 32-bit big-endian values ending at i + 16, which the loop
    // bound keeps inside the file.
    const uint8_t tag[4] = {'i', 's', 'p', 'e'};
    int patched = 0;
    for (size_t i = 0; i + 16 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, tag, 4) != 0) continue;
        uint8_t* size = file.data() + i + 8; // after the version and flags
        for (int b = 0; b < 4; ++b) {
            // Most significant byte first: 100000 is 0x000186A0, written as 00 01 86 A0.
            size[b] = static_cast<uint8_t>(width >> (24 - 8 * b));
            size[4 + b] = static_cast<uint8_t>(height >> (24 - 8 * b));
        }
        ++patched;
    }
    // At least one box must be patched, or the test would load an untouched file and prove
    // nothing.
    EXPECT_GT(patched, 0);
    return file;
}

TEST(HeifCodec, AFileClaimingAHugePictureIsRefusedBeforeDecoding) {
    // For each container, a 64 x 64 picture is saved and relabelled as 100000 x 100000, ten
    // billion pixels, while its coded data stays 64 x 64. The load must abort and give a reason.
    for (const char* extension : {".heic", ".avif"}) {
        SCOPED_TRACE(extension);
        TIEImageIO io;
        PaintGradient(*io.IEBitmap(), 64, 64);
        const std::vector<uint8_t> bomb =
            ClaimingSize(Saved(io, FormatOf(extension)), 100000, 100000);
        TIEImageIO back;
        back.LoadBuffer(bomb, FormatOf(extension));
        EXPECT_TRUE(back.AbortFlag);
        EXPECT_FALSE(back.AbortReason.empty());
    }
}

TEST(HeifCodec, AHeicSourceWithAThumbnailIsSavedWithANewOne) {
    TIEImageIO io;
    PaintGradient(*io.IEBitmap(), 640, 480);
    // The flag on the source makes the saved 640 x 480 file report a thumbnail when read back. A
    // 64 x 48 picture saved without the flag must report none.
    io.Params().Group<THeifFacts>().HeifThumbnail = true;
    TIEImageIO back;
    back.LoadBuffer(Saved(io, FormatOf(".heic")), FormatOf(".heic"));
    ASSERT_FALSE(back.AbortFlag) << back.AbortReason;
    EXPECT_TRUE(back.Params().Group<THeifFacts>().HeifThumbnail);
    TIEImageIO plain;
    PaintGradient(*plain.IEBitmap(), 64, 48);
    TIEImageIO none;
    none.LoadBuffer(Saved(plain, FormatOf(".heic")), FormatOf(".heic"));
    EXPECT_FALSE(none.Params().Group<THeifFacts>().HeifThumbnail);
}

} // namespace
} // namespace vellinor
