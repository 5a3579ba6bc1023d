#pragma once
// The fuzz targets of the formats read through a library (WebP, HEIF/AVIF,
// JPEG XL): the reader through the front end, in 8 bits and in the native
// depth, the parameters-only read, and a small picture written back with the
// format's fastest settings and read again.

#include "fuzz/CodecFuzzing.h"
#include "io/TIEImageIO.h"
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace vellinor {

// The library's encoders are slow under the sanitizers: only small pictures
// go round.
inline bool SmallEnoughToEncode(TIEBitmap& bitmap) {
    return int64_t{bitmap.Width()} * bitmap.Height() <= 64 * 64;
}

inline void FuzzLibraryCodec(std::span<const uint8_t> bytes, const std::string& extension,
                             const std::function<void(TIOParamsVals&)>& fastestSettings) {
    const TIOFormatId format = TIEImageIO::SaveFormatOfExtension(extension);
    for (bool native : {false, true}) {
        TIEImageIO io;
        io.SetNativePixelFormat(native);
        io.LoadBuffer(bytes, format);
        TIEBitmap& bitmap = *io.IEBitmap();
        if (io.AbortFlag || bitmap.IsVoid() || !SmallEnoughToEncode(bitmap)) continue;
        fastestSettings(io.Params());
        TMemoryStream out;
        io.SaveStreamByFormat(out, format);
        if (io.AbortFlag) __builtin_trap(); // a picture we read must be writable
        TIEImageIO again;
        again.LoadBuffer(out.Data(), format);
        if (again.AbortFlag) __builtin_trap(); // and what we wrote readable
    }
    TIEImageIO params;
    params.ReadStreamParamsByFormat(*std::make_unique<TSpanStream>(bytes), format);
}

} // namespace vellinor
