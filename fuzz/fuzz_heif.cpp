// libFuzzer target: the HEIF/AVIF reader (libheif with its HEVC and AV1
// decoders), and the AVIF writer on what it read.

#include "fuzz/LibraryCodecFuzzing.h"
#include "io/heif/HeifCodec.h"

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One reader serves both formats; the AVIF writer is the quicker one.
    FuzzLibraryCodec({data, size}, ".avif", [size](TIOParamsVals& params) {
        TAvifFields& avif = params.Group<TAvifFields>();
        avif.AvifSpeed = 9;
        avif.AvifBitDepth = (size & 1) != 0 ? 10 : 8;
    });
    return 0;
}
