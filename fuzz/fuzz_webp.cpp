// libFuzzer target: the WebP reader, and the writer on what it read.

#include "fuzz/LibraryCodecFuzzing.h"
#include "io/webp/WebpCodec.h"

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzLibraryCodec({data, size}, ".webp", [size](TIOParamsVals& params) {
        TWebpFields& webp = params.Group<TWebpFields>();
        webp.WebpMethod = 0;
        webp.WebpLossless = (size & 1) != 0;
    });
    return 0;
}
