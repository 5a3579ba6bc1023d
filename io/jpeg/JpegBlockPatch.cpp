// The coefficient path: libjpeg reads the source's coefficients
// (jpeg_read_coefficients), the changed MCUs get new blocks, and libjpeg
// writes them (jpeg_write_coefficients). The library's errors longjmp back
// into RunPatch, so it and the routines it calls hold plain values only; the
// C++ state lives in PatchJpegBlocks.

#include "io/jpeg/JpegBlockPatch.h"

#include "image/TIEBitmap.h"
#include "io/jpeg/JpegErrorManager.h"
#include "io/jpeg/JpegStreamDestination.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vellinor {

namespace {

constexpr int kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// The standard DC luminance table's code counts (bits[1 ... 16]).
constexpr uint8_t kStandardDcBits[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

// Everything RunPatch touches: libjpeg's records and plain values.
struct TPatchState {
    jpeg_decompress_struct Source{};
    jpeg_compress_struct Dest{};
    TJpegErrorManager Errors{};
    const uint8_t* In = nullptr;
    unsigned long InSize = 0;
    TJpegStreamDestination* Out = nullptr; // owned by the caller
    const TIEBitmap* Original = nullptr;
    const TIEBitmap* Stamped = nullptr;
    bool SourceMade = false, DestMade = false;
    const char* Refusal = nullptr; // set when the path does not apply
    int McusReplaced = 0, McusTotal = 0;
    double Cosines[8][8] = {};
};

// The sample of component c (0 Y, 1 Cb, 2 Cr, or the grey level) at pixel
// (x, y), the coordinates clamped to the picture as libjpeg pads its edges.
double SampleAt(const TIEBitmap& b, int component, int x, int y) {
    x = std::clamp(x, 0, b.Width() - 1);
    y = std::clamp(y, 0, b.Height() - 1);
    const uint8_t* row = b.Row(y);
    if (b.PixelFormat() == ie8g) return row[x];
    const double blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
    switch (component) {
    case 0:
        return 0.299 * red + 0.587 * green + 0.114 * blue;
    case 1:
        return -0.168735892 * red - 0.331264108 * green + 0.5 * blue + 128;
    default:
        return 0.5 * red - 0.418687589 * green - 0.081312411 * blue + 128;
    }
}

// Pixels of the rectangle (right and bottom outside, clamped) alike in both.
bool SamePixels(const TIEBitmap& a, const TIEBitmap& b, int x0, int y0, int x1, int y1) {
    x1 = std::min(x1, a.Width());
    y1 = std::min(y1, a.Height());
    if (x0 >= x1 || y0 >= y1) return true;
    const size_t bytes = static_cast<size_t>(a.BitsPerPixel() / 8);
    for (int y = y0; y < y1; ++y)
        if (std::memcmp(a.Row(y) + bytes * x0, b.Row(y) + bytes * x0, bytes * (x1 - x0)) != 0)
            return false;
    return true;
}

// One block of component c anew: its samples from the stamped pixels
// (averaged over the pixels a subsampled sample covers), the forward DCT,
// quantised with the component's table.
void EncodeBlock(TPatchState& s, int c, int blockX, int blockY, JCOEF* out) {
    const jpeg_component_info& comp = s.Source.comp_info[c];
    const int stepX = s.Source.max_h_samp_factor / comp.h_samp_factor;
    const int stepY = s.Source.max_v_samp_factor / comp.v_samp_factor;
    const int component = s.Source.num_components == 1 ? 0 : c;
    double samples[8][8];
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            const int px = (blockX * 8 + u) * stepX, py = (blockY * 8 + v) * stepY;
            double sum = 0;
            for (int dy = 0; dy < stepY; ++dy)
                for (int dx = 0; dx < stepX; ++dx)
                    sum += SampleAt(*s.Stamped, component, px + dx, py + dy);
            samples[v][u] = sum / (stepX * stepY) - 128;
        }
    const UINT16* q = comp.quant_table->quantval;
    for (int fv = 0; fv < 8; ++fv)
        for (int fu = 0; fu < 8; ++fu) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += samples[y][x] * s.Cosines[fu][x] * s.Cosines[fv][y];
            const double cu = fu == 0 ? std::sqrt(0.5) : 1.0, cv = fv == 0 ? std::sqrt(0.5) : 1.0;
            const double coefficient = 0.25 * cu * cv * sum;
            const int k = fv * 8 + fu;
            const long quantised = std::lround(coefficient / std::max<int>(1, q[k]));
            out[k] = static_cast<JCOEF>(std::clamp<long>(quantised, -2047, 2047));
        }
}

