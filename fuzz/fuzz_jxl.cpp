// libFuzzer target: the JPEG XL reader, and the writer on what it read.

#include "fuzz/LibraryCodecFuzzing.h"
#include "io/jxl/JxlCodec.h"

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzLibraryCodec({data, size}, ".jxl", [size](TIOParamsVals& params) {
        TJxlFields& jxl = params.Group<TJxlFields>();
        jxl.JxlEffort = 1;
        jxl.JxlLossless = (size & 1) != 0;
    });
    return 0;
}
