// The icon reader on arbitrary bytes, through the front end (which turns the
// returned mask into the alpha plane), for every entry the directory may
// name, and its parameters-only read.

#include "fuzz/CodecFuzzing.h"
#include "io/TIEImageIO.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min<size_t>(size, 256 * 1024);
    const std::span<const uint8_t> bytes(data, size);
    for (int index : {0, 1}) {
        TIEImageIO io;
        io.Params().IcoFrameIndex = index;
        io.Params().IcoBackground = MakeRGB(1, 2, 3);
        io.LoadBuffer(bytes, iofICO);
    }
    TIEImageIO params;
    TSpanStream stream(bytes);
    params.ReadStreamParamsByFormat(stream, iofICO);
    return 0;
}
