/*
 * Turns decoded OpenJPEG components into bitmap rows. Each chosen component is wrapped in a
 * TSampler, which maps image columns and rows onto that component's subsampled grid. FillJ2kRows
 * then walks the bitmap row by row: it fetches one component row per channel and converts by
 * colour family (bilevel, gray, CMYK, CIELab through colour management, YCbCr, e-sYCC or plain
 * RGB) into blue-green-red pixels. Alpha goes into the separate plane and, when premultiplied, is
 * divided back out of the colour. J2kSampleTo8 scales samples of any precision to 8 bits, while
 * CMYK and Lab use the full unsigned values.
 */
#include "io/jp2/J2kRows.h"

#include "image/TIEBitmap.h"
#include "io/TIOProgressRec.h"
#include "io/jp2/J2kColorManagement.h"
#include "io/jp2/YCbCrTables.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vellinor {

namespace {

// One component seen through the image's pixel grid.
class TSampler {
public:
    TSampler() = default;
    // The column map is built once per component, so each row is just indexed. Example: image x0
    // 10, component x0 5, dx 2. Image column 0 is grid position 10, index (10 - 10) / 2 = 0, and
    // column 3 gives (13 - 10) / 2 = 1. Columns past the component's width map to -1 and read as
    // 0.
    TSampler(const opj_image_t& image, int index, int width)
        : fComponent(&image.comps[index]), fImageY0(image.y0) {
        const opj_image_comp_t& c = *fComponent;
        fColumns.resize(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) {
            const int64_t column = Index(int64_t{image.x0} + x, c.x0, c.dx);
            fColumns[x] = column >= 0 && column < c.w ? static_cast<int32_t>(column) : -1;
        }
    }

    // A default sampler, for an unused channel or absent alpha, has no component and must not be
    // asked for rows or precision.
    bool Valid() const { return fComponent != nullptr; }

    // The component's row for image row y; null outside its extent.
    const int32_t* Row(int y) const {
        const opj_image_comp_t& c = *fComponent;
        const int64_t row = Index(int64_t{fImageY0} + y, c.y0, c.dy);
        if (row < 0 || row >= c.h) return nullptr;
        return c.data + row * int64_t{c.w};
    }

    uint8_t At(const int32_t* row, int x) const {
        if (row == nullptr || fColumns[x] < 0) return 0;
        return J2kSampleTo8(row[fColumns[x]], fComponent->prec, fComponent->sgnd != 0);
    }

    // The sample as an unsigned value of its precision (0 outside).
    uint32_t Unsigned(const int32_t* row, int x) const {
        if (row == nullptr || fColumns[x] < 0) return 0;
        // For a signed component, adding half the range moves -2^(p-1) to 0. The mask then drops
        // the high bits a negative sample carried. Example: 8-bit signed -128 gives 0, and 127
        // gives 255.
        uint32_t value = static_cast<uint32_t>(row[fColumns[x]]);
        if (fComponent->sgnd != 0) value += uint32_t{1} << (fComponent->prec - 1);
        const uint32_t top = fComponent->prec >= 32 ? ~0u : (uint32_t{1} << fComponent->prec) - 1;
        return value & top;
    }
    uint32_t Precision() const { return fComponent->prec; }

private:
    // The sample index of reference grid position p in a component whose
    // first sample is number origin, step apart, by integer division
    // (truncating toward zero); negative before the component.
    static int64_t Index(int64_t p, uint32_t origin, uint32_t step) {
        // The origin counts component samples, so it is multiplied by step to reach grid units.
        // Because the division truncates, a position just before the origin maps to 0. Example:
        // origin 5, step 2, p 9 gives (9 - 10) / 2 = 0.
        const int64_t index = (p - int64_t{origin} * step) / step;
        return index < 0 ? -1 : index;
    }

