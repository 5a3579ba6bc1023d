/*
 * Turns the T.4 code word tables, written as bit strings, into parsed codes and into the lookup
 * tables that CcittWhiteLookup, CcittBlackLookup and CcittModeLookup hand to the decoder. Codes()
 * parses each run table once into a shared function-local static, and the lookup builders read it.
 * A run lookup maps every 13-bit window to the code that begins it: terminating, makeup, extended
 * makeup or EOL. The mode lookup does the same for 12-bit windows. Entries that no code reaches
 * keep Length 0. CcittModeCode serves the encoder from a small parsed array of its own.
 */
#include "io/tiff/CcittCodes.h"

#include <array>
#include <cstring>
#include <vector>

namespace vellinor {

namespace {

// The code words as written in T.4, run order.
constexpr const char* kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};

// Index i holds the makeup word for 64 * (i + 1) pixels, so the last entry is 1728.
constexpr const char* kWhiteMakeup[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};

constexpr const char* kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
};

constexpr const char* kBlackMakeup[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101",
};

// Shared by both colours; index i is 1792 + 64 * i pixels, up to 2560. Both run lookups and PutRun
// in the encoder read it.
constexpr const char* kExtendedMakeup[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111",
};

struct TModeWord {
    TCcittMode Mode;
    const char* Word;
};
// The extension word is followed by three more bits, which the decoder reads itself; EOL is added
// to the mode lookup separately.
constexpr TModeWord kModeWords[] = {
    {cmPass, "0001"},   {cmHorizontal, "001"},    {cmV0, "1"},    {cmVR1, "011"},
    {cmVR2, "000011"},  {cmVR3, "0000011"},       {cmVL1, "010"}, {cmVL2, "000010"},
    {cmVL3, "0000010"}, {cmExtension, "0000001"},
};

// The string is read most significant bit first. For example, "011" gives Bits 3 and Length 3, and
// the Run passed in is kept as it is.
TCcittCode Parse(uint16_t run, const char* word) {
    TCcittCode code{run, 0, static_cast<uint8_t>(std::strlen(word))};
    for (const char* p = word; *p != 0; ++p)
        code.Bits = static_cast<uint16_t>((code.Bits << 1) | (*p == '1' ? 1 : 0));
    return code;
}

// Entry i gets run firstRun + step * i. With firstRun 64 and step 64, index 26 is run 1728.
template <size_t N>
std::array<TCcittCode, N> ParseAll(const char* const (&words)[N], int firstRun, int step) {
    std::array<TCcittCode, N> codes{};
    for (size_t i = 0; i < N; ++i)
        codes[i] = Parse(static_cast<uint16_t>(firstRun + step * static_cast<int>(i)), words[i]);
    return codes;
}

struct TCodeSet {
    std::array<TCcittCode, 64> WhiteTerminating = ParseAll(kWhiteTerminating, 0, 1);
    std::array<TCcittCode, 64> BlackTerminating = ParseAll(kBlackTerminating, 0, 1);
    std::array<TCcittCode, 27> WhiteMakeup = ParseAll(kWhiteMakeup, 64, 64);
    std::array<TCcittCode, 27> BlackMakeup = ParseAll(kBlackMakeup, 64, 64);
    std::array<TCcittCode, 13> ExtendedMakeup = ParseAll(kExtendedMakeup, 1792, 64);
};

// Parsed on the first call and shared by every later caller and lookup builder.
const TCodeSet& Codes() {
    static const TCodeSet codes;
    return codes;
}

// Every index whose leading bits are the code word gets the entry.
template <typename Entry>
void Enter(std::vector<Entry>& table, int tableBits, const TCcittCode& code, Entry entry) {
    // This requires code.Length <= tableBits, and the longest words here have 13 bits. For
    // example, white run 2, "0111", in a 13-bit table gives free 9 and first 7 << 9 = 3584, so
    // indices 3584..4095 all get the entry. Because the codes are prefix-free, the ranges of
    // different codes do not overlap.
    const int free = tableBits - code.Length;
    const int first = code.Bits << free;
    for (int i = 0; i < (1 << free); ++i)
        table[static_cast<size_t>(first + i)] = entry;
}

