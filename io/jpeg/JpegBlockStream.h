#pragma once
// The coefficient path in one pass: libjpeg reads the source's coefficients
// while a second thread already writes the new file from the rows read. The
// writer is held back only at the rows the stamp may change, until their new
// blocks are in, and pixels are decoded for those rows alone. Blocks, tables,
// sampling, mode, restart interval and markers are kept as JpegBlockPatch.h
// describes.
//
// Use: Open, then optionally DecodeRows for the rows the stamp covers, then
// Patch once, then Finish. A stream destroyed unfinished stops its writer;
// what it wrote is then incomplete and must be thrown away.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vellinor {

class TIEBitmap;
class TStream;
struct TJpegBlockStreamState;

class TJpegBlockStream {
public:
    TJpegBlockStream();
    ~TJpegBlockStream();
    TJpegBlockStream(const TJpegBlockStream&) = delete;
    TJpegBlockStream& operator=(const TJpegBlockStream&) = delete;

    // Reads the header of source (which must outlive this) and starts writing
    // the new file to output. False, with Reason(), when the path does not
    // apply (another colour space or precision) or the source is damaged.
    bool Open(std::span<const uint8_t> source, TStream& output);
    // The same, read from the file as it goes (the whole file is never held).
    bool Open(const std::string& path, TStream& output);

    int Width() const;
    int Height() const;
    // The source's EXIF segment (from "Exif"), empty without one, and where
    // it lies in the output (-1 without one). The caller may overwrite it in
    // place, same length, after Finish.
    std::span<const uint8_t> ExifSegment() const;
    int64_t ExifOffset() const;

    // Decodes the stored rows [top, bottom), widened to whole MCU rows (top
    // and bottom come back widened), into pixels (ie24RGB, grey as equal
    // channels), as the reader decodes them. At most once, before Patch.
    bool DecodeRows(int& top, int& bottom, TIEBitmap& pixels);

    // New blocks for every MCU whose pixels differ between original and
    // stamped: full-width rows of the stored picture starting at row top (a
    // multiple of the MCU height, as DecodeRows gives). Once.
    bool Patch(const TIEBitmap& original, const TIEBitmap& stamped, int top);

    // Reads the rest and lets the writer finish. False, with Reason(), on a
    // damaged source or a failed write.
    bool Finish();

    // After Finish: the stamped picture at an eighth of its size, from the
    // blocks' DC terms, as stored (ie24RGB).
    bool DcPicture(TIEBitmap& picture) const;

    // The source decoded with warnings (damaged data that libjpeg passed).
    bool SourceWarned() const;
    // Pixel rows decoded (DecodeRows, or a CMYK band's samples for Patch).
    int RowsDecoded() const;
    int McusReplaced() const;
    int McusTotal() const;
    const std::string& Reason() const { return fReason; }

private:
    bool Start(std::span<const uint8_t> source, TStream& output);
    bool Failed(const char* fallback);

    std::unique_ptr<TJpegBlockStreamState> fState;
    std::string fReason;
};

} // namespace vellinor
