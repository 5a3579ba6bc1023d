// The raw profile text format; see PngRawProfile.h.

#include "io/png/PngRawProfile.h"

#include <cstdio>
#include <cstdlib>

namespace vellinor {

// The count is right-aligned in eight characters: 300 bytes give five spaces and then "300". A
// line break goes before every 36 bytes, so each line holds 72 lowercase digits, and the text both
// starts and ends with a line break.
std::string RawProfileText(const std::string& name, std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char count[24];
    std::snprintf(count, sizeof count, "%8zu", bytes.size());
    std::string text = "\n" + name + "\n" + count;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 36 == 0) text += '\n';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text + "\n";
}

std::optional<std::vector<uint8_t>> RawProfileBytes(const std::string& text) {
    // "\n" name "\n" count, then the digits.
    size_t at = text.find_first_not_of('\n');
    if (at == std::string::npos) return std::nullopt;
    at = text.find('\n', at);
    if (at == std::string::npos) return std::nullopt;
    const char* start = text.c_str() + at;
    char* end = nullptr;
    // strtoull skips the line break and the padding spaces before the count.
    const unsigned long long count = std::strtoull(start, &end, 10);
    // A count larger than the whole text cannot be matched by its digits, so it is refused before
    // any memory is reserved.
    if (end == start || count > text.size()) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(count));
    int high = -1;
    // Digits are read in pairs, in either case, with line breaks, carriage returns and spaces
    // ignored. Reading stops once count bytes are made, so characters after them are never
    // checked.
    for (const char* p = end; *p != '\0' && bytes.size() < count; ++p) {
        if (*p == '\n' || *p == '\r' || *p == ' ') continue;
        int digit = -1;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (bytes.size() != count) return std::nullopt;
    return bytes;
}

} // namespace vellinor
