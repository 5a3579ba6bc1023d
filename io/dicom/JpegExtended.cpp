/*
 * Decodes one-component, sequential, Huffman-coded DCT JPEG streams of 8 or 12 bits into a
 * TDicomFrame. TExtendedDecoder::Decode walks the marker segments in order. The frame header
 * allocates the frame, table segments fill the quantisation and Huffman tables through Tables, the
 * restart segment sets the interval, and the scan segment runs Scan. Scan decodes each 8x8 block
 * with Block, transforms it with InverseDct, and writes the level-shifted, clipped samples. Tables
 * and the frame header must precede the scan, and reading stops after the first scan.
 * JpegFramePrecision only peeks at the first frame header's precision byte.
 */
#include "io/dicom/JpegExtended.h"

#include "io/IOGuards.h"
#include "io/dicom/JpegHuffman.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vellinor {

namespace {

// Maps a coefficient's position in coded order to its row-major index in the 8x8 block.
constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// cos((2x + 1) u pi / 16) scaled by the IDCT's normalisation.
struct TIdctTable {
    // C[x][u] is the weight of frequency u at sample position x, with the normalisation factor
    // already applied.
    double C[8][8];
    TIdctTable() {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                C[x][u] = (u == 0 ? std::sqrt(0.125) : 0.5) *
                          std::cos((2 * x + 1) * u * std::numbers::pi / 16);
    }
};

// A separable 2-D inverse DCT: a 1-D transform along each row into rows, then along each column
// into out. Both arrays are row-major.
void InverseDct(const double in[64], double out[64]) {
    // The cosine table is built once, on first use.
    static const TIdctTable table;
    double rows[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int u = 0; u < 8; ++u)
                s += table.C[x][u] * in[y * 8 + u];
            rows[y * 8 + x] = s;
        }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            double s = 0;
            for (int v = 0; v < 8; ++v)
                s += table.C[y][v] * rows[v * 8 + x];
            out[y * 8 + x] = s;
        }
}

class TExtendedDecoder {
public:
    TExtendedDecoder(std::span<const uint8_t> data, TDicomFrame& frame)
        : fData(data), fFrame(frame) {}
    bool Decode();

private:
    bool Tables(uint8_t marker, std::span<const uint8_t> body);
    bool Scan(std::span<const uint8_t> body, size_t& position);
    bool Block(TJpegBitReader& bits, int32_t& dc, double coefficients[64]);

    std::span<const uint8_t> fData;
    TDicomFrame& fFrame;
    // Four tables of each kind, indexed by the 2-bit table ids from the segments.
    std::array<std::array<uint16_t, 64>, 4> fQuant{};
    std::array<TJpegHuffmanTable, 4> fDc;
    std::array<TJpegHuffmanTable, 4> fAc;
    // Table ids chosen by the frame header (quantisation) and the scan header (DC and AC) for the
    // single component.
    int fQuantTable = 0;
    int fDcTable = 0;
    int fAcTable = 0;
    int fPrecision = 0;
    // The restart interval counts blocks; 0 means no restarts.
    int fRestartInterval = 0;
    bool fHaveFrame = false;
    // Set once a scan is decoded, which makes Decode stop reading segments.
    bool fDone = false;
};

