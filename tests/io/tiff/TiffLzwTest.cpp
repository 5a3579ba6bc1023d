// The TIFF LZW pair: the KwKwK case, clear codes, fill order, damaged data.

#include "io/tiff/TiffLzw.h"

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/tiff/BitReversal.h"
#include "platform/Stream.h"
#include "tests/io/tiff/TiffFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace vellinor {
namespace {

// Packs codes most significant bit first at the given widths.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes) {
    std::vector<uint8_t> out;
    uint64_t bits = 0;
    int count = 0;
    for (const auto& [code, width] : codes) {
        bits = (bits << width) | static_cast<uint64_t>(code);
        count += width;
        while (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    if (count > 0) out.push_back(static_cast<uint8_t>(bits << (8 - count)));
    return out;
}

std::vector<uint8_t> Compress(const std::vector<std::vector<uint8_t>>& rows) {
    TMemoryStream out;
    TTiffLzwEncoderState* state = nullptr;
    for (const auto& row : rows)
        TiffLzwCompress(row, out, state);
    TiffLzwCompress({}, out, state);
    EXPECT_EQ(state, nullptr);
    return out.Data();
}

std::vector<std::vector<uint8_t>> Decompress(const std::vector<uint8_t>& strip, int rowLength,
                                             int rows, int fillOrder = 1) {
    std::vector<std::vector<uint8_t>> result;
    TTiffLzwDecoderState* state = nullptr;
    for (int i = 0; i < rows; ++i) {
        const uint8_t* row = TiffLzwDecompress(strip, rowLength, state, fillOrder);
        if (row == nullptr) break;
        result.emplace_back(row, row + rowLength);
    }
    TiffLzwDecompress({}, rowLength, state, fillOrder);
    EXPECT_EQ(state, nullptr);
    return result;
}

// Counts the clear codes of a strip: after a clear, code k is read with 9
// bits up to k = 254, 10 up to 766, 11 up to 1790, else 12 (one entry per
// code after the first).
int CountClearCodes(const std::vector<uint8_t>& strip) {
    size_t bit = 0;
    auto read = [&](int width) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            const size_t byte = bit / 8;
            const int b = byte < strip.size() ? (strip[byte] >> (7 - bit % 8)) & 1 : 0;
            code = (code << 1) | b;
        }
        return code;
    };
    int clears = 0;
    int sinceClear = 0;
    while (bit + 9 <= strip.size() * 8) {
        const int k = sinceClear + 1;
        const int width = k <= 254 ? 9 : k <= 766 ? 10 : k <= 1790 ? 11 : 12;
        const int code = read(width);
        if (code == 257) break;
        if (code == 256) {
            ++clears;
            sinceClear = 0;
        } else {
            ++sinceClear;
        }
    }
    return clears;
}

