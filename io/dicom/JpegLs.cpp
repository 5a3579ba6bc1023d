/*
 * Decodes JPEG-LS frames, lossless or near-lossless, into a TDicomFrame. TJpegLsDecoder::Decode
 * walks the marker segments in three roles. The frame header allocates the frame and records the
 * component ids, an LSE segment overrides the coding parameters, and each scan header resolves its
 * components and hands them to Scan. Scan completes the parameters, then drives a TScanDecoder
 * over a TLsBitReader line by line. It keeps two lines per component, each padded by one sample at
 * either end, and copies each finished line into the frame. Decode succeeds only when the scans
 * together covered every component.
 */
#include "io/dicom/JpegLs.h"

#include "io/IOGuards.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace vellinor {

namespace {

// Marker codes: kSOF55 is the JPEG-LS frame header and kLSE the preset-parameter segment.
enum : uint8_t { kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDRI = 0xDD, kSOF55 = 0xF7, kLSE = 0xF8 };

// Regular contexts are indexed by the absolute value of the folded gradient context; the two
// run-interruption contexts follow them, at 365 and 366.
constexpr int kRunContexts = 2;
constexpr int kRegularContexts = 365;
// Per run index, a 1 bit in RunLength stands for 1 << kJ[runIndex] samples, and a run that ends
// short codes its remainder in kJ[runIndex] bits.
constexpr int kJ[32] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,  2,  3,  3,  3,  3,
                        4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Bits of a JPEG-LS scan: after a 0xFF byte the next byte carries 7 bits; a
// 0xFF followed by a byte with its top bit set is a marker and ends the data.
class TLsBitReader {
public:
    TLsBitReader(std::span<const uint8_t> data, size_t position) : fData(data), fPos(position) {}

    uint32_t Bit() { return Bits(1); }
    // Bits are read one at a time, most significant first.
    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (fCount == 0) Fill();
            --fCount;
            v = (v << 1) | ((fByte >> fCount) & 1);
        }
        return v;
    }
    // A single zero byte past the data is accepted; a second one means the data ran out.
    bool Exhausted() const { return fPastEnd > 1; }
    size_t Position() const { return fPos; }

private:
    void Fill() {
        // After a 0xFF, a byte with its top bit set is a marker; reading stops before it and fPos
        // stays on the marker.
        if (fPos < fData.size() && !(fPrevFF && (fData[fPos] & 0x80) != 0)) {
            fByte = fData[fPos++];
            // After a 0xFF only the low 7 bits count, because reading starts at bit 6 and skips
            // the stuffed top bit.
            fCount = fPrevFF ? 7 : 8;
            fPrevFF = fByte == 0xFF;
            return;
        }
        // Past the data: zeros, counted.
        fByte = 0;
        fCount = 8;
        ++fPastEnd;
    }

    std::span<const uint8_t> fData;
    size_t fPos;
    uint8_t fByte = 0;
    int fCount = 0;
    bool fPrevFF = false;
    int fPastEnd = 0;
};

struct TContext {
    // Sums of up to RESET (65535) errors of up to 16 bits: beyond 32 bits.
    int64_t A = 0;
    int64_t B = 0;
    // C is the bias correction, kept in [-128, 127]; N counts the samples coded in this context.
    int32_t C = 0;
    int32_t N = 1;
    int32_t Nn = 0; // run interruption contexts
};

struct TParameters {
    int32_t MaxVal = 0;
    int32_t T1 = 0, T2 = 0, T3 = 0;
    // Zeros from an LSE segment mean that defaults apply; CompleteParameters fills them in.
    int32_t Reset = 64;
};

// A value outside [j, maxVal] becomes j, not the nearer bound: Clamp(5000, 3, 4095) gives 3.
int32_t Clamp(int32_t i, int32_t j, int32_t maxVal) {
    return i > maxVal || i < j ? j : i;
}