    const opj_image_comp_t* fComponent = nullptr;
    uint32_t fImageY0 = 0;
    std::vector<int32_t> fColumns;
};

uint8_t Clamp(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Divides out alpha with rounding and caps the result at 255; a fully transparent pixel becomes 0.
// Example: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128.
uint8_t Unpremultiply(uint8_t color, uint8_t alpha) {
    if (alpha == 0) return 0;
    return static_cast<uint8_t>(std::min(255, (color * 255 + alpha / 2) / alpha));
}

// e-sYCC (IEC 61966-2-1 amendment 1): the chroma reaches past sRGB's gamut,
// so its own equations, as OpenJPEG applies them.
void ExtendedYccToRgb(uint8_t luma, uint8_t blueDifference, uint8_t redDifference, uint8_t* pixel) {
    // Chroma is centred on 128. Each result is rounded by adding 0.5 and truncating, then clamped
    // to 0..255, and stored blue, green, red.
    const float y = luma, cb = blueDifference - 128.0f, cr = redDifference - 128.0f;
    const auto channel = [](float v) {
        return static_cast<uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255));
    };
    pixel[2] = channel(y - 0.0000368f * cb + 1.40199f * cr);
    pixel[1] = channel(1.0003f * y - 0.344125f * cb - 0.7141128f * cr);
    pixel[0] = channel(0.999823f * y + 1.77204f * cb - 0.000008f * cr);
}

// A row of CIELab samples, through colour management; samples is scratch
// for the three components' values.
// Ink as OpenJPEG's tool turns it into light: each sample a fraction of its
// precision's range, R = 255 (1 - C) (1 - K) and so on, truncated.
void CmykRow(const TSampler (&color)[4], const int32_t* const (&rows)[4], int width, uint8_t* row) {
    // Each sample becomes a fraction of its own precision's maximum, so components of different
    // depths mix correctly. Example: 8-bit C 0, M 255, Y 0, K 0 gives red 255, green 0 and blue
    // 255.
    float scale[4];
    for (int c = 0; c < 4; ++c)
        scale[c] = 1.0F / static_cast<float>((uint64_t{1} << color[c].Precision()) - 1);
    for (int x = 0; x < width; ++x) {
        float light[4];
        for (int c = 0; c < 4; ++c)
            light[c] = 1.0F - static_cast<float>(color[c].Unsigned(rows[c], x)) * scale[c];
        uint8_t* pixel = row + 3 * x; // blue, green, red
        for (int c = 0; c < 3; ++c)
            pixel[2 - c] =
                static_cast<uint8_t>(std::clamp(255.0F * light[c] * light[3], 0.0F, 255.0F));
    }
}

void LabRow(const TSampler (&color)[4], const int32_t* const (&rows)[3], TJ2kLabToRgb& toRgb,
            std::vector<uint32_t> (&samples)[3], int width, uint8_t* row) {
    // The three components' full values for the row are gathered, then converted in one call that
    // writes the pixels. Resizing to the same width keeps the buffers' capacity, so only the first
    // row allocates.
    for (int c = 0; c < 3; ++c) {
        samples[c].resize(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x)
            samples[c][static_cast<size_t>(x)] = color[c].Unsigned(rows[c], x);
    }
    toRgb.Convert(samples[0].data(), samples[1].data(), samples[2].data(), width, row);
}

} // namespace

// Keeps the top eight bits of the sample's precision. The left shift puts the top bit at bit 31,
// and >> 24 leaves the high byte. Example: 12-bit 4095 gives 255, 12-bit 2048 gives 128, and 1-bit
// 1 gives 128.
uint8_t J2kSampleTo8(int32_t sample, uint32_t precision, bool isSigned) {
    uint32_t value = static_cast<uint32_t>(sample);
    if (isSigned) value += uint32_t{1} << (precision - 1);
    return static_cast<uint8_t>((value << (32 - precision)) >> 24);
}