bool TExtendedDecoder::Tables(uint8_t marker, std::span<const uint8_t> body) {
    size_t p = 0;
    if (marker == 0xDB) { // DQT
        while (p < body.size()) {
            // A high nibble of 0 means 8-bit entries (64 bytes); anything else means big-endian
            // 16-bit entries (128 bytes). The entries stay in coded order, matching Block's q[k]
            // with k in coded order.
            const int precision = body[p] >> 4, id = body[p] & 3;
            const size_t size = precision == 0 ? 64 : 128;
            if (p + 1 + size > body.size()) return false;
            for (int k = 0; k < 64; ++k)
                fQuant[id][k] =
                    precision == 0
                        ? body[p + 1 + k]
                        : static_cast<uint16_t>((body[p + 1 + 2 * k] << 8) | body[p + 2 + 2 * k]);
            p += 1 + size;
        }
        return true;
    }
    // Each table is a class/id byte, 16 length counts and then their symbols. A tail shorter than
    // 17 bytes is ignored.
    while (p + 17 <= body.size()) { // DHT
        const int cls = body[p] >> 4, id = body[p] & 3;
        const std::span<const uint8_t, 16> counts(body.data() + p + 1, 16);
        size_t total = 0;
        for (uint8_t n : counts)
            total += n;
        if (p + 17 + total > body.size()) return false;
        // Class 0 selects a DC table; any other class selects an AC table.
        TJpegHuffmanTable& table = cls == 0 ? fDc[id] : fAc[id];
        if (!table.Build(counts, body.subspan(p + 17, total))) return false;
        p += 17 + total;
    }
    return true;
}

// Produces the dequantised coefficients of one block in row-major order. dc carries the DC
// predictor from block to block within a restart interval.
bool TExtendedDecoder::Block(TJpegBitReader& bits, int32_t& dc, double coefficients[64]) {
    std::fill(coefficients, coefficients + 64, 0.0);
    const std::array<uint16_t, 64>& q = fQuant[fQuantTable];
    const int t = fDc[fDcTable].Decode(bits);
    // Bits reads at most 16 bits, so a larger DC category counts as damage.
    if (t < 0 || t > 16) return false;
    // The DC value is coded as a difference from the previous block's DC value.
    dc += ExtendJpegValue(bits.Bits(t), t);
    coefficients[0] = double(dc) * q[0];
    for (int k = 1; k < 64;) {
        const int rs = fAc[fAcTable].Decode(bits);
        if (rs < 0) return false;
        // The high nibble is the number of zero coefficients to skip; the low nibble is the size
        // of the value that follows.
        const int r = rs >> 4, s = rs & 15;
        if (s == 0) {
            // Size 0 with run 15 skips 16 zeros; size 0 with any other run ends the block.
            if (r != 15) break;
            k += 16;
            continue;
        }
        k += r;
        // A run that lands past the last coefficient is damage.
        if (k > 63) return false;
        coefficients[kZigZag[k]] = double(ExtendJpegValue(bits.Bits(s), s)) * q[k];
        ++k;
    }
    // The block fails if decoding it consumed the zero padding the reader adds at a marker.
    return !bits.Exhausted();
}

bool TExtendedDecoder::Scan(std::span<const uint8_t> body, size_t& position) {
    // The scan needs the frame header first, exactly one component, and a body of at least 6
    // bytes.
    if (!fHaveFrame || body.size() < 6 || body[0] != 1) return false;
    fDcTable = body[2] >> 4;
    fAcTable = body[2] & 3;
    // The AC id is masked to 0-3 and the DC id is range-checked, so both index the arrays safely.
    if (fDcTable > 3 || !fDc[fDcTable].Defined() || !fAc[fAcTable].Defined()) return false;
    TJpegBitReader bits(fData, position);
    const int w = fFrame.Width, h = fFrame.Height;
    const int blocksWide = (w + 7) / 8, blocksHigh = (h + 7) / 8;
    // At 12 bits the samples are clipped to 0-4095 and the level shift adds 2048.
    const int32_t maxValue = (1 << fPrecision) - 1;
    const double shift = 1 << (fPrecision - 1);
    int32_t dc = 0;
    double coefficients[64], samples[64];
    int64_t unit = 0;
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx, ++unit) {
            // With interval 4, the reader steps over a restart marker and the DC predictor resets
            // before blocks 4, 8, 12 and so on.
            if (fRestartInterval > 0 && unit > 0 && unit % fRestartInterval == 0) {
                bits.Restart();
                dc = 0;
            }
            if (!Block(bits, dc, coefficients)) return false;
            InverseDct(coefficients, samples);
            // Edge blocks are cut to the frame. Width 10 gives two block columns, and the second
            // writes only 2 pixel columns.
            for (int y = 0; y < 8 && by * 8 + y < h; ++y)
                for (int x = 0; x < 8 && bx * 8 + x < w; ++x) {
                    const auto v = static_cast<int32_t>(std::lround(samples[y * 8 + x] + shift));
                    fFrame.At(bx * 8 + x, by * 8 + y, 0) =
                        static_cast<uint32_t>(std::clamp(v, 0, maxValue));
                }
        }
    }
    // Hands back the offset of the marker after the entropy-coded data, so Decode resumes there.
    position = bits.Position();
    fDone = true;
    return true;
}

