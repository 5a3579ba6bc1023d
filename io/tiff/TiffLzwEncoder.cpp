// TIFF LZW encoding. The string table is a hash of (prefix code, byte) keys:
// 8192 slots for at most 3836 entries, so a probe rarely runs past the
// slot it starts at; a clear empties only the slots that were filled. Codes
// gather in a 64-bit accumulator and leave as whole bytes, written to the
// stream once per call.

#include "io/tiff/TiffLzw.h"
#include "platform/Stream.h"

#include <array>
#include <vector>

namespace vellinor {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kLastFree = 4093; // a clear code follows once the next free code passes it
constexpr int kSlotBits = 13;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
// A slot holds key << 12 | code; keys are at most 20 bits, codes at most
// kLastFree, so no filled slot reads as empty.
constexpr uint32_t kEmpty = 0xFFFFFFFF;

// The slot a key's probe starts at (multiplicative hashing: its top bits).
uint32_t SlotOf(uint32_t key) {
    return (key * 0x9E3779B1u) >> (32 - kSlotBits);
}

} // namespace

struct TTiffLzwEncoderState {
    TStream& Stream;
    std::vector<uint8_t> Out; // bytes of this call, not written yet
    uint64_t Accumulator = 0;
    int AccumulatorBits = 0;
    int Width = 9;
    int MaxCode = 511;
    int NextFree = kFirstFree;
    bool ClearPending = false;
    int Prefix = 0;
    std::array<uint32_t, size_t{1} << kSlotBits> Slots;
    std::vector<uint16_t> Filled; // the slots to empty at the next clear

    explicit TTiffLzwEncoderState(TStream& stream) : Stream(stream) {
        Slots.fill(kEmpty);
        Filled.reserve(kLastFree);
    }

    void WriteOut() {
        if (!Out.empty()) Stream.Write(Out.data(), static_cast<int64_t>(Out.size()));
        Out.clear();
    }

    void Output(int code) {
        Accumulator = (Accumulator << Width) | static_cast<uint32_t>(code);
        AccumulatorBits += Width;
        while (AccumulatorBits >= 8) {
            AccumulatorBits -= 8;
            Out.push_back(static_cast<uint8_t>(Accumulator >> AccumulatorBits));
        }
        if (code == kEndCode) {
            if (AccumulatorBits > 0) {
                Out.push_back(static_cast<uint8_t>(Accumulator << (8 - AccumulatorBits)));
                AccumulatorBits = 0;
            }
            return;
        }
        if (NextFree > MaxCode - 1 || ClearPending) {
            if (ClearPending) {
                Width = 9;
                MaxCode = 511;
                ClearPending = false;
            } else {
                ++Width;
                MaxCode = Width == 12 ? 4095 : (1 << Width) - 1;
            }
        }
    }

    void Clear() {
        for (const uint16_t slot : Filled)
            Slots[slot] = kEmpty;
        Filled.clear();
        NextFree = kFirstFree;
        ClearPending = true;
        Output(kClearCode);
    }

    void Encode(std::span<const uint8_t> data) {
        int prefix = Prefix;
        for (const uint8_t c : data) {
            const uint32_t key = (uint32_t{c} << 12) | static_cast<uint32_t>(prefix);
            uint32_t slot = SlotOf(key);
            uint32_t held = Slots[slot];
            while (held != kEmpty && (held >> 12) != key) {
                slot = (slot + 1) & kSlotMask;
                held = Slots[slot];
            }
            if (held != kEmpty) {
                prefix = static_cast<int>(held & 0xFFF);
                continue;
            }
            Output(prefix);
            prefix = c;
            if (NextFree > kLastFree) {
                Clear();
            } else {
                Slots[slot] = key << 12 | static_cast<uint32_t>(NextFree++);
                Filled.push_back(static_cast<uint16_t>(slot));
            }
        }
        Prefix = prefix;
    }
};

void TiffLzwCompress(std::span<const uint8_t> data, TStream& stream, TTiffLzwEncoderState*& state) {
    if (data.empty()) {
        if (state != nullptr) {
            state->Output(state->Prefix);
            state->Output(kEndCode);
            state->WriteOut();
        }
        delete state;
        state = nullptr;
        return;
    }
    if (state == nullptr) {
        state = new TTiffLzwEncoderState(stream);
        state->Output(kClearCode);
        state->Prefix = data[0];
        data = data.subspan(1);
    }
    state->Encode(data);
    state->WriteOut();
}

} // namespace vellinor
