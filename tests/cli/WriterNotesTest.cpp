// A setting the writer cannot honour is not dropped in silence: the command
// says what was written instead; and a setting out of range is refused.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

namespace vellinor {
namespace {

namespace fs = std::filesystem;

class WriterNotesTest : public TCliTest {
protected:
    std::string ColourPicture() {
        const std::string path = (folder / "colour.bmp").string();
        TIEImageIO io;
        io.IEBitmap()->Setup(30, 20, ie24RGB);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                io.IEBitmap()->SetRGB(x, y, MakeRGB(static_cast<uint8_t>(x * 8), 90, 200));
        io.SaveFile(path);
        EXPECT_FALSE(io.AbortFlag);
        return path;
    }
};

TEST_F(WriterNotesTest, ASettingTheWriterCannotHonourIsNamedWithWhatWasWritten) {
    const std::string in = ColourPicture();
    const std::string out = (folder / "fax.tif").string();
    const TRun converted = Run({"convert", in, out, "--set", "TiffCompression=4"});
    EXPECT_EQ(converted.Status, 0) << converted.Err;
    EXPECT_NE(converted.Err.find("written with TiffCompression=0 instead of 4"), std::string::npos)
        << converted.Err;
    TIEImageIO written;
    written.LoadFile(out);
    ASSERT_FALSE(written.AbortFlag);
    EXPECT_EQ(written.IEBitmap()->ReadAsRGB(10, 5), MakeRGB(80, 90, 200)) << "colours kept";

    const TRun stamped =
        Run({"stamp", in, "-o", (folder / "stamped.tif").string(), "--set", "TiffCompression=3"});
    EXPECT_EQ(stamped.Status, 0) << stamped.Err;
    EXPECT_NE(stamped.Err.find("written with TiffCompression=0 instead of 3"), std::string::npos)
        << stamped.Err;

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
    const TCase cases[] = {
        {{"TiffLittleEndian=false"}, "motorola.tif", "TiffLittleEndian=true instead of false"},
        {{"BitsPerSample=4", "SamplesPerPixel=1"}, "four.png", "BitsPerSample=8 instead of 4"},
        {{"BitsPerSample=4"}, "four-colour.png", "BitsPerSample=8 instead of 4"},
        {{"BitsPerSample=16"}, "sixteen-colour.png", "BitsPerSample=8 instead of 16"},
        {{"TiffCompression=6"}, "old.tif", "TiffCompression=7 instead of 6"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Out);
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

TEST_F(WriterNotesTest, OutOfRangeSettingsAreRefusedBeforeAnythingIsWritten) {
    const std::string in = ColourPicture();
    struct TCase {
        const char* Setting;
        const char* Out;
        const char* Message;
    };
    const TCase cases[] = {
        {"JpegQuality=1000", "q.jpg", "JpegQuality takes an integer from 0 to 100, not 1000"},
        {"PcxVersion=999", "v.pcx", "PcxVersion takes one of 0, 2, 3, 4, 5, not 999"},
        {"GifXPos=70000", "p.gif", "GifXPos takes an integer from 0 to 65535, not 70000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Setting);
        const fs::path out = folder / c.Out;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"convert", in, out.string(), "--set", c.Setting},
              std::vector<std::string>{"stamp", in, "-o", out.string(), "--set", c.Setting}}) {
            const TRun run = Run(args);
            EXPECT_EQ(run.Status, args[0] == "stamp" ? 2 : 1) << run.Err;
            EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

} // namespace
} // namespace vellinor
