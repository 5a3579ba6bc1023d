#pragma once
// The "Raw profile type NAME" text chunks that ImageMagick and exiftool use
// to carry a profile in PNG: a line break, the name, the byte count, then the
// bytes as hex, 72 digits to a line.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vellinor {

std::string RawProfileText(const std::string& name, std::span<const uint8_t> bytes);

// The bytes of such a text; nullopt when it is not one (a count that does
// not match the digits, a character that is no hex digit).
std::optional<std::vector<uint8_t>> RawProfileBytes(const std::string& text);

} // namespace vellinor
