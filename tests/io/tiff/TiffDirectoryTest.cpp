// Reading directory entries whose values lie inline, at an offset, or at an
// offset that leads nowhere.

#include "io/tiff/TiffDirectory.h"

#include "io/tiff/TiffTags.h"
#include "platform/Stream.h"

#include <array>
#include <gtest/gtest.h>

namespace vellinor {
namespace {

using namespace tiff;

void Put(std::vector<uint8_t>& bytes, uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A little-endian BigTIFF whose one directory (at 16) holds the given entries
// (tag, type, count, 8-byte field), followed by `tail`.
std::vector<uint8_t> BigTiff(const std::vector<std::array<uint64_t, 4>>& entries,
                             const std::vector<uint8_t>& tail = {}) {
    std::vector<uint8_t> bytes = {'I', 'I', 43, 0, 8, 0, 0, 0};
    Put(bytes, 16, 8);
    Put(bytes, entries.size(), 8);
    for (const auto& [tag, type, count, field] : entries) {
        Put(bytes, tag, 2);
        Put(bytes, type, 2);
        Put(bytes, count, 8);
        Put(bytes, field, 8);
    }
    Put(bytes, 0, 8);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(TiffDirectory, ValuesInlineAtAnOffsetAndNowhere) {
    constexpr uint64_t kShort = ttShort;
    const size_t entries = 4;
    const uint64_t tailAt = 16 + 8 + entries * 20 + 8;
    std::vector<uint8_t> tail;
    for (int v = 1; v <= 6; ++v)
        Put(tail, static_cast<uint64_t>(v * 100), 2);
    const std::vector<uint8_t> bytes = BigTiff(
        {
            {tgImageWidth, kShort, 4, 0x0004000300020001},      // four shorts fill the field
            {tgImageLength, kShort, 6, tailAt},                 // six shorts after the directory
            {tgBitsPerSample, kShort, 7, 0xFFFFFFFFFFFFFFF0},   // an offset beyond any stream
            {tgStripOffsets, kShort, 0x8000000000000002, 0x10}, // a count whose size wraps
        },
        tail);
    TMemoryStream stream(bytes);
    TTiffHeader header;
    ASSERT_TRUE(ReadTiffHeader(stream, 0, header));
    ASSERT_TRUE(header.BigTiff);
    TTiffDirectory directory(stream, 0, header);
    ASSERT_TRUE(directory.Load(header.FirstIfd));

    EXPECT_EQ(directory.Ints(tgImageWidth), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(directory.Ints(tgImageLength), (std::vector<int64_t>{100, 200, 300, 400, 500, 600}));
    EXPECT_TRUE(directory.Ints(tgBitsPerSample).empty());
    EXPECT_EQ(directory.Int(tgBitsPerSample, -1, 6), -1);
    EXPECT_TRUE(directory.Bytes(tgBitsPerSample).empty());
    // The offset 16 holds the directory itself: whatever is there, never more
    // than the stream has.
    EXPECT_LE(directory.Bytes(tgStripOffsets).size(), bytes.size());
    EXPECT_FALSE(directory.IsInline(*directory.Find(tgStripOffsets)));
}

} // namespace
} // namespace vellinor
