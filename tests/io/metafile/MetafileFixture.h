#pragma once
// Builds enhanced and Windows metafiles record by record.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vellinor::testing {

inline void Append32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Append16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// An enhanced metafile of width x height screen pixels, recorded on a
// reference device of the screen's 96 dots per inch: logical units are its
// pixels until a record maps them otherwise.
class TEmfFixture {
public:
    TEmfFixture(int32_t width, int32_t height) {
        std::vector<uint8_t> h;
        for (int32_t v : {0, 0, width - 1, height - 1}) // bounds
            Append32(h, static_cast<uint32_t>(v));
        const auto frame = [](int32_t pixels) {
            return static_cast<int32_t>((int64_t{pixels} * 2540 + 48) / 96); // 0.01 mm
        };
        for (int32_t v : {0, 0, frame(width), frame(height)})
            Append32(h, static_cast<uint32_t>(v));
        Append32(h, 0x464D4520); // " EMF"
        Append32(h, 0x10000);
        Append32(h, 0); // bytes, filled in by Bytes()
        Append32(h, 0); // records
        Append32(h, 0); // handles, reserved
        Append32(h, 0); // description
        Append32(h, 0);
        Append32(h, 0);                            // palette entries
        for (int32_t v : {9600, 9600, 2540, 2540}) // device pixels, millimetres
            Append32(h, static_cast<uint32_t>(v));
        Record(1, h);
    }
    void Record(uint32_t type, const std::vector<uint8_t>& body) {
        Append32(fBytes, type);
        Append32(fBytes, static_cast<uint32_t>(8 + body.size()));
        fBytes.insert(fBytes.end(), body.begin(), body.end());
    }
    void Record(uint32_t type, std::initializer_list<int32_t> words) {
        std::vector<uint8_t> body;
        for (int32_t w : words)
            Append32(body, static_cast<uint32_t>(w));
        Record(type, body);
    }
    std::vector<uint8_t> Bytes() {
        std::vector<uint8_t> out = fBytes;
        Append32(out, 14); // EMR_EOF
        Append32(out, 20);
        Append32(out, 0);
        Append32(out, 16);
        Append32(out, 20);
        const uint32_t size = static_cast<uint32_t>(out.size());
        std::memcpy(out.data() + 48, &size, 4);
        return out;
    }

private:
    std::vector<uint8_t> fBytes;
};

// A placeable Windows metafile over the logical rectangle (0, 0, w, h) at
// `inch` units per inch.
class TWmfFixture {
public:
    TWmfFixture(int16_t width, int16_t height, uint16_t inch) {
        Append32(fBytes, 0x9AC6CDD7);
        Append16(fBytes, 0);
        for (int16_t v : {int16_t(0), int16_t(0), width, height})
            Append16(fBytes, static_cast<uint16_t>(v));
        Append16(fBytes, inch);
        Append32(fBytes, 0);
        Append16(fBytes, 0); // checksum (not checked)
        Append16(fBytes, 1); // memory metafile
        Append16(fBytes, 9);
        Append16(fBytes, 0x0300);
        Append32(fBytes, 0);
        Append16(fBytes, 0);
        Append32(fBytes, 0);
        Append16(fBytes, 0);
    }
    void Record(uint16_t function, std::initializer_list<int> params) {
        Append32(fBytes, static_cast<uint32_t>(3 + params.size()));
        Append16(fBytes, function);
        for (int p : params)
            Append16(fBytes, static_cast<uint16_t>(p));
    }
    std::vector<uint8_t> Bytes() {
        std::vector<uint8_t> out = fBytes;
        Append32(out, 3);
        Append16(out, 0);
        return out;
    }

private:
    std::vector<uint8_t> fBytes;
};

} // namespace vellinor::testing