// The default thresholds of T.87 C.2.4.1.1 for whatever the stream left 0.
void CompleteParameters(TParameters& p, int precision, int near) {
    // A MaxVal of 0 becomes the full range of the precision, for example 4095 at 12 bits.
    if (p.MaxVal <= 0) p.MaxVal = (1 << precision) - 1;
    if (p.Reset <= 0) p.Reset = 64;
    const int32_t maxVal = p.MaxVal;
    int32_t t1, t2, t3;
    if (maxVal >= 128) {
        // For MaxVal 4095 and near 0, factor = 4223 / 256 = 16, which gives T1 18, T2 67 and T3
        // 276.
        const int32_t factor = (std::min(maxVal, 4095) + 128) / 256;
        t1 = Clamp(factor * (3 - 2) + 2 + 3 * near, near + 1, maxVal);
        t2 = Clamp(factor * (7 - 3) + 3 + 5 * near, t1, maxVal);
        t3 = Clamp(factor * (21 - 4) + 4 + 7 * near, t2, maxVal);
    } else {
        // For MaxVal 127, factor is 2 and T1 = max(2, 1) = 2.
        const int32_t factor = 256 / (maxVal + 1);
        t1 = Clamp(std::max(2, 3 / factor + 3 * near), near + 1, maxVal);
        t2 = Clamp(std::max(3, 7 / factor + 5 * near), t1, maxVal);
        t3 = Clamp(std::max(4, 21 / factor + 7 * near), t2, maxVal);
    }
    if (p.T1 <= 0) p.T1 = t1;
    if (p.T2 <= 0) p.T2 = t2;
    if (p.T3 <= 0) p.T3 = t3;
}

class TScanDecoder {
public:
    TScanDecoder(TLsBitReader& bits, const TParameters& p, int near, int width)
        : fBits(bits), fP(p), fNear(near), fWidth(width) {
        // fRange is the number of quantised error values. Near 0 gives MaxVal + 1; MaxVal 255 with
        // near 2 gives 259 / 5 + 1 = 52. fQbpp is the number of bits needed to hold fRange.
        fRange = (p.MaxVal + 2 * near) / (2 * near + 1) + 1;
        int bits_ = 0;
        while ((1 << bits_) < fRange)
            ++bits_;
        fQbpp = bits_;
        int bpp = 0;
        while ((1 << bpp) < p.MaxVal + 1)
            ++bpp;
        bpp = std::max(2, bpp);
        // The Golomb code limit: 32 at 8 bits, 48 at 12 bits, 64 at 16 bits.
        fLimit = 2 * (bpp + std::max(8, bpp));
        // Each context's A starts at max(2, (RANGE + 32) / 64), which is 64 for a range of 4096.
        const int32_t a = std::max(2, (fRange + 32) / 64);
        for (TContext& c : fContexts)
            c.A = a;
    }

