#pragma once
// Builds icon and cursor files: a directory and, per entry, either a DIB
// (header, palette, colour rows, mask rows, all bottom-up) or raw bytes (a
// PNG).

#include <cstdint>
#include <vector>

namespace vellinor::testing {

struct TIconImageFixture {
    int Width = 16;
    int Height = 16;
    int BitCount = 4;
    int EntryBitCount = -1; // -1: the same as BitCount
    uint8_t EntryColorCount = 0;
    uint16_t HotSpotX = 0; // cursors
    uint16_t HotSpotY = 0;
    std::vector<uint8_t> Palette; // BGRA quads
    // Rows as stored (bottom row first), already padded to 4 bytes.
    std::vector<uint8_t> ColorRows;
    std::vector<uint8_t> MaskRows;
    std::vector<uint8_t> Raw; // when set, the entry's bytes instead of a DIB

    int ColorRowBytes() const { return (Width * BitCount + 31) / 32 * 4; }
    int MaskRowBytes() const { return (Width + 31) / 32 * 4; }
    // Colour rows of zeros and an all-opaque mask of the right sizes.
    void Blank() {
        ColorRows.assign(static_cast<size_t>(ColorRowBytes() * Height), 0);
        MaskRows.assign(static_cast<size_t>(MaskRowBytes() * Height), 0);
    }
    // Marks pixel (x, y), y from the top, transparent in the mask.
    void SetTransparent(int x, int y) {
        const size_t row = static_cast<size_t>(Height - 1 - y) * MaskRowBytes();
        MaskRows[row + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    uint8_t* ColorRow(int y) {
        return ColorRows.data() + static_cast<size_t>(Height - 1 - y) * ColorRowBytes();
    }
};

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

inline std::vector<uint8_t> IconFile(const std::vector<TIconImageFixture>& images,
                                     uint16_t type = 1) {
    std::vector<uint8_t> file(6 + 16 * images.size(), 0);
    Put16(file, 2, type);
    Put16(file, 4, static_cast<uint32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const TIconImageFixture& image = images[i];
        std::vector<uint8_t> data = image.Raw;
        if (data.empty()) {
            data.assign(40, 0);
            Put32(data, 0, 40);
            Put32(data, 4, static_cast<uint32_t>(image.Width));
            Put32(data, 8, static_cast<uint32_t>(image.Height * 2));
            Put16(data, 12, 1);
            Put16(data, 14, static_cast<uint32_t>(image.BitCount));
            Put32(data, 24, 3780); // 96 dpi
            Put32(data, 28, 3780);
            data.insert(data.end(), image.Palette.begin(), image.Palette.end());
            data.insert(data.end(), image.ColorRows.begin(), image.ColorRows.end());
            data.insert(data.end(), image.MaskRows.begin(), image.MaskRows.end());
        }
        uint8_t* entry = file.data() + 6 + 16 * i;
        entry[0] = static_cast<uint8_t>(image.Width >= 256 ? 0 : image.Width);
        entry[1] = static_cast<uint8_t>(image.Height >= 256 ? 0 : image.Height);
        entry[2] = image.EntryColorCount;
        std::vector<uint8_t> words(4, 0);
        if (type == 2) {
            Put16(words, 0, image.HotSpotX);
            Put16(words, 2, image.HotSpotY);
        } else {
            Put16(words, 0, 1);
            Put16(words, 2,
                  static_cast<uint32_t>(image.EntryBitCount < 0 ? image.BitCount
                                                                : image.EntryBitCount));
        }
        std::copy(words.begin(), words.end(), entry + 4);
        std::vector<uint8_t> sizes(8, 0);
        Put32(sizes, 0, static_cast<uint32_t>(data.size()));
        Put32(sizes, 4, static_cast<uint32_t>(file.size()));
        std::copy(sizes.begin(), sizes.end(), entry + 8);
        file.insert(file.end(), data.begin(), data.end());
    }
    return file;
}

} // namespace vellinor::testing
