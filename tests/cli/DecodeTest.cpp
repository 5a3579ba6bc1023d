// `decode` writes PAM with the picture's own channels, RGB or RGB_ALPHA,
// every sample as the library holds it, across the writer's chunks.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

#include <functional>
#include <map>
#include <sys/stat.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// The header's key/value pairs, and every byte after the ENDHDR line.
struct TPam {
    std::map<std::string, std::string> Fields;
    std::string Pixels;
};

// Returns an empty TPam unless the bytes start with "P7\n" and contain "ENDHDR\n". The header is
// read as a key word followed by the rest of its line. The pixels start seven bytes after ENDHDR's
// position. Because the checks use Fields.at, a missing field throws and fails the test.
TPam ParsePam(const std::string& bytes) {
    TPam pam;
    const size_t end = bytes.find("ENDHDR\n");
    if (bytes.rfind("P7\n", 0) != 0 || end == std::string::npos) return pam;
    std::istringstream header(bytes.substr(3, end - 3));
    std::string key, value;
    while (header >> key && std::getline(header >> std::ws, value))
        pam.Fields[key] = value;
    pam.Pixels = bytes.substr(end + 7);
    return pam;
}

// A fixed byte for each pixel, where salt picks the channel; x=1, y=2, salt=0 gives 7 + 6 + 0 + 3
// = 16.
uint8_t Wave(int x, int y, int salt) {
    return static_cast<uint8_t>((x * 7 + y * 3 + salt * 85 + (x ^ y)) & 255);
}

struct TLayoutCase {
    const char* Name;
    int Width, Height;
    TIEPixelFormat Format;
    bool Alpha;
    // TupleType and Depth are the PAM header values the decode is expected to write.
    const char* TupleType;
    int Depth;
    const char* Extension;
};

// For one-bit pictures the bits are written straight into the row bytes, highest bit first: pixel
// 10 sits in byte 1 under mask 0x20 and is set when Wave's low bit is 1. Alpha uses Wave(y, x, 3),
// with the coordinates swapped, so it differs from the colour samples.
void Paint(TIEBitmap& b, const TLayoutCase& c) {
    b.Setup(c.Width, c.Height, c.Format);
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x) {
            if (c.Format == ie1g) {
                const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
                uint8_t& byte = b.Row(y)[x >> 3];
                byte = Wave(x, y, 0) & 1 ? byte | bit : byte & ~bit;
            } else
                b.SetRGB(x, y, MakeRGB(Wave(x, y, 0), Wave(x, y, 1), Wave(x, y, 2)));
        }
    if (!c.Alpha) return;
    TIEBitmap* alpha = b.AlphaPlane();
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
            alpha->Row(y)[x] = Wave(y, x, 3);
}

class DecodeTest : public TCliTest {};

TEST_F(DecodeTest, WritesThePicturesOwnChannelsSampleForSample) {
    // 1500 x 1000 RGB is more than one 4 MB write.
    const TLayoutCase cases[] = {
        {"rgb", 1500, 1000, ie24RGB, false, "RGB", 3, ".png"},
        {"one bit", 301, 200, ie1g, false, "RGB", 3, ".tif"},
        {"alpha", 257, 130, ie24RGB, true, "RGB_ALPHA", 4, ".png"},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string in = (folder / (std::string(c.Name) + c.Extension)).string();
        const std::string out = (folder / (std::string(c.Name) + ".pam")).string();
        TIEImageIO io;
        Paint(*io.IEBitmap(), c);
        if (c.Format == ie1g) {
            // G4, which is read back as one bit a pixel.
            io.Params().TiffCompression = 4;
            io.Params().BitsPerSample = 1;
            io.Params().SamplesPerPixel = 1;
        }
        io.SaveFile(in);
        ASSERT_FALSE(io.AbortFlag);

        const TRun run = Run({"decode", in, out});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const TPam pam = ParsePam(ReadText(out));
        EXPECT_EQ(pam.Fields.at("WIDTH"), std::to_string(c.Width));
        EXPECT_EQ(pam.Fields.at("HEIGHT"), std::to_string(c.Height));
        EXPECT_EQ(pam.Fields.at("DEPTH"), std::to_string(c.Depth));
        EXPECT_EQ(pam.Fields.at("MAXVAL"), "255");
        EXPECT_EQ(pam.Fields.at("TUPLTYPE"), c.TupleType);
        // One byte per sample: the one-bit picture still takes 3 bytes a pixel here, and the alpha
        // case needs 257 * 130 * 4 = 133640 bytes.
        ASSERT_EQ(pam.Pixels.size(), static_cast<size_t>(c.Width) * c.Height * c.Depth);

        TIEBitmap& b = *io.IEBitmap();
        int wrong = 0;
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x) {
                // The expected values come from the bitmap held in memory after the save, read
                // through ReadAsRGB; alpha is checked against the painted pattern instead.
                const TRGB want = b.ReadAsRGB(x, y);
                const auto* got = reinterpret_cast<const uint8_t*>(pam.Pixels.data()) +
                                  (static_cast<size_t>(y) * c.Width + x) * c.Depth;
                bool same = got[0] == want.r;
                if (c.Depth >= 3) same = same && got[1] == want.g && got[2] == want.b;
                if (c.Depth == 4) same = same && got[3] == Wave(y, x, 3);
                // wrong counts every mismatch, but only the first three get a message of their
                // own.
                if (!same && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A file name that starts with a dash follows "--".
TEST_F(DecodeTest, FileNamesAfterTwoDashesMayStartWithADash) {
    TIEImageIO io;
    io.IEBitmap()->Setup(4, 3, ie24RGB);
    io.SaveFile((folder / "-dash.bmp").string());
    ASSERT_FALSE(io.AbortFlag);
    // The working folder changes so that the dash names are relative, and it is restored before
    // any check runs.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const TRun info = Run({"info", "--", "-dash.bmp"});
    const TRun converted =
        Run({"convert", "--set", "BitsPerSample=8", "--", "-dash.bmp", "-out.png"});
    const TRun decoded = Run({"decode", "--", "-dash.bmp", "-out.pam"});
    fs::current_path(previous);
    EXPECT_EQ(info.Status, 0) << info.Err;
    EXPECT_NE(info.Out.find("Width: 4"), std::string::npos);
    EXPECT_EQ(converted.Status, 0) << converted.Err;
    EXPECT_TRUE(fs::exists(folder / "-out.png"));
    EXPECT_EQ(decoded.Status, 0) << decoded.Err;
    EXPECT_TRUE(fs::exists(folder / "-out.pam"));
}

// A pipe as input would block for ever: it is refused at once.
TEST_F(DecodeTest, AnInputThatIsNoRegularFileIsRefused) {
    const fs::path fifo = folder / "pipe.png";
    // A named pipe with no writer, which would block anything that opens it for reading.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // info, decode and stamp must each refuse it with a non-zero status and a message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", fifo.string()},
          std::vector<std::string>{"decode", fifo.string(), (folder / "o.pam").string()},
          std::vector<std::string>{"stamp", fifo.string(), "-o", (folder / "o.png").string()}}) {
        SCOPED_TRACE(args[0]);
        const TRun run = Run(args);
        EXPECT_NE(run.Status, 0);
        EXPECT_NE(run.Err.find("not a regular file"), std::string::npos) << run.Err;
    }
}

} // namespace
} // namespace vellinor
