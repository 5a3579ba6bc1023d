#include "io/tiff/CcittDecoder.h"

#include "io/tiff/CcittBitReader.h"
#include "io/tiff/CcittCodes.h"

#include <algorithm>

namespace vellinor {

namespace {

enum class TRunEnd { Run, Eol, DataEnd };

// One run of a colour: makeup codes, then a terminating code. run is capped
// at limit (the pixels left), which keeps the sums small whatever the data.
TRunEnd DecodeRun(TCcittBitReader& bits, bool black, int limit, int& run) {
    const TCcittRunEntry* table = black ? CcittBlackLookup() : CcittWhiteLookup();
    run = 0;
    for (;;) {
        if (bits.AtEnd()) return TRunEnd::DataEnd;
        const TCcittRunEntry& e = table[bits.Peek(kCcittRunLookupBits)];
        if (e.Length == 0) {
            bits.Skip(1);
            continue;
        }
        bits.Skip(e.Length);
        if (e.Run == kCcittRunEol) return TRunEnd::Eol;
        run = std::min(run + e.Run, limit);
        if (!e.Makeup) return TRunEnd::Run;
    }
}

// A row that has taken more changes than pixels is garbage; it ends.
bool TooManyChanges(const TCcittChanges& changes, int width) {
    return changes.size() > static_cast<size_t>(width) * 2 + 16;
}

// A one-dimensional row from the reader's position. Returns how it ended.
TRunEnd DecodeRow1D(TCcittBitReader& bits, int width, TCcittChanges& changes) {
    changes.clear();
    int a0 = 0;
    bool started = false;
    TRunEnd end = TRunEnd::Run;
    while (a0 < width) {
        const bool black = (changes.size() & 1) != 0;
        int run = 0;
        end = DecodeRun(bits, black, width, run);
        if (end == TRunEnd::Eol && !started) continue; // EOLs before the first run
        if (end != TRunEnd::Run) break;
        started = true;
        a0 = std::min(a0 + run, width);
        changes.push_back(a0);
        if (TooManyChanges(changes, width)) break;
    }
    CloseChanges(changes, width);
    return end == TRunEnd::Run ? TRunEnd::Run : end;
}

// Sets n pixels of a colour at position, in uncompressed mode.
void PutPixels(TCcittChanges& changes, int& position, int n, bool black, int width) {
    if (n <= 0 || position >= width) return;
    if (((changes.size() & 1) != 0) != black) changes.push_back(position);
    position = std::min(position + n, width);
}

// Uncompressed mode after its extension code: pixels literally, until an
// exit code, whose tag bit gives the colour of the pixel that follows.
// Returns false when the data ended inside it.
bool DecodeUncompressed(TCcittBitReader& bits, int width, int& position, TCcittChanges& changes) {
    for (;;) {
        int zeros = 0;
        while (zeros < 11 && !bits.AtEnd() && bits.Peek(1) == 0) {
            bits.Skip(1);
            ++zeros;
        }
        if (bits.AtEnd()) return false;
        if (zeros == 11) return true; // no such code: back to the modes
        bits.Skip(1);
        if (zeros <= 4) {
            PutPixels(changes, position, zeros, false, width);
            PutPixels(changes, position, 1, true, width);
        } else if (zeros == 5) {
            PutPixels(changes, position, 5, false, width);
        } else {
            PutPixels(changes, position, zeros - 6, false, width);
            const bool black = bits.Read(1) != 0;
            if (((changes.size() & 1) != 0) != black && position < width) {
                changes.push_back(position);
            }
            return true;
        }
        if (TooManyChanges(changes, width)) return true;
    }
}

// A two-dimensional row against the reference row's changes.
TRunEnd DecodeRow2D(TCcittBitReader& bits, int width, const TCcittChanges& reference,
                    TCcittChanges& changes) {
    changes.clear();
    const TCcittModeEntry* modes = CcittModeLookup();
    int a0 = -1; // before the first pixel
    size_t j = 0;
    TRunEnd end = TRunEnd::Run;
    while (a0 < width) {
        if (bits.AtEnd()) {
            end = TRunEnd::DataEnd;
            break;
        }
        if (TooManyChanges(changes, width)) break;
        const size_t colour = changes.size() & 1; // 1 = black
        // b1: the first change right of a0 to the other colour; b2 the next.
        while (j > 0 && reference[j - 1] > a0)
            --j;
        while (reference[j] <= a0)
            ++j;
        if ((j & 1) != colour) ++j;
        const int b1 = reference[j];
        const int b2 = reference[j + 1];
        const int start = std::max(a0, 0);

        const TCcittModeEntry& m = modes[bits.Peek(kCcittModeLookupBits)];
        if (m.Length == 0) {
            bits.Skip(1);
            continue;
        }
        bits.Skip(m.Length);
        switch (m.Mode) {
        case cmPass:
            a0 = std::max(b2, start);
            break;
        case cmHorizontal: {
            int run1 = 0, run2 = 0;
            end = DecodeRun(bits, colour != 0, width, run1);
            if (end != TRunEnd::Run) break;
            const int a1 = std::min(start + run1, width);
            changes.push_back(a1);
            end = DecodeRun(bits, colour == 0, width, run2);
            if (end != TRunEnd::Run) break;
            const int a2 = std::min(a1 + run2, width);
            changes.push_back(a2);
            a0 = a2;
            break;
        }
        case cmExtension: {
            if (bits.Read(3) != 7) break; // only uncompressed mode is known
            int position = start;
            if (!DecodeUncompressed(bits, width, position, changes)) end = TRunEnd::DataEnd;
            a0 = position;
            break;
        }
        case cmEol:
            end = TRunEnd::Eol;
            break;
        default: {
            static constexpr int kOffsets[] = {0, 1, 2, 3, -1, -2, -3};
            const int a1 = std::clamp(b1 + kOffsets[m.Mode - cmV0], start, width);
            changes.push_back(a1);
            a0 = a1;
            break;
        }
        }
        if (end != TRunEnd::Run) break;
    }
    CloseChanges(changes, width);
    return end;
}

} // namespace

TCcittDecoder::TCcittDecoder(std::span<const uint8_t> strip, int width, TCcittScheme scheme,
                             bool twoDimensional, int fillOrder)
    : fStrip(strip), fWidth(std::max(width, 0)), fScheme(scheme), fTwoDimensional(twoDimensional),
      fFillOrder(fillOrder) {
    fReference.clear();
    CloseChanges(fReference, fWidth);
}

int64_t TCcittDecoder::Position() const {
    return fBit;
}

void TCcittDecoder::DecodeRow(uint8_t* row) {
    TCcittBitReader bits(fStrip, fBit, fFillOrder);
    TRunEnd end = TRunEnd::Run;
    bool ended = bits.AtEnd();
    switch (fScheme) {
    case TCcittScheme::ModifiedHuffman:
        // Every row begins on a byte boundary.
        end = DecodeRow1D(bits, fWidth, fCurrent);
        bits.AlignToByte();
        break;
    case TCcittScheme::T6:
        end = DecodeRow2D(bits, fWidth, fReference, fCurrent);
        // T.6 has no EOL but the one that ends the block.
        ended = ended || end == TRunEnd::Eol;
        break;
    case TCcittScheme::T4: {
        // Fill bits and EOL codes before the row.
        bool sawEol = fEolPending;
        while (!bits.AtEnd()) {
            const uint32_t next = bits.Peek(kCcittEolLength);
            if (next == kCcittEol) {
                bits.Skip(kCcittEolLength);
                sawEol = true;
            } else if (next == 0) {
                bits.Skip(1);
            } else {
                break;
            }
        }
        ended = ended || bits.AtEnd();
        bool oneDimensional = true;
        if (fTwoDimensional) {
            oneDimensional = sawEol ? bits.Read(1) != 0 : fFirstRow;
        }
        end = oneDimensional ? DecodeRow1D(bits, fWidth, fCurrent)
                             : DecodeRow2D(bits, fWidth, fReference, fCurrent);
        break;
    }
    }
    fDataEnded = fDataEnded || ended;
    fEolPending = end == TRunEnd::Eol;
    fBit = bits.Position();
    fFirstRow = false;
    ChangesToRow(fCurrent, fWidth, row);
    fReference.swap(fCurrent);
}

} // namespace vellinor
