// The coefficient path on arbitrary bytes: what the JPEG reader decoded is
// changed in a band of rows and saved keeping the other blocks. Under
// AddressSanitizer a longjmp of libjpeg that skipped a destructor shows as a
// leak.

#include "fuzz/CodecFuzzing.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/jpeg/JpegBlockPatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace vellinor;

namespace {

constexpr size_t kMaxInput = 32 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min(size, kMaxInput);
    const std::span<const uint8_t> bytes(data, size);
    ReadJpegSourceFacts(bytes);
    TIEImageIO io;
    io.LoadBuffer(bytes, iofJPEG);
    TIEBitmap& decoded = *io.IEBitmap();
    if (!WorthRewriting(io.AbortFlag, decoded)) return 0;
    TIEBitmap stamped;
    stamped.CopyFrom(decoded);
    // A mark: the middle rows inverted.
    const int packed = static_cast<int>(stamped.PackedRowBytes());
    for (int y = stamped.Height() / 3; y < stamped.Height() / 2; ++y) {
        uint8_t* row = stamped.Row(y);
        for (int i = 0; i < packed; ++i)
            row[i] = static_cast<uint8_t>(~row[i]);
    }
    PatchJpegBlocks({bytes, &decoded, &stamped});
    return 0;
}