    // Decodes one line; prev and cur hold width + 2 samples (one either side).
    bool Line(std::vector<int32_t>& prev, std::vector<int32_t>& cur, int& runIndex);
    // Decodes one line of every component, their samples interleaved pixel
    // by pixel (the contexts shared; a run only where every component is
    // flat, counting whole pixels).
    bool PixelLine(std::vector<std::vector<int32_t>>& prev, std::vector<std::vector<int32_t>>& cur,
                   int& runIndex);

private:
    // Maps a gradient to -4..4. Differences within ±near count as 0, and the thresholds T1-T3
    // bound the other steps.
    int Quantize(int32_t d) const {
        if (d <= -fP.T3) return -4;
        if (d <= -fP.T2) return -3;
        if (d <= -fP.T1) return -2;
        if (d < -fNear) return -1;
        if (d <= fNear) return 0;
        if (d < fP.T1) return 1;
        if (d < fP.T2) return 2;
        if (d < fP.T3) return 3;
        return 4;
    }
    // Undoes the modulo reduction and then clips. For example, with near 0 and MaxVal 255, -3
    // becomes 253.
    int32_t Fix(int32_t value) const {
        if (value < -fNear) {
            value += fRange * (2 * fNear + 1);
        } else if (value > fP.MaxVal + fNear) {
            value -= fRange * (2 * fNear + 1);
        }
        return std::clamp(value, 0, fP.MaxVal);
    }
    // A limited-length Golomb code with parameter k. The unary part is at
    // most limit - qbpp - 1 zeros (the escape): up to 47 at 16 bits.
    bool Value(int k, int limit, int32_t& value) {
        // Counts leading zeros. Reaching the escape length means the next qbpp bits hold value -
        // 1.
        int high = 0;
        while (fBits.Bit() == 0) {
            if (++high > limit - fQbpp - 1 || fBits.Exhausted()) return false;
        }
        if (high >= limit - (fQbpp + 1)) {
            value = static_cast<int32_t>(fBits.Bits(fQbpp)) + 1;
        } else {
            // Otherwise value = high * 2^k plus k low bits; k = 2, high 3 and bits 01 give 13.
            value = k == 0 ? high : (high << k) + static_cast<int32_t>(fBits.Bits(k));
        }
        return !fBits.Exhausted();
    }
    // Errors are reduced modulo the range before coding: a larger one is damage.
    bool MappedErrorPossible(int32_t mapped) const { return mapped <= 2 * fRange + 1; }
    bool Regular(int32_t qs, int32_t ra, int32_t rb, int32_t rc, int32_t& sample);
    bool Run(std::vector<int32_t>& prev, std::vector<int32_t>& cur, int& x, int& runIndex);
    // The length of a run from x (at most to the line's end), in samples or pixels.
    bool RunLength(int x, int& runIndex, int& count);
    bool PixelRun(std::vector<std::vector<int32_t>>& prev, std::vector<std::vector<int32_t>>& cur,
                  int& x, int& runIndex);
    // type: 1 or 0 as the neighbours say; -1 to choose by them.
    bool Interruption(int32_t ra, int32_t rb, int runIndex, int32_t& sample, int type = -1);

    TLsBitReader& fBits;
    const TParameters& fP;
    int fNear;
    int fWidth;
    int32_t fRange = 0;
    int fQbpp = 0;
    int fLimit = 0;
    std::array<TContext, kRegularContexts + kRunContexts> fContexts{};
};

bool TScanDecoder::Regular(int32_t qs, int32_t ra, int32_t rb, int32_t rc, int32_t& sample) {
    const int32_t sign = qs < 0 ? -1 : 1;
    // A negative context uses the same statistics as its mirror, with the error sign flipped.
    TContext& ctx = fContexts[static_cast<size_t>(std::abs(qs))];
    int k = 0;
    // k is the smallest value with N * 2^k >= A, capped at 24. For N 4 and A 20, k is 3.
    while ((int64_t{ctx.N} << k) < ctx.A && k < 24)
        ++k;
    int32_t px;
    // Median edge prediction from the left (a), above (b) and above-left (c) samples.
    if (rc >= std::max(ra, rb)) {
        px = std::min(ra, rb);
    } else if (rc <= std::min(ra, rb)) {
        px = std::max(ra, rb);
    } else {
        px = ra + rb - rc;
    }
    px = std::clamp(px + sign * ctx.C, 0, fP.MaxVal);
    int32_t mapped;
    if (!Value(k, fLimit, mapped) || !MappedErrorPossible(mapped)) return false;
    // Even mapped values 2e give e and odd values 2e + 1 give -e - 1, so 4 gives 2 and 5 gives -3.
    int32_t error = (mapped & 1) != 0 ? -(mapped >> 1) - 1 : mapped >> 1;
    // With k = 0 and a negative bias, lossless coding swaps the mapping.
    if (fNear == 0 && k == 0 && 2 * ctx.B <= -ctx.N) error = -error - 1;
    ctx.A += std::abs(error);
    ctx.B += error * (2 * fNear + 1);
    // Halving at the reset count keeps the statistics weighted toward recent samples.
    if (ctx.N == fP.Reset) {
        ctx.A >>= 1;
        ctx.B >>= 1;
        ctx.N >>= 1;
    }
    ++ctx.N;
    // Keeps B within (-N, 0] and moves C one step toward the bias, staying within [-128, 127].
    if (ctx.B + ctx.N <= 0) {
        ctx.B += ctx.N;
        if (ctx.B <= -ctx.N) ctx.B = -ctx.N + 1;
        if (ctx.C > -128) --ctx.C;
    } else if (ctx.B > 0) {
        ctx.B -= ctx.N;
        if (ctx.B > 0) ctx.B = 0;
        if (ctx.C < 127) ++ctx.C;
    }
    // The error is scaled by 2 * near + 1, signed by the context, added to the prediction, and
    // brought back into range.
    sample = Fix(px + sign * error * (2 * fNear + 1));
    return true;
}

