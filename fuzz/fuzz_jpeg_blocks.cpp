// The coefficient path on arbitrary bytes: what the JPEG reader decoded is
// changed in a band of rows and saved keeping the other blocks, by the
// whole-picture patch and by the one-pass stream that decodes the band alone. Under
// AddressSanitizer a longjmp of libjpeg that skipped a destructor shows as a
// leak.

#include "fuzz/CodecFuzzing.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/jpeg/JpegBlockPatch.h"
#include "io/jpeg/JpegBlockStream.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace vellinor;

namespace {

constexpr size_t kMaxInput = 32 * 1024;

// The one-pass stream with a band of rows decoded, inverted and patched.
void PatchBandOnly(std::span<const uint8_t> bytes) {
    TMemoryStream out;
    TJpegBlockStream stream;
    if (!stream.Open(bytes, out)) return;
    int top = stream.Height() / 3, bottom = stream.Height() / 2 + 1;
    TIEBitmap original;
    if (!stream.DecodeRows(top, bottom, original)) return;
    TIEBitmap stamped;
    stamped.CopyFrom(original);
    const int packed = static_cast<int>(stamped.PackedRowBytes());
    for (int y = 0; y < stamped.Height(); ++y) {
        uint8_t* row = stamped.Row(y);
        for (int i = 0; i < packed; ++i)
            row[i] = static_cast<uint8_t>(~row[i]);
    }
    if (!stream.Patch(original, stamped, top) || !stream.Finish()) return;
    TIEBitmap dc;
    stream.DcPicture(dc);
}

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
    PatchBandOnly(bytes);
    return 0;
}
