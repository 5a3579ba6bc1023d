// libFuzzer target: the TIFF reader through the front end (natively and
// expanded, first page and second, a SubIFD), the parameters-only read, then
// the writer on what was read, with the compression the input suggests.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (int pass = 0; pass < 3; ++pass) {
        TIEImageIO io;
        io.SetNativePixelFormat(pass == 1);
        if (pass == 2) {
            io.Params().SetFrameIndex(1);
            io.Params().TiffSubIndex = 0;
        }
        io.LoadBuffer(bytes, iofTIFF);
        TIEBitmap& bitmap = *io.IEBitmap();
        if (io.AbortFlag || bitmap.IsVoid()) continue;
        if (static_cast<int64_t>(bitmap.Width()) * bitmap.Height() > 1'000'000) continue;
        static constexpr uint8_t kCompressions[] = {0, 1, 2, 3, 4, 5, 8, 9};
        io.Params().TiffCompression = kCompressions[size % 8];
        TMemoryStream out;
        io.SaveStreamByFormat(out, iofTIFF);
        // What was written reads again.
        TIEImageIO back;
        back.LoadBuffer(out.Data(), iofTIFF);
    }
    TIEImageIO params;
    TSpanStream stream(bytes);
    params.ReadStreamParamsByFormat(stream, iofTIFF);
    return 0;
}
