// Changing an EXIF block where it stands: only the bytes of the changed
// entries and of the thumbnail differ afterwards, in either byte order;
// unknown tags, the serial number and the maker note stay byte for byte; a
// longer thumbnail or a broken block changes nothing.

#include "io/jpeg/ExifInPlace.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellinor {
namespace {

// A camera-like EXIF block: IFD0 (Orientation, the Exif IFD, an unknown
// tag), the Exif IFD (pixel size as SHORTs, BodySerialNumber, a maker note)
// and IFD1 with a 100-byte JPEG thumbnail at the end.
class TExifBuilder {
public:
    explicit TExifBuilder(bool little) : fLittle(little) {}

    std::vector<uint8_t> Build() {
        fBytes = {'E', 'x', 'i', 'f', 0, 0};
        fBytes.push_back(fLittle ? 'I' : 'M');
        fBytes.push_back(fLittle ? 'I' : 'M');
        Put16(42);
        Put32(8);
        // IFD0 at 8: three entries.
        const size_t ifd0 = 8, exif = ifd0 + 2 + 3 * 12 + 4, ifd1 = exif + 2 + 4 * 12 + 4;
        const size_t data = ifd1 + 2 + 2 * 12 + 4;
        const size_t unknownText = data, serial = data + 8, makerNote = data + 16,
                     thumbnail = data + 32;
        Put16(3);
        Entry(0x0112, 3, 1, 1);
        Entry(0x8769, 4, 1, static_cast<uint32_t>(exif));
        Entry(0xC000, 2, 8, static_cast<uint32_t>(unknownText));
        Put32(static_cast<uint32_t>(ifd1));
        Put16(4);
        Entry(0xA002, 3, 1, 480);
        Entry(0xA003, 3, 1, 320);
        Entry(0xA431, 2, 8, static_cast<uint32_t>(serial));
        Entry(0x927C, 7, 16, static_cast<uint32_t>(makerNote));
        Put32(0);
        Put16(2);
        Entry(0x0201, 4, 1, static_cast<uint32_t>(thumbnail));
        Entry(0x0202, 4, 1, 100);
        Put32(0);
        for (char ch : std::string("keep me", 8))
            fBytes.push_back(static_cast<uint8_t>(ch));
        for (char ch : std::string("SN12345", 8))
            fBytes.push_back(static_cast<uint8_t>(ch));
        for (int i = 0; i < 16; ++i)
            fBytes.push_back(static_cast<uint8_t>(0xA0 + i));
        for (int i = 0; i < 100; ++i)
            fBytes.push_back(static_cast<uint8_t>(i == 0 ? 0xFF : i == 1 ? 0xD8 : i));
        return fBytes;
    }

private:
    void Put16(uint32_t v) {
        const uint8_t a = static_cast<uint8_t>(v), b = static_cast<uint8_t>(v >> 8);
        fBytes.push_back(fLittle ? a : b);
        fBytes.push_back(fLittle ? b : a);
    }
    void Put32(uint32_t v) {
        if (fLittle) {
            Put16(v & 0xFFFF);
            Put16(v >> 16);
        } else {
            Put16(v >> 16);
            Put16(v & 0xFFFF);
        }
    }
    // A SHORT value sits in the first two bytes of the value field.
    void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Put16(tag);
        Put16(type);
        Put32(count);
        if (type == 3 && count == 1) {
            Put16(value);
            Put16(0);
        } else {
            Put32(value);
        }
    }

    bool fLittle;
    std::vector<uint8_t> fBytes;
};

int DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

bool Contains(const std::vector<uint8_t>& block, const std::string& text) {
    return std::search(block.begin(), block.end(), text.begin(), text.end()) != block.end();
}

TEST(ExifInPlace, TheFactsChangeAndNothingElse) {
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        const std::vector<uint8_t> original = TExifBuilder(little).Build();
        std::vector<uint8_t> block = original;
        // The same size again: nothing changes.
        ASSERT_TRUE(SetExifPictureFacts(block, 480, 320, 1));
        EXPECT_EQ(block, original);
        // A wider picture, a height past a SHORT (its entry becomes a LONG), turned.
        ASSERT_TRUE(SetExifPictureFacts(block, 640, 70000, 6));
        EXPECT_EQ(block.size(), original.size());
        // Every changed byte lies in the entries of Orientation (IFD0's
        // first), PixelXDimension and PixelYDimension (the Exif IFD's first two).
        const size_t orientation = 6 + 8 + 2, exifEntries = 6 + 8 + 2 + 3 * 12 + 4 + 2;
        int changed = 0, elsewhere = 0;
        for (size_t i = 0; i < block.size(); ++i) {
            if (block[i] == original[i]) continue;
            ++changed;
            const bool inEntry = (i >= orientation && i < orientation + 12) ||
                                 (i >= exifEntries && i < exifEntries + 24);
            elsewhere += inEntry ? 0 : 1;
        }
        EXPECT_GE(changed, 4);
        EXPECT_EQ(elsewhere, 0);
        EXPECT_TRUE(Contains(block, std::string("keep me")));
        EXPECT_TRUE(Contains(block, std::string("SN12345")));
        EXPECT_EQ(ExifThumbnailOf(block).size(), 100u);
    }
}

