/*
 * Implements libjpeg's destination manager over a TStream. The constructor puts static callbacks
 * into fManager, and Of finds the object again through Owner. libjpeg calls InitDestination to get
 * the buffer, EmptyOutputBuffer whenever the buffer is full, and TermDestination at the end. Put
 * sends each part to the stream, counts what was written and records a short write.
 */
#include "io/jpeg/JpegStreamDestination.h"

#include "io/TIOProgressRec.h"
#include "platform/Stream.h"

namespace vellinor {

TJpegStreamDestination::TJpegStreamDestination(TStream& stream, const TIOProgressRec* progress)
    : fStream(&stream), fProgress(progress), fBuffer(kBufferSize) {
    fManager.Owner = this;
    fManager.Base.init_destination = InitDestination;
    fManager.Base.empty_output_buffer = EmptyOutputBuffer;
    fManager.Base.term_destination = TermDestination;
}

// Attach sets cinfo->dest to &fManager.Base, the first member of TManager, so the cast recovers
// TManager and its Owner.
TJpegStreamDestination& TJpegStreamDestination::Of(j_compress_ptr cinfo) {
    return *reinterpret_cast<TManager*>(cinfo->dest)->Owner;
}

void TJpegStreamDestination::Put(size_t count) {
    if (count == 0) return;
    int64_t written = 0;
    try {
        // A throwing stream becomes a failed write here instead of leaving through libjpeg's
        // frames.
        written = fStream->Write(fBuffer.data(), static_cast<int64_t>(count));
    } catch (...) {
        written = -1;
    }
    // A partial write still counts toward Emitted.
    if (written > 0) fWritten += static_cast<uint64_t>(written);
    if (written == static_cast<int64_t>(count)) return;
    fFailed = true;
    if (fProgress != nullptr) fProgress->Abort();
}

void TJpegStreamDestination::InitDestination(j_compress_ptr cinfo) {
    TJpegStreamDestination& self = Of(cinfo);
    self.fManager.Base.next_output_byte = self.fBuffer.data();
    self.fManager.Base.free_in_buffer = kBufferSize;
}

boolean TJpegStreamDestination::EmptyOutputBuffer(j_compress_ptr cinfo) {
    TJpegStreamDestination& self = Of(cinfo);
    // libjpeg calls this only once the buffer is full, so all kBufferSize bytes go out. TRUE is
    // returned even after a failure, so compression continues.
    self.Put(kBufferSize);
    self.fManager.Base.next_output_byte = self.fBuffer.data();
    self.fManager.Base.free_in_buffer = kBufferSize;
    return TRUE;
}

void TJpegStreamDestination::TermDestination(j_compress_ptr cinfo) {
    TJpegStreamDestination& self = Of(cinfo);
    // Sends only the used part; with 1000 bytes still free, 64536 are written.
    self.Put(kBufferSize - self.fManager.Base.free_in_buffer);
}

} // namespace vellinor
