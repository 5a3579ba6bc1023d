#pragma once
// What the icon and cursor fuzz targets share: the reader through the front
// end (which turns the returned mask into the alpha plane), for the first
// two directory entries, and its parameters-only read.

#include "fuzz/CodecFuzzing.h"
#include "io/TIEImageIO.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vellinor {

inline void FuzzIconFormat(const uint8_t* data, size_t size, TIOFormatId format) {
    size = std::min<size_t>(size, 256 * 1024);
    const std::span<const uint8_t> bytes(data, size);
    for (int index : {0, 1}) {
        TIEImageIO io;
        io.Params().IcoFrameIndex = index;
        io.Params().CurFrameIndex = index;
        io.Params().IcoBackground = MakeRGB(1, 2, 3);
        io.Params().CurBackground = MakeRGB(1, 2, 3);
        io.LoadBuffer(bytes, format);
    }
    TIEImageIO params;
    TSpanStream stream(bytes);
    params.ReadStreamParamsByFormat(stream, format);
}

} // namespace vellinor