bool TScanDecoder::Interruption(int32_t ra, int32_t rb, int runIndex, int32_t& sample, int type) {
    // Type 1 (a and b within near) predicts from a; type 0 predicts from b, adjusted toward a.
    if (type < 0) type = std::abs(ra - rb) <= fNear ? 1 : 0;
    TContext& ctx = fContexts[static_cast<size_t>(kRegularContexts + type)];
    // The Golomb parameter for interruptions uses A, plus N / 2 for type 1.
    const int64_t temp = type == 0 ? ctx.A : ctx.A + (ctx.N >> 1);
    int k = 0;
    while ((int64_t{ctx.N} << k) < temp && k < 24)
        ++k;
    int32_t mapped;
    // Interruption codes use a limit reduced by kJ[runIndex] + 1.
    if (!Value(k, fLimit - kJ[runIndex] - 1, mapped) || !MappedErrorPossible(mapped)) return false;
    const int32_t t = mapped + type;
    const int32_t map = t & 1;
    const int32_t magnitude = (t + map) / 2;
    // The low bit of mapped + type gives the sign, read relative to how often this context's
    // errors were negative.
    const bool negative = (k != 0 || 2 * ctx.Nn >= ctx.N) == (map != 0);
    const int32_t error = negative ? -magnitude : magnitude;
    if (error < 0) ++ctx.Nn;
    // A grows by (mapped + 1 - type) / 2, not by the error's magnitude.
    ctx.A += (mapped + 1 - type) >> 1;
    if (ctx.N == fP.Reset) {
        ctx.A >>= 1;
        ctx.N >>= 1;
        ctx.Nn >>= 1;
    }
    ++ctx.N;
    if (type == 1) {
        sample = Fix(ra + error * (2 * fNear + 1));
    } else {
        const int32_t sign = rb - ra < 0 ? -1 : 1;
        sample = Fix(rb + sign * error * (2 * fNear + 1));
    }
    return true;
}

bool TScanDecoder::RunLength(int x, int& runIndex, int& count) {
    // left is the number of samples or pixels to the end of the line.
    const int left = fWidth - x;
    count = 0;
    // Each 1 bit adds a step of 1 << kJ[runIndex], cut at the line's end, and raises runIndex
    // after a full step. A 0 bit ends the run and is followed by the remainder bits.
    while (fBits.Bit() == 1) {
        if (fBits.Exhausted()) return false;
        const int step = std::min(1 << kJ[runIndex], left - count);
        count += step;
        if (step == (1 << kJ[runIndex]) && runIndex < 31) ++runIndex;
        if (count == left) break;
    }
    // A run that reaches the line's end carries no 0 bit and no remainder.
    if (count != left) count += kJ[runIndex] > 0 ? static_cast<int>(fBits.Bits(kJ[runIndex])) : 0;
    return count <= left && !fBits.Exhausted();
}

