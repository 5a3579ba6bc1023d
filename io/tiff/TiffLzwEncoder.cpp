// TIFF LZW encoding: the classic hashed encoder (open addressing over 5003
// slots, secondary probing by 5003 - i), codes packed most significant bit
// first into 254-byte packets.

#include "io/tiff/TiffLzw.h"
#include "platform/Stream.h"

#include <array>
#include <cstring>

namespace vellinor {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;
constexpr int kLastFree = 4093; // a clear code follows once the next free code passes it
constexpr int kPacketSize = 254;

} // namespace

struct TTiffLzwEncoderState {
    TStream& Stream;
    std::array<uint8_t, kPacketSize> Packet{};
    int PacketFill = 0;
    uint32_t Accumulator = 0;
    int AccumulatorBits = 0;
    int Width = 9;
    int MaxCode = 511;
    int NextFree = kFirstFree;
    bool ClearPending = false;
    int Prefix = 0;
    std::array<int32_t, kHashSize> Keys{};
    std::array<uint16_t, kHashSize> Codes{};

    explicit TTiffLzwEncoderState(TStream& stream) : Stream(stream) { ClearHash(); }

    void ClearHash() { Keys.fill(-1); }

    void FlushPacket() {
        if (PacketFill > 0) Stream.Write(Packet.data(), PacketFill);
        PacketFill = 0;
    }

    void PutByte(uint8_t b) {
        Packet[static_cast<size_t>(PacketFill++)] = b;
        if (PacketFill > kPacketSize - 1) FlushPacket();
    }

    void Output(int code) {
        Accumulator = (Accumulator << Width) | static_cast<uint32_t>(code);
        AccumulatorBits += Width;
        while (AccumulatorBits >= 8) {
            AccumulatorBits -= 8;
            PutByte(static_cast<uint8_t>(Accumulator >> AccumulatorBits));
        }
        if (code == kEndCode) {
            if (AccumulatorBits > 0) {
                PutByte(static_cast<uint8_t>(Accumulator << (8 - AccumulatorBits)));
                AccumulatorBits = 0;
            }
            FlushPacket();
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
        ClearHash();
        NextFree = kFirstFree;
        ClearPending = true;
        Output(kClearCode);
    }

    void Encode(std::span<const uint8_t> data) {
        int prefix = Prefix;
        for (const uint8_t c : data) {
            const int32_t key = (static_cast<int32_t>(c) << 12) + prefix;
            int i = (c << kHashShift) ^ prefix;
            if (Keys[static_cast<size_t>(i)] == key) {
                prefix = Codes[static_cast<size_t>(i)];
                continue;
            }
            if (Keys[static_cast<size_t>(i)] >= 0) {
                const int step = i == 0 ? 1 : kHashSize - i;
                bool found = false;
                do {
                    i -= step;
                    if (i < 0) i += kHashSize;
                    if (Keys[static_cast<size_t>(i)] == key) {
                        found = true;
                        break;
                    }
                } while (Keys[static_cast<size_t>(i)] > 0);
                if (found) {
                    prefix = Codes[static_cast<size_t>(i)];
                    continue;
                }
            }
            Output(prefix);
            prefix = c;
            if (NextFree > kLastFree) {
                Clear();
            } else {
                Codes[static_cast<size_t>(i)] = static_cast<uint16_t>(NextFree++);
                Keys[static_cast<size_t>(i)] = key;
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
}

} // namespace vellinor