// Table indices are the next 13 bits of the stream. A 13-bit black makeup word fills exactly one
// slot, while shorter words fill 2^(13 - Length) slots. Makeup and extended entries carry Makeup
// true, which tells DecodeRun to go on to the terminating code of the same colour.
std::vector<TCcittRunEntry> BuildRunLookup(std::span<const TCcittCode> terminating,
                                           std::span<const TCcittCode> makeup) {
    std::vector<TCcittRunEntry> table(size_t{1} << kCcittRunLookupBits);
    auto add = [&](const TCcittCode& c, bool isMakeup) {
        Enter(table, kCcittRunLookupBits, c,
              TCcittRunEntry{static_cast<int16_t>(c.Run), c.Length, isMakeup});
    };
    for (const TCcittCode& c : terminating)
        add(c, false);
    for (const TCcittCode& c : makeup)
        add(c, true);
    for (const TCcittCode& c : Codes().ExtendedMakeup)
        add(c, true);
    // EOL is 12 bits, so it takes two slots, and its Run is kCcittRunEol rather than a pixel
    // count, which DecodeRun checks before adding the run.
    Enter(table, kCcittRunLookupBits, TCcittCode{0, kCcittEol, kCcittEolLength},
          TCcittRunEntry{kCcittRunEol, kCcittEolLength, false});
    return table;
}

// Mode words are at most 7 bits, so each one fills at least 32 of the 4096 slots.
std::vector<TCcittModeEntry> BuildModeLookup() {
    std::vector<TCcittModeEntry> table(size_t{1} << kCcittModeLookupBits);
    for (const TModeWord& w : kModeWords) {
        const TCcittCode c = Parse(0, w.Word);
        Enter(table, kCcittModeLookupBits, c, TCcittModeEntry{w.Mode, c.Length});
    }
    Enter(table, kCcittModeLookupBits, TCcittCode{0, kCcittEol, kCcittEolLength},
          TCcittModeEntry{cmEol, kCcittEolLength});
    return table;
}

} // namespace

std::span<const TCcittCode> CcittWhiteTerminating() {
    return Codes().WhiteTerminating;
}
std::span<const TCcittCode> CcittBlackTerminating() {
    return Codes().BlackTerminating;
}
std::span<const TCcittCode> CcittWhiteMakeup() {
    return Codes().WhiteMakeup;
}
std::span<const TCcittCode> CcittBlackMakeup() {
    return Codes().BlackMakeup;
}
std::span<const TCcittCode> CcittExtendedMakeup() {
    return Codes().ExtendedMakeup;
}

TCcittCode CcittModeCode(TCcittMode mode) {
    // Parsed once: the encoder asks for a mode code at every changing element.
    static const std::array<TCcittCode, cmEol + 1> codes = [] {
        std::array<TCcittCode, cmEol + 1> parsed{};
        for (const TModeWord& w : kModeWords)
            parsed[w.Mode] = Parse(0, w.Word);
        return parsed;
    }();
    return mode <= cmEol ? codes[mode] : TCcittCode{};
}

// The pointer stays valid after return because the vector is a function-local static. Callers
// index it with Peek(kCcittRunLookupBits), which is always below 8192.
const TCcittRunEntry* CcittWhiteLookup() {
    static const std::vector<TCcittRunEntry> table =
        BuildRunLookup(Codes().WhiteTerminating, Codes().WhiteMakeup);
    return table.data();
}

const TCcittRunEntry* CcittBlackLookup() {
    static const std::vector<TCcittRunEntry> table =
        BuildRunLookup(Codes().BlackTerminating, Codes().BlackMakeup);
    return table.data();
}

const TCcittModeEntry* CcittModeLookup() {
    static const std::vector<TCcittModeEntry> table = BuildModeLookup();
    return table.data();
}

} // namespace vellinor