bool TScanDecoder::Run(std::vector<int32_t>& prev, std::vector<int32_t>& cur, int& x,
                       int& runIndex) {
    // cur is offset by one, so cur[x] is the sample left of x.
    const int32_t ra = cur[static_cast<size_t>(x)]; // the sample to the left
    int count = 0;
    if (!RunLength(x, runIndex, count)) return false;
    for (int i = 0; i < count; ++i)
        cur[static_cast<size_t>(x + 1 + i)] = ra;
    x += count;
    // A run ending at the line's end has no interruption sample.
    if (x == fWidth) return true;
    // The sample that ended the run.
    int32_t sample;
    if (!Interruption(ra, prev[static_cast<size_t>(x + 1)], runIndex, sample)) return false;
    cur[static_cast<size_t>(x + 1)] = sample;
    // The run index steps back by one after each interruption.
    if (runIndex > 0) --runIndex;
    ++x;
    return true;
}

bool TScanDecoder::Line(std::vector<int32_t>& prev, std::vector<int32_t>& cur, int& runIndex) {
    // Edges: left of the first sample is the sample above it, right of the
    // last sample above is that sample again.
    cur[0] = prev[1];
    prev[static_cast<size_t>(fWidth + 1)] = prev[static_cast<size_t>(fWidth)];
    int x = 0;
    while (x < fWidth) {
        const size_t i = static_cast<size_t>(x + 1);
        const int32_t ra = cur[i - 1], rb = prev[i], rc = prev[i - 1], rd = prev[i + 1];
        const int q1 = Quantize(rd - rb), q2 = Quantize(rb - rc), q3 = Quantize(rc - ra);
        // The context ranges over -364..364; for example, q = (1, 0, -2) gives 9 * 9 - 2 = 79.
        const int32_t qs = (q1 * 9 + q2) * 9 + q3;
        if (qs == 0) {
            // Flat surroundings: a run of the left sample's value.
            if (!Run(prev, cur, x, runIndex)) return false;
            continue;
        }
        int32_t sample;
        if (!Regular(qs, ra, rb, rc, sample)) return false;
        cur[i] = sample;
        ++x;
    }
    return true;
}

bool TScanDecoder::PixelRun(std::vector<std::vector<int32_t>>& prev,
                            std::vector<std::vector<int32_t>>& cur, int& x, int& runIndex) {
    int count = 0;
    if (!RunLength(x, runIndex, count)) return false;
    // Each component repeats its own left sample over the run.
    for (auto& line : cur) {
        const int32_t ra = line[static_cast<size_t>(x)];
        std::fill_n(line.begin() + x + 1, count, ra);
    }
    x += count;
    if (x == fWidth) return true;
    // Each sample of the pixel that ended the run, as type 0 (the way
    // CharLS, which writes most such files, codes them).
    for (size_t c = 0; c < cur.size(); ++c) {
        const int32_t ra = cur[c][static_cast<size_t>(x)], rb = prev[c][static_cast<size_t>(x + 1)];
        int32_t sample;
        if (!Interruption(ra, rb, runIndex, sample, 0)) return false;
        cur[c][static_cast<size_t>(x + 1)] = sample;
    }
    if (runIndex > 0) --runIndex;
    ++x;
    return true;
}

bool TScanDecoder::PixelLine(std::vector<std::vector<int32_t>>& prev,
                             std::vector<std::vector<int32_t>>& cur, int& runIndex) {
    for (size_t c = 0; c < cur.size(); ++c) {
        cur[c][0] = prev[c][1];
        prev[c][static_cast<size_t>(fWidth + 1)] = prev[c][static_cast<size_t>(fWidth)];
    }
    // The context of the current pixel for each component, reused by Regular when the pixel is not
    // flat.
    std::vector<int32_t> contexts(cur.size());
    int x = 0;
    while (x < fWidth) {
        const size_t i = static_cast<size_t>(x + 1);
        bool flat = true;
        for (size_t c = 0; c < cur.size(); ++c) {
            const int32_t ra = cur[c][i - 1], rb = prev[c][i], rc = prev[c][i - 1],
                          rd = prev[c][i + 1];
            contexts[c] = (Quantize(rd - rb) * 9 + Quantize(rb - rc)) * 9 + Quantize(rc - ra);
            flat = flat && contexts[c] == 0;
        }
        if (flat) {
            if (!PixelRun(prev, cur, x, runIndex)) return false;
            continue;
        }
        for (size_t c = 0; c < cur.size(); ++c) {
            int32_t sample;
            if (!Regular(contexts[c], cur[c][i - 1], prev[c][i], prev[c][i - 1], sample)) {
                return false;
            }
            cur[c][i] = sample;
        }
        ++x;
    }
    return true;
}

