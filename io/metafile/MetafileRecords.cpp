/*
 * Implements the bounds-checked field readers of TMetafileRecord and the conversion of metafile
 * text to UTF-8. Each reader calls Has before loading. On a short record it clears the mutable
 * completeness flag and yields zero or an empty span, so a caller can read every field first and
 * check Complete once at the end. Both text converters decode characters and pass each code point
 * to AppendUtf8, which writes its UTF-8 bytes.
 */
#include "io/metafile/MetafileRecords.h"

#include "io/IOGuards.h"

#include <cstring>

namespace vellinor {

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes, choosing the length by range; for example 0xE9
// becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Windows-1252 at 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

} // namespace

uint8_t TMetafileRecord::U8(size_t at) const {
    // A read past the end returns zero and records the shortfall in the mutable flag, so const
    // readers can still report it.
    if (!Has(at, 1)) {
        fComplete = false;
        return 0;
    }
    return fBytes[at];
}

uint16_t TMetafileRecord::U16(size_t at) const {
    if (!Has(at, 2)) {
        fComplete = false;
        return 0;
    }
    return LoadLE16(fBytes.data() + at);
}

uint32_t TMetafileRecord::U32(size_t at) const {
    if (!Has(at, 4)) {
        fComplete = false;
        return 0;
    }
    return LoadLE32(fBytes.data() + at);
}

float TMetafileRecord::F32(size_t at) const {
    // The bits are copied into a float, so a field past the end reads as 0.0f.
    const uint32_t bits = U32(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::span<const uint8_t> TMetafileRecord::Bytes(size_t at, size_t count) const {
    if (!Has(at, count)) {
        fComplete = false;
        return {};
    }
    return fBytes.subspan(at, count);
}

std::string AnsiToUtf8(std::span<const uint8_t> text) {
    std::string out;
    for (uint8_t c : text) {
        if (c == 0) break;
        // Bytes 0x80..0x9F go through the table, and every other byte is its own code point.
        // Reading ends at the first zero byte or at the end of the span.
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
    }
    return out;
}

std::string Utf16ToUtf8(std::span<const uint8_t> text, size_t characters) {
    std::string out;
    // At most `characters` units are read, and never past the last whole 16-bit unit, so an odd
    // trailing byte is ignored.
    const size_t n = std::min(characters, text.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = LoadLE16(text.data() + 2 * i);
        if (c == 0) break;
        // A high surrogate followed by a low one joins into one code point and consumes both
        // units: D83D DE00 gives 0x1F600. A lone low surrogate, or a high one in the last unit,
        // becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            const uint32_t low = LoadLE16(text.data() + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace vellinor