bool TExtendedDecoder::Decode() {
    // The stream must start with 0xFF 0xD8 (SOI).
    if (fData.size() < 4 || fData[0] != 0xFF || fData[1] != 0xD8) return false;
    size_t p = 2;
    while (p + 4 <= fData.size() && !fDone) {
        // Bytes that are not a marker, including repeated 0xFF fill bytes, are stepped over one at
        // a time.
        if (fData[p] != 0xFF || fData[p + 1] == 0xFF) {
            ++p;
            continue;
        }
        const uint8_t marker = fData[p + 1];
        p += 2;
        if (marker == 0xD9) break;
        // The big-endian segment length counts its own two bytes, so the body is length - 2 bytes.
        const size_t length = (size_t{fData[p]} << 8) | fData[p + 1];
        if (length < 2 || p + length > fData.size()) return false;
        const std::span<const uint8_t> body = fData.subspan(p + 2, length - 2);
        p += length;
        if (marker == 0xC0 || marker == 0xC1) {
            // Frame header layout: precision, height, width, component count at byte 5, then id,
            // sampling and quantisation table at byte 8 for the one component allowed.
            if (fHaveFrame || body.size() < 9 || body[5] != 1) return false;
            fPrecision = body[0];
            const int height = (body[1] << 8) | body[2];
            const int width = (body[3] << 8) | body[4];
            fQuantTable = body[8] & 3;
            if ((fPrecision != 8 && fPrecision != 12) || width == 0 || height == 0) return false;
            // A block takes two bits at least (a DC code and the end of block).
            if (!fFrame.Allocate(width, height, 1, fPrecision,
                                 EncodablePixels(static_cast<int64_t>(fData.size()), 256))) {
                return false;
            }
            fHaveFrame = true;
        } else if (marker == 0xDB || marker == 0xC4) {
            if (!Tables(marker, body)) return false;
        } else if (marker == 0xDD) {
            if (body.size() < 2) return false;
            // A restart interval of 0 turns restarts back off.
            fRestartInterval = (body[0] << 8) | body[1];
        } else if (marker == 0xDA) {
            if (!Scan(body, p)) return false;
        } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                   marker != 0xCC) {
            return false; // progressive, lossless or arithmetic coding
        }
    }
    // Returns true only if a scan was decoded. Reaching EOI or the end of data first gives false.
    return fDone;
}

} // namespace

// Starting after SOI, this hops from segment to segment and returns the first body byte of the
// first frame header. It returns 0 at a scan, at EOI, or at the end of data.
int JpegFramePrecision(std::span<const uint8_t> data) {
    size_t p = 2;
    while (p + 5 <= data.size()) {
        if (data[p] != 0xFF || data[p + 1] == 0xFF) {
            ++p;
            continue;
        }
        const uint8_t marker = data[p + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            return data[p + 4];
        }
        if (marker == 0xDA || marker == 0xD9) return 0;
        const size_t length = (size_t{data[p + 2]} << 8) | data[p + 3];
        // A length below 2 still advances 4 bytes, so the walk always moves forward.
        p += 2 + std::max<size_t>(length, 2);
    }
    return 0;
}

bool DecodeExtendedJpeg(std::span<const uint8_t> data, TDicomFrame& frame) {
    return TExtendedDecoder(data, frame).Decode();
}

} // namespace vellinor
