/*
 * Converts one row of pixels between formats. RowToRGB expands any format into TRGB triples and
 * RowFromRGB packs triples into a target format. ConvertRowDirect covers pairs that need no RGB
 * stage, and RowToGray uses it before falling back to RGB. The 24/32-bit helpers run a SIMD pass
 * first; those simd functions return how many pixels they handled, and scalar code finishes the
 * rest. Every routine reads and writes exactly width pixels, so the caller sizes both rows.
 */
#include "image/PixelRowConversion.h"

#include "image/ColorConversions.h"
#include "image/PixelAccess.h"
#include "image/PixelRowSimd.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vellinor {

namespace {

// A 32-bit load of a 3-byte pixel keeps its bytes in the low 24 bits only on little-endian, which
// the 0xFF000000 OR below relies on.
static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");

// Bits are most significant first. x=10 reads byte 1, shifted right by 5.
bool BitAt(const uint8_t* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// trunc(v x scale) held inside 0 ... scale; NaN counts as 0.
double ScaledFloat(float v, double scale) {
    // Examples at scale 255: 0.5 gives 127.5, truncated to 127. 1.5 is capped at 255. Negative
    // values and NaN fail s > 0 and give 0.
    const double s = static_cast<double>(v) * scale;
    if (!(s > 0)) return 0;
    return std::trunc(std::min(s, scale));
}

uint8_t FloatToByte(float v) {
    return static_cast<uint8_t>(ScaledFloat(v, 255.0));
}

uint16_t FloatToWord(float v) {
    return static_cast<uint16_t>(ScaledFloat(v, 65535.0));
}

// The weights 212, 713, 75 per mille on channels scaled by 257.
uint16_t Gray16Of(TRGB c) {
    // Each multiplier is the per-mille weight times 257, so white (255,255,255) gives
    // 255·257000/1000 = 65535.
    return static_cast<uint16_t>((c.r * 54484u + c.g * 183241u + c.b * 19275u) / 1000u);
}

float FloatGrayOf(TRGB c) {
    return static_cast<float>((0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0);
}

TRGB Gray(uint8_t v) {
    return TRGB{v, v, v};
}

void GrayFromRGB24(const uint8_t* src, uint8_t* dst, int width) {
    const int done = simd::GrayFromRGB24(src, dst, width);
    src += 3 * done;
    for (int x = done; x < width; ++x, src += 3) {
        // The integer weights sum to 100, so 255 in all three bytes gives exactly 255.
        const uint32_t sum = 21u * src[2] + 71u * src[1] + 8u * src[0];
        dst[x] = static_cast<uint8_t>(sum / 100u);
    }
}

// Whole words are moved; the last pixel separately, so that no byte past the
// row is touched.
void RGB24ToRGB32(const uint8_t* src, uint8_t* dst, int width) {
    // A 4-byte load of a 3-byte pixel also reads the next pixel's first byte. The word loop
    // therefore stops one pixel short, and the last pixel is copied as 3 bytes.
    int x = simd::RGB24ToRGB32(src, dst, width);
    for (; x + 1 < width; ++x)
        StorePixel<uint32_t>(dst + 4 * x, LoadPixel<uint32_t>(src + 3 * x) | 0xFF000000u);
    if (x < width) {
        std::memmove(dst + 4 * x, src + 3 * x, 3);
        dst[4 * x + 3] = 255;
    }
}

void RGB32ToRGB24(const uint8_t* src, uint8_t* dst, int width) {
    int x = simd::RGB32ToRGB24(src, dst, width);
    // Each 4-byte store spills the alpha byte into the next pixel's first byte, which the next
    // iteration overwrites. The last pixel is copied as 3 bytes, so nothing spills past the row.
    for (; x + 1 < width; ++x)
        StorePixel<uint32_t>(dst + 3 * x, LoadPixel<uint32_t>(src + 4 * x));
    if (x < width) std::memmove(dst + 3 * x, src + 4 * x, 3);
}

template <typename Fn>
void ForEachPixel(int width, Fn&& fn) {
    for (int x = 0; x < width; ++x)
        fn(x);
}

} // namespace

void RowToRGB(TIEPixelFormat from, const uint8_t* src, TRGB* dst, int width,
              std::span<const TRGB> palette) {
    switch (from) {
    case ie1g:
        ForEachPixel(width, [&](int x) { dst[x] = Gray(BitAt(src, x) ? 255 : 0); });
        break;
    case ie8p:
        ForEachPixel(width,
                     [&](int x) { dst[x] = src[x] < palette.size() ? palette[src[x]] : TRGB{}; });
        break;
    case ie8g:
        ForEachPixel(width, [&](int x) { dst[x] = Gray(src[x]); });
        break;
    case ie16g:
        ForEachPixel(width, [&](int x) {
            // Keeps the high byte, so 0x12AB becomes 0x12.
            dst[x] = Gray(static_cast<uint8_t>(LoadPixel<uint16_t>(src + 2 * x) >> 8));
        });
        break;
    case ie24RGB:
        // The row bytes are copied unchanged as TRGB triples.
        std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        break;
    case ie32f:
        ForEachPixel(width,
                     [&](int x) { dst[x] = Gray(FloatToByte(LoadPixel<float>(src + 4 * x))); });
        break;
    case ieCMYK:
        ForEachPixel(width, [&](int x) { dst[x] = CMYK2RGB(LoadPixel<TCMYK>(src + 4 * x)); });
        break;
    case ieRGB48:
        ForEachPixel(width, [&](int x) {
            const TRGB48 p = LoadPixel<TRGB48>(src + 6 * x);
            dst[x] = MakeRGB(static_cast<uint8_t>(p.r >> 8), static_cast<uint8_t>(p.g >> 8),
                             static_cast<uint8_t>(p.b >> 8));
        });
        break;
    case ieCIELab:
        ForEachPixel(width, [&](int x) { dst[x] = CIELab2RGB(LoadPixel<TCIELab>(src + 3 * x)); });
        break;
    case ie32RGB:
        RGB32ToRGB24(src, reinterpret_cast<uint8_t*>(dst), width);
        break;
    default:
        // Unlisted formats give a row of zeroed pixels, so dst is always fully written.
        std::fill(dst, dst + width, TRGB{});
        break;
    }
}

// Formats without a case here, ie1g and ie8p among them, leave dst unwritten.
void RowFromRGB(TIEPixelFormat to, const TRGB* src, uint8_t* dst, int width) {
    switch (to) {
    case ie8g:
        GrayFromRGB24(reinterpret_cast<const uint8_t*>(src), dst, width);
        break;
    case ie16g:
        ForEachPixel(width, [&](int x) { StorePixel(dst + 2 * x, Gray16Of(src[x])); });
        break;
    case ie24RGB:
        std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        break;
    case ie32f:
        ForEachPixel(width, [&](int x) { StorePixel(dst + 4 * x, FloatGrayOf(src[x])); });
        break;
    case ieCMYK:
        ForEachPixel(width, [&](int x) { StorePixel(dst + 4 * x, RGB2CMYK(src[x])); });
        break;
    case ieRGB48:
        ForEachPixel(width, [&](int x) {
            const TRGB c = src[x];
            StorePixel(dst + 6 * x,
                       TRGB48{static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257),
                              static_cast<uint16_t>(c.b * 257)});
        });
        break;
    case ieCIELab:
        ForEachPixel(width, [&](int x) { StorePixel(dst + 3 * x, RGB2CIELab(src[x])); });
        break;
    case ie32RGB:
        RGB24ToRGB32(reinterpret_cast<const uint8_t*>(src), dst, width);
        break;
    default:
        break;
    }
}

// scratch must hold width TRGB entries. It is used when the source has no direct path to ie8g:
// palettes, CMYK, Lab, RGB48, 32-bit RGB, and any direct conversion that returns false.
void RowToGray(TIEPixelFormat from, const uint8_t* src, uint8_t* gray, int width,
               std::span<const TRGB> palette, TRGB* scratch) {
    switch (from) {
    case ie8g:
        std::memcpy(gray, src, static_cast<size_t>(width));
        return;
    case ie1g:
    case ie16g:
    case ie24RGB:
    case ie32f:
        if (ConvertRowDirect(from, ie8g, src, gray, width)) return;
        break;
    default:
        break;
    }
    RowToRGB(from, src, scratch, width, palette);
    GrayFromRGB24(reinterpret_cast<const uint8_t*>(scratch), gray, width);
}

void SwapRedBlue(const uint8_t* src, uint8_t* dst, int width) {
    // Pixel offsets are computed in 64 bits so that 3·x cannot overflow int on wide rows.
    for (int x = simd::SwapRedBlue24(src, dst, width); x < width; ++x) {
        const uint8_t* p = src + 3 * static_cast<int64_t>(x);
        uint8_t* q = dst + 3 * static_cast<int64_t>(x);
        // The first byte is saved before q[0] is written, so the swap also works when src and dst
        // are the same row.
        const uint8_t first = p[0];
        q[0] = p[2];
        q[1] = p[1];
        q[2] = first;
    }
}

// Returns false and leaves dst unwritten when the pair has no case, so the caller can take the RGB
// route instead.
bool ConvertRowDirect(TIEPixelFormat from, TIEPixelFormat to, const uint8_t* src, uint8_t* dst,
                      int width) {
    switch (from) {
    case ie1g:
        if (to == ie8g) {
            // Set bits become 255, clear bits 0.
            ForEachPixel(width, [&](int x) { dst[x] = BitAt(src, x) ? 255 : 0; });
            return true;
        }
        if (to == ie32f) {
            ForEachPixel(width,
                         [&](int x) { StorePixel(dst + 4 * x, BitAt(src, x) ? 1.0f : 0.0f); });
            return true;
        }
        return false;
    case ie8g:
        if (to == ie32f) {
            ForEachPixel(
                width, [&](int x) { StorePixel(dst + 4 * x, static_cast<float>(src[x] / 255.0)); });
            return true;
        }
        return false;
    case ie16g:
        if (to == ie8g) {
            ForEachPixel(width, [&](int x) {
                dst[x] = static_cast<uint8_t>(LoadPixel<uint16_t>(src + 2 * x) >> 8);
            });
            return true;
        }
        if (to == ie32f) {
            ForEachPixel(width, [&](int x) {
                StorePixel(dst + 4 * x,
                           static_cast<float>(LoadPixel<uint16_t>(src + 2 * x) / 65535.0));
            });
            return true;
        }
        if (to == ieRGB48) {
            ForEachPixel(width, [&](int x) {
                const uint16_t v = LoadPixel<uint16_t>(src + 2 * x);
                StorePixel(dst + 6 * x, TRGB48{v, v, v});
            });
            return true;
        }
        return false;
    case ie24RGB:
        if (to == ie8g) {
            GrayFromRGB24(src, dst, width);
            return true;
        }
        if (to == ie32RGB) {
            RGB24ToRGB32(src, dst, width);
            return true;
        }
        return false;
    case ie32f:
        if (to == ie8g) {
            ForEachPixel(width,
                         [&](int x) { dst[x] = FloatToByte(LoadPixel<float>(src + 4 * x)); });
            return true;
        }
        if (to == ie16g) {
            ForEachPixel(width, [&](int x) {
                StorePixel(dst + 2 * x, FloatToWord(LoadPixel<float>(src + 4 * x)));
            });
            return true;
        }
        if (to == ieRGB48) {
            ForEachPixel(width, [&](int x) {
                const uint16_t v = FloatToWord(LoadPixel<float>(src + 4 * x));
                StorePixel(dst + 6 * x, TRGB48{v, v, v});
            });
            return true;
        }
        return false;
    case ieRGB48:
        if (to == ie16g) {
            ForEachPixel(width, [&](int x) {
                const TRGB48 p = LoadPixel<TRGB48>(src + 6 * x);
                StorePixel(dst + 2 * x,
                           static_cast<uint16_t>((p.r * 212u + p.g * 713u + p.b * 75u) / 1000u));
            });
            return true;
        }
        if (to == ie32f) {
            // Scaled by 65535 like the other 16-bit sources, so that white is 1.0.
            ForEachPixel(width, [&](int x) {
                const TRGB48 p = LoadPixel<TRGB48>(src + 6 * x);
                StorePixel(
                    dst + 4 * x,
                    static_cast<float>((0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b) / 65535.0));
            });
            return true;
        }
        return false;
    case ie32RGB:
        if (to == ie24RGB) {
            // Drops each pixel's fourth byte.
            RGB32ToRGB24(src, dst, width);
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace vellinor
