// libFuzzer target: the walk over a JPEG stream's markers that finds its
// start and its length, from every one of the first positions, and the
// marker list a read collects made ready for a save.

#include "io/TIEImageIO.h"
#include "io/TIOParamsVals.h"
#include "io/jpeg/JpegSavePreparation.h"
#include "io/jpeg/JpegStreamScan.h"
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    TSpanStream stream(bytes);
    for (int64_t at = 0; at < 4 && at < static_cast<int64_t>(size); ++at) {
        stream.Seek(at, TSeekOrigin::soBeginning);
        const int64_t start = FindJpegStart(stream);
        if (start < 0) continue;
        stream.Seek(start, TSeekOrigin::soBeginning);
        JpegStreamLength(stream);
    }
    // The markers a parameters-only read keeps, then their preparation.
    TIEImageIO io;
    stream.Seek(0, TSeekOrigin::soBeginning);
    io.ReadStreamParamsByFormat(stream, iofJPEG);
    if (!io.AbortFlag) PrepareJpegMarkers(io.Params());
    return 0;
}
