// The coefficient path over whole pictures (the window's save) on top of
// the one-pass stream, and what a full encode takes from the source.

#include "io/jpeg/JpegBlockPatch.h"

#include "image/TIEBitmap.h"
#include "io/jpeg/JpegBlockStream.h"
#include "io/jpeg/JpegErrorManager.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vellinor {

namespace {

// Scaled by the quality formula in ReadJpegSourceFacts to rebuild the luminance table for each
// quality.
constexpr int kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// What ReadJpegSourceFacts touches between its jump and the library calls.
struct TFactsState {
    jpeg_decompress_struct Source{};
    TJpegErrorManager Errors{};
    bool SourceMade = false;
};

void Release(TFactsState& s) {
    if (s.SourceMade) jpeg_destroy_decompress(&s.Source);
    s.SourceMade = false;
}

} // namespace

// Both pictures must be present and the same size, and the source stream's size must match them
// after Open. Finish runs only after Patch succeeds. The MCU counts are copied even on failure,
// and the reason comes from the stream whenever Open, Patch or Finish fails.
TJpegBlockPatchResult PatchJpegBlocks(const TJpegBlockPatch& patch) {
    TJpegBlockPatchResult result;
    const TIEBitmap* a = patch.Original;
    const TIEBitmap* b = patch.Stamped;
    if (a == nullptr || b == nullptr) {
        result.Reason = "there is no decoded picture";
        return result;
    }
    if (a->Width() != b->Width() || a->Height() != b->Height()) {
        result.Reason = "the picture's size changed";
        return result;
    }
    TMemoryStream written;
    TJpegBlockStream stream;
    bool done = stream.Open(patch.Source, written);
    if (done && (stream.Width() != a->Width() || stream.Height() != a->Height())) {
        result.Reason = "the picture's size changed";
        return result;
    }
    done = done && stream.Patch(*a, *b, 0) && stream.Finish();
    result.Done = done;
    result.McusReplaced = stream.McusReplaced();
    result.McusTotal = stream.McusTotal();
    if (done)
        result.Bytes.assign(written.Data().begin(), written.Data().end());
    else
        result.Reason = stream.Reason();
    return result;
}

TJpegSourceFacts ReadJpegSourceFacts(std::span<const uint8_t> source) {
    // The state lives on the heap and is reached through s, which is set before setjmp. Values
    // written to it after the jump point, such as SourceMade, are therefore reliable when the
    // error manager jumps back.
    auto state = std::make_unique<TFactsState>();
    TFactsState& s = *state;
    TJpegSourceFacts facts;
    // An error in any library call below lands here: the source is destroyed if it was made, and
    // the facts stay at their defaults.
    if (setjmp(s.Errors.Jump) != 0) {
        Release(s);
        return facts;
    }
    // Installed before jpeg_create_decompress so that a failure there jumps too.
    s.Source.err = InitJpegErrorManager(s.Errors, nullptr);
    jpeg_create_decompress(&s.Source);
    s.SourceMade = true;
    jpeg_mem_src(&s.Source, source.data(), static_cast<unsigned long>(source.size()));
    // Only the header is read; no scan data is decoded.
    jpeg_read_header(&s.Source, TRUE);
    facts.Progressive = s.Source.progressive_mode != 0;
    const JQUANT_TBL* table = s.Source.quant_tbl_ptrs[0];
    int best = 0;
    long bestError = -1;
    // Each quality's table is rebuilt with this scaling: quality 75 gives scale 50 and a first
    // entry of (16 * 50 + 50) / 100 = 8, and quality 25 gives scale 200 and 32. The quality with
    // the smallest summed absolute difference wins, the lower one on ties. Without table 0,
    // Quality stays 0.
    for (int quality = 1; table != nullptr && quality <= 100; ++quality) {
        const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        long error = 0;
        for (int k = 0; k < 64; ++k) {
            const long value = std::clamp((kStandardLuminance[k] * scale + 50) / 100, 1L, 255L);
            error += std::labs(value - static_cast<long>(table->quantval[k]));
        }
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = quality;
        }
    }
    facts.Quality = best;
    // Luma (and the K of YCCK, sampled as luma) against chroma at 1x1.
    const jpeg_component_info* c = s.Source.comp_info;
    const bool ycck = s.Source.num_components == 4 && s.Source.jpeg_color_space == JCS_YCCK &&
                      c[3].h_samp_factor == c[0].h_samp_factor &&
                      c[3].v_samp_factor == c[0].v_samp_factor;
    // Chroma must be 1x1. The luma factors then give 0 for 2x1, 1 for 2x2, 2 for 1x1 and -1 for
    // anything else; otherwise ChromaSubsampling keeps its default.
    if ((s.Source.num_components == 3 || ycck) && c[1].h_samp_factor == 1 &&
        c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1) {
        const int h = s.Source.comp_info[0].h_samp_factor, v = s.Source.comp_info[0].v_samp_factor;
        facts.ChromaSubsampling = h == 2 && v == 1   ? 0
                                  : h == 2 && v == 2 ? 1
                                  : h == 1 && v == 1 ? 2
                                                     : -1;
    }
    // The normal path releases the decompressor just as the jump path does.
    Release(s);
    return facts;
}

} // namespace vellinor
