// The PCX line coder: runs across lines, zero-length runs, the end of the
// data, and the encoder's rules for high values, long runs and odd counts.

#include "io/pcx/PcxLineCoder.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellinor {
namespace {

using Bytes = std::vector<uint8_t>;

// Each byte starts as 0xEE, so any byte the decoder failed to write would show up in the result.
// DecodePcxLine's return value, true only when the line was filled from data, goes through
// complete when the caller passes a pointer.
Bytes Decode(TPcxLineDecoder& decoder, size_t length, bool* complete = nullptr) {
    Bytes line(length, 0xEE);
    const bool ok = decoder.DecodePcxLine(line);
    if (complete != nullptr) *complete = ok;
    return line;
}

TEST(PcxLineDecoder, RunCrossingTheEndOfALineContinuesInTheNext) {
    // A run of 5 x 7 over two 3-byte lines, then a literal.
    const Bytes data = {0xC5, 7, 9};
    // With true the decoder reads counted runs; with false, as the raw test shows, it copies bytes
    // unchanged.
    TPcxLineDecoder decoder(data, true);
    // 0xC5 is a count byte (top two bits set) for 5 copies of 7. The first line takes three of
    // them, and the decoder keeps the other two for the next call.
    EXPECT_EQ(Decode(decoder, 3), (Bytes{7, 7, 7}));
    EXPECT_EQ(Decode(decoder, 3), (Bytes{7, 7, 9}));
    // Exhausted turns true only once all three data bytes have been consumed.
    EXPECT_TRUE(decoder.Exhausted());
}

TEST(PcxLineDecoder, CountOfZeroTakesItsValueAndWritesNothing) {
    // 0xC0 is a count of zero, so it swallows 55 and writes nothing. Then 1 is a literal and 0xC2
    // 200 writes two 200s, which fills the 3-byte line exactly.
    const Bytes data = {0xC0, 55, 1, 0xC2, 200};
    TPcxLineDecoder decoder(data, true);
    EXPECT_EQ(Decode(decoder, 3), (Bytes{1, 200, 200}));
}

TEST(PcxLineDecoder, StopsAtTheEndOfTheDataAndZeroesTheRest) {
    struct TCase {
        const char* Name;
        Bytes Data;
        Bytes Expected;
    };
    const TCase cases[] = {
        {"literal then end", {4, 5}, {4, 5, 0, 0}},
        {"count without value", {4, 0xC3}, {4, 0, 0, 0}},
        {"nothing", {}, {0, 0, 0, 0}},
    };
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // A decoder that runs out of data reports an incomplete line, zeroes the unfilled bytes
        // instead of leaving 0xEE, and keeps returning zero lines afterwards.
        TPcxLineDecoder decoder(c.Data, true);
        bool complete = true;
        EXPECT_EQ(Decode(decoder, 4, &complete), c.Expected) << c.Name;
        EXPECT_FALSE(complete) << c.Name;
        // Every further line is defined too.
        EXPECT_EQ(Decode(decoder, 2), (Bytes{0, 0})) << c.Name;
    }
}

TEST(PcxLineDecoder, RawCopiesBytesIncludingHighValues) {
    const Bytes data = {0xC5, 1, 2, 0xFF, 3};
    // In raw mode 0xC5 and 0xFF are plain samples, so five bytes fill one 3-byte line and two
    // bytes of the next.
    TPcxLineDecoder decoder(data, false);
    EXPECT_EQ(Decode(decoder, 3), (Bytes{0xC5, 1, 2}));
    bool complete = true;
    EXPECT_EQ(Decode(decoder, 3, &complete), (Bytes{0xFF, 3, 0}));
    EXPECT_FALSE(complete);
}

TEST(PcxLineEncoder, CodesSingleHighValuesLongRunsAndOddCounts) {
    struct TCase {
        const char* Name;
        Bytes Samples;
        Bytes Expected;
    };
    // Values of 192 and above would read as counts, so a lone 200 becomes count 193 (a run of one)
    // followed by 200. 191 is below 0xC0 and stays literal. An odd sample count gets a 0 so the
    // line length is even.
    const TCase cases[] = {
        {"a single 200 is a run of one", {200}, {193, 200, 0}},
        {"191 stays literal", {191, 5}, {191, 5}},
        {"a pair is a run", {9, 9, 1, 2}, {194, 9, 1, 2}},
        {"odd count gets a trailing 0", {1, 2, 3}, {1, 2, 3, 0}},
    };
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        Bytes out;
        // The arguments are samples, sample count, stride, first index and an output vector, which
        // the encoder appends to rather than clears.
        EncodePcxLine(c.Samples, static_cast<int>(c.Samples.size()), 1, 0, out);
        EXPECT_EQ(out, c.Expected) << c.Name;
    }

    // Runs are cut at 63.
    Bytes out;
    // 64 fours become a run of 63 (0xC0 + 63 = 0xFF) plus one literal 4. That is three bytes, an
    // even count, so no padding is added.
    EncodePcxLine(Bytes(64, 4), 64, 1, 0, out);
    EXPECT_EQ(out, (Bytes{0xFF, 4, 4}));
}

TEST(PcxLineEncoder, StrideAndFirstPickOnePlaneOfInterleavedSamples) {
    // Blue, green, red triples; the red plane is every third byte from 2.
    const Bytes row = {1, 2, 250, 1, 2, 250, 1, 2, 7};
    Bytes out;
    // Stride 3 from index 2 picks 250, 250, 7. The pair 250, 250 becomes 194 250, then 7 follows
    // as a literal, and the odd count of three adds a 0.
    EncodePcxLine(row, 3, 3, 2, out);
    EXPECT_EQ(out, (Bytes{194, 250, 7, 0}));
}

TEST(PcxLineCoder, EncodedLinesDecodeToTheirSamples) {
    Bytes samples;
    for (int i = 0; i < 300; ++i)
        samples.push_back(static_cast<uint8_t>(i % 7 == 0 ? 255 : (i / 5) * 37));
    Bytes encoded;
    EncodePcxLine(samples, 300, 1, 0, encoded);
    // The second line encodes 299 samples, an odd count, so it ends with a pad 0. It is appended
    // to the same buffer, so the decoder reads both lines back to back.
    EncodePcxLine(samples, 299, 1, 0, encoded);
    TPcxLineDecoder decoder(encoded, true);
    EXPECT_EQ(Decode(decoder, 300), samples);
    Bytes second = Decode(decoder, 300);
    EXPECT_EQ(Bytes(second.begin(), second.begin() + 299),
              Bytes(samples.begin(), samples.end() - 1));
    // The pad byte decodes as the 300th byte of the second line.
    EXPECT_EQ(second.back(), 0);
    EXPECT_TRUE(decoder.Exhausted());
}

} // namespace
} // namespace vellinor
