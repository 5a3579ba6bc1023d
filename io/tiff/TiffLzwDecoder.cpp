// TIFF LZW decoding. Every dictionary string is a run of bytes already
// decoded, so an entry is only where that run lies and how long it is, and a
// code is written out by copying its run forward. A new entry is always the
// previous code's output plus the byte that followed it. The output keeps
// every byte since the last clear code, which the entries point into.
// Strips in the LZW of TIFF before 6.0 (codes least significant bit first,
// the width growing when the table fills) are told by their first code and
// read too, as libtiff reads them.

#include "io/tiff/BitReversal.h"
#include "io/tiff/TiffLzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace vellinor {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4097;
constexpr size_t kLongestString = kTableSize;
// Strings are copied 16 bytes at a time: up to 15 bytes are read past a
// string's end and written past its copy's end.
constexpr size_t kChunk = 16;
constexpr size_t kSlack = kChunk;

// The one-byte strings of the literal codes, with room for a chunk's read.
struct TLiterals {
    std::array<uint8_t, 256 + kChunk> Bytes{};
    constexpr TLiterals() {
        for (size_t c = 0; c < 256; ++c)
            Bytes[c] = static_cast<uint8_t>(c);
    }
};
constexpr TLiterals kLiterals;

struct TEntry {
    const uint8_t* String;
    uint32_t Length;
};

// Copies length bytes that end at or before `to` (the runs never overlap
// their copy), by whole chunks.
inline void CopyString(uint8_t* to, const uint8_t* from, uint32_t length) {
    size_t done = 0;
    do {
        uint8_t chunk[kChunk];
        std::memcpy(chunk, from + done, kChunk);
        std::memcpy(to + done, chunk, kChunk);
        done += kChunk;
    } while (done < length);
}

} // namespace

struct TTiffLzwDecoderState {
    std::span<const uint8_t> Data;
    std::vector<uint8_t> Reversed; // the strip bit-reversed, for fill order 2
    bool OldStyle = false;
    size_t BytePos = 0;
    uint64_t Bits = 0; // next bits: most significant first, or least in the old style
    int BitCount = 0;

    int Width = 9;
    int NextFree = kFirstFree;
    int Previous = -1;
    size_t PreviousStart = 0; // where the previous code's string was written
    size_t ClearStart = 0;    // where the output began after the last clear code
    std::array<TEntry, kTableSize> Table{};

    // Decoded bytes; not zeroed, every byte handed out is written first.
    std::unique_ptr<uint8_t[]> Output;
    size_t Capacity = 0;
    size_t Start = 0;    // first byte not handed out yet
    size_t Fill = 0;     // bytes decoded
    size_t Returned = 0; // bytes handed out by the last call
    bool Ended = false;
    bool Error = false;

    TTiffLzwDecoderState(std::span<const uint8_t> data, int fillOrder, int rowLength) {
        if (fillOrder == 2) {
            Reversed.assign(data.begin(), data.end());
            ReverseBits(Reversed);
            Data = Reversed;
        } else {
            Data = data;
        }
        // A clear code least significant bit first begins 00 and then an odd byte.
        OldStyle = Data.size() >= 2 && Data[0] == 0 && (Data[1] & 1) != 0;
        for (int c = 0; c < 256; ++c) {
            Table[static_cast<size_t>(c)] = {kLiterals.Bytes.data() + c, 1};
        }
        // 50 rows, and always room for a row plus the longest string twice.
        const size_t rows = static_cast<size_t>(rowLength) * 50;
        const size_t least = static_cast<size_t>(rowLength) + 2 * kLongestString;
        Reserve(std::max(rows, least) + kSlack);
    }

    // Moves the entries' strings along with the bytes they point into.
    void RebaseEntries(const uint8_t* oldBase, const uint8_t* newBase) {
        for (int code = kFirstFree; code < NextFree; ++code) {
            TEntry& e = Table[static_cast<size_t>(code)];
            e.String = newBase + (e.String - oldBase);
        }
    }

    // Grows the buffer to at least size bytes, keeping what it holds.
    void Reserve(size_t size) {
        if (size <= Capacity) return;
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(size);
        if (Fill > 0) std::memcpy(grown.get(), Output.get(), Fill);
        RebaseEntries(Output.get(), grown.get());
        Output = std::move(grown);
        Capacity = size;
    }

    // Drops the bytes that are handed out and that no entry needs.
    void Compact() {
        const size_t keep = std::min({Start, PreviousStart, ClearStart});
        if (keep == 0) return;
        std::memmove(Output.get(), Output.get() + keep, Fill - keep);
        RebaseEntries(Output.get() + keep, Output.get());
        Fill -= keep;
        Start -= keep;
        PreviousStart -= keep;
        ClearStart -= keep;
    }

    // Decodes until at least `wanted` bytes wait after Start and the buffer is
    // well used, or the data ends.
    void Decode(size_t wanted) {
        if (OldStyle) {
            DecodeCodes<true>(wanted);
        } else {
            DecodeCodes<false>(wanted);
        }
    }

    template <bool kOldStyle>
    void DecodeCodes(size_t wanted);
};

