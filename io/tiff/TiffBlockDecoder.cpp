/*
 * Turns the compressed bytes of one strip or tile into rows. The constructor picks one decoder for
 * the compression and sets it up over fData. Each NextRow call then produces the next row, in
 * fBuffer or as a pointer straight into fData or fWhole, and undoes the horizontal predictor on
 * rows built in fBuffer. The zlib, liblzma, zstd, PackBits and LZW decoders keep their state
 * between calls, so rows must be asked for in order, each fRowBytes long. WebP instead is decoded
 * whole, once, in the constructor.
 */
#include "io/tiff/TiffBlockDecoder.h"

#include "io/tiff/BitReversal.h"
#include "io/tiff/TiffTags.h"

#include <algorithm>
#include <cstring>
#include <lzma.h>
#include <webp/decode.h>
#include <zlib.h>
#include <zstd.h>

namespace vellinor {

using namespace tiff;

struct TTiffBlockDecoder::TInflater {
    z_stream Stream{};
    bool Ended = false;
    explicit TInflater(std::span<uint8_t> data) {
        if (inflateInit(&Stream) != Z_OK) {
            Ended = true;
            return;
        }
        Stream.next_in = data.data();
        // zlib counts its input in uInt, so the length is clamped to what that type holds.
        Stream.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
    }
    ~TInflater() { inflateEnd(&Stream); }
    // Fills out as far as the data goes; the rest zeros.
    void Read(uint8_t* out, int64_t size) {
        Stream.next_out = out;
        Stream.avail_out = static_cast<uInt>(size);
        while (!Ended && Stream.avail_out > 0) {
            // Any result other than Z_OK ends the stream, Z_STREAM_END included, and every later
            // row is then zeros.
            const int result = inflate(&Stream, Z_NO_FLUSH);
            if (result != Z_OK) Ended = true;
        }
        if (Stream.avail_out > 0) std::memset(Stream.next_out, 0, Stream.avail_out);
    }
};

struct TTiffBlockDecoder::TXzReader {
    lzma_stream Stream = LZMA_STREAM_INIT;
    bool Ended = false;
    explicit TXzReader(std::span<uint8_t> data) {
        // UINT64_MAX sets no memory limit for the decoder.
        if (lzma_stream_decoder(&Stream, UINT64_MAX, 0) != LZMA_OK) {
            Ended = true;
            return;
        }
        Stream.next_in = data.data();
        Stream.avail_in = data.size();
    }
    ~TXzReader() { lzma_end(&Stream); }
    void Read(uint8_t* out, int64_t size) {
        Stream.next_out = out;
        Stream.avail_out = static_cast<size_t>(size);
        while (!Ended && Stream.avail_out > 0) {
            // LZMA_FINISH fits because all input is handed over at once; LZMA_STREAM_END or any
            // error sets Ended.
            const lzma_ret result = lzma_code(&Stream, LZMA_FINISH);
            if (result != LZMA_OK) Ended = true;
        }
        if (Stream.avail_out > 0) std::memset(Stream.next_out, 0, Stream.avail_out);
    }
};

struct TTiffBlockDecoder::TZstdReader {
    ZSTD_DStream* Stream = ZSTD_createDStream();
    // Input is a member, so its pos carries over between rows and each Read resumes where the
    // previous one stopped.
    ZSTD_inBuffer Input{};
    bool Ended = false;
    explicit TZstdReader(std::span<uint8_t> data) {
        Input = {data.data(), data.size(), 0};
        if (Stream == nullptr || ZSTD_isError(ZSTD_initDStream(Stream))) Ended = true;
    }
    ~TZstdReader() { ZSTD_freeDStream(Stream); }
    TZstdReader(const TZstdReader&) = delete;
    TZstdReader& operator=(const TZstdReader&) = delete;
    void Read(uint8_t* out, int64_t size) {
        ZSTD_outBuffer output{out, static_cast<size_t>(size), 0};
        while (!Ended && output.pos < output.size) {
            const size_t before = output.pos;
            const size_t result = ZSTD_decompressStream(Stream, &output, &Input);
            // An error, the frame's end, or no progress on what is left.
            if (ZSTD_isError(result) || result == 0 ||
                (output.pos == before && Input.pos == Input.size))
                Ended = true;
        }
        if (output.pos < output.size) std::memset(out + output.pos, 0, output.size - output.pos);
    }
};

namespace {

// Running sums per sample, kept in registers for the usual sample counts.
template <int Spp>
void AccumulateFixed(uint8_t* row, int64_t count) {
    // sum starts at the first pixel, which the predictor leaves as it is; each later sample adds
    // its difference, wrapping mod 256.
    uint8_t sum[Spp];
    for (int c = 0; c < Spp; ++c)
        sum[c] = row[c];
    // The bound i + Spp <= count skips a trailing partial pixel. Example: with count 10 and Spp 3,
    // samples 3 to 8 are accumulated and sample 9 is left alone.
    for (int64_t i = Spp; i + Spp <= count; i += Spp) {
        for (int c = 0; c < Spp; ++c) {
            sum[c] = static_cast<uint8_t>(sum[c] + row[i + c]);
            row[i + c] = sum[c];
        }
    }
}

void UndoPredictor8(uint8_t* row, int64_t count, int spp) {
    // One pixel or less has nothing to accumulate.
    if (count <= spp) return;
    switch (spp) {
    case 1:
        AccumulateFixed<1>(row, count);
        return;
    case 3:
        AccumulateFixed<3>(row, count);
        return;
    case 4:
        AccumulateFixed<4>(row, count);
        return;
    default:
        // Goes forward byte by byte, so row[i - spp] already holds its restored value when it is
        // added.
        for (int64_t i = spp; i < count; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - spp]);
        return;
    }
}

} // namespace

