// libFuzzer target: the TIFF reader through the front end (natively or
// expanded, another page and a SubIFD, turned upright), the parameters-only
// read, the input as an EXIF block; then the writer on what was read, with
// the compression the input suggests, and the reader on what was written.

#include "fuzz/CodecFuzzing.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/jpeg/ExifBlock.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace vellinor;

namespace {

// Longer inputs add nothing but time: the structure is in the first bytes.
constexpr size_t kMaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min(size, kMaxInput);
    const std::span<const uint8_t> bytes(data, size);
    const uint8_t pick = size > 0 ? data[size - 1] : 0;
    TIEImageIO io;
    io.SetNativePixelFormat((pick & 1) != 0);
    if (pick & 2) {
        io.Params().SetFrameIndex(1);
        io.Params().TiffSubIndex = 0;
    }
    io.Params().TiffAutoOrient = (pick & 4) != 0;
    io.LoadBuffer(bytes, iofTIFF);
    TIEBitmap& bitmap = *io.IEBitmap();
    if (WorthRewriting(io.AbortFlag, bitmap)) {
        static constexpr uint8_t kCompressions[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 6};
        const uint8_t compression = kCompressions[(pick >> 3) % 10];
        io.Params().TiffCompression = compression;
        TMemoryStream out;
        io.SaveStreamByFormat(out, iofTIFF);
        // What was read can be written (JPEG has size limits of its own).
        const bool jpeg = compression == 6 || compression == 7;
        if (io.AbortFlag && !jpeg) __builtin_trap();
        if (io.AbortFlag) return 0;
        TIEImageIO back;
        back.LoadBuffer(out.Data(), iofTIFF);
        if (back.AbortFlag) __builtin_trap();
    }
    TIEImageIO params;
    TSpanStream stream(bytes);
    params.ReadStreamParamsByFormat(stream, iofTIFF);

    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), bytes.begin(), bytes.end());
    TIOParamsVals exif;
    if (ParseExifBlock(block, exif)) BuildExifBlock(exif);
    return 0;
}
