// The one list of built-in codecs: a static library drops objects nothing
// refers to, so codecs cannot register themselves. Each line declares and
// calls a Register...() function defined in the codec's own folder; adding a
// codec is adding its line (order is free: the registry and detection take
// their order from the codecs' declarations).

#include "io/ImageCodec.h"

// Declared here, at block scope, so that a codec needs no header in this file.
#define VELLINOR_BUILT_IN(RegisterFunction)                                                        \
    {                                                                                              \
        void RegisterFunction();                                                                   \
        RegisterFunction();                                                                        \
    }

namespace vellinor {

void RegisterBuiltInCodecs() {
    VELLINOR_BUILT_IN(RegisterBmpCodec);
    VELLINOR_BUILT_IN(RegisterPcxCodec);
    VELLINOR_BUILT_IN(RegisterDcxCodec);
    VELLINOR_BUILT_IN(RegisterJ2kCodecs);
    VELLINOR_BUILT_IN(RegisterGifCodec);
    VELLINOR_BUILT_IN(RegisterPngCodec);
    VELLINOR_BUILT_IN(RegisterJpegCodec);
    VELLINOR_BUILT_IN(RegisterTiffCodec);
    VELLINOR_BUILT_IN(RegisterIconCodecs);
    VELLINOR_BUILT_IN(RegisterDicomCodec);
    VELLINOR_BUILT_IN(RegisterMetafileCodecs);
    VELLINOR_BUILT_IN(RegisterWebpCodec);
    VELLINOR_BUILT_IN(RegisterHeifCodecs);
    VELLINOR_BUILT_IN(RegisterJxlCodec);
    VELLINOR_BUILT_IN(RegisterListedFormats);
}

} // namespace vellinor
