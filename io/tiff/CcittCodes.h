#pragma once
// The code words of ITU-T T.4: the white and black run-length codes
// (terminating 0..63, makeup 64..1728, the extended makeup 1792..2560 both
// colours share) and the two-dimensional mode codes, plus the lookup tables
// the decoders walk (built once, on first use).

#include <cstdint>
#include <span>

namespace vellinor {

struct TCcittCode {
    uint16_t Run;   // pixels (or the mode for mode codes)
    uint16_t Bits;  // the code word, right-aligned
    uint8_t Length; // bits in the code word
};

// Terminating codes, indexed by run 0..63.
std::span<const TCcittCode> CcittWhiteTerminating();
std::span<const TCcittCode> CcittBlackTerminating();
// Makeup codes 64..1728 by run / 64 - 1 (27 each).
std::span<const TCcittCode> CcittWhiteMakeup();
std::span<const TCcittCode> CcittBlackMakeup();
// 1792..2560 by (run - 1792) / 64 (13).
std::span<const TCcittCode> CcittExtendedMakeup();

constexpr uint16_t kCcittEol = 0x001; // 000000000001
constexpr int kCcittEolLength = 12;

enum TCcittMode : uint8_t {
    cmInvalid = 0,
    cmPass,
    cmHorizontal,
    cmV0,
    cmVR1,
    cmVR2,
    cmVR3,
    cmVL1,
    cmVL2,
    cmVL3,
    cmExtension, // 0000001xxx
    cmEol,
};

// The mode code word of a mode (cmPass .. cmVL3).
TCcittCode CcittModeCode(TCcittMode mode);

// Run-length lookup: the next 13 bits (most significant first) index an
// entry; Length 0 = no code starts here.
struct TCcittRunEntry {
    int16_t Run;    // pixels, or kCcittRunEol
    uint8_t Length; // bits of the code word
    bool Makeup;    // another code of the same colour follows
};
constexpr int kCcittRunLookupBits = 13;
constexpr int16_t kCcittRunEol = -1;
const TCcittRunEntry* CcittWhiteLookup();
const TCcittRunEntry* CcittBlackLookup();

// Mode lookup: the next 12 bits index an entry.
struct TCcittModeEntry {
    TCcittMode Mode;
    uint8_t Length;
};
constexpr int kCcittModeLookupBits = 12;
const TCcittModeEntry* CcittModeLookup();

} // namespace vellinor
