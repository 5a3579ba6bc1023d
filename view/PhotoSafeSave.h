#pragma once
// Saving a stamped photo without degrading it: a JPEG saved as JPEG at its
// own size keeps every block the stamp did not touch (the coefficient path);
// otherwise a JPEG source is re-encoded at its own quality and chroma
// sampling unless a quality was chosen, and its EXIF size and thumbnail
// follow the new picture. Either way the picture is saved as
// the file stored it (see UprightPicture.h), and the outcome says which way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellinor {

class TIEBitmap;
class TIEImageIO;
class TIOParamsVals;
class TJpegBlockStream;
class TStream;

// What the save needs of the file as it was read.
struct TPhotoSource {
    int StoredOrientation = 1;
    // A JPEG source only: its bytes and its picture as decoded, as stored.
    std::vector<uint8_t> JpegBytes;
    std::shared_ptr<TIEBitmap> Decoded;
    // No copy was kept: the bytes are decoded again when saving needs them.
    bool DecodeWhenSaving = false;
    int Quality = 0; // estimated from its tables
    int ChromaSubsampling = -1;
    bool Progressive = false;
};

// How the blocks-kept save gets the picture as first decoded.
enum class TKeepDecoded {
    No,       // the output will not be a JPEG saved so
    Copy,     // a copy now (one save soon after: the command line)
    Redecode, // decoded again if and when saved (the window: loading stays quick)
};

// Right after loading path into io: notes the source and turns the picture
// upright for stamping.
TPhotoSource CapturePhotoSource(TIEImageIO& io, const std::string& path,
                                TKeepDecoded keep = TKeepDecoded::Copy);

struct TPhotoSaveOptions {
    bool Reencode = false;          // a full encode even where blocks could be kept
    bool QualityChosen = false;     // the user set the JPEG quality
    bool SamplingChosen = false;    // the user set the chroma sampling
    bool ProgressiveChosen = false; // the user set progressive or sequential

    // A writer setting the user gave by name (--set Field=value).
    void NoteSetting(const std::string& field) {
        QualityChosen = QualityChosen || field == "JpegQuality";
        SamplingChosen = SamplingChosen || field == "JpegChromaSubsampling";
        ProgressiveChosen = ProgressiveChosen || field == "JpegProgressive";
    }
    bool JpegLayoutChosen() const { return QualityChosen || SamplingChosen || ProgressiveChosen; }
};

// The JPEG settings a user gave that differ from a JPEG source's, which a
// save as JPEG then encodes anew ("JpegQuality=70, the source's is 92"); ""
// when the user chose nothing that differs, or the source is no JPEG.
std::string AskedJpegChanges(const TPhotoSource& source, const TIOParamsVals& params,
                             const TPhotoSaveOptions& options);

struct TPhotoSaveOutcome {
    bool Written = false;
    std::string Problem; // why not, when not written (a writer's reason may be empty)
    std::string Way;     // "blocks kept (12 of 1875 MCUs re-encoded)", "re-encoded at q92", or ""
};

// A JPEG source re-encoded as JPEG takes its own quality and chroma
// sampling, each unless the user chose it (call before saving).
void UseSourceQuality(TIEImageIO& io, const std::string& fileName, const TPhotoSource& source,
                      const TPhotoSaveOptions& options);

// Before stamping a picture to be saved as fileName: a picture of one bit, a
// palette or grey levels becomes 24-bit, so that the mark's colours and soft
// edges survive the merge. A JPEG output keeps the source's components.
void WidenForMark(TIEImageIO& io, const std::string& fileName);

// After stamping: when the picture now has more colours than the depth the
// settings ask for (one bit, a palette of 2^n entries), a writer that can
// write 24-bit colour is asked for it. The note for the user ("" when
// nothing changed).
std::string DeepenForStampedColours(TIEImageIO& io, const std::string& fileName);

// After a blocks-kept stream into output has finished: the EXIF thumbnail
// made anew from the stamped picture and written over the old one where it
// stands, or left out when a new one cannot be made to fit. True with no
// thumbnail to refresh; false when output could not be written.
bool RefreshThumbnailInPlace(const TJpegBlockStream& stream, TStream& output);

// "blocks kept (12 of 1875 MCUs re-encoded)", with "; 48 of 800 rows
// decoded" where only the mark's rows were.
std::string BlocksKeptWay(const TJpegBlockStream& stream, bool rowsOnly);

TPhotoSaveOutcome SavePhoto(TIEImageIO& io, const std::string& fileName, const TPhotoSource& source,
                            const TPhotoSaveOptions& options);

} // namespace vellinor