struct TScanHeader {
    std::vector<int> Components; // indices into the frame's components
    int Near = 0;
    int Interleave = 0;
};

class TJpegLsDecoder {
public:
    TJpegLsDecoder(std::span<const uint8_t> data, TDicomFrame& frame)
        : fData(data), fFrame(frame) {}
    bool Decode();

private:
    bool Scan(const TScanHeader& scan, size_t& position);

    std::span<const uint8_t> fData;
    TDicomFrame& fFrame;
    // Component ids in frame-header order; a scan's ids are looked up here to find component
    // indices.
    std::vector<uint8_t> fComponentIds;
    int fPrecision = 0;
    // Parameters from an LSE segment; zeros where none was given.
    TParameters fPreset;
    bool fHaveFrame = false;
    // Marks which components a scan has decoded, for the final check in Decode.
    std::vector<bool> fDecoded; // per component
};

bool TJpegLsDecoder::Decode() {
    if (fData.size() < 4 || fData[0] != 0xFF || fData[1] != kSOI) return false;
    size_t p = 2;
    bool ok = true;
    while (p + 4 <= fData.size() && ok) {
        if (fData[p] != 0xFF) {
            ++p;
            continue;
        }
        const uint8_t marker = fData[p + 1];
        // Repeated 0xFF bytes before a marker are fill bytes.
        if (marker == 0xFF) {
            ++p;
            continue;
        }
        p += 2;
        if (marker == kEOI) break;
        const size_t length = (size_t{fData[p]} << 8) | fData[p + 1];
        if (length < 2 || p + length > fData.size()) return false;
        const std::span<const uint8_t> body = fData.subspan(p + 2, length - 2);
        p += length;
        if (marker == kSOF55) {
            if (fHaveFrame || body.size() < 6) return false;
            fPrecision = body[0];
            const int height = (body[1] << 8) | body[2];
            const int width = (body[3] << 8) | body[4];
            const int count = body[5];
            // Precision must be 2-16, and the body must hold 3 bytes for each component.
            if (fPrecision < 2 || fPrecision > 16 || count == 0 || body.size() < 6 + 3u * count) {
                return false;
            }
            for (int i = 0; i < count; ++i) {
                // Every component must have 1x1 sampling factors.
                if (body[7 + 3 * i] != 0x11) return false; // subsampled components
                fComponentIds.push_back(body[6 + 3 * i]);
            }
            // Runs code many samples per bit; beyond 256 per byte no real
            // picture goes.
            if (!fFrame.Allocate(width, height, count, fPrecision,
                                 EncodablePixels(static_cast<int64_t>(fData.size()), 256))) {
                return false;
            }
            fDecoded.assign(static_cast<size_t>(count), false);
            fHaveFrame = true;
        } else if (marker == kLSE) {
            if (body.empty()) return false;
            if (body[0] != 1) return false; // mapping tables are not read here
            if (body.size() < 11) return false;
            // The big-endian 16-bit values that follow the LSE type byte.
            fPreset.MaxVal = (body[1] << 8) | body[2];
            fPreset.T1 = (body[3] << 8) | body[4];
            fPreset.T2 = (body[5] << 8) | body[6];
            fPreset.T3 = (body[7] << 8) | body[8];
            fPreset.Reset = (body[9] << 8) | body[10];
        } else if (marker == kDRI) {
            // Only a restart interval of 0 is accepted.
            if (body.size() >= 2 && ((body[0] << 8) | body[1]) != 0) return false;
        } else if (marker == kSOS) {
            if (!fHaveFrame || body.empty()) return false;
            TScanHeader scan;
            const int count = body[0];
            // The scan body holds 2 bytes per component, then NEAR, the interleave mode and one
            // more byte.
            if (body.size() < 1 + 2u * count + 3) return false;
            for (int i = 0; i < count; ++i) {
                const auto it =
                    std::find(fComponentIds.begin(), fComponentIds.end(), body[1 + 2 * i]);
                // Each component's mapping-table byte must be 0.
                if (it == fComponentIds.end() || body[2 + 2 * i] != 0) return false;
                scan.Components.push_back(static_cast<int>(it - fComponentIds.begin()));
            }
            scan.Near = body[1 + 2 * count];
            scan.Interleave = body[2 + 2 * count];
            // Scan moves p to the marker after the entropy-coded data. A failed scan ends the
            // loop, and Decode returns false.
            ok = Scan(scan, p);
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) {
            return false; // a frame of another JPEG process
        }
    }
    return ok && fHaveFrame &&
           std::all_of(fDecoded.begin(), fDecoded.end(), [](bool d) { return d; });
}

