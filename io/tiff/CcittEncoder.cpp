/*
 * Encodes bilevel rows as CCITT Modified Huffman, T.4 (one- or two-dimensional) or T.6, appending
 * bytes to fOutput. EncodeRow turns each row into its change positions and codes them with runs or
 * with modes against the previous row's changes. It then swaps the lists so that this row becomes
 * the reference for the next. PutBits collects code bits in fBits and writes them out four bytes
 * at a time, reversing each byte for fill order 2. Finish must follow the last row: it writes the
 * closing EOL codes and emits the pending bits.
 */
#include "io/tiff/CcittEncoder.h"

#include "io/tiff/BitReversal.h"
#include "io/tiff/CcittCodes.h"

#include <algorithm>
#include <cstdlib>

namespace vellinor {

TCcittEncoder::TCcittEncoder(TCcittScheme scheme, bool twoDimensional, int width, int fillOrder)
    : fScheme(scheme), fTwoDimensional(twoDimensional), fWidth(std::max(width, 0)),
      fReverse(fillOrder == 2) {
    // The mode codes are cached so that EncodeRow2D can index them directly; modes outside
    // cmPass..cmVL3 are not filled here.
    for (int mode = cmPass; mode <= cmVL3; ++mode)
        fModeCodes[static_cast<size_t>(mode)] = CcittModeCode(static_cast<TCcittMode>(mode));
    CloseChanges(fReference, fWidth);
}

// Bits gather in a 64-bit word and leave four bytes at a time.
void TCcittEncoder::PutBits(uint32_t bits, int length) {
    // This requires length < 32, because 1u << 32 is undefined; the longest code is 13 bits. For
    // example, with 30 bits pending, adding 5 gives 35, and fBits >> 3 is then the 32 oldest bits;
    // the 3 newest bits stay pending.
    fBits = (fBits << length) | (bits & ((1u << length) - 1));
    fBitCount += length;
    if (fBitCount < 32) return;
    fBitCount -= 32;
    const auto word = static_cast<uint32_t>(fBits >> fBitCount);
    const uint8_t out[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                            static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    for (const uint8_t byte : out)
        fOutput.push_back(fReverse ? kBitReversal[byte] : byte);
}

void TCcittEncoder::PadToByte() {
    // For example, 21 pending bits get 3 zero bits, which makes 24. The bytes can still wait in
    // fBits until 32 bits have gathered or FlushBytes runs.
    if (fBitCount % 8 != 0) PutBits(0, 8 - fBitCount % 8);
}

void TCcittEncoder::FlushBytes() {
    // This is called only from Finish, after PadToByte, so fBitCount is a multiple of 8 and every
    // pending bit leaves.
    while (fBitCount >= 8) {
        fBitCount -= 8;
        const auto byte = static_cast<uint8_t>(fBits >> fBitCount);
        fOutput.push_back(fReverse ? kBitReversal[byte] : byte);
    }
}

void TCcittEncoder::PutRun(int run, bool black) {
    const auto makeup = black ? CcittBlackMakeup() : CcittWhiteMakeup();
    const auto terminating = black ? CcittBlackTerminating() : CcittWhiteTerminating();
    const auto extended = CcittExtendedMakeup();
    // This requires run >= 0. For example, run 3000 writes 2560 and leaves 440, then makeup 384
    // (makeup[5]) and terminating 56. Run 1800 writes extended[0] and then terminating 8. A
    // terminating code is always written, even for 0, so a row that starts black begins with white
    // run 0.
    while (run > 2560) {
        PutCode(extended.back());
        run -= 2560;
    }
    if (run >= 64) {
        const int m = run / 64 * 64;
        PutCode(m <= 1728 ? makeup[static_cast<size_t>(m / 64 - 1)]
                          : extended[static_cast<size_t>((m - 1792) / 64)]);
        run -= m;
    }
    PutCode(terminating[static_cast<size_t>(run)]);
}

void TCcittEncoder::EncodeRow1D(const TCcittChanges& row) {
    int previous = 0;
    bool black = false;
    for (const int change : row) {
        // Changes at or past the width end the row; the final run then reaches the width in the
        // colour that is current.
        if (change >= fWidth) break;
        PutRun(change - previous, black);
        previous = change;
        black = !black;
    }
    PutRun(fWidth - previous, black);
}

void TCcittEncoder::EncodeRow2D(const TCcittChanges& row, const TCcittChanges& reference) {
    // a0 = -1 is the position before the first pixel. The indexing of row[i + 1] and reference[j +
    // 1] relies on each list holding entries at or beyond the width after its real changes.
    int a0 = -1;
    size_t i = 0; // the first change of the row right of a0
    size_t j = 0;
    while (a0 < fWidth) {
        while (row[i] <= a0)
            ++i;
        const size_t colour = i & 1;
        while (j > 0 && reference[j - 1] > a0)
            --j;
        while (reference[j] <= a0)
            ++j;
        if ((j & 1) != colour) ++j;
        const int a1 = row[i];
        const int b1 = reference[j];
        const int b2 = reference[j + 1];
        // Pass mode is used when the reference pair b1..b2 ends before a1; a0 moves to b2 and the
        // colour stays the same.
        if (b2 < a1) {
            PutCode(fModeCodes[cmPass]);
            a0 = b2;
        } else if (std::abs(a1 - b1) <= 3) {
            static constexpr TCcittMode kVertical[] = {cmVL3, cmVL2, cmVL1, cmV0,
                                                       cmVR1, cmVR2, cmVR3};
            // The index maps a1 - b1 from -3..3 to 0..6. For example, a1 = 10 and b1 = 12 give 1,
            // which is cmVL2.
            PutCode(fModeCodes[kVertical[a1 - b1 + 3]]);
            a0 = a1;
        } else {
            const int a2 = row[i + 1];
            PutCode(fModeCodes[cmHorizontal]);
            PutRun(a1 - std::max(a0, 0), colour != 0);
            PutRun(a2 - a1, colour == 0);
            a0 = a2;
        }
    }
}

void TCcittEncoder::EncodeRow(const uint8_t* row) {
    RowToChanges(row, fWidth, false, fCurrent);
    switch (fScheme) {
    case TCcittScheme::ModifiedHuffman:
        EncodeRow1D(fCurrent);
        PadToByte();
        break;
    case TCcittScheme::T4:
        // Every row begins with an EOL: readers of T.4 data look for one.
        PutBits(kCcittEol, kCcittEolLength);
        if (!fTwoDimensional) {
            EncodeRow1D(fCurrent);
            break;
        }
        // The tag bit is 1 for a one-dimensional row. In this mode only the first row is coded
        // that way; every later row is coded against the previous one.
        PutBits(fFirstRow ? 1 : 0, 1);
        if (fFirstRow) {
            EncodeRow1D(fCurrent);
        } else {
            EncodeRow2D(fCurrent, fReference);
        }
        break;
    case TCcittScheme::T6:
        EncodeRow2D(fCurrent, fReference);
        break;
    }
    fFirstRow = false;
    fReference.swap(fCurrent);
}

void TCcittEncoder::Finish() {
    // T.4 two-dimensional data gets an EOL after the last row. T.6 gets two EOLs, which the
    // decoder treats as the end of the block.
    if (fScheme == TCcittScheme::T4 && fTwoDimensional) PutBits(kCcittEol, kCcittEolLength);
    if (fScheme == TCcittScheme::T6) {
        PutBits(kCcittEol, kCcittEolLength);
        PutBits(kCcittEol, kCcittEolLength);
    }
    PadToByte();
    FlushBytes();
}

} // namespace vellinor