// Greedy LZW by the book: each code is the longest string in the table, the
// table cleared when the next free code passes 4093. A code is written at
// the width in force; after it, the width grows once the next free code
// reaches the width's last value (one code early, the TIFF rule), and a
// clear code brings it back to 9.
std::vector<uint8_t> ReferenceCompress(const std::vector<uint8_t>& data) {
    std::vector<std::pair<int, int>> codes;
    std::map<std::pair<int, int>, int> table;
    int nextFree = 258, width = 9;
    const auto emit = [&](int code) {
        codes.push_back({code, width});
        if (code == 256)
            width = 9;
        else if (nextFree >= (1 << width) - 1 && width < 12)
            ++width;
    };
    emit(256);
    int prefix = data[0];
    for (size_t i = 1; i < data.size(); ++i) {
        const auto found = table.find({prefix, data[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        if (nextFree > 4093) {
            table.clear();
            nextFree = 258;
            emit(256);
        } else {
            table[{prefix, data[i]}] = nextFree++;
        }
        prefix = data[i];
    }
    emit(prefix);
    emit(257);
    return PackCodes(codes);
}

TEST(TiffLzw, TheCodesAreTheGreedyOnesWhateverTheData) {
    std::mt19937 random(11);
    const struct {
        const char* name;
        std::function<uint8_t(size_t)> byte;
    } cases[] = {
        {"zeros", [](size_t) { return uint8_t{0}; }},
        {"random", [&](size_t) { return static_cast<uint8_t>(random()); }},
        {"few values", [&](size_t) { return static_cast<uint8_t>(random() % 3); }},
        {"ramps", [](size_t i) { return static_cast<uint8_t>((i / 7) % 251); }},
        {"differences", [&](size_t) { return static_cast<uint8_t>(random() % 9 - 4); }},
        // Strings whose hashes meet the pair "0 0" (found again after two
        // strings that share a slot with it have been added).
        {"colliding pairs",
         [](size_t i) {
             constexpr uint8_t start[] = {16, 1, 0, 0, 32, 2, 0, 0, 0, 0, 48, 3, 0, 0};
             return i < std::size(start) ? start[i] : static_cast<uint8_t>(i % 5 == 0);
         }},
        {"mostly zero differences",
         [&](size_t) { return static_cast<uint8_t>(random() % 8 == 0 ? random() % 5 - 2 : 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data(200000);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = c.byte(i);
        // In rows of 1000, as the strip encoder hands them over.
        std::vector<std::vector<uint8_t>> rows;
        for (size_t at = 0; at < data.size(); at += 1000)
            rows.emplace_back(data.begin() + static_cast<ptrdiff_t>(at),
                              data.begin() + static_cast<ptrdiff_t>(at + 1000));
        EXPECT_EQ(Compress(rows), ReferenceCompress(data));
    }
}

TEST(TiffLzw, KwKwKCodeDecodesToThreeEqualBytes) {
    const auto strip = PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}});
    const auto rows = Decompress(strip, 3, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<uint8_t>{65, 65, 65}));
}

TEST(TiffLzw, RandomRowsRoundTripThroughClearCodes) {
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> rows(12, std::vector<uint8_t>(4096));
    for (auto& row : rows)
        for (auto& b : row)
            b = static_cast<uint8_t>(random());
    const auto strip = Compress(rows);
    // The first clear starts the strip; random bytes fill the table many times.
    EXPECT_GE(CountClearCodes(strip), 5);
    EXPECT_EQ(Decompress(strip, 4096, 12), rows);
}

TEST(TiffLzw, RunsAndShortRowsRoundTrip) {
    // Long runs make strings far longer than a row and than the inline size.
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 300; ++r) {
        std::vector<uint8_t> row(7);
        for (int i = 0; i < 7; ++i)
            row[static_cast<size_t>(i)] = static_cast<uint8_t>(r < 200 ? 9 : (r * 7 + i) / 13);
        rows.push_back(row);
    }
    const auto strip = Compress(rows);
    EXPECT_EQ(Decompress(strip, 7, 300), rows);
}

TEST(TiffLzw, StringsFromFarBackInTheStripAreCopiedWhole) {
    // A run of about 2 MB builds strings of up to 2000 bytes; after other
    // bytes, runs of 1500 and 1999 bytes are single codes that point back to
    // the run's start, far past what a few rows of 5 bytes need kept.
    std::vector<uint8_t> bytes(2000 * 2001 / 2, 'A');
    std::mt19937 random(11);
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<uint8_t>('B' + random() % 100));
    bytes.insert(bytes.end(), 1500, 'A');
    bytes.push_back('C');
    bytes.insert(bytes.end(), 1999, 'A');
    bytes.resize((bytes.size() + 4) / 5 * 5, 'D');
    std::vector<std::vector<uint8_t>> rows;
    for (size_t i = 0; i < bytes.size(); i += 5)
        rows.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                          bytes.begin() + static_cast<std::ptrdiff_t>(i + 5));
    const auto strip = Compress(rows);
    ASSERT_EQ(CountClearCodes(strip), 1); // the table is never emptied
    EXPECT_EQ(Decompress(strip, 5, static_cast<int>(rows.size())), rows);
}

// The LZW of TIFF before 6.0: codes least significant bit first, the width
// growing only when the table has filled its range (no early change). Some
// old encoders never cleared: with a full table they went on without adding
// strings (clearWhenFull false).
std::vector<uint8_t> CompressOldStyle(const std::vector<uint8_t>& bytes, bool clearWhenFull = true,
                                      bool* filled = nullptr) {
    std::vector<uint8_t> out;
    uint64_t bits = 0;
    int count = 0, width = 9;
    auto put = [&](int code) {
        bits |= static_cast<uint64_t>(code) << count;
        count += width;
        for (; count >= 8; count -= 8, bits >>= 8)
            out.push_back(static_cast<uint8_t>(bits));
    };
    std::map<std::vector<uint8_t>, int> table;
    auto reset = [&] {
        table.clear();
        for (int c = 0; c < 256; ++c)
            table[{static_cast<uint8_t>(c)}] = c;
        width = 9;
    };
    reset();
    put(256);
    int next = 258;
    std::vector<uint8_t> current;
    for (uint8_t b : bytes) {
        std::vector<uint8_t> longer = current;
        longer.push_back(b);
        if (table.count(longer)) {
            current = longer;
            continue;
        }
        put(table[current]);
        if (next < 4096)
            table[longer] = next++;
        else if (filled != nullptr)
            *filled = true;
        if (next > (1 << width) && width < 12) ++width;
        if (clearWhenFull && next == 4093) {
            put(256);
            reset();
            next = 258;
        }
        current = {b};
    }
    if (!current.empty()) put(table[current]);
    put(257);
    if (count > 0) out.push_back(static_cast<uint8_t>(bits));
    return out;
}