TEST(ExifInPlace, TheThumbnailIsReplacedWhereItStandsOrLeftOut) {
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        const std::vector<uint8_t> original = TExifBuilder(little).Build();
        std::vector<uint8_t> block = original;
        const std::span<const uint8_t> old = ExifThumbnailOf(block);
        ASSERT_EQ(old.size(), 100u);
        EXPECT_EQ(old[0], 0xFF);

        const std::vector<uint8_t> longer(101, 0x11);
        EXPECT_FALSE(ReplaceExifThumbnail(block, longer));
        EXPECT_EQ(block, original);

        const std::vector<uint8_t> shorter(60, 0x22);
        ASSERT_TRUE(ReplaceExifThumbnail(block, shorter));
        EXPECT_EQ(block.size(), original.size());
        const std::span<const uint8_t> now = ExifThumbnailOf(block);
        ASSERT_EQ(now.size(), 60u);
        EXPECT_TRUE(std::equal(now.begin(), now.end(), shorter.begin()));
        // The 40 bytes it no longer uses are zeros; the rest is as it was.
        EXPECT_TRUE(std::all_of(block.end() - 40, block.end(), [](uint8_t b) { return b == 0; }));
        // Before the thumbnail only its length entry changed (100 -> 60: one byte).
        EXPECT_EQ(DifferingBytes(std::vector<uint8_t>(block.begin(), block.end() - 100),
                                 std::vector<uint8_t>(original.begin(), original.end() - 100)),
                  1);

        ASSERT_TRUE(DropExifThumbnail(block));
        EXPECT_TRUE(ExifThumbnailOf(block).empty());
        EXPECT_EQ(block.size(), original.size());
        EXPECT_TRUE(Contains(block, std::string("SN12345")));
    }
}

TEST(ExifInPlace, ALongerThumbnailGrowsTheBlockOrMovesToItsEnd) {
    const std::vector<uint8_t> longer(150, 0x33);
    {
        SCOPED_TRACE("last in the block: it grows in place");
        std::vector<uint8_t> block = TExifBuilder(true).Build();
        const size_t size = block.size();
        EXPECT_FALSE(ReplaceExifThumbnailAtEnd(block, longer, size + 49));
        EXPECT_EQ(block.size(), size);
        ASSERT_TRUE(ReplaceExifThumbnailAtEnd(block, longer, size + 50));
        EXPECT_EQ(block.size(), size + 50);
        const std::span<const uint8_t> now = ExifThumbnailOf(block);
        ASSERT_EQ(now.size(), 150u);
        EXPECT_EQ(now.data(), block.data() + size - 100);
    }
    {
        SCOPED_TRACE("last in the block and shorter: the block ends with it, no zeros left");
        std::vector<uint8_t> block = TExifBuilder(true).Build();
        const size_t size = block.size();
        const std::vector<uint8_t> shorter(60, 0x44);
        ASSERT_TRUE(ReplaceExifThumbnailAtEnd(block, shorter, 65533));
        EXPECT_EQ(block.size(), size - 40);
        const std::span<const uint8_t> now = ExifThumbnailOf(block);
        ASSERT_EQ(now.size(), 60u);
        EXPECT_EQ(now.data() + now.size(), block.data() + block.size());
    }
    {
        SCOPED_TRACE("data after it: it moves to the end");
        std::vector<uint8_t> block = TExifBuilder(false).Build();
        const size_t size = block.size();
        block.insert(block.end(), {'t', 'a', 'i', 'l'});
        ASSERT_TRUE(ReplaceExifThumbnailAtEnd(block, longer, 65533));
        EXPECT_EQ(block.size(), size + 4 + 150);
        const std::span<const uint8_t> now = ExifThumbnailOf(block);
        ASSERT_EQ(now.size(), 150u);
        EXPECT_EQ(now.data(), block.data() + size + 4);
        EXPECT_TRUE(std::all_of(block.begin() + static_cast<long>(size) - 100,
                                block.begin() + static_cast<long>(size),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(Contains(block, std::string("tail")));
    }
}

TEST(ExifInPlace, ABrokenBlockIsLeftAlone) {
    const std::vector<uint8_t> good = TExifBuilder(true).Build();
    struct TDamage {
        const char* name;
        size_t at;
        uint8_t value;
    } damages[] = {
        {"not Exif", 0, 'X'},
        {"no byte order", 6, 'X'},
        {"IFD0 past the end", 10 + 3, 0x7F},
    };
    for (const TDamage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> block = good;
        block[d.at] = d.value;
        const std::vector<uint8_t> before = block;
        EXPECT_FALSE(SetExifPictureFacts(block, 1, 1, 3));
        EXPECT_FALSE(ReplaceExifThumbnail(block, std::vector<uint8_t>(10, 1)));
        EXPECT_TRUE(ExifThumbnailOf(block).empty());
        EXPECT_EQ(block, before);
    }
    // A thumbnail whose length runs past the block is not one.
    std::vector<uint8_t> block = good;
    block.resize(block.size() - 1);
    EXPECT_TRUE(ExifThumbnailOf(block).empty());
}

} // namespace
} // namespace vellinor
