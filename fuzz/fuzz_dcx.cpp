// libFuzzer target: the DCX reader alone (every page index the input's
// length picks, parameters only as well), then the DCX writer on what was
// read.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "platform/BufferedStream.h"
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    TIEImageIO io;
    io.Params().SetFrameIndex(static_cast<int32_t>(size % 7) - 1);
    io.LoadBuffer(bytes, iofDCX);
    TIEBitmap& bitmap = *io.IEBitmap();
    if (!io.AbortFlag && !bitmap.IsVoid() &&
        static_cast<int64_t>(bitmap.Width()) * bitmap.Height() <= 250'000) {
        TCountingStream sink;
        io.SaveStreamByFormat(sink, iofDCX);
    }
    TSpanStream stream(bytes);
    io.ReadStreamParamsByFormat(stream, iofDCX);
    return 0;
}