TEST(TiffLzw, OldStyleStripsAreRecognisedAndRead) {
    std::mt19937 random(11);
    std::vector<std::vector<uint8_t>> rows(200, std::vector<uint8_t>(300));
    std::vector<uint8_t> all;
    for (auto& row : rows) {
        for (auto& b : row)
            b = static_cast<uint8_t>(random() % 5 * 40);
        all.insert(all.end(), row.begin(), row.end());
    }
    // Long enough to pass every width and a clear code.
    const auto strip = CompressOldStyle(all);
    ASSERT_EQ(strip[0], 0);
    EXPECT_EQ(Decompress(strip, 300, 200), rows);
}

// A whole file of such a coder: big-endian RGB in 77 strips of 5 rows with
// the obsolete Matteing tag, each strip longer than the table holds and
// never cleared, as libtiff reads it (it keeps a full table as it is). The
// test above decodes one strip that clears in time, so it did not see this.
TEST(TiffLzw, OldStyleFileWhoseTableFillsWithoutClearing) {
    const int width = 400, height = 385, rows = 5;
    std::mt19937 random(5);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(random() % 64 * 4);
    testing::TTiffBuilder b(true);
    std::vector<uint64_t> offsets, counts;
    bool filled = false;
    for (int y = 0; y < height; y += rows) {
        const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 3;
        const std::vector<uint8_t> strip(begin,
                                         begin + static_cast<std::ptrdiff_t>(rows) * width * 3);
        const auto coded = CompressOldStyle(strip, false, &filled);
        if (y == 0) {
            ASSERT_EQ(coded[0], 0); // the clear code, least significant bit first
            ASSERT_EQ(coded[1] & 1, 1);
        }
        offsets.push_back(b.Data(coded));
        counts.push_back(coded.size());
    }
    ASSERT_TRUE(filled);
    b.Tag(256, 3, {width});
    b.Tag(257, 3, {height});
    b.Tag(258, 3, {8, 8, 8});
    b.Tag(259, 3, {5});
    b.Tag(262, 3, {2});
    b.Tag(273, 4, offsets);
    b.Tag(277, 3, {3});
    b.Tag(278, 3, {rows});
    b.Tag(279, 4, counts);
    b.Tag(32995, 3, {0}); // Matteing: no alpha
    TIEImageIO io;
    io.LoadBuffer(b.Bytes(), iofTIFF);
    ASSERT_FALSE(io.AbortFlag) << io.AbortReason;
    TIEBitmap& read = *io.IEBitmap();
    ASSERT_EQ(read.Height(), height);
    for (int y = 0; y < height; y += 48) {
        for (int x = 0; x < width; x += 7) {
            const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
            ASSERT_EQ(read.ReadAsRGB(x, y), (TRGB{p[2], p[1], p[0]})) << x << "," << y;
        }
    }
}

TEST(TiffLzw, FillOrderTwoReadsReversedBytes) {
    std::vector<std::vector<uint8_t>> rows = {{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}};
    auto strip = Compress(rows);
    ReverseBits(strip);
    EXPECT_EQ(Decompress(strip, 12, 1, 2), rows);
}

TEST(TiffLzw, CodeBeyondTheTableIsAnError) {
    // 300 is not defined yet after a clear and one literal (next free is 258).
    const auto strip = PackCodes({{256, 9}, {65, 9}, {300, 9}, {257, 9}});
    TTiffLzwDecoderState* state = nullptr;
    EXPECT_EQ(TiffLzwDecompress(strip, 4, state, 1), nullptr);
    TiffLzwDecompress({}, 4, state, 1);
}

TEST(TiffLzw, RowsAfterTheDataEndAreZeros) {
    std::vector<std::vector<uint8_t>> rows = {{5, 6, 7, 8}};
    const auto strip = Compress(rows);
    const auto decoded = Decompress(strip, 4, 3);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0], rows[0]);
    EXPECT_EQ(decoded[2], (std::vector<uint8_t>{0, 0, 0, 0}));
    // A strip cut short: no read beyond it, the missing part zeros.
    std::vector<uint8_t> cut(strip.begin(), strip.begin() + 2);
    const auto partial = Decompress(cut, 4, 2);
    EXPECT_EQ(partial.size(), 2u);
}

} // namespace
} // namespace vellinor
