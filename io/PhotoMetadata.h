#pragma once
// The metadata a photo carries beside its pixels (the ICC profile, the EXIF
// TIFF structure, the XMP packet) as the container formats store them: PNG,
// WebP, HEIF/AVIF and JPEG XL keep each as a chunk, box or item of its own.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellinor {

class TIOParamsVals;

// What a writer puts into the file: each empty when the photo has none.
struct TPhotoMetadata {
    std::vector<uint8_t> Icc;      // a profile of at least 128 bytes, not applied to the pixels
    std::vector<uint8_t> ExifTiff; // the TIFF structure, without "Exif\0\0"
    std::string Xmp;

    // The photo-safe EXIF block of params (ExifBlockToWrite), the input
    // profile and the XMP packet.
    static TPhotoMetadata ToWrite(TIOParamsVals& params);
};

// Reads an EXIF payload into the EXIF group. Containers differ in what comes
// before the TIFF header: nothing (WebP), "Exif\0\0" (JPEG's APP1, some WebP
// writers), or a 4-byte big-endian offset to it (HEIF, JPEG XL). False when
// no TIFF header is found where one of them says.
bool ReadExifPayload(std::span<const uint8_t> payload, TIOParamsVals& params);

// Keeps a profile read from a file as the input profile (shorter than a
// profile header: ignored).
void KeepInputIcc(std::span<const uint8_t> profile, TIOParamsVals& params);

} // namespace vellinor
