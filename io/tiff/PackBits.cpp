/*
 * TPackBitsDecoder::Decode unpacks PackBits into pieces whose size the caller chooses. It keeps an
 * unfinished literal or run in fLiteralLeft, fRunLeft and fRunByte, so a packet split across two
 * calls resumes where it stopped. PackBitsEncodeRow packs one row the other way and uses a run
 * packet only for four or more equal bytes.
 */
#include "io/tiff/PackBits.h"

#include <algorithm>
#include <cstring>

namespace vellinor {

void TPackBitsDecoder::Decode(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        // A pending run is drained first, so a run begun in the previous row finishes here before
        // any new control byte is read.
        if (fRunLeft > 0) {
            const size_t n = std::min<size_t>(static_cast<size_t>(fRunLeft), out.size() - done);
            std::memset(out.data() + done, fRunByte, n);
            done += n;
            fRunLeft -= static_cast<int>(n);
            continue;
        }
        if (fLiteralLeft > 0) {
            size_t n = std::min<size_t>(static_cast<size_t>(fLiteralLeft), out.size() - done);
            // Also limited by the bytes left in the data; when none are left, the loop stops and
            // the rest of out is zero-filled.
            n = std::min(n, fData.size() - fPosition);
            if (n == 0) break;
            std::memcpy(out.data() + done, fData.data() + fPosition, n);
            done += n;
            fPosition += n;
            fLiteralLeft -= static_cast<int>(n);
            continue;
        }
        if (fPosition >= fData.size()) break;
        const auto n = static_cast<int8_t>(fData[fPosition++]);
        if (n >= 0) {
            fLiteralLeft = n + 1;
        } else if (n != -128) {
            if (fPosition >= fData.size()) break;
            fRunByte = fData[fPosition++];
            // Example: control byte 0xFE is -2, which gives 1 - (-2) = 3 copies. -128 sets neither
            // counter, so the next pass reads another control byte.
            fRunLeft = 1 - n;
        }
    }
    if (done < out.size()) std::memset(out.data() + done, 0, out.size() - done);
}

void PackBitsEncodeRow(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
    const size_t size = row.size();
    size_t literalStart = 0;
    auto closeLiteral = [&](size_t end) {
        while (literalStart < end) {
            const size_t n = std::min<size_t>(128, end - literalStart);
            out.push_back(static_cast<uint8_t>(n - 1));
            out.insert(out.end(), row.begin() + static_cast<ptrdiff_t>(literalStart),
                       row.begin() + static_cast<ptrdiff_t>(literalStart + n));
            literalStart += n;
        }
    };
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < 128 && row[i + run] == row[i])
            ++run;
        // Runs of 2 or 3 stay inside the literal. A run packet costs two bytes, so splitting the
        // literal around so short a run would not save anything.
        if (run >= 4) {
            closeLiteral(i);
            out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
            out.push_back(row[i]);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    closeLiteral(size);
}

} // namespace vellinor