// Every MCU whose pixels the stamp changed gets new blocks.
void PatchChangedMcus(TPatchState& s, jvirt_barray_ptr* coefficients) {
    jpeg_decompress_struct& src = s.Source;
    const bool single = src.num_components == 1;
    const int mcuWidth = single ? 8 : 8 * src.max_h_samp_factor;
    const int mcuHeight = single ? 8 : 8 * src.max_v_samp_factor;
    const int columns = (static_cast<int>(src.image_width) + mcuWidth - 1) / mcuWidth;
    const int rows = (static_cast<int>(src.image_height) + mcuHeight - 1) / mcuHeight;
    s.McusTotal = columns * rows;
    for (int my = 0; my < rows; ++my) {
        for (int mx = 0; mx < columns; ++mx) {
            if (SamePixels(*s.Original, *s.Stamped, mx * mcuWidth, my * mcuHeight,
                           (mx + 1) * mcuWidth, (my + 1) * mcuHeight))
                continue;
            ++s.McusReplaced;
            for (int c = 0; c < src.num_components; ++c) {
                const jpeg_component_info& comp = src.comp_info[c];
                const int h = single ? 1 : comp.h_samp_factor, v = single ? 1 : comp.v_samp_factor;
                for (int by = my * v; by < (my + 1) * v; ++by) {
                    if (by >= static_cast<int>(comp.height_in_blocks)) break;
                    JBLOCKARRAY blockRow = (*src.mem->access_virt_barray)(
                        reinterpret_cast<j_common_ptr>(&src), coefficients[c],
                        static_cast<JDIMENSION>(by), 1, TRUE);
                    for (int bx = mx * h; bx < (mx + 1) * h; ++bx) {
                        if (bx >= static_cast<int>(comp.width_in_blocks)) break;
                        EncodeBlock(s, c, bx, by, blockRow[0][bx]);
                    }
                }
            }
        }
    }
}

bool StandardHuffmanTables(const jpeg_decompress_struct& src) {
    const JHUFF_TBL* dc = src.dc_huff_tbl_ptrs[0];
    return dc != nullptr && std::memcmp(dc->bits, kStandardDcBits, sizeof kStandardDcBits) == 0;
}

void CopyMarkers(TPatchState& s) {
    for (jpeg_saved_marker_ptr m = s.Source.marker_list; m != nullptr; m = m->next) {
        const bool jfif =
            m->marker == JPEG_APP0 && m->data_length >= 5 && std::memcmp(m->data, "JFIF", 5) == 0;
        const bool adobe = m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
                           std::memcmp(m->data, "Adobe", 5) == 0;
        if ((jfif && s.Dest.write_JFIF_header) || (adobe && s.Dest.write_Adobe_marker)) continue;
        jpeg_write_marker(&s.Dest, m->marker, m->data, m->data_length);
    }
}

void Release(TPatchState& s) {
    if (s.DestMade) jpeg_destroy_compress(&s.Dest);
    if (s.SourceMade) jpeg_destroy_decompress(&s.Source);
    s.DestMade = s.SourceMade = false;
}