// The hot loop keeps the bit reader and the output position in locals: byte
// stores could alias the state's members and would force them to memory.
template <bool kOldStyle>
void TTiffLzwDecoderState::DecodeCodes(size_t wanted) {
    const uint8_t* const data = Data.data();
    const size_t size = Data.size();
    size_t bytePos = BytePos;
    uint64_t bits = Bits;
    int bitCount = BitCount;
    int width = Width;
    int nextFree = NextFree;
    int previous = Previous;
    size_t previousStart = PreviousStart;
    size_t fill = Fill;
    // The width grows when the next free code reaches this (one code early,
    // but for the old style).
    auto growAt = [](int w) { return (1 << w) - (kOldStyle ? 0 : 1); };
    int widthGrowsAt = growAt(width);

    // The next code, or -1 when fewer bits than a code are left.
    auto nextCode = [&]() -> int {
        if (bitCount < width) {
            if (bytePos + 8 <= size) {
                uint64_t word;
                std::memcpy(&word, data + bytePos, 8);
                if constexpr (kOldStyle) {
                    bits |= word << bitCount;
                } else {
                    bits |= __builtin_bswap64(word) >> bitCount;
                }
                bytePos += static_cast<size_t>((63 - bitCount) >> 3);
                bitCount |= 56;
            } else {
                while (bitCount <= 56 && bytePos < size) {
                    const uint64_t byte = data[bytePos++];
                    bits |= kOldStyle ? byte << bitCount : byte << (56 - bitCount);
                    bitCount += 8;
                }
                if (bitCount < width) return -1;
            }
        }
        int code;
        if constexpr (kOldStyle) {
            code = static_cast<int>(bits & ((uint64_t{1} << width) - 1));
            bits >>= width;
        } else {
            code = static_cast<int>(bits >> (64 - width));
            bits <<= width;
        }
        bitCount -= width;
        return code;
    };

    // The buffer and its bounds change only when it grows.
    uint8_t* output = Output.get();
    size_t start = Start;
    size_t limit = Capacity - kSlack - kLongestString;
    for (;;) {
        if (fill > limit) {
            if (fill - start >= wanted) break;
            // The bytes since the last clear fill the buffer: it grows.
            NextFree = nextFree;
            PreviousStart = previousStart;
            Fill = fill;
            Compact();
            Reserve(Capacity * 2);
            previousStart = PreviousStart;
            fill = Fill;
            output = Output.get();
            start = Start;
            limit = Capacity - kSlack - kLongestString;
            continue;
        }
        if (fill - start >= wanted && fill >= limit / 2) break;
        const int code = nextCode();
        if (code < 0 || code == kEndCode) {
            Ended = true;
            break;
        }
        if (code == kClearCode) {
            nextFree = kFirstFree;
            width = 9;
            widthGrowsAt = growAt(width);
            ClearStart = fill;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            // Only a literal may follow a clear code (or start a strip).
            if (code >= 256) {
                Error = true;
                break;
            }
            output[fill] = static_cast<uint8_t>(code);
            previousStart = fill;
            fill += 1;
            previous = code;
            continue;
        }
        const uint32_t previousLength = Table[static_cast<size_t>(previous)].Length;
        uint32_t length;
        if (code < nextFree) {
            const TEntry& e = Table[static_cast<size_t>(code)];
            length = e.Length;
            CopyString(output + fill, e.String, length);
        } else if (code == nextFree) {
            // KwKwK: the previous string and its own first byte.
            length = previousLength + 1;
            CopyString(output + fill, output + previousStart, previousLength);
            output[fill + previousLength] = output[previousStart];
        } else {
            Error = true;
            break;
        }
        // A full table with no clear code stays as it is, as libtiff reads
        // encoders that stopped adding strings instead of clearing.
        if (nextFree < kTableSize) {
            Table[static_cast<size_t>(nextFree)] = {output + previousStart, previousLength + 1};
            ++nextFree;
            if (nextFree == widthGrowsAt && width < 12) {
                ++width;
                widthGrowsAt = growAt(width);
            }
        }
        previousStart = fill;
        fill += length;
        previous = code;
    }
    BytePos = bytePos;
    Bits = bits;
    BitCount = bitCount;
    Width = width;
    NextFree = nextFree;
    Previous = previous;
    PreviousStart = previousStart;
    Fill = fill;
}

const uint8_t* TiffLzwDecompress(std::span<const uint8_t> data, int rowLength,
                                 TTiffLzwDecoderState*& state, int fillOrder) {
    if (data.empty()) {
        delete state;
        state = nullptr;
        return nullptr;
    }
    if (rowLength <= 0) return nullptr;
    if (state == nullptr) state = new TTiffLzwDecoderState(data, fillOrder, rowLength);
    TTiffLzwDecoderState& s = *state;
    if (s.Error) return nullptr;
    s.Start += s.Returned;
    s.Returned = 0;
    const auto wanted = static_cast<size_t>(rowLength);
    if (s.Fill - s.Start < wanted) {
        s.Compact();
        s.Reserve(s.Start + wanted + 2 * kLongestString + kSlack);
        s.Decode(wanted);
        if (s.Error) return nullptr;
        if (s.Fill - s.Start < wanted) {
            // The data ended: the rest of the row is zeros.
            std::memset(s.Output.get() + s.Fill, 0, s.Start + wanted - s.Fill);
            s.Fill = s.Start + wanted;
        }
    }
    s.Returned = wanted;
    return s.Output.get() + s.Start;
}

} // namespace vellinor
