#pragma once
// How a codec plugs into the I/O front end. Each codec states every fact about
// its format in one TIECodec, filled by its own Register...Codec() function in
// its folder: the registry row (description, extensions, options page), the
// save extensions, its content probes with their ranks in the detection order,
// its parameter group as named fields, its corpus folders and fuzz target, and
// its routines. The registry, the save table, content detection, `vellinor-cli
// info`/`--set`, the conformance list and the fuzz seeds are all derived from
// the registered codecs. io/BuiltInCodecs.cpp calls the Register functions from
// its one list: adding a codec = one folder io/<codec>/ plus one line there.
//
// The front end's per-format skeletons (TIEImageIO) do the common work around
// a codec: the abort flag and progress record, ResetInfo, opening the file
// (read through an 8192-byte TBufferedReadStream), dropping the target's alpha
// plane before a read and turning a returned AlphaMask into the alpha plane
// after it, resolution defaults, FileName/FileFormat, the view's refresh, the
// conversion to ie24RGB for writers that take only ie24RGB or ie1g, the stream
// headers, and the temporary file of a save.
//
// Codec routines follow the calling convention of TIOProgressRec.h: start at
// the stream's current position, fail by progress.Abort() and return, never
// throw (the JPEG glue's EIEJpegException and the PNG writer's
// EInvalidGraphic excepted: the front end's saves turn them into a failure
// with their message), and size every allocation with io/IOGuards.h.

#include "io/IOFormats.h"
#include "io/OptionsControls.h"
#include "io/ParamFields.h"
#include "platform/Color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vellinor {

class TIEBitmap;
class TIEMask;
class TIOParamsVals;
class TStream;
struct TIOProgressRec;

// What the front end tells a reader beyond the common arguments, and what a
// reader hands back.
struct TIEReadOptions {
    // Parameters only (ReadFileParams...): no pixels, bitmap untouched.
    bool Preview = false;
    // Bytes from the start position to the end of the stream.
    int64_t StreamSize = 0;
    // The file being read, when the front end opened one (empty for streams).
    std::string FileName;
    // The I/O object's background colour (metafile rendering).
    TColor Background = 0;
    // Out: an 8-bit mask (255 = opaque) that becomes the bitmap's alpha plane.
    std::unique_ptr<TIEMask> AlphaMask;
};

using TIEReadProc = std::function<void(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                       TIOProgressRec& progress, TIEReadOptions& options)>;
using TIEWriteProc = std::function<void(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                        TIOProgressRec& progress)>;
// A content test starting at the stream's position; the caller restores the
// position afterwards.
using TIEProbeProc = std::function<bool(TStream& stream)>;

// One content test and its place in the detection order: lower ranks run
// first, and the first test that accepts decides (FormatDetection.h lists the
// ranks of the built-in tests).
struct TIEProbe {
    int Rank = 0;
    TIEProbeProc Accepts;
};

struct TIECodec {
    TIOFormatId FormatId = iofUnknown;

    // The registry row (TIEFileFormatInfo).
    std::string Description;
    std::string Extensions; // upper case, no dot, ";"-separated
    // The options page bit: the built-in pages' bits are fixed; a codec that
    // declares OptionsControls is given the next free bit at registration.
    TIOPreviewsPages OptionsPage = 0;
    // The controls of the codec's own options page (its caption is
    // OptionsCaption, or Description), each bound to one of ParamFields.
    std::string OptionsCaption;
    std::vector<TPreviewsField> OptionsControls;
    // Lower-case names with their dot that SaveFile writes with this format.
    std::vector<std::string> SaveExtensions;

    std::vector<TIEProbe> Probes;

    // The format's place in the window (0: not shown there). The file list
    // shows files of every ranked format that reads; the save dialog and the
    // batch window have a row for every ranked format that writes; both in
    // rank order.
    int WindowRank = 0;
    std::string SaveFilterCaption; // the save dialog's row ("" : Description)
    std::string ShortName;         // the batch window's format list ("" : Description)
    // false: no row of its own; its files count as those of the row with
    // its options page.
    bool InSaveDialog = true;
    // The MIME types of the format's files (the desktop entry's list).
    std::vector<std::string> MimeTypes;

    // The format's own settings, by name (`vellinor-cli info`, `--set`).
    std::vector<TIOParamField> ParamFields;

    // Folders of ../shared/corpus that hold this format's test files: the
    // decoder conformance run and the seeds of FuzzTarget.
    std::vector<std::string> CorpusFolders;
    std::string FuzzTarget; // fuzz/<FuzzTarget>.cpp

    TIEReadProc Read;   // empty: the format cannot be read
    TIEWriteProc Write; // empty: the format cannot be written
    // The front end converts other pixel formats to ie24RGB before Write.
    bool WriterTakesOnly24Or1 = false;
    // True when Write keeps no transparency with these settings: the front
    // end hands it a copy of a transparent picture flattened onto white, so
    // that colours hidden under transparent pixels do not show, and says so.
    // Empty: the writer keeps transparency or handles it itself.
    std::function<bool(const TIOParamsVals& params)> WriterDropsAlpha;
    // The format's files carry an Orientation tag a save keeps (EXIF or the
    // format's own header): a photo stored sideways is saved as stored,
    // with its tag. Otherwise it is saved upright.
    bool KeepsOrientationTag = false;
    // The Orientation the reader reports comes from the format's own header
    // and is part of the picture (JPEG XL): `decode` writes the picture
    // turned by it, as the format's reference decoder does, where an EXIF
    // orientation is left to the viewer.
    bool OrientationDefinesPicture = false;
    // Writes a file of this format straight from an untouched file of format
    // TranscodesFrom, without decoding its pixels, so that nothing is lost
    // (JPEG XL's lossless JPEG recompression): "" when written, else why not
    // (the caller then encodes the pixels).
    TIOFormatId TranscodesFrom = iofUnknown;
    std::function<std::string(std::span<const uint8_t> source, TStream& output,
                              const TIOParamsVals& params)>
        Transcode;
    // After a load the attached view is told the resolution.
    bool UpdatesViewResolution = true;
    // Four magic bytes of the 12-byte stream header ("JFIF", "TIFF", "PCX2"),
    // written and checked around stream saves and loads with StreamHeaders.
    const char* StreamHeaderMagic = nullptr;
};

// Replaces any codec of the same format id. Codecs registered while the
// registry is built (RegisterBuiltInCodecs) also give the registry its rows;
// a later registration replaces the routines and probes only. Two built-in
// codecs claiming one format id are a programming error: the second is
// refused with std::logic_error naming both.
void RegisterCodec(TIECodec codec);
// The codec of a format id, or null.
const TIECodec* FindCodec(TIOFormatId id);
// Every registered codec, in registration order.
std::vector<TIECodec> RegisteredCodecs();
// Every built-in codec, once per process (the registry calls it on first use).
void RegisterBuiltInCodecs();

} // namespace vellinor
