/*
 * Compresses one strip with the coder chosen at construction and hands the output to the sink in
 * pieces of at least kFlushSize bytes, except the last. Row codes one row into fPending, with LZW
 * going through a memory stream and CCITT through the encoder's own buffer, and Flush passes the
 * bytes on. Finish, called once after the rows, ends the coder and flushes the rest. After any
 * failure, Row and Finish only return false.
 */
#include "io/tiff/TiffStripEncoder.h"

#include "io/tiff/CcittEncoder.h"
#include "io/tiff/PackBits.h"
#include "io/tiff/TiffTags.h"
#include "platform/Stream.h"

#include <zlib.h>

namespace vellinor {

using namespace tiff;

namespace {

constexpr size_t kFlushSize = size_t{256} << 10;

} // namespace

struct TTiffStripEncoder::TDeflater {
    z_stream Stream{};
    bool Ready = false;
    // Ready records whether deflateInit succeeded, so Run refuses to work and the destructor calls
    // deflateEnd only on a stream that was set up.
    explicit TDeflater(int level) { Ready = deflateInit(&Stream, level) == Z_OK; }
    ~TDeflater() {
        if (Ready) deflateEnd(&Stream);
    }
    // Compresses input (or finishes with flush = Z_FINISH) into out.
    bool Run(std::span<const uint8_t> input, int flush, std::vector<uint8_t>& out) {
        if (!Ready) return false;
        Stream.next_in = const_cast<Bytef*>(input.data());
        Stream.avail_in = static_cast<uInt>(input.size());
        uint8_t chunk[65536];
        for (;;) {
            Stream.next_out = chunk;
            Stream.avail_out = sizeof chunk;
            const int result = deflate(&Stream, flush);
            if (result == Z_STREAM_ERROR) return false;
            out.insert(out.end(), chunk, chunk + (sizeof chunk - Stream.avail_out));
            // Without Z_FINISH, a row is done when all input is taken and deflate left room in the
            // chunk; a full chunk means more output may be waiting. An empty row makes deflate
            // report Z_BUF_ERROR, which ends the loop here instead of failing.
            if (flush == Z_FINISH ? result == Z_STREAM_END
                                  : Stream.avail_in == 0 && Stream.avail_out != 0) {
                return true;
            }
        }
    }
};

TTiffStripEncoder::TTiffStripEncoder(int compression, int width, bool twoDimensional, int fillOrder,
                                     int deflateLevel, TTiffLzwCompressor lzw, TSink sink)
    : fCompression(compression), fLzw(lzw), fSink(std::move(sink)) {
    switch (compression) {
    case tcLzw:
        fLzwOut = std::make_unique<TMemoryStream>();
        // Without an LZW routine the encoder starts failed, so the first Row returns false;
        // PackBits and no compression need no helper.
        if (fLzw == nullptr) fFailed = true;
        break;
    case tcCcittRle:
        fCcitt =
            std::make_unique<TCcittEncoder>(TCcittScheme::ModifiedHuffman, false, width, fillOrder);
        break;
    case tcCcittT4:
        fCcitt =
            std::make_unique<TCcittEncoder>(TCcittScheme::T4, twoDimensional, width, fillOrder);
        break;
    case tcCcittT6:
        fCcitt = std::make_unique<TCcittEncoder>(TCcittScheme::T6, false, width, fillOrder);
        break;
    case tcDeflate:
    case tcAdobeDeflate:
        fDeflater = std::make_unique<TDeflater>(deflateLevel);
        if (!fDeflater->Ready) fFailed = true;
        break;
    default:
        break;
    }
}

TTiffStripEncoder::~TTiffStripEncoder() {
    // While fLzwState is set, the destructor makes the same empty-input call to the compressor
    // that Finish makes.
    if (fLzwState != nullptr) fLzw({}, *fLzwOut, fLzwState);
}

bool TTiffStripEncoder::Flush(bool all) {
    // LZW output leaves the memory stream only once it reaches kFlushSize or on the last flush;
    // rewinding the stream lets the compressor write from its start again.
    if (fLzwOut && (all || fLzwOut->Size() >= static_cast<int64_t>(kFlushSize))) {
        std::vector<uint8_t>& bytes = fLzwOut->Data();
        fPending.insert(fPending.end(), bytes.begin(), bytes.end());
        fLzwOut->SetSize(0);
        fLzwOut->Seek(0, TSeekOrigin::soBeginning);
    }
    if (fCcitt) {
        std::vector<uint8_t>& bytes = fCcitt->Output();
        fPending.insert(fPending.end(), bytes.begin(), bytes.end());
        bytes.clear();
    }
    // The sink is called only when there are bytes, and before the end only for at least
    // kFlushSize of them. fPending is cleared even when the sink refuses them.
    if (fPending.empty() || (!all && fPending.size() < kFlushSize)) return true;
    const bool ok = fSink(fPending);
    fPending.clear();
    if (!ok) fFailed = true;
    return ok;
}

bool TTiffStripEncoder::Row(std::span<const uint8_t> row) {
    if (fFailed) return false;
    switch (fCompression) {
    case tcLzw:
        // An empty row is skipped, since an empty input is what ends the LZW stream in Finish.
        if (!row.empty()) fLzw(row, *fLzwOut, fLzwState);
        break;
    case tcCcittRle:
    case tcCcittT4:
    case tcCcittT6:
        // The encoder reads a row of the width given at construction, so row must hold that many
        // bits.
        fCcitt->EncodeRow(row.data());
        break;
    case tcPackBits:
        PackBitsEncodeRow(row, fPending);
        break;
    case tcDeflate:
    case tcAdobeDeflate:
        if (!fDeflater->Run(row, Z_NO_FLUSH, fPending)) fFailed = true;
        break;
    default:
        fPending.insert(fPending.end(), row.begin(), row.end());
        break;
    }
    return !fFailed && Flush(false);
}

bool TTiffStripEncoder::Finish() {
    if (fFailed) return false;
    switch (fCompression) {
    case tcLzw:
        fLzw({}, *fLzwOut, fLzwState);
        break;
    case tcCcittRle:
    case tcCcittT4:
    case tcCcittT6:
        fCcitt->Finish();
        break;
    case tcDeflate:
    case tcAdobeDeflate:
        if (!fDeflater->Run({}, Z_FINISH, fPending)) fFailed = true;
        break;
    default:
        break;
    }
    return !fFailed && Flush(true);
}

} // namespace vellinor
