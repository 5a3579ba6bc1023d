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

#include <algorithm>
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
    // The codecs outside the identifier table are those of libraries whose
    // encoders (HEVC, AV1, JPEG XL) take a good part of a second a picture
    // under the sanitizers: they get a small copy, and only of files that
    // bring metadata, which is what their writers take from a hostile file.
    const std::span<const TIOFormatId> table = FixedRegistryOrder();
    const TIOParamsVals& brought = source.Params();
    const bool metadata = brought.HasExif || !brought.XmpPacket.empty() || brought.HasInputIcc();
    for (const TIECodec& codec : RegisteredCodecs()) {
        if (!codec.Write) continue;
        const bool library = std::find(table.begin(), table.end(), codec.FormatId) == table.end();
        if (library && !metadata) continue;
        TIEImageIO writer;
        writer.IEBitmap()->CopyFrom(picture);
        if (library) {
            TIEBitmap& small = *writer.IEBitmap();
            small.ChangeWidth(std::min(small.Width(), 48));
            small.ChangeHeight(std::min(small.Height(), 48));
        }
        writer.Params().AssignValues(source.Params());
        TCountingStream sink;
        writer.SaveStreamByFormat(sink, codec.FormatId);
    }
    return 0;
}
