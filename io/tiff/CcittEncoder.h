#pragma once
// Encoding of bilevel rows for CCITT strips: Modified Huffman (each row
// padded to a byte), T.4 1-D (an EOL before every row, rows packed one after
// the other), T.4 2-D (EOL and tag bit before every row, the first 1-D, the
// others 2-D against the row above, a closing EOL) and T.6 (2-D against the
// row above, the first against white, closed by two EOLs). Rows come with 0
// bits as white.

#include "io/tiff/CcittCodes.h"
#include "io/tiff/CcittDecoder.h"
#include "io/tiff/CcittRuns.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vellinor {

class TCcittEncoder {
public:
    TCcittEncoder(TCcittScheme scheme, bool twoDimensional, int width, int fillOrder);

    // Codes one packed row of (width + 7) / 8 bytes.
    void EncodeRow(const uint8_t* row);
    // Ends the strip (closing codes, padding to a byte).
    void Finish();

    // The bytes coded so far (up to 31 bits wait for more until Finish); the
    // caller may take them.
    std::vector<uint8_t>& Output() { return fOutput; }

private:
    void PutBits(uint32_t bits, int length);
    void PutCode(const TCcittCode& code) { PutBits(code.Bits, code.Length); }
    void PutRun(int run, bool black);
    void PadToByte();
    // Moves the whole bytes still held into the output.
    void FlushBytes();
    void EncodeRow1D(const TCcittChanges& row);
    void EncodeRow2D(const TCcittChanges& row, const TCcittChanges& reference);

    TCcittScheme fScheme;
    bool fTwoDimensional;
    int fWidth;
    bool fReverse;
    bool fFirstRow = true;
    uint64_t fBits = 0;
    int fBitCount = 0;
    std::vector<uint8_t> fOutput;
    std::array<TCcittCode, cmVL3 + 1> fModeCodes{};
    TCcittChanges fReference;
    TCcittChanges fCurrent;
};

} // namespace vellinor
