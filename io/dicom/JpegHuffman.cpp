/*
 * Provides the entropy-decoding layer for the JPEG decoder. TJpegBitReader keeps bits left-aligned
 * in a 64-bit buffer, refilled a byte at a time with stuffed zero bytes dropped. At a marker or at
 * the end of data it feeds zero bytes instead and counts them in fPadBits, which Exhausted
 * compares with the bits still held. TJpegHuffmanTable::Build assigns canonical codes from the 16
 * length counts. Decode resolves codes of up to 9 bits through a lookup table and longer codes by
 * comparing against each length's largest code.
 */
#include "io/dicom/JpegHuffman.h"

#include <algorithm>

namespace vellinor {

void TJpegBitReader::Fill() {
    // Refills until more than 48 bits are held, so a 16-bit peek after a refill always has enough
    // bits.
    while (fCount <= 48) {
        uint8_t byte = 0;
        if (!fMarkerReached && fPosition < fData.size()) {
            byte = fData[fPosition];
            if (byte == 0xFF) {
                // A 0xFF in the last byte is handled as if a marker followed it.
                const uint8_t next = fPosition + 1 < fData.size() ? fData[fPosition + 1] : 0xD9;
                if (next == 0x00) {
                    fPosition += 2; // a stuffed zero after 0xFF
                } else {
                    fMarkerReached = true; // leave the marker for the caller
                    byte = 0;
                }
            } else {
                ++fPosition;
            }
        } else {
            fMarkerReached = true;
        }
        if (fMarkerReached) fPadBits += 8;
        // Each new byte goes just below the bits held; with 8 bits held it lands in bits 48-55.
        fBuffer |= uint64_t{byte} << (56 - std::max(fCount, 0));
        fCount = std::max(fCount, 0) + 8;
    }
}

uint32_t TJpegBitReader::PeekBits(int n) {
    if (fCount < n) Fill();
    // The top n bits of the buffer, most significant first.
    return static_cast<uint32_t>(fBuffer >> (64 - n));
}

uint32_t TJpegBitReader::Bits(int n) {
    if (n == 0) return 0;
    const uint32_t value = PeekBits(n);
    Skip(n);
    return value;
}

void TJpegBitReader::Restart() {
    fBuffer = 0;
    fCount = 0;
    fPadBits = 0;
    fMarkerReached = false;
    // Fill bytes, then RSTn.
    while (fPosition + 1 < fData.size() && fData[fPosition] == 0xFF && fData[fPosition + 1] == 0xFF)
        ++fPosition;
    if (fPosition + 1 < fData.size() && fData[fPosition] == 0xFF && fData[fPosition + 1] >= 0xD0 &&
        fData[fPosition + 1] <= 0xD7) {
        fPosition += 2;
    }
}

bool TJpegHuffmanTable::Build(std::span<const uint8_t, 16> counts,
                              std::span<const uint8_t> symbols) {
    fDefined = false;
    fLookup.fill(0);
    fSymbols.assign(symbols.begin(), symbols.end());
    int32_t code = 0;
    int32_t k = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = counts[length - 1];
        // Added to a code of this length, fValueOffset gives that code's index in fSymbols.
        fValueOffset[length] = k - code;
        for (int i = 0; i < n; ++i, ++k, ++code) {
            if (k >= static_cast<int32_t>(fSymbols.size())) return false;
            // More codes than the length can hold: not a prefix code.
            if (code >= (1 << length)) return false;
            // A short code fills every lookup slot it prefixes; a 3-bit code fills 2^6 = 64 slots
            // with its length and symbol.
            if (length <= kLookupBits) {
                const int shift = kLookupBits - length;
                for (int fill = 0; fill < (1 << shift); ++fill)
                    fLookup[(code << shift) | fill] =
                        static_cast<uint16_t>((length << 8) | fSymbols[k]);
            }
        }
        // The largest code of each length, or -1 when that length has no codes; Decode compares
        // prefixes against it.
        fMaxCode[length] = n > 0 ? code - 1 : -1;
        code <<= 1;
    }
    // A sentinel beyond length 16.
    fMaxCode[17] = INT32_MAX;
    fDefined = true;
    return true;
}

int TJpegHuffmanTable::Decode(TJpegBitReader& bits) const {
    const uint16_t fast = fLookup[bits.PeekBits(kLookupBits)];
    // Every filled entry has a nonzero length byte, so 0 can only mean that no code of up to 9
    // bits matches.
    if (fast != 0) {
        bits.Skip(fast >> 8);
        return fast & 0xFF;
    }
    int32_t code = static_cast<int32_t>(bits.PeekBits(16));
    for (int length = kLookupBits + 1; length <= 16; ++length) {
        const int32_t prefix = code >> (16 - length);
        if (fMaxCode[length] >= 0 && prefix <= fMaxCode[length]) {
            bits.Skip(length);
            const int32_t index = prefix + fValueOffset[length];
            if (index < 0 || index >= static_cast<int32_t>(fSymbols.size())) return -1;
            return fSymbols[index];
        }
    }
    // No length matched, so 16 bits are consumed and the lookup fails.
    bits.Skip(16);
    return -1;
}

} // namespace vellinor
