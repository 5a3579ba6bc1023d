/*
 * Implements libjpeg's source manager over a TStream. It reads the stream into a buffer of
 * kBufferSize bytes on each request, and Of finds the object from cinfo->src. When the stream has
 * no more data, the manager reports an empty or truncated file to the progress record and warns.
 * It then feeds a two-byte EOI marker so the decoder ends normally. SwitchTo points the same
 * manager at another stream and empties the buffer, so the next read fills from the new stream.
 */
#include "io/jpeg/JpegStreamSource.h"

#include "io/TIOProgressRec.h"
#include "platform/Stream.h"

#include <jerror.h>

namespace vellinor {

TJpegStreamSource::TJpegStreamSource(TStream& stream, const TIOProgressRec* progress)
    : fStream(&stream), fProgress(progress), fBuffer(kBufferSize) {
    fManager.Owner = this;
    fManager.Base.init_source = InitSource;
    fManager.Base.fill_input_buffer = FillInputBuffer;
    fManager.Base.skip_input_data = SkipInputData;
    fManager.Base.resync_to_restart = jpeg_resync_to_restart;
    fManager.Base.term_source = TermSource;
}

void TJpegStreamSource::SwitchTo(TStream& stream) {
    fStream = &stream;
    // With no bytes in the buffer, libjpeg's next read calls FillInputBuffer on the new stream.
    fManager.Base.bytes_in_buffer = 0;
    fManager.Base.next_input_byte = nullptr;
    // Makes an immediately empty new stream count as an empty file, not a truncated one.
    fFirstFill = true;
}

TJpegStreamSource& TJpegStreamSource::Of(j_decompress_ptr cinfo) {
    return *reinterpret_cast<TManager*>(cinfo->src)->Owner;
}

void TJpegStreamSource::InitSource(j_decompress_ptr) {}

boolean TJpegStreamSource::FillInputBuffer(j_decompress_ptr cinfo) {
    TJpegStreamSource& self = Of(cinfo);
    int64_t got = 0;
    try {
        got = self.fStream->Read(self.fBuffer.data(), static_cast<int64_t>(kBufferSize));
    } catch (...) {
        // A throwing stream is treated as the end of the data.
        got = 0;
    }
    if (got <= 0) {
        if (self.fProgress != nullptr) {
            if (self.fFirstFill) {
                self.fProgress->Fail("the file is empty");
            } else {
                // The rest of the picture comes out grey: the user must know.
                // (A progressive file reads all its data before the first row.)
                const JDIMENSION rows = cinfo->output_scanline;
                // For example, stopping after 120 scanlines of a 480-row picture reports (120,
                // 480). Stopping at row 0 reports (0, 0).
                self.fProgress->Truncated(rows, rows > 0 ? cinfo->output_height : 0);
            }
        }
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // A made-up EOI marker lets the decoder finish cleanly. Later fills at the end of the data
        // repeat it, each with a new warning.
        self.fBuffer[0] = 0xFF;
        self.fBuffer[1] = JPEG_EOI;
        got = 2;
    }
    self.fFirstFill = false;
    self.fManager.Base.next_input_byte = self.fBuffer.data();
    self.fManager.Base.bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
}

void TJpegStreamSource::SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    TJpegStreamSource& self = Of(cinfo);
    auto left = static_cast<size_t>(count);
    // Each fill replaces the whole buffer, so the bytes still buffered count as skipped before
    // more are read.
    while (left > self.fManager.Base.bytes_in_buffer) {
        left -= self.fManager.Base.bytes_in_buffer;
        FillInputBuffer(cinfo);
    }
    self.fManager.Base.next_input_byte += left;
    self.fManager.Base.bytes_in_buffer -= left;
}

void TJpegStreamSource::TermSource(j_decompress_ptr) {}

} // namespace vellinor
