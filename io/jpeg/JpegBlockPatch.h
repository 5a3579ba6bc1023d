#pragma once
// Saving a stamped JPEG without re-compressing the photo: the source's DCT
// coefficients are copied unchanged, and only the MCUs whose decoded pixels
// the stamp changed are transformed and quantised anew, with the file's own
// tables, sampling and component layout. The source's progressive or
// baseline mode, restart interval, arithmetic coding and markers are kept.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellinor {

class TIEBitmap;

struct TJpegBlockPatch {
    // The JPEG file as bytes, exactly as read.
    std::span<const uint8_t> Source;
    // Its picture as decoded before the stamp, and after it: same size and
    // pixel format (ie24RGB or ie8g), laid out as the file stores it.
    const TIEBitmap* Original = nullptr;
    const TIEBitmap* Stamped = nullptr;
};

struct TJpegBlockPatchResult {
    bool Done = false;
    std::string Reason;         // why not, when not done
    std::vector<uint8_t> Bytes; // the new file
    int McusReplaced = 0;
    int McusTotal = 0;
};

// The new file, or the reason the path does not apply (another colour space
// or precision, a size that differs, a damaged source).
TJpegBlockPatchResult PatchJpegBlocks(const TJpegBlockPatch& patch);

// What a full encode needs to resemble the source.
struct TJpegSourceFacts {
    // The IJG quality (1 ... 100) whose scaled standard luminance table is
    // nearest the file's first quantisation table; 0 when unknown.
    int Quality = 0;
    // As JpegChromaSubsampling takes it (0 2x1, 1 2x2, 2 1x1); -1 for grey
    // or another layout.
    int ChromaSubsampling = -1;
    bool Progressive = false;
};
TJpegSourceFacts ReadJpegSourceFacts(std::span<const uint8_t> source);

} // namespace vellinor