// Every code accepted here has its own branch in NextRow.
bool TTiffBlockDecoder::Supports(int compression) {
    switch (compression) {
    case tcNone:
    case tcCcittRle:
    case tcCcittT4:
    case tcCcittT6:
    case tcLzw:
    case tcAdobeDeflate:
    case tcDeflate:
    case tcPackBits:
    case tcLzma:
    case tcZstd:
    case tcWebp:
        return true;
    default:
        return false;
    }
}

TTiffBlockDecoder::TTiffBlockDecoder(std::vector<uint8_t> data, const TTiffCoding& coding,
                                     int width, int64_t rowBytes, int rows)
    : fData(std::move(data)), fCoding(coding), fWidth(width), fRowBytes(rowBytes), fRows(rows) {
    fBuffer.resize(static_cast<size_t>(rowBytes));
    // FillOrder 2 stores the lowest bit first. Only raw and PackBits data are flipped here,
    // because the CCITT decoder and the LZW routine are given FillOrder themselves.
    const bool reversed = coding.FillOrder == 2;
    switch (coding.Compression) {
    case tcCcittRle:
        fCcitt = std::make_unique<TCcittDecoder>(fData, width, TCcittScheme::ModifiedHuffman, false,
                                                 coding.FillOrder);
        break;
    case tcCcittT4:
        fCcitt = std::make_unique<TCcittDecoder>(fData, width, TCcittScheme::T4,
                                                 (coding.T4Options & 1) != 0, coding.FillOrder);
        break;
    case tcCcittT6:
        fCcitt = std::make_unique<TCcittDecoder>(fData, width, TCcittScheme::T6, false,
                                                 coding.FillOrder);
        break;
    case tcPackBits:
        if (reversed) ReverseBits(fData);
        fPackBits = std::make_unique<TPackBitsDecoder>(fData);
        break;
    case tcAdobeDeflate:
    case tcDeflate:
        fInflater = std::make_unique<TInflater>(fData);
        break;
    case tcLzma:
        fXz = std::make_unique<TXzReader>(fData);
        break;
    case tcZstd:
        fZstd = std::make_unique<TZstdReader>(fData);
        break;
    case tcWebp:
        // Decoded in full here, so NextRow only copies rows out of fWhole.
        DecodeWebp();
        break;
    case tcNone:
        if (reversed) ReverseBits(fData);
        break;
    default:
        break;
    }
}

TTiffBlockDecoder::~TTiffBlockDecoder() {
    // When LZW rows were decoded and a routine is set, the state goes back to that routine in one
    // last call with no data.
    if (fLzwState != nullptr && fCoding.Lzw != nullptr) fCoding.Lzw({}, 1, fLzwState, 1);
}

// A WebP strip holds its rows as one picture, 3 or 4 samples of 8 bits.
void TTiffBlockDecoder::DecodeWebp() {
    const int samples = fCoding.SamplesPerRowPixel;
    // Only 8-bit RGB or RGBA matches WebP's output layout. Anything else leaves fWhole empty, and
    // every row then reports NoData.
    if ((samples != 3 && samples != 4) || fCoding.BitsPerSample != 8) return;
    // fRowBytes becomes WebP's stride, so a row must be exactly width × samples bytes.
    if (fRowBytes != static_cast<int64_t>(fWidth) * samples) return;
    int width = 0, height = 0;
    if (!WebPGetInfo(fData.data(), fData.size(), &width, &height)) return;
    if (width != fWidth || height <= 0) return;
    // A picture taller than the block is decoded in full and then cut to fRows rows. A shorter one
    // leaves the later rows to the zero fill in NextRow.
    const int rows = std::min(height, fRows);
    std::vector<uint8_t> whole(static_cast<size_t>(fRowBytes) * static_cast<size_t>(height));
    const auto stride = static_cast<int>(fRowBytes);
    const uint8_t* ok =
        samples == 3
            ? WebPDecodeRGBInto(fData.data(), fData.size(), whole.data(), whole.size(), stride)
            : WebPDecodeRGBAInto(fData.data(), fData.size(), whole.data(), whole.size(), stride);
    if (ok == nullptr) return;
    whole.resize(static_cast<size_t>(fRowBytes) * static_cast<size_t>(rows));
    fWhole = std::move(whole);
}

