#pragma once
// What a photo carries into a JP2 file beyond its pixels: the ICC profile in
// the colour specification box (method 2, a restricted profile) and the XMP
// packet in a uuid box. OpenJPEG writes an enumerated colour space and no
// uuid box, so its file is rewritten box by box.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellinor {

// The box type uuid that marks XMP (BE7ACFCB-97A9-42E8-9C71-999491E3AFAC).
extern const uint8_t kXmpUuid[16];

// The JP2 file with its first colour specification replaced by one holding
// icc (when icc is a profile of the picture's colour space: "RGB " for three
// or more components, "GRAY" for one) and a uuid box with xmp before the
// code stream (when xmp is not empty). Empty when the file's boxes cannot be
// walked or nothing is to be added.
std::vector<uint8_t> WithJp2Metadata(std::span<const uint8_t> jp2, std::span<const uint8_t> icc,
                                     const std::string& xmp, int components);

} // namespace vellinor