bool TJpegLsDecoder::Scan(const TScanHeader& scan, size_t& position) {
    const int count = static_cast<int>(scan.Components.size());
    // Interleave 0 allows one component per scan, 1 interleaves by line, and 2 interleaves by
    // pixel.
    if (scan.Interleave > 2 || (scan.Interleave == 0 && count != 1)) return false;
    TParameters p = fPreset;
    // A preset MaxVal that does not fit the precision falls back to the default.
    if (p.MaxVal <= 0 || p.MaxVal >= (1 << fPrecision)) p.MaxVal = 0;
    CompleteParameters(p, fPrecision, scan.Near);
    // NEAR may be at most half of MaxVal, and never more than 255.
    if (scan.Near > std::min(255, p.MaxVal / 2)) return false;
    const int w = fFrame.Width, h = fFrame.Height;
    TLsBitReader bits(fData, position);
    TScanDecoder decoder(bits, p, scan.Near, w);
    // Two lines per component; contexts are shared, run indices are not.
    std::vector<std::vector<int32_t>> previous(static_cast<size_t>(count),
                                               std::vector<int32_t>(static_cast<size_t>(w) + 2, 0));
    std::vector<std::vector<int32_t>> current = previous;
    // Each component has its own run index; pixel-interleaved scans use only runIndex[0].
    std::vector<int> runIndex(static_cast<size_t>(count), 0);
    const bool pixelInterleaved = scan.Interleave == 2 && count > 1;
    for (int y = 0; y < h; ++y) {
        // In pixel mode PixelLine decodes every component's line at once, and the inner loop only
        // copies and swaps.
        if (pixelInterleaved && !decoder.PixelLine(previous, current, runIndex[0])) return false;
        for (int c = 0; c < count; ++c) {
            if (!pixelInterleaved && !decoder.Line(previous[c], current[c], runIndex[c])) {
                return false;
            }
            const int component = scan.Components[c];
            for (int x = 0; x < w; ++x)
                fFrame.At(x, y, component) = static_cast<uint32_t>(current[c][x + 1]);
            // The swap turns the line just decoded into the previous line and reuses the old
            // buffer for the next one.
            std::swap(previous[c], current[c]);
        }
    }
    position = bits.Position();
    // Only the components of a completed scan are marked as decoded.
    for (int component : scan.Components)
        fDecoded[static_cast<size_t>(component)] = true;
    return true;
}

} // namespace

bool DecodeJpegLs(std::span<const uint8_t> data, TDicomFrame& frame) {
    return TJpegLsDecoder(data, frame).Decode();
}

} // namespace vellinor
