// libFuzzer target: a file of any format, found by its content, read and
// then written in memory by every writer with the parameters it brought (a
// hostile file's resolutions, positions, page numbers, palettes and texts
// must not make a writer misbehave).

#include "image/TIEBitmap.h"
#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/TIEImageIO.h"
#include "platform/BufferedStream.h"
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    TIEImageIO source;
    source.LoadBuffer(bytes, iofUnknown);
    TIEBitmap& picture = *source.IEBitmap();
    if (source.AbortFlag || picture.IsVoid()) return 0;
    // Large pictures only spend the run's time.
    if (static_cast<int64_t>(picture.Width()) * picture.Height() > 250'000) return 0;
    for (const TIECodec& codec : RegisteredCodecs()) {
        if (!codec.Write) continue;
        TIEImageIO writer;
        writer.IEBitmap()->CopyFrom(picture);
        writer.Params().AssignValues(source.Params());
        TCountingStream sink;
        writer.SaveStreamByFormat(sink, codec.FormatId);
    }
    return 0;
}
