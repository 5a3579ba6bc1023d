/*
 * Builds a lossless JPEG stream in memory. It writes start-of-image, one Huffman table, an
 * optional restart interval, a process-14 frame header and a single scan that carries every
 * component. Then come the entropy-coded differences and end-of-image. EncodeLosslessJpeg predicts
 * each sample from its neighbours and turns the difference into a 5-bit category code plus extra
 * bits. It hands these to TBitWriter, which packs bits most significant first into the same output
 * vector and stuffs a zero after each 0xFF byte. The writer is flushed before each restart marker
 * and at the end, so every marker starts on a byte boundary.
 */
#pragma once
// A minimal lossless JPEG (process 14) encoder for tests: one Huffman table
// giving every difference category a 5-bit code, any predictor, optional
// restart intervals, byte stuffing.

#include <cstdint>
#include <vector>

namespace vellinor::testing {

// Collects bits in fByte until eight are present; fCount is the number held, so it is 0 to 7
// between calls.
class TBitWriter {
public:
    explicit TBitWriter(std::vector<uint8_t>& out) : fOut(out) {}
    // Writes the low count bits of bits, highest first; e.g. Put(5, 3) appends 1, 0, 1.
    void Put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            fByte = static_cast<uint8_t>((fByte << 1) | ((bits >> i) & 1));
            if (++fCount == 8) Emit();
        }
    }
    // Pads the last byte with ones.
    void Flush() {
        // Each padding bit goes through Put and Emit, so a padded byte that comes out as 0xFF is
        // stuffed like any other.
        while (fCount != 0)
            Put(1, 1);
    }

private:
    void Emit() {
        fOut.push_back(fByte);
        // A zero after a data 0xFF keeps the decoder from reading it as the start of a marker.
        if (fByte == 0xFF) fOut.push_back(0x00);
        fByte = 0;
        fCount = 0;
    }
    std::vector<uint8_t>& fOut;
    uint8_t fByte = 0;
    int fCount = 0;
};

inline std::vector<uint8_t> EncodeLosslessJpeg(const std::vector<uint16_t>& samples, int width,
                                               int height, int components, int precision,
                                               int predictor, int restartInterval = 0) {
    std::vector<uint8_t> out = {0xFF, 0xD8};
    // Writes the marker, then a big-endian length that counts the body plus the two length bytes
    // themselves.
    auto segment = [&](uint8_t marker, const std::vector<uint8_t>& body) {
        out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8),
                               static_cast<uint8_t>(body.size() + 2)});
        out.insert(out.end(), body.begin(), body.end());
    };
    // Table class and id 0, then 17 codes of length 5 for symbols 0 to 16; the canonical code of
    // each category then equals the category itself, which is why the scan writes Put(category,
    // 5).
    std::vector<uint8_t> dht = {0x00};
    for (int length = 1; length <= 16; ++length)
        dht.push_back(length == 5 ? 17 : 0);
    for (uint8_t s = 0; s <= 16; ++s)
        dht.push_back(s);
    segment(0xC4, dht);
    if (restartInterval > 0) {
        segment(0xDD, {static_cast<uint8_t>(restartInterval >> 8),
                       static_cast<uint8_t>(restartInterval)});
    }
    // Frame header: precision, height, width, component count; each component then gets id c + 1,
    // sampling 1x1 and quantisation table 0.
    std::vector<uint8_t> sof = {static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8),
                                static_cast<uint8_t>(height),    static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(width),     static_cast<uint8_t>(components)};
    std::vector<uint8_t> sos = {static_cast<uint8_t>(components)};
    for (int c = 0; c < components; ++c) {
        sof.insert(sof.end(), {static_cast<uint8_t>(c + 1), 0x11, 0});
        sos.insert(sos.end(), {static_cast<uint8_t>(c + 1), 0x00});
    }
    // Scan tail: the predictor as start of selection, then end of selection 0 and point transform
    // 0.
    sos.insert(sos.end(), {static_cast<uint8_t>(predictor), 0, 0});
    segment(0xC3, sof);
    segment(0xDA, sos);

    // Samples are interleaved per pixel at index (y * width + x) * components + c.
    auto at = [&](int x, int y, int c) {
        return static_cast<int32_t>(samples[(static_cast<size_t>(y) * width + x) * components + c]);
    };
    TBitWriter bits(out);
    int intervalRow = 0, intervalColumn = 0, restarts = 0;
    // unit counts pixels over the whole image; with 1x1 sampling one pixel is one restart unit,
    // and unit > 0 keeps a marker from coming before the first pixel.
    int64_t unit = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++unit) {
            if (restartInterval > 0 && unit > 0 && unit % restartInterval == 0) {
                bits.Flush();
                // Markers cycle RST0 to RST7; the pixel at the restart becomes the new interval
                // start for prediction.
                out.insert(out.end(), {0xFF, static_cast<uint8_t>(0xD0 + restarts++ % 8)});
                intervalRow = y;
                intervalColumn = x;
            }
            for (int c = 0; c < components; ++c) {
                int32_t pred;
                // The first sample of the image or of a restart interval is predicted as
                // 2^(precision - 1), e.g. 128 at 8 bits; the rest of that row uses the left
                // neighbour, and column 0 uses the sample above.
                if (y == intervalRow && x == intervalColumn) {
                    pred = 1 << (precision - 1);
                } else if (y == intervalRow) {
                    pred = at(x - 1, y, c);
                } else if (x == 0) {
                    pred = at(x, y - 1, c);
                } else {
                    const int32_t ra = at(x - 1, y, c), rb = at(x, y - 1, c),
                                  rc = at(x - 1, y - 1, c);
                    const int32_t table[8] = {0,
                                              ra,
                                              rb,
                                              rc,
                                              ra + rb - rc,
                                              ra + ((rb - rc) >> 1),
                                              rb + ((ra - rc) >> 1),
                                              (ra + rb) / 2};
                    pred = table[predictor];
                }
                // The difference is taken modulo 65536 and mapped into -32768..32767; e.g. sample
                // 0 with prediction 32768 at 16 bits gives -32768.
                int32_t d = (at(x, y, c) - pred) & 0xFFFF;
                if (d >= 32768) d -= 65536;
                // -32768 is sent as category 16 with no extra bits.
                if (d == -32768) {
                    bits.Put(16, 5);
                    continue;
                }
                const uint32_t magnitude = static_cast<uint32_t>(d < 0 ? -d : d);
                // The category is the bit length of the magnitude, e.g. 5 gives 3.
                int category = 0;
                while ((magnitude >> category) != 0)
                    ++category;
                bits.Put(static_cast<uint32_t>(category), 5);
                if (category > 0) {
                    // Negative differences send the low bits of d + 2^category - 1: -5 at category
                    // 3 sends 2 (010), while 5 sends 101.
                    const int32_t extra = d < 0 ? d + (1 << category) - 1 : d;
                    bits.Put(static_cast<uint32_t>(extra), category);
                }
            }
        }
    }
    bits.Flush();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

} // namespace vellinor::testing
