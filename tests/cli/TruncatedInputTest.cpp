// Files that end early are not passed off as whole pictures: every command
// refuses them with a reason and writes nothing, unless --allow-partial. And
// files that cannot be read at all say why.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

#include <cstdint>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1200;
constexpr int kHeight = 800;

// A photo-like picture: gradients and a little texture.
void PaintPhoto(TIEBitmap& b) {
    b.Setup(kWidth, kHeight, ie24RGB);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            b.SetRGB(x, y,
                     MakeRGB(static_cast<uint8_t>(x * 255 / kWidth),
                             static_cast<uint8_t>(y * 255 / kHeight),
                             static_cast<uint8_t>((x * 7 + y * 13 + (x * y) % 23) & 255)));
}

void Put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An uncompressed TIFF with its directory before the pixels, as many cameras
// and scanners write them (a file cut short then still has its directory).
std::vector<uint8_t> TiffWithDirectoryFirst(TIEBitmap& b) {
    const uint32_t count = 9, dataOffset = 8 + 2 + count * 12 + 4;
    const uint32_t bytes = kWidth * kHeight * 3;
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    Put(out, 8, 4);
    Put(out, count, 2);
    const uint32_t entries[9][4] = {
        {256, 4, 1, kWidth}, {257, 4, 1, kHeight}, {258, 3, 1, 8},
        {259, 3, 1, 1},      {262, 3, 1, 2},       {273, 4, 1, dataOffset},
        {277, 3, 1, 3},      {278, 4, 1, kHeight}, {279, 4, 1, bytes}};
    for (const auto& e : entries) {
        Put(out, e[0], 2);
        Put(out, e[1], 2);
        Put(out, e[2], 4);
        Put(out, e[3], 4);
    }
    Put(out, 0, 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const TRGB c = b.GetRGB(x, y);
            out.insert(out.end(), {c.r, c.g, c.b});
        }
    return out;
}

class TruncatedInputTest : public TCliTest {
protected:
    // The photo in the format of the extension, cut at 60 %.
    std::string CutPhoto(const std::string& extension) {
        TIEImageIO io;
        PaintPhoto(*io.IEBitmap());
        std::vector<uint8_t> whole;
        if (extension == "tif") {
            whole = TiffWithDirectoryFirst(*io.IEBitmap());
        } else {
            const fs::path full = folder / ("whole." + extension);
            io.SaveFile(full.string());
            EXPECT_FALSE(io.AbortFlag) << extension;
            const std::string text = ReadText(full);
            whole.assign(text.begin(), text.end());
        }
        const fs::path cut = folder / ("cut." + extension);
        std::ofstream(cut, std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()),
                   static_cast<std::streamsize>(whole.size() * 6 / 10));
        return cut.string();
    }
};

TEST_F(TruncatedInputTest, CutFilesAreRefusedUnlessPartialPicturesAreAllowed) {
    for (const char* extension : {"jpg", "gif", "bmp", "jp2", "png", "tif", "pcx"}) {
        SCOPED_TRACE(extension);
        const std::string cut = CutPhoto(extension);
        const std::string out = (folder / "out.png").string();

        const TRun refused = Run({"stamp", cut, "-o", out});
        EXPECT_NE(refused.Status, 0);
        EXPECT_NE(refused.Err.find(cut), std::string::npos) << refused.Err;
        EXPECT_NE(refused.Err.find("truncated"), std::string::npos) << refused.Err;
        EXPECT_FALSE(fs::exists(out));

        const TRun converted = Run({"convert", cut, out});
        EXPECT_EQ(converted.Status, 1);
        EXPECT_NE(converted.Err.find("truncated"), std::string::npos) << converted.Err;
        EXPECT_FALSE(fs::exists(out));

        const TRun partial = Run({"stamp", cut, "-o", out, "--allow-partial"});
        EXPECT_EQ(partial.Status, 0) << partial.Err;
        ASSERT_TRUE(fs::exists(out));
        TIEImageIO written;
        written.LoadFile(out);
        EXPECT_FALSE(written.AbortFlag);
        EXPECT_EQ(written.IEBitmap()->Width(), kWidth);
        EXPECT_EQ(written.IEBitmap()->Height(), kHeight);
        fs::remove(out);
    }
}

TEST_F(TruncatedInputTest, UnreadableFilesSayWhy) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    };
    const TCase cases[] = {
        {"letter.jpg", "Dear photographer,\n", "not a JPEG file"},
        {"letter.gif", "GIF? no.\n", "not a GIF file"},
        {"letter.bmp", "BA\n", "not a BMP file"},
        {"letter.tif", "II*\0 no directory", "TIFF"},
        {"letter.png", "\x89PNG but nothing else", "PNG"},
        {"letter.xyz", "anything", "no reader for .xyz files"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path path = folder / c.Name;
        std::ofstream(path, std::ios::binary) << c.Bytes;
        const TRun run = Run({"convert", path.string(), (folder / "out.png").string()});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("cannot read " + path.string() + ": "), std::string::npos)
            << run.Err;
        EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
    }
}

} // namespace
} // namespace vellinor
