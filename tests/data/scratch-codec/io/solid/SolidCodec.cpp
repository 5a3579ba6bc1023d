// "Solid colour" pictures (.sol): a size and one colour, plus a note. A
// scratch format that proves a codec is one folder and one registration line.
// File: "SOLIDCOL", width and height (32-bit little-endian), blue, green, red,
// the note's length (16-bit) and its bytes.

#include "image/TIEBitmap.h"
#include "io/IOGuards.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

namespace vellinor {

// Adds a codec for .sol files and registers it: RegisterSolidCodec fills a TIECodec with the
// probe, reader, writer, parameter fields and options control, then hands it to RegisterCodec.
// IsSolid recognises a file by its first eight bytes. ReadSolid parses a 19-byte head and the
// note, stores the note and size in the params and, unless only a preview is asked for, fills a
// 24-bit bitmap with the one colour. WriteSolid saves the colour of pixel (0, 0) in a 21-byte head
// followed by the note. The note passes between reader and writer through the TSolidFields group
// of TIOParamsVals.
constexpr TIOFormatId iofSolid = 1000;

namespace {

// Per-format values reached through params.Group<TSolidFields>(); ParamFields below exposes both
// by name.
struct TSolidFields {
    std::string SolidNote;
    int32_t SolidLevel = 5; // 0..9, shown on its options page
};

constexpr char kMagic[8] = {'S', 'O', 'L', 'I', 'D', 'C', 'O', 'L'};

bool IsSolid(TStream& stream) {
    char magic[8] = {};
    return stream.ReadExact(magic, 8) && std::memcmp(magic, kMagic, 8) == 0;
}

void ReadSolid(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
               TIEReadOptions& options) {
    // Magic (8) + width (4) + height (4) + three colour bytes = 19 bytes; the magic is checked
    // again because the reader need not be reached through the probe.
    uint8_t head[19] = {};
    if (!stream.ReadExact(head, sizeof head) || std::memcmp(head, kMagic, 8) != 0) {
        progress.Abort();
        return;
    }
    // Kept in 64 bits for SetupImage; the copies stored in params are cast down to 32 bits.
    const int64_t width = LoadLE32(head + 8);
    const int64_t height = LoadLE32(head + 12);
    const TRGB color{head[16], head[17], head[18]};
    uint8_t length[2] = {};
    if (!stream.ReadExact(length, 2)) {
        progress.Abort();
        return;
    }
    // The note length is 16-bit little-endian; e.g. bytes 0x05, 0x01 give 5 + 256 = 261.
    const std::vector<uint8_t> note = ReadBlock(stream, length[0] | (length[1] << 8));
    params.Group<TSolidFields>().SolidNote.assign(note.begin(), note.end());
    params.Width = static_cast<int32_t>(width);
    params.Height = static_cast<int32_t>(height);
    // A preview stops here with the note and size filled in, before any pixel memory is set up.
    if (options.Preview) return;
    // If SetupImage fails, the reader returns at once without filling anything.
    if (!SetupImage(bitmap, width, height, ie24RGB, progress)) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        // Each 24-bit row is filled as an array of TRGB, one per pixel.
        auto* row = reinterpret_cast<TRGB*>(bitmap.Row(y));
        std::fill(row, row + bitmap.Width(), color);
    }
}

void WriteSolid(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                TIOProgressRec& progress) {
    // Only pixel (0, 0) is saved; every other pixel is ignored.
    const TRGB color = bitmap.ReadAsRGB(0, 0);
    const std::string& note = params.Group<TSolidFields>().SolidNote;
    uint8_t head[21] = {};
    std::memcpy(head, kMagic, 8);
    StoreLE32(head + 8, static_cast<uint32_t>(bitmap.Width()));
    StoreLE32(head + 12, static_cast<uint32_t>(bitmap.Height()));
    head[16] = color.b;
    head[17] = color.g;
    head[18] = color.r;
    // The note is capped at 65535 bytes to fit the 16-bit length, so a longer note is cut.
    const size_t length = std::min<size_t>(note.size(), 0xFFFF);
    head[19] = static_cast<uint8_t>(length & 0xFF);
    head[20] = static_cast<uint8_t>(length >> 8);
    // A failure to write either the head or the note aborts the save.
    if (!stream.WriteExact(head, sizeof head) ||
        !stream.WriteExact(note.data(), static_cast<int64_t>(length))) {
        progress.Abort();
    }
}

} // namespace

void RegisterSolidCodec() {
    TIECodec codec;
    codec.FormatId = iofSolid;
    codec.Description = "Solid colour";
    codec.Extensions = "SOL";
    codec.SaveExtensions = {".sol"};
    codec.Probes = {{500, IsSolid}};
    codec.ParamFields = {TextField("SolidNote", &TSolidFields::SolidNote),
                         IntegerField("SolidLevel", &TSolidFields::SolidLevel, 0, 9)};
    codec.OptionsControls = {OptionsNumber(pfQuality, "&Level:", "SolidLevel", 0, 9, 5)};
    codec.WindowRank = 500;
    codec.MimeTypes = {"image/x-solid-colour"};
    codec.Read = ReadSolid;
    codec.Write = WriteSolid;
    codec.WriterTakesOnly24Or1 = true;
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
