#pragma once
// DICOM images (.dcm): explicit and implicit value representations, little
// and big endian, deflated data sets; native pixel data, RLE, lossless JPEG
// (our own decoder) and baseline JPEG (through the JPEG reader).

namespace vellinor {

class TIEBitmap;
class TIOParamsVals;
class TStream;
struct TIOProgressRec;

// True when the 4 bytes after the first 128 are "DICM"; the position is restored.
bool ProbeDicom(TStream& stream);

// Reads frame FrameIndex of the file at the stream's position (with or
// without the 128-byte preamble) into bitmap; fills DicomTags and the common
// fields. Preview: the parameters only.
void ReadDicom(TStream& stream, TIOParamsVals& params, TIEBitmap& bitmap, bool preview,
               TIOProgressRec& progress);

// Registers the DICOM reader with the front end.
void RegisterDicomCodec();

} // namespace vellinor
