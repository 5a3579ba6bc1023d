// Files that end early are not passed off as whole pictures: every command
// refuses them with a reason and writes nothing, unless --allow-partial. And
// files that cannot be read at all say why.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

#include <array>
#include <cstdint>
#include <zlib.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Builds a photo-like picture, encodes it, keeps only the first 60 % of the bytes or forges
// headers with huge sizes, and runs the command-line tool on the results through the fixture's
// Run. PaintPhoto fills the bitmap that CutPhoto encodes, either with TIEImageIO or, for TIFF,
// with TiffWithDirectoryFirst, and writes the cut copy into the fixture's folder. The first test
// expects stamp and convert to fail on each cut file and create no output, and stamp with
// --allow-partial to write a full 1200 x 800 picture. The other two tests check the reasons
// printed for unreadable files and for oversized headers.
constexpr int kWidth = 1200;
constexpr int kHeight = 800;

// A photo-like picture: gradients and a little texture.
void PaintPhoto(TIEBitmap& b) {
    // 24-bit RGB at the full test size; the loops below set every pixel.
    b.Setup(kWidth, kHeight, ie24RGB);
    // Red rises with x and green with y, and blue mixes in a product term so rows differ; e.g. at
    // x=10, y=20: red 2550/1200=2, green 5100/800=6, blue (70+260+16)&255=90.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            b.SetRGB(x, y,
                     MakeRGB(static_cast<uint8_t>(x * 255 / kWidth),
                             static_cast<uint8_t>(y * 255 / kHeight),
                             static_cast<uint8_t>((x * 7 + y * 13 + (x * y) % 23) & 255)));
}

// Appends the low `size` bytes of value, least significant first (little-endian); e.g. Put(out,
// 0x1234, 2) appends 0x34 then 0x12, and higher bytes are dropped.
void Put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An uncompressed TIFF with its directory before the pixels, as many cameras
// and scanners write them (a file cut short then still has its directory).
std::vector<uint8_t> TiffWithDirectoryFirst(TIEBitmap& b) {
    // 8 header bytes + 2 for the entry count + 9 entries of 12 bytes + 4 for the next-directory
    // offset = 122, so the pixels start right after the directory.
    const uint32_t count = 9, dataOffset = 8 + 2 + count * 12 + 4;
    // 1200 * 800 * 3 = 2,880,000 pixel bytes, stored as one strip.
    const uint32_t bytes = kWidth * kHeight * 3;
    // "II" marks little-endian byte order, followed by the magic 42 as a 16-bit value.
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    // The first directory starts at byte 8, directly after the header.
    Put(out, 8, 4);
    Put(out, count, 2);
    // Each row is tag, type (3 = SHORT, 4 = LONG), count and value, in ascending tag order: width,
    // height, 8 bits per sample, compression 1 (none), photometric 2 (RGB), strip offset, 3
    // samples per pixel, rows per strip equal to the height, and the strip's byte count.
    const uint32_t entries[9][4] = {
        {256, 4, 1, kWidth}, {257, 4, 1, kHeight}, {258, 3, 1, 8},
        {259, 3, 1, 1},      {262, 3, 1, 2},       {273, 4, 1, dataOffset},
        {277, 3, 1, 3},      {278, 4, 1, kHeight}, {279, 4, 1, bytes}};
    // Each entry takes 2+2+4+4 = 12 bytes; a SHORT value written as 4 little-endian bytes sits in
    // the field's first two bytes, where TIFF reads it.
    for (const auto& e : entries) {
        Put(out, e[0], 2);
        Put(out, e[1], 2);
        Put(out, e[2], 4);
        Put(out, e[3], 4);
    }
    // A next-directory offset of 0 ends the directory chain.
    Put(out, 0, 4);
    // Pixels go out row by row in R, G, B order, matching the RGB photometric tag and the single
    // strip.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const TRGB c = b.GetRGB(x, y);
            out.insert(out.end(), {c.r, c.g, c.b});
        }
    return out;
}

