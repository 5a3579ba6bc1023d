// The CCITT coders: the code tables, exact codings of simple rows, round
// trips of every scheme and fill order, uncompressed mode, damaged data.

#include "io/tiff/BitReversal.h"
#include "io/tiff/CcittCodes.h"
#include "io/tiff/CcittDecoder.h"
#include "io/tiff/CcittEncoder.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vellinor {
namespace {

using TRows = std::vector<std::vector<uint8_t>>;

// "0101..." to bytes, padded with zero bits.
std::vector<uint8_t> Bits(const std::string& text) {
    // Each '0' or '1' becomes one bit, with the first bit in the high end of a byte. Spaces and
    // any other characters are skipped, so expected streams can be written in groups. A new zero
    // byte starts at every eighth bit, which leaves the unused tail of the last byte zero: "1 000"
    // gives one byte, 0x80, and "0101" gives 0x50.
    std::vector<uint8_t> out;
    int count = 0;
    for (char c : text) {
        if (c != '0' && c != '1') continue;
        if (count % 8 == 0) out.push_back(0);
        if (c == '1') out.back() |= static_cast<uint8_t>(0x80 >> (count % 8));
        ++count;
    }
    return out;
}

std::vector<uint8_t> Encode(const TRows& rows, int width, TCcittScheme scheme, bool twoD,
                            int fillOrder) {
    // Rows go in from top to bottom because the two-dimensional schemes code each row against the
    // one before. Finish is called once, after the last row and before Output is read.
    TCcittEncoder encoder(scheme, twoD, width, fillOrder);
    for (const auto& row : rows)
        encoder.EncodeRow(row.data());
    encoder.Finish();
    return encoder.Output();
}

// Decoded rows come white = 1; the encoder takes white = 0.
TRows Decode(const std::vector<uint8_t>& strip, int width, int rows, TCcittScheme scheme, bool twoD,
             int fillOrder) {
    TCcittDecoder decoder(strip, width, scheme, twoD, fillOrder);
    // Each row gets (width + 7) / 8 bytes, so width 13 gives 2 bytes and width 1 gives 1 byte.
    TRows out(static_cast<size_t>(rows), std::vector<uint8_t>(static_cast<size_t>(width + 7) / 8));
    for (auto& row : out) {
        decoder.DecodeRow(row.data());
        // The decoder writes white as 1, so every byte is inverted to match the encoder's white =
        // 0 before rows are compared.
        for (auto& b : row)
            b = static_cast<uint8_t>(~b);
        // Inverting turns the zero padding past the last pixel into ones, so those bits are
        // cleared again. For width 13, 13 % 8 = 5, and 0xFF << 3 cut to a byte is 0xF8, which
        // keeps the five real pixels of the last byte.
        if (width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    }
    return out;
}

// Rows with long and short runs, black = 1.
TRows SampleRows(int width, int count, unsigned seed) {
    // A fixed seed makes the rows the same on every run, so a reported row number stays
    // meaningful.
    std::mt19937 random(seed);
    TRows rows;
    std::vector<uint8_t> row(static_cast<size_t>(width + 7) / 8);
    for (int r = 0; r < count; ++r) {
        // Mostly like the row above (as text and drawings are), sometimes new.
        if (r == 0 || random() % 4 == 0) {
            std::fill(row.begin(), row.end(), 0);
            // The first black run starts after 0 to 39 white pixels.
            int x = static_cast<int>(random() % 40);
            while (x < width) {
                // About one run in three is 1 to 3000 pixels long and the others are 1 to 30, so
                // both lone terminating codes and makeup codes are needed. Runs above 2560 need
                // more than one makeup code.
                const int run = static_cast<int>(random() % (random() % 3 == 0 ? 3000 : 30)) + 1;
                // The run is clipped at the end of the row, so the last run may be shorter than
                // drawn.
                for (int i = x; i < std::min(x + run, width); ++i)
                    row[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
                // A white gap of 1 to 60 pixels follows each run, so two black runs never merge.
                x += run + static_cast<int>(random() % 60) + 1;
            }
        } else {
            // Flipping one pixel leaves the row close to the one above, which is the case the
            // vertical modes of the two-dimensional schemes code in few bits.
            const int x = static_cast<int>(random() % static_cast<unsigned>(width));
            row[static_cast<size_t>(x / 8)] ^= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        // Clearing the bits past the width keeps them equal to what Decode leaves there.
        if (width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
        rows.push_back(row);
    }
    // Entirely black and entirely white rows.
    rows.emplace_back(row.size(), 0);
    rows.emplace_back(row.size(), 0xFF);
    // Only the all-black row has set bits past the width, so only that row needs the mask.
    if (width % 8 != 0) rows.back().back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    return rows;
}

// For each colour, the terminating codes, the makeup codes, the shared extended makeup codes and
// the EOL code are pooled. Every pair is then checked so that no shorter code is the start of a
// longer one, since a decoder reading bit by bit would stop at the short code.
TEST(CcittCodes, EveryColourTableIsAPrefixCode) {
    for (bool black : {false, true}) {
        SCOPED_TRACE(::testing::PrintToString(black));
        std::vector<TCcittCode> all;
        for (auto t : {black ? CcittBlackTerminating() : CcittWhiteTerminating(),
                       black ? CcittBlackMakeup() : CcittWhiteMakeup(), CcittExtendedMakeup()})
            all.insert(all.end(), t.begin(), t.end());
        all.push_back({0, kCcittEol, kCcittEolLength});
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t k = 0; k < all.size(); ++k) {
                // Pairs where code i is the longer one are skipped, because they are met again
                // with the roles swapped. Equal lengths give a shift of 0, so two identical codes
                // also fail.
                if (i == k || all[i].Length > all[k].Length) continue;
                // Shifting the longer code right by the length difference keeps only its leading
                // bits: a 4-bit code against a 10-bit code shifts by 6.
                const int shift = all[k].Length - all[i].Length;
                EXPECT_NE(all[k].Bits >> shift, all[i].Bits)
                    << (black ? "black " : "white ") << all[i].Run << " prefixes " << all[k].Run;
            }
        }
    }
}

// In T6, 32 white pixels code as a single V0 ("1") against the all-white reference row, followed
// by the end-of-block pair of EOL codes. That is 1 + 12 + 12 = 25 bits, padded with 7 zeros to 4
// bytes.
TEST(CcittEncoder, AllWhiteT6RowIsOneV0ThenEndOfBlock) {
    const TRows rows = {std::vector<uint8_t>(4, 0)};
    EXPECT_EQ(Encode(rows, 32, TCcittScheme::T6, false, 1),
              Bits("1 000000000001 000000000001 0000000"));
}

// 0x18 is 00011000. White 3 codes as 1000 and black 2 as 11, giving ten bits per row. Six zeros
// bring each row to a byte boundary, so the second row starts at byte 2 with the same bits.
TEST(CcittEncoder, ModifiedHuffmanRowsArePaddedToBytes) {
    // 8 pixels: 3 white, 2 black, 3 white -> 1000 11 1000, padded.
    const TRows rows = {{0x18}, {0x18}};
    EXPECT_EQ(Encode(rows, 8, TCcittScheme::ModifiedHuffman, false, 1),
              Bits("1000 11 1000 000000 1000 11 1000 000000"));
}

// One round-trip setting: the coding scheme, whether T4 rows may be two-dimensional, the bit fill
// order (1 or 2) and the row width in pixels.
struct TSchemeCase {
    TCcittScheme Scheme;
    bool TwoD;
    int FillOrder;
    int Width;
};

class CcittRoundTrip : public testing::TestWithParam<TSchemeCase> {};

TEST_P(CcittRoundTrip, DecodesWhatWasEncoded) {
    const TSchemeCase c = GetParam();
    // This gives 60 sampled rows plus the two solid rows, 62 in all. The width doubles as the
    // seed, so each case draws different rows.
    const TRows rows = SampleRows(c.Width, 60, static_cast<unsigned>(c.Width));
    const auto strip = Encode(rows, c.Width, c.Scheme, c.TwoD, c.FillOrder);
    const TRows decoded =
        Decode(strip, c.Width, static_cast<int>(rows.size()), c.Scheme, c.TwoD, c.FillOrder);
    // ASSERT stops at the first row that differs and names it in the message.
    for (size_t r = 0; r < rows.size(); ++r)
        ASSERT_EQ(decoded[r], rows[r]) << "row " << r;
}

// Fill order 2 appears with every scheme. Widths 13, 999 and 1 are not multiples of 8, so the pad
// bits are exercised. At 6000 and 9000, the solid rows and the long runs need several makeup codes
// in a row.
INSTANTIATE_TEST_SUITE_P(AllSchemes, CcittRoundTrip,
                         testing::Values(TSchemeCase{TCcittScheme::ModifiedHuffman, false, 1, 1728},
                                         TSchemeCase{TCcittScheme::ModifiedHuffman, false, 2, 13},
                                         TSchemeCase{TCcittScheme::T4, false, 1, 2000},
                                         TSchemeCase{TCcittScheme::T4, false, 2, 6000},
                                         TSchemeCase{TCcittScheme::T4, true, 1, 6000},
                                         TSchemeCase{TCcittScheme::T4, true, 2, 999},
                                         TSchemeCase{TCcittScheme::T6, false, 1, 6000},
                                         TSchemeCase{TCcittScheme::T6, false, 2, 1},
                                         TSchemeCase{TCcittScheme::T6, false, 1, 9000}));

TEST(CcittDecoder, UncompressedModeInATwoDimensionalRow) {
    // Extension 0000001 111; "1" black; "01" white, black; "000001" five
    // whites; exit "0000001" with the next colour white; then end of block.
    const auto strip = Bits("0000001111 1 01 000001 0000001 0 000000000001 000000000001");
    TCcittDecoder decoder(strip, 8, TCcittScheme::T6, false, 1);
    // The decoder is used directly here, so its white = 1 output is checked without the inversion
    // that Decode applies.
    uint8_t row = 0;
    decoder.DecodeRow(&row);
    EXPECT_EQ(row, 0x5F); // black, white, black, five whites (white = 1)
}

// In two-dimensional T4, the bit after each EOL picks how the next row is coded: 1 for
// one-dimensional, 0 for two-dimensional. The first row has no colour changes, so the lone V0 in
// the second row places its only change at the row end, and the second row comes out all white as
// well.
TEST(CcittDecoder, T4RowsSkipFillBitsAndLeadingEols) {
    // Fill zeros, EOL, tag 1, 8 white (10011); fill, EOL, tag 0, V0.
    const auto strip = Bits("0000 000000000001 1 10011 000 000000000001 0 1");
    // twoD is true so that the tag bit after each EOL is read. Width 8 makes each row one byte.
    TCcittDecoder decoder(strip, 8, TCcittScheme::T4, true, 1);
    uint8_t rows[2] = {0, 0};
    decoder.DecodeRow(&rows[0]);
    decoder.DecodeRow(&rows[1]);
    EXPECT_EQ(rows[0], 0xFF);
    EXPECT_EQ(rows[1], 0xFF);
}

TEST(CcittDecoder, EolInsideARowKeepsTheRunColour) {
    // 3 white (1000), then an EOL: the rest of the row takes the colour of
    // the run that was due (black).
    const auto strip = Bits("1000 000000000001");
    // One-dimensional T4 at width 8. The expected byte 0xE0 is 11100000.
    TCcittDecoder decoder(strip, 8, TCcittScheme::T4, false, 1);
    uint8_t row = 0;
    decoder.DecodeRow(&row);
    EXPECT_EQ(row, 0xE0); // three white, then black to the end
}

// Random strips of 0 to 299 bytes, possibly empty, are decoded with each scheme at widths from 1
// to 3000.
TEST(CcittDecoder, GarbageNeverReadsOutsideItsRow) {
    std::mt19937 random(3);
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> strip(static_cast<size_t>(random() % 300));
        for (auto& b : strip)
            b = static_cast<uint8_t>(random());
        const int width = static_cast<int>(random() % 3000) + 1;
        for (int caseIndex = 0;
             auto scheme : {TCcittScheme::ModifiedHuffman, TCcittScheme::T4, TCcittScheme::T6}) {
            SCOPED_TRACE("case " + std::to_string(caseIndex++));
            // Even rounds use two-dimensional rows with fill order 1, and odd rounds use
            // one-dimensional rows with fill order 2.
            TCcittDecoder decoder(strip, width, scheme, round % 2 == 0, 1 + round % 2);
            // The row buffer has one guard byte beyond the (width + 7) / 8 row bytes. It starts as
            // 0xAB and must still be 0xAB after 20 rows, however bad the data.
            std::vector<uint8_t> row(static_cast<size_t>(width + 7) / 8 + 1, 0xAB);
            for (int r = 0; r < 20; ++r)
                decoder.DecodeRow(row.data());
            EXPECT_EQ(row.back(), 0xAB);
        }
    }
}

} // namespace
} // namespace vellinor