void TTiffBlockDecoder::UndoPredictor(uint8_t* row) {
    if (fCoding.Predictor != 2) return;
    const int c = fCoding.Compression;
    // The predictor is never undone for uncompressed, CCITT, PackBits or WebP data.
    if (c != tcLzw && c != tcAdobeDeflate && c != tcDeflate && c != tcLzma && c != tcZstd) return;
    const int spp = fCoding.SamplesPerRowPixel;
    const int64_t samples = static_cast<int64_t>(fWidth) * spp;
    switch (fCoding.BitsPerSample) {
    case 8:
        // The count is clamped to fRowBytes, so width × samples cannot reach past the row buffer.
        UndoPredictor8(row, std::min(samples, fRowBytes), spp);
        break;
    case 16: {
        const bool be = fCoding.BigEndian;
        auto load = [&](int64_t i) {
            const uint8_t* p = row + 2 * i;
            // Samples keep the file's byte order after decompression, so they are read and written
            // in it.
            return static_cast<uint16_t>(be ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
        };
        auto store = [&](int64_t i, uint16_t v) {
            uint8_t* p = row + 2 * i;
            p[be ? 0 : 1] = static_cast<uint8_t>(v >> 8);
            p[be ? 1 : 0] = static_cast<uint8_t>(v);
        };
        // The uint16_t cast makes sums wrap mod 65536. The bound 2*i+1 < fRowBytes keeps both
        // bytes of sample i inside the row.
        for (int64_t i = spp; i < samples && 2 * i + 1 < fRowBytes; ++i)
            store(i, static_cast<uint16_t>(load(i) + load(i - spp)));
        break;
    }
    default:
        break;
    }
}

bool TTiffBlockDecoder::RanOut() const {
    // Only CCITT can tell that its data stopped early; for every other compression this is false.
    return fCcitt && fCcitt->DataEnded();
}

TTiffBlockDecoder::TResult TTiffBlockDecoder::NextRow(const uint8_t*& row) {
    // fRow advances before anything can fail, so each call moves on to the next row index.
    const int index = fRow++;
    uint8_t* out = fBuffer.data();
    const auto rowSize = static_cast<size_t>(fRowBytes);
    switch (fCoding.Compression) {
    case tcNone: {
        const auto at = static_cast<size_t>(index) * rowSize;
        // A row that lies wholly inside the data is handed out in place, with no copy.
        if (at + rowSize <= fData.size()) {
            row = fData.data() + at;
            return TResult::Row;
        }
        // A row cut off by the end of the data keeps the bytes it has and is zero-filled after
        // them. Example: with 100 data bytes, rowSize 40 and index 2, at is 80, have is 20, and 20
        // zeros follow.
        const size_t have = at < fData.size() ? fData.size() - at : 0;
        if (have > 0) std::memcpy(out, fData.data() + at, have);
        std::memset(out + have, 0, rowSize - have);
        break;
    }
    case tcCcittRle:
    case tcCcittT4:
    case tcCcittT6:
        // Rows past the end of the data are not decoded: nothing holds them.
        if (fCcitt->DataEnded()) return TResult::NoData;
        fCcitt->DecodeRow(out);
        // Checked again after decoding, so a row during which the data ended is not reported as
        // held either.
        if (fCcitt->DataEnded()) return TResult::NoData;
        break;
    case tcLzw: {
        if (fCoding.Lzw == nullptr) return TResult::Error;
        if (fData.empty()) {
            std::memset(out, 0, rowSize);
            break;
        }
        const uint8_t* decoded =
            fCoding.Lzw(fData, static_cast<int>(fRowBytes), fLzwState, fCoding.FillOrder);
        if (decoded == nullptr) return TResult::Error;
        std::memcpy(out, decoded, rowSize);
        break;
    }
    case tcAdobeDeflate:
    case tcDeflate:
        fInflater->Read(out, fRowBytes);
        break;
    case tcLzma:
        fXz->Read(out, fRowBytes);
        break;
    case tcZstd:
        fZstd->Read(out, fRowBytes);
        break;
    case tcPackBits:
        fPackBits->Decode(std::span(out, rowSize));
        break;
    case tcWebp: {
        // Empty when the WebP decode failed or was skipped in the constructor.
        if (fWhole.empty()) return TResult::NoData;
        const auto at = static_cast<size_t>(index) * rowSize;
        if (at + rowSize <= fWhole.size()) {
            row = fWhole.data() + at;
            return TResult::Row;
        }
        std::memset(out, 0, rowSize);
        break;
    }
    default:
        return TResult::NoData;
    }
    // fBuffer is reused by every call, so the row pointer stays valid only until the next NextRow.
    UndoPredictor(out);
    row = out;
    return TResult::Row;
}

} // namespace vellinor