void FillJ2kRows(const opj_image_t& image, const TJ2kChannels& channels, TIEBitmap& bitmap,
                 TIEBitmap* alpha, TIOProgressRec& progress) {
    // The bitmap must already have the picture's size and pixel format; width, height and the
    // bilevel choice come from it.
    const int width = bitmap.Width(), height = bitmap.Height();
    const bool bilevel = bitmap.PixelFormat() == ie1g;
    TSampler color[4];
    for (int i = 0; i < channels.ColorCount(); ++i)
        color[i] = TSampler(image, channels.Color[i], width);
    TSampler opacity;
    // Alpha is sampled only when the caller supplied a plane; otherwise any alpha channel is
    // ignored.
    if (alpha != nullptr && channels.Alpha >= 0) opacity = TSampler(image, channels.Alpha, width);
    const TYCbCrTables& t = YCbCrTables();
    std::unique_ptr<TJ2kLabToRgb> labToRgb;
    std::vector<uint32_t> labSamples[3];
    if (channels.Family == TJ2kColorFamily::Lab) {
        const uint32_t precision[3] = {color[0].Precision(), color[1].Precision(),
                                       color[2].Precision()};
        labToRgb = std::make_unique<TJ2kLabToRgb>(channels.LabRange, precision);
        // Without a working converter, the read fails before any row is written.
        if (!labToRgb->Ready()) {
            progress.Fail("no colour management for the CIELab picture");
            return;
        }
    }

    progress.SetUnits(height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.Row(y);
        const int32_t* c0 = color[0].Row(y);
        uint8_t* alphaRow = opacity.Valid() ? alpha->Row(y) : nullptr;
        const int32_t* a = opacity.Valid() ? opacity.Row(y) : nullptr;
        if (bilevel) {
            // Eight pixels are packed per byte, most significant bit first. The bytes are cleared
            // first because only set bits are ORed in. Any nonzero 8-bit sample sets its bit.
            std::fill_n(row, (width + 7) / 8, 0);
            for (int x = 0; x < width; ++x)
                if (color[0].At(c0, x) != 0) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        } else if (channels.Family == TJ2kColorFamily::Gray) {
            for (int x = 0; x < width; ++x)
                std::fill_n(row + 3 * x, 3, color[0].At(c0, x));
        } else if (channels.Family == TJ2kColorFamily::Cmyk) {
            CmykRow(color, {c0, color[1].Row(y), color[2].Row(y), color[3].Row(y)}, width, row);
        } else if (labToRgb) {
            LabRow(color, {c0, color[1].Row(y), color[2].Row(y)}, *labToRgb, labSamples, width,
                   row);
        } else {
            const int32_t* c1 = color[1].Row(y);
            const int32_t* c2 = color[2].Row(y);
            const bool ycc = channels.Family == TJ2kColorFamily::YCbCr;
            const bool extended = channels.Family == TJ2kColorFamily::ExtendedYcc;
            for (int x = 0; x < width; ++x) {
                const uint8_t v0 = color[0].At(c0, x), v1 = color[1].At(c1, x),
                              v2 = color[2].At(c2, x);
                uint8_t* pixel = row + 3 * x; // blue, green, red
                if (extended) {
                    ExtendedYccToRgb(v0, v1, v2, pixel);
                } else if (ycc) {
                    // Per-value table offsets are added to luma and clamped. Cr feeds red and
                    // green; Cb feeds green and blue.
                    pixel[2] = Clamp(v0 + t.CrR[v2]);
                    pixel[1] = Clamp(v0 + t.CbG[v1] + t.CrG[v2]);
                    pixel[0] = Clamp(v0 + t.CbB[v1]);
                } else {
                    // Plain RGB components arrive red, green, blue and are stored in reverse
                    // order.
                    pixel[2] = v0;
                    pixel[1] = v1;
                    pixel[0] = v2;
                }
            }
        }
        if (alphaRow != nullptr) {
            for (int x = 0; x < width; ++x)
                alphaRow[x] = opacity.At(a, x);
            // Premultiplied colour is divided after the row is written, and x / 3 finds each
            // byte's pixel. Packed bilevel rows are left as they are.
            if (channels.PremultipliedAlpha && !bilevel) {
                for (int x = 0; x < 3 * width; ++x)
                    row[x] = Unpremultiply(row[x], alphaRow[x / 3]);
            }
        }
        // An abort stops after the current row; rows already filled are kept.
        progress.Report(progress.PercentOf(y));
        if (progress.Aborted()) break;
    }
}

} // namespace vellinor