// Fixture built on TCliTest, whose folder, ReadText and Run the tests use.
class TruncatedInputTest : public TCliTest {
protected:
    // The photo in the format of the extension, cut at 60 %.
    std::string CutPhoto(const std::string& extension) {
        TIEImageIO io;
        PaintPhoto(*io.IEBitmap());
        std::vector<uint8_t> whole;
        // Only TIFF uses the hand-built file; every other extension is saved by TIEImageIO to
        // whole.<extension> and read back as raw bytes.
        if (extension == "tif") {
            whole = TiffWithDirectoryFirst(*io.IEBitmap());
        } else {
            const fs::path full = folder / ("whole." + extension);
            io.SaveFile(full.string());
            // A failed save is reported with the extension, but the test still cuts whatever bytes
            // it read.
            EXPECT_FALSE(io.AbortFlag) << extension;
            const std::string text = ReadText(full);
            whole.assign(text.begin(), text.end());
        }
        const fs::path cut = folder / ("cut." + extension);
        // Keeps size*6/10 bytes, rounded down; for the TIFF, 2,880,122 bytes become 1,728,073, so
        // the directory survives and the cut falls inside row 479. The temporary stream closes at
        // the end of the statement, so the file is complete before the path is returned.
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
        // The same output path serves every format; it is removed at the end of each pass so the
        // next pass's existence checks start clean.
        const std::string out = (folder / "out.png").string();

        // Without --allow-partial, stamp must fail, name the file and say "truncated", and leave
        // no output behind.
        const TRun refused = Run({"stamp", cut, "-o", out});
        EXPECT_NE(refused.Status, 0);
        EXPECT_NE(refused.Err.find(cut), std::string::npos) << refused.Err;
        EXPECT_NE(refused.Err.find("truncated"), std::string::npos) << refused.Err;
        EXPECT_FALSE(fs::exists(out));

        // convert is held to an exit status of exactly 1, not merely a non-zero one.
        const TRun converted = Run({"convert", cut, out});
        EXPECT_EQ(converted.Status, 1);
        EXPECT_NE(converted.Err.find("truncated"), std::string::npos) << converted.Err;
        EXPECT_FALSE(fs::exists(out));

        // With --allow-partial the cut file must give a picture of the full claimed size, not only
        // the rows that were decoded.
        const TRun partial = Run({"stamp", cut, "-o", out, "--allow-partial"});
        EXPECT_EQ(partial.Status, 0) << partial.Err;
        // ASSERT ends the whole test here, so the remaining formats are skipped.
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
    // Bytes is written verbatim under Name; Reason is a substring that must follow the "cannot
    // read <path>: " prefix in the error text.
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
        // Every case goes through convert, which must exit with status 1.
        const TRun run = Run({"convert", path.string(), (folder / "out.png").string()});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("cannot read " + path.string() + ": "), std::string::npos)
            << run.Err;
        EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
    }
}

