// A setting the writer cannot honour is not dropped in silence: the command
// says what was written instead; and a setting out of range is refused.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Runs convert and stamp on small pictures made with TIEImageIO, and checks what the tool prints
// to stderr and writes to the fixture's folder. ColourPicture writes a 30 x 20 BMP that most tests
// feed to the tool with --set options. The tests check that a setting the writer did not keep is
// named with the value actually written, that kept settings and picture facts such as EXIF
// orientation give no note, that hidden transparent colours are flattened onto white with a note,
// and that out-of-range values are refused with no file created.
class WriterNotesTest : public TCliTest {
protected:
    // Red is x*8 (0 to 232 over the 30 columns), so pixel (10, 5) holds (80, 90, 200), the value
    // the TIFF check below expects back.
    std::string ColourPicture() {
        const std::string path = (folder / "colour.bmp").string();
        TIEImageIO io;
        io.IEBitmap()->Setup(30, 20, ie24RGB);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                io.IEBitmap()->SetRGB(x, y, MakeRGB(static_cast<uint8_t>(x * 8), 90, 200));
        io.SaveFile(path);
        // A failed save is reported, but the path is still returned to the caller.
        EXPECT_FALSE(io.AbortFlag);
        return path;
    }
};

TEST_F(WriterNotesTest, ASettingTheWriterCannotHonourIsNamedWithWhatWasWritten) {
    const std::string in = ColourPicture();
    const std::string out = (folder / "fax.tif").string();
    // Asking for TiffCompression=4 on this colour picture still succeeds, but the note must name
    // the 0 that was written.
    const TRun converted = Run({"convert", in, out, "--set", "TiffCompression=4"});
    EXPECT_EQ(converted.Status, 0) << converted.Err;
    EXPECT_NE(converted.Err.find("written with TiffCompression=0 instead of 4"), std::string::npos)
        << converted.Err;
    TIEImageIO written;
    written.LoadFile(out);
    ASSERT_FALSE(written.AbortFlag);
    // The substituted compression must still give back the painted colour exactly.
    EXPECT_EQ(written.IEBitmap()->ReadAsRGB(10, 5), MakeRGB(80, 90, 200)) << "colours kept";

    // stamp must give the same kind of note, here for a request of 3.
    const TRun stamped =
        Run({"stamp", in, "-o", (folder / "stamped.tif").string(), "--set", "TiffCompression=3"});
    EXPECT_EQ(stamped.Status, 0) << stamped.Err;
    EXPECT_NE(stamped.Err.find("written with TiffCompression=0 instead of 3"), std::string::npos)
        << stamped.Err;

    // A value the writer keeps gives status 0 and no "instead of" anywhere in stderr.
    const TRun honoured =
        Run({"convert", in, (folder / "lzw.tif").string(), "--set", "TiffCompression=5"});
    EXPECT_EQ(honoured.Status, 0);
    EXPECT_EQ(honoured.Err.find("instead of"), std::string::npos) << honoured.Err;
}

// Each writer's settings it cannot honour for this picture, named with what
// the file holds instead.
TEST_F(WriterNotesTest, EachUnhonouredSettingIsNamed) {
    const std::string in = ColourPicture();
    struct TCase {
        std::vector<std::string> Settings;
        const char* Out;
        const char* Note;
    };
    // Each case lists the --set values to pass and one note that must appear; in the two-setting
    // cases only one of them is checked.
    const TCase cases[] = {
        {{"TiffLittleEndian=false"}, "motorola.tif", "TiffLittleEndian=true instead of false"},
        {{"BitsPerSample=4", "SamplesPerPixel=1"}, "four.png", "BitsPerSample=8 instead of 4"},
        {{"BitsPerSample=4"}, "four-colour.png", "BitsPerSample=8 instead of 4"},
        {{"BitsPerSample=16"}, "sixteen-colour.png", "BitsPerSample=8 instead of 16"},
        {{"TiffCompression=6"}, "old.tif", "TiffCompression=7 instead of 6"},
        {{"TiffTileSize=256"}, "tiles.tif", "TiffTileSize=-1 instead of 256"},
        {{"TiffPlanarConfig=2"}, "planes.tif", "TiffPlanarConfig=1 instead of 2"},
        {{"TiffFillOrder=2", "TiffCompression=5"}, "reversed.tif", "TiffFillOrder=1 instead of 2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Out);
        // Each setting becomes a "--set" argument followed by its value.
        std::vector<std::string> args = {"convert", in, (folder / c.Out).string()};
        for (const std::string& setting : c.Settings) {
            args.push_back("--set");
            args.push_back(setting);
        }
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Err.find(c.Note), std::string::npos) << run.Err;
    }
}

