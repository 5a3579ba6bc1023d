// The DICOM reader on arbitrary bytes: the element walk, every pixel
// coding and the value mapping, for the first and a later frame.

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
    for (int frame : {0, 1}) {
        TIEImageIO io;
        io.Params().SetFrameIndex(frame);
        io.LoadBuffer(bytes, iofDICOM);
    }
    TIEImageIO params;
    TSpanStream stream(bytes);
    params.ReadStreamParamsByFormat(stream, iofDICOM);
    return 0;
}
