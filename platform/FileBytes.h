#pragma once
// A whole file read into memory.

#include <cstdint>
#include <string>
#include <vector>

namespace vellinor {

// The file's bytes; empty when it cannot be read (or is empty).
std::vector<uint8_t> FileBytes(const std::string& path);

} // namespace vellinor