// What a save keeps true of the picture (its orientation as stored, its EXIF
// size, the markers it writes) is no setting given up: no note.
TEST_F(WriterNotesTest, PictureFactsTheSaveKeepsTrueGiveNoNote) {
    TIEImageIO io;
    io.IEBitmap()->Setup(30, 20, ie24RGB);
    // EXIF orientation 6 and zero EXIF pixel dimensions give the JPEG input facts that a later
    // save may rewrite, and none of them may produce an "instead of" note.
    io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(MakeRGB(40, 80, 160))));
    io.Params().HasExif = true;
    io.Params().ExifOrientation = 6;
    io.Params().ExifPixelXDimension = 0;
    io.Params().ExifPixelYDimension = 0;
    const std::string in = (folder / "turned.jpg").string();
    io.SaveFile(in);
    ASSERT_FALSE(io.AbortFlag);
    for (const char* out : {"a.jpg", "b.png", "c.tif"}) {
        SCOPED_TRACE(out);
        // Every output format is tried both as a plain convert and with --reencode, six runs in
        // all.
        for (const bool reencode : {false, true}) {
            std::vector<std::string> args = {"convert", in, (folder / out).string()};
            if (reencode) args.push_back("--reencode");
            const TRun run = Run(args);
            EXPECT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(run.Err.find("instead of"), std::string::npos) << run.Err;
        }
    }
}

// Transparent pixels of a picture saved where no transparency is kept are
// laid onto white, so the colours they hid do not show, and the command says so.
TEST_F(WriterNotesTest, TransparencyAFormatCannotKeepIsFlattenedOntoWhite) {
    TIEImageIO io;
    io.IEBitmap()->Setup(16, 16, ie24RGB);
    // A 16 x 16 red picture whose alpha plane is 255 for x < 8 and 0 for the rest.
    io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(MakeRGB(255, 0, 0))));
    // The left half shows red; the right half hides it.
    TIEBitmap& alpha = *io.IEBitmap()->AlphaPlane();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            alpha.Row(y)[x] = x < 8 ? 255 : 0;
    const std::string in = (folder / "hidden.png").string();
    io.SaveFile(in);
    ASSERT_FALSE(io.AbortFlag);
    for (const char* out : {"a.bmp", "b.pcx", "c.jpg"}) {
        SCOPED_TRACE(out);
        const TRun run = Run({"convert", in, (folder / out).string()});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Err.find("flattened onto white"), std::string::npos) << run.Err;
        TIEImageIO back;
        back.LoadFile((folder / out).string());
        ASSERT_FALSE(back.AbortFlag);
        // (13, 8) lies in the transparent right half and (2, 8) in the opaque left half.
        const TRGB hidden = back.IEBitmap()->ReadAsRGB(13, 8),
                   shown = back.IEBitmap()->ReadAsRGB(2, 8);
        // The thresholds leave room for JPEG drift: the hidden pixel must come out near white
        // rather than red, and the shown one must stay red.
        EXPECT_GE(hidden.r, 240);
        EXPECT_GE(hidden.g, 240);
        EXPECT_GE(shown.r, 230);
        EXPECT_LE(shown.g, 25);
    }
}

TEST_F(WriterNotesTest, OutOfRangeSettingsAreRefusedBeforeAnythingIsWritten) {
    const std::string in = ColourPicture();
    struct TCase {
        const char* Setting;
        const char* Out;
        const char* Message;
    };
    // Each message must name the setting, its allowed range or values, and the rejected value.
    const TCase cases[] = {
        {"JpegQuality=1000", "q.jpg", "JpegQuality takes an integer from 0 to 100, not 1000"},
        {"PcxVersion=999", "v.pcx", "PcxVersion takes one of 0, 2, 3, 4, 5, not 999"},
        {"GifXPos=70000", "p.gif", "GifXPos takes an integer from 0 to 65535, not 70000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Setting);
        const fs::path out = folder / c.Out;
        // Both commands get the same bad setting.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"convert", in, out.string(), "--set", c.Setting},
              std::vector<std::string>{"stamp", in, "-o", out.string(), "--set", c.Setting}}) {
            const TRun run = Run(args);
            // A bad setting makes stamp exit with 2 and convert with 1, and neither may create the
            // output file.
            EXPECT_EQ(run.Status, args[0] == "stamp" ? 2 : 1) << run.Err;
            EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

} // namespace
} // namespace vellinor
