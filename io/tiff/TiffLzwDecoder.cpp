// TIFF LZW decoding. Every dictionary string is held whole: strings of up to
// 8 bytes inside the entry, longer ones in one arena that the clear code
// empties, so a code is written out by one copy. A new entry is always the
// previous code's output plus one byte, which is where it is copied from.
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
constexpr int kLongestString = kTableSize;
// Bytes written past an inline string's end by its 8-byte copy.
constexpr size_t kSlack = 8;

struct TEntry {
    uint8_t Inline[8];
    uint32_t Offset; // into the arena, for strings longer than 8 bytes
    uint32_t Length;
};

} // namespace

struct TTiffLzwDecoderState {
    std::span<const uint8_t> Data;
    std::vector<uint8_t> Reversed; // the strip bit-reversed, for fill order 2
    bool OldStyle = false;
    size_t BytePos = 0;
    uint64_t Bits = 0; // next bits, most significant first
    int BitCount = 0;

    int Width = 9;
    int NextFree = kFirstFree;
    int Previous = -1;
    size_t PreviousStart = 0; // where the previous code's string was written
    std::array<TEntry, kTableSize> Table{};
    std::unique_ptr<uint8_t[]> Arena;
    size_t ArenaUsed = 0;
    size_t ArenaSize = 0;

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
            Table[static_cast<size_t>(c)].Inline[0] = static_cast<uint8_t>(c);
            Table[static_cast<size_t>(c)].Length = 1;
        }
        // 50 rows, and always room for a row plus the longest string twice.
        const size_t rows = static_cast<size_t>(rowLength) * 50;
        const size_t least = static_cast<size_t>(rowLength) + 2 * kLongestString;
        Reserve(std::max(rows, least) + kSlack);
    }

    // Grows the buffer to at least size bytes, keeping what it holds.
    void Reserve(size_t size) {
        if (size <= Capacity) return;
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(size);
        if (Fill > 0) std::memcpy(grown.get(), Output.get(), Fill);
        Output = std::move(grown);
        Capacity = size;
    }

    // The next code, or -1 when fewer bits than a code are left.
    int NextCode() {
        if (OldStyle) return NextCodeLeastSignificantFirst();
        if (BitCount < Width) {
            if (BytePos + 8 <= Data.size()) {
                uint64_t word;
                std::memcpy(&word, Data.data() + BytePos, 8);
                word = __builtin_bswap64(word);
                Bits |= word >> BitCount;
                BytePos += static_cast<size_t>((63 - BitCount) >> 3);
                BitCount |= 56;
            } else {
                while (BitCount <= 56 && BytePos < Data.size()) {
                    Bits |= static_cast<uint64_t>(Data[BytePos++]) << (56 - BitCount);
                    BitCount += 8;
                }
                if (BitCount < Width) return -1;
            }
        }
        const int code = static_cast<int>(Bits >> (64 - Width));
        Bits <<= Width;
        BitCount -= Width;
        return code;
    }

    int NextCodeLeastSignificantFirst() {
        while (BitCount < Width && BytePos < Data.size()) {
            Bits |= static_cast<uint64_t>(Data[BytePos++]) << BitCount;
            BitCount += 8;
        }
        if (BitCount < Width) return -1;
        const int code = static_cast<int>(Bits & ((uint64_t{1} << Width) - 1));
        Bits >>= Width;
        BitCount -= Width;
        return code;
    }

    void Clear() {
        NextFree = kFirstFree;
        Width = 9;
        ArenaUsed = 0;
    }

    const uint8_t* StringOf(const TEntry& e) const {
        return e.Length <= 8 ? e.Inline : Arena.get() + e.Offset;
    }

    // Writes the string of code at Fill.
    void Emit(int code) {
        const TEntry& e = Table[static_cast<size_t>(code)];
        uint8_t* out = Output.get() + Fill;
        if (e.Length <= 8) {
            std::memcpy(out, e.Inline, 8);
        } else {
            std::memcpy(out, Arena.get() + e.Offset, e.Length);
        }
        PreviousStart = Fill;
        Fill += e.Length;
    }

    // The new entry: the previous string and the byte that followed it.
    bool AddEntry(size_t start, uint32_t length) {
        if (NextFree >= kTableSize) return false;
        TEntry& e = Table[static_cast<size_t>(NextFree)];
        e.Length = length;
        const uint8_t* from = Output.get() + start;
        if (length <= 8) {
            std::memcpy(e.Inline, from, 8);
        } else {
            if (ArenaUsed + length > ArenaSize) {
                const size_t size = std::max<size_t>(ArenaSize * 2, ArenaUsed + length + 65536);
                auto grown = std::make_unique<uint8_t[]>(size);
                if (ArenaUsed > 0) std::memcpy(grown.get(), Arena.get(), ArenaUsed);
                Arena = std::move(grown);
                ArenaSize = size;
            }
            e.Offset = static_cast<uint32_t>(ArenaUsed);
            std::memcpy(Arena.get() + ArenaUsed, from, length);
            ArenaUsed += length;
        }
        ++NextFree;
        const int early = OldStyle ? 0 : 1; // the current style grows one code early
        if (NextFree == 512 - early) Width = 10;
        if (NextFree == 1024 - early) Width = 11;
        if (NextFree == 2048 - early) Width = 12;
        return true;
    }

    // Keeps the bytes not handed out and the previous string, at the start.
    void Compact() {
        const size_t keep = std::min(Start, PreviousStart);
        if (keep == 0) return;
        std::memmove(Output.get(), Output.get() + keep, Fill - keep);
        Fill -= keep;
        Start -= keep;
        PreviousStart -= keep;
    }

    // Decodes until at least `wanted` bytes wait after Start and the buffer is
    // well used, or the data ends.
    void Decode(size_t wanted) {
        const size_t limit = Capacity - kSlack - kLongestString;
        while (!Ended && !Error && (Fill - Start < wanted || Fill < limit / 2)) {
            if (Fill > limit) break;
            int code = NextCode();
            if (code < 0 || code == kEndCode) {
                Ended = true;
                break;
            }
            if (code == kClearCode) {
                Clear();
                Previous = -1;
                continue;
            }
            if (Previous < 0) {
                // Only a literal may follow a clear code (or start a strip).
                if (code >= 256) {
                    Error = true;
                    break;
                }
                Emit(code);
                Previous = code;
                continue;
            }
            const size_t previousStart = PreviousStart;
            const uint32_t previousLength = Table[static_cast<size_t>(Previous)].Length;
            if (code < NextFree) {
                Emit(code);
            } else if (code == NextFree) {
                // KwKwK: the previous string and its own first byte.
                uint8_t* out = Output.get() + Fill;
                std::memmove(out, Output.get() + previousStart, previousLength);
                out[previousLength] = Output[previousStart];
                PreviousStart = Fill;
                Fill += previousLength + 1;
            } else {
                Error = true;
                break;
            }
            if (!AddEntry(previousStart, previousLength + 1)) {
                Error = true;
                break;
            }
            Previous = code;
        }
    }
};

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
