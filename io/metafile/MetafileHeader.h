#pragma once
// What a metafile says about itself before its records: kind, picture size
// and the coordinate frame its records draw in.

#include "platform/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vellinor {

// Pixels per inch of the screen that metafile sizes are given for.
constexpr int kMetafileScreenDpi = 96;

struct TMetafileInfo {
    bool Enhanced = false;
    // The picture's own size in screen pixels.
    int Width = 0;
    int Height = 0;
    // Windows metafiles: the logical rectangle the picture covers (from the
    // placeable header, or the window the records set), and where the
    // records start.
    TRect LogicalBounds;
    size_t RecordsAt = 0;
    // Enhanced metafiles: the picture frame in 0.01 mm and the reference
    // device's size in pixels and millimetres.
    TRect Frame;
    TSize DevicePixels;
    TSize DeviceMillimetres;
};

bool IsWindowsMetafile(std::span<const uint8_t> data);
bool IsEnhancedMetafile(std::span<const uint8_t> data);

// False when the data is neither kind or its header is unusable.
bool ReadMetafileInfo(std::span<const uint8_t> data, TMetafileInfo& info);

} // namespace vellinor