// A header claiming a picture far larger than its few bytes of data is
// refused with the size it claims (and quickly, with little memory: the
// limits are checked before anything is allocated).
TEST_F(TruncatedInputTest, HugeClaimsAreRefusedWithTheSizeClaimed) {
    // little writes least significant byte first, as TIFF, GIF, PCX and BMP need; big writes most
    // significant byte first, as PNG needs.
    auto little = [](std::vector<uint8_t>& b, uint32_t v, int size) { Put(b, v, size); };
    auto big = [](std::vector<uint8_t>& b, uint32_t v, int size) {
        for (int i = size - 1; i >= 0; --i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The eight-byte PNG signature, followed by an IHDR chunk of 13 data bytes.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    big(png, 13, 4);
    png.insert(png.end(), {'I', 'H', 'D', 'R'});
    // Width and height of 100000 each, big-endian.
    big(png, 100000, 4);
    big(png, 100000, 4);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace all 0.
    png.insert(png.end(), {8, 2, 0, 0, 0});
    // The chunk CRC covers the type and data: from offset 12 (past the 8-byte signature and 4-byte
    // length), 4 + 13 = 17 bytes.
    big(png, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)), 4);
    // A few bytes of image data.
    const size_t idat = png.size();
    // The length of 16 matches the 12 compressed bytes plus 4 zero bytes inserted next.
    big(png, 16, 4);
    png.insert(png.end(), {'I', 'D', 'A', 'T'});
    png.insert(png.end(), {0x78, 0x9C, 0x63, 0x60, 0x18, 0x05, 0xA3, 0x60, 0x14, 0x8C, 0x02, 0x08,
                           0, 0, 0, 0});
    // The CRC covers the IDAT type and its 16 data bytes, 20 bytes from idat+4.
    big(png, static_cast<uint32_t>(crc32(0, png.data() + idat + 4, 20)), 4);

    // Little-endian TIFF with its directory at byte 8 and 6 entries: 100000 x 100000, 8 bits,
    // photometric 1 (greyscale), and a 16-byte strip at offset 100.
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
    little(tiff, 8, 4);
    little(tiff, 6, 2);
    for (const auto& e : std::vector<std::array<uint32_t, 4>>{{256, 4, 1, 100000},
                                                              {257, 4, 1, 100000},
                                                              {258, 3, 1, 8},
                                                              {262, 3, 1, 1},
                                                              {273, 4, 1, 100},
                                                              {279, 4, 1, 16}}) {
        little(tiff, e[0], 2);
        little(tiff, e[1], 2);
        little(tiff, e[2], 4);
        little(tiff, e[3], 4);
    }
    // The directory ends at 8+2+72 = 82; padding with zeros to 140 supplies the zero
    // next-directory offset at 82 and the 16 strip bytes at 100..115.
    tiff.resize(140, 0);

    // GIF89a whose logical screen is 65535 x 65535.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    little(gif, 65535, 2);
    little(gif, 65535, 2);
    // Packed byte 0x80 turns on a global colour table of 2 entries; then background and aspect
    // bytes of 0, the table (black, white), and ',' to start the image descriptor.
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ','});
    // The image descriptor is placed at (0, 0) with the full 65535 x 65535 size.
    for (uint32_t v : {0u, 0u, 65535u, 65535u})
        little(gif, v, 2);
    // No local colour table, LZW minimum code size 2, one 2-byte data sub-block, the block
    // terminator 0, and the ';' trailer.
    gif.insert(gif.end(), {0, 2, 2, 0x4C, 0x01, 0, ';'});

    // A 128-byte PCX header: marker 10, version 5, encoding 1, 8 bits per pixel, and 3 planes at
    // byte 65.
    std::vector<uint8_t> pcx(128, 0);
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 3;
    // The window's bounds are little-endian; Xmax and Ymax of 0xFFFE give 65534 - 0 + 1 = 65535
    // pixels each way.
    pcx[8] = pcx[10] = 0xFE; // the window 0 ... 65534
    pcx[9] = pcx[11] = 0xFF;
    pcx[66] = pcx[67] = 0xFF;
    // Only 20 bytes of data follow, far less than the header claims.
    pcx.insert(pcx.end(), 20, 0xC1);

    // The file size of 154 and pixel offset 54 (14-byte file header + 40-byte info header) precede
    // a 40-byte info header claiming 50000 x 50000 at 1 plane and 24 bits.
    std::vector<uint8_t> bmp = {'B', 'M'};
    little(bmp, 154, 4);
    little(bmp, 0, 4);
    little(bmp, 54, 4);
    for (uint32_t v : {40u, 50000u, 50000u})
        little(bmp, v, 4);
    little(bmp, 1, 2);
    little(bmp, 24, 2);
    // Zero padding fills the remaining header fields and leaves 100 bytes of pixel data.
    bmp.resize(154, 0);

    struct TCase {
        const char* Name;
        // A reference is enough: each vector outlives the loop that reads it.
        const std::vector<uint8_t>& Bytes;
        const char* Claim;
    };
    for (const TCase& c :
         {TCase{"huge.png", png, "100000 x 100000"}, TCase{"huge.tif", tiff, "100000 x 100000"},
          TCase{"huge.gif", gif, "65535 x 65535"}, TCase{"huge.pcx", pcx, "65535 x 65535"},
          TCase{"huge.bmp", bmp, "50000 x 50000"}}) {
        SCOPED_TRACE(c.Name);
        const fs::path path = folder / c.Name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.Bytes.data()),
                   static_cast<std::streamsize>(c.Bytes.size()));
        const TRun run = Run({"stamp", path.string(), "-o", (folder / "out.png").string()});
        EXPECT_EQ(run.Status, 1);
        // The error must repeat the header's claim as "claims W x H", and no output may be
        // created.
        EXPECT_NE(run.Err.find(std::string("claims ") + c.Claim), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(folder / "out.png"));
    }
}

} // namespace
} // namespace vellinor
