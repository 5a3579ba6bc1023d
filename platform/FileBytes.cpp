// Reading a whole file; see FileBytes.h.

#include "platform/FileBytes.h"

#include <algorithm>
#include <fstream>

namespace vellinor {

// Opens at the end so tellg gives the size; a failed open or read gives an empty vector, and a
// failed tellg gives size 0.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return {};
    return bytes;
}

} // namespace vellinor