// False with Errors.Message on a library error, or with Refusal set.
bool RunPatch(TPatchState& s) {
    if (setjmp(s.Errors.Jump) != 0) {
        Release(s);
        return false;
    }
    s.Source.err = InitJpegErrorManager(s.Errors, nullptr);
    jpeg_create_decompress(&s.Source);
    s.SourceMade = true;
    jpeg_mem_src(&s.Source, s.In, s.InSize);
    jpeg_save_markers(&s.Source, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&s.Source, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&s.Source, TRUE);
    const bool ycc = s.Source.jpeg_color_space == JCS_YCbCr && s.Source.num_components == 3;
    const bool grey = s.Source.jpeg_color_space == JCS_GRAYSCALE && s.Source.num_components == 1;
    if (!ycc && !grey) s.Refusal = "its colour space is neither YCbCr nor grey";
    if (s.Source.data_precision != 8) s.Refusal = "its samples are not 8 bits";
    if (static_cast<int>(s.Source.image_width) != s.Original->Width() ||
        static_cast<int>(s.Source.image_height) != s.Original->Height())
        s.Refusal = "the picture's size changed";
    if (s.Refusal != nullptr) {
        Release(s);
        return false;
    }
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&s.Source);

    s.Dest.err = &s.Errors.Base;
    jpeg_create_compress(&s.Dest);
    s.DestMade = true;
    jpeg_copy_critical_parameters(&s.Source, &s.Dest);
    s.Dest.restart_interval = s.Source.restart_interval;
    s.Dest.arith_code = s.Source.arith_code;
    s.Dest.optimize_coding = StandardHuffmanTables(s.Source) ? FALSE : TRUE;
    if (s.Source.progressive_mode) jpeg_simple_progression(&s.Dest);

    PatchChangedMcus(s, coefficients);

    s.Out->Attach(&s.Dest);
    jpeg_write_coefficients(&s.Dest, coefficients);
    CopyMarkers(s);
    jpeg_finish_compress(&s.Dest);
    jpeg_finish_decompress(&s.Source);
    Release(s);
    return true;
}

} // namespace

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
    if (a->PixelFormat() != b->PixelFormat() ||
        (a->PixelFormat() != ie24RGB && a->PixelFormat() != ie8g)) {
        result.Reason = "the picture's pixel format changed";
        return result;
    }
    auto state = std::make_unique<TPatchState>();
    TPatchState& s = *state;
    s.In = patch.Source.data();
    s.InSize = static_cast<unsigned long>(patch.Source.size());
    s.Original = a;
    s.Stamped = b;
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            s.Cosines[u][x] = std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16);
    // The bytes go to a stream of this frame, which a longjmp never skips.
    TMemoryStream written;
    TJpegStreamDestination destination(written, nullptr);
    s.Out = &destination;
    const bool done = RunPatch(s);
    if (done) result.Bytes.assign(written.Data().begin(), written.Data().end());
    result.Done = done;
    result.McusReplaced = s.McusReplaced;
    result.McusTotal = s.McusTotal;
    if (!done) result.Reason = s.Refusal != nullptr ? s.Refusal : s.Errors.Message;
    return result;
}

TJpegSourceFacts ReadJpegSourceFacts(std::span<const uint8_t> source) {
    auto state = std::make_unique<TPatchState>();
    TPatchState& s = *state;
    TJpegSourceFacts facts;
    if (setjmp(s.Errors.Jump) != 0) {
        Release(s);
        return facts;
    }
    s.Source.err = InitJpegErrorManager(s.Errors, nullptr);
    jpeg_create_decompress(&s.Source);
    s.SourceMade = true;
    jpeg_mem_src(&s.Source, source.data(), static_cast<unsigned long>(source.size()));
    jpeg_read_header(&s.Source, TRUE);
    const JQUANT_TBL* table = s.Source.quant_tbl_ptrs[0];
    int best = 0;
    long bestError = -1;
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
    if (s.Source.num_components == 3 && s.Source.comp_info[1].h_samp_factor == 1 &&
        s.Source.comp_info[1].v_samp_factor == 1 && s.Source.comp_info[2].h_samp_factor == 1 &&
        s.Source.comp_info[2].v_samp_factor == 1) {
        const int h = s.Source.comp_info[0].h_samp_factor, v = s.Source.comp_info[0].v_samp_factor;
        facts.ChromaSubsampling = h == 2 && v == 1   ? 0
                                  : h == 2 && v == 2 ? 1
                                  : h == 1 && v == 1 ? 2
                                                     : -1;
    }
    Release(s);
    return facts;
}

} // namespace vellinor
