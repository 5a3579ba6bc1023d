// The WMF and EMF player on arbitrary records: a small rendering of every
// input (the own size of a picture is whatever its header claims, which
// would only spend the run's time), with the alpha pass.

#include "fuzz/CodecFuzzing.h"
#include "image/TIEBitmap.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/metafile/MetafileCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min<size_t>(size, 256 * 1024);
    const std::span<const uint8_t> bytes(data, size);
    const int side = size > 0 ? 16 + data[size - 1] % 240 : 64;
    for (int height : {-1, side}) {
        TIEBitmap bitmap;
        TIOParamsVals params;
        bool abort = false;
        TIOProgressRec progress;
        progress.AbortFlagRef = &abort;
        ImportMetafile(bytes, side, height, true, clWhite, bitmap, params, progress);
    }
    return 0;
}
