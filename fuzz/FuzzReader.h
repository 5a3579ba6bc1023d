// Turns a fuzzer's bytes into the numbers and strings of drawing commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vellinor {

class TFuzzReader {
public:
    TFuzzReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    bool Empty() const { return fAt >= fSize; }
    uint8_t Byte() { return fAt < fSize ? fData[fAt++] : 0; }
    int32_t Int() {
        // Mostly small numbers near the surface, sometimes anything at all.
        const uint8_t kind = Byte();
        if (kind < 200) return static_cast<int8_t>(Byte());
        if (kind < 250) return static_cast<int16_t>(Byte() | (Byte() << 8));
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return static_cast<int32_t>(v);
    }
    std::string Text(size_t longest) {
        const size_t n = Byte() % longest;
        std::string s;
        for (size_t i = 0; i < n && !Empty(); ++i)
            s.push_back(static_cast<char>(Byte()));
        return s;
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fAt = 0;
};

} // namespace vellinor
