#pragma once
// One decode through OpenJPEG: the stream adapter, the codec and the image
// it fills, owned together. Lenient about streams cut short (what is there is
// decoded), single-threaded.

#include "io/jp2/J2kHandles.h"
#include "io/jp2/J2kHeader.h"
#include "io/jp2/J2kStreamAdapter.h"

#include <string>

namespace vellinor {

class TStream;

class TJ2kDecoder {
public:
    // The stream stands at the start of the JP2 file or code stream.
    TJ2kDecoder(TStream& stream, TJ2kContainer container);

    // The main header (and the JP2 boxes before it): the image with its
    // components' sizes and precisions but no samples. Null on failure.
    const opj_image_t* ReadHeader();
    // Every component whole. Null on failure.
    const opj_image_t* Decode();

    // The library said the code stream ends before its data do.
    bool Truncated() const { return fTruncated; }
    // The library's last error message ("" when none).
    const std::string& LastError() const { return fLastError; }

private:
    static void OnWarning(const char* message, void* self);
    static void OnError(const char* message, void* self);

    TJ2kStreamAdapter fStream;
    TJ2kCodecPtr fCodec;
    TJ2kImagePtr fImage;
    bool fHeaderRead = false;
    bool fTruncated = false;
    std::string fLastError;
};

} // namespace vellinor
