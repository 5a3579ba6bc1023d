/*
 * Public entry points check once per process for SSSE3 and pass the row to a kernel compiled for
 * that target in the anonymous namespace. Without SSSE3 they report zero pixels done, so the
 * caller's scalar code takes the whole row, and on builds for other processors every entry point
 * reports zero. Kernels rearrange bytes with pshufb masks and size their loops so that no 16-byte
 * load or store leaves the row. RGB24ToRGB32Backward differs: it finishes the whole row itself,
 * with the scalar tail first from the right and then the vector blocks from the last down.
 */
#include "image/PixelRowSimd.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELLINOR_SIMD_X86 1
#endif

namespace vellinor::simd {

#ifdef VELLINOR_SIMD_X86

namespace {

// The static local caches the CPU check, so every later call only reads it.
bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// pshufb writes zero to any lane whose index byte has its top bit set, which lets the ORs below
// merge three shuffled loads.
constexpr char Z = -128; // a shuffle index that yields zero

// Gray of 8 pixels from (blue, green) byte pairs and (red, 0) byte pairs.
__attribute__((target("ssse3"))) inline __m128i Gray8(__m128i bg, __m128i r0, __m128i weightsBG,
                                                      __m128i weightsR0, __m128i divisor) {
    // maddubs multiplies the unsigned pixel bytes by the signed weights and adds adjacent pairs,
    // giving 8 blue + 71 green and 21 red + 0. The total is at most 100 × 255 = 25500, inside a
    // signed 16-bit lane. mulhi keeps the top 16 bits of sum × 41944 and the shift drops six more,
    // so 25500 gives 255.
    const __m128i sum =
        _mm_add_epi16(_mm_maddubs_epi16(bg, weightsBG), _mm_maddubs_epi16(r0, weightsR0));
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, divisor), 6);
}

__attribute__((target("ssse3"))) int GrayFromRGB24Ssse3(const uint8_t* src, uint8_t* dst,
                                                        int width) {
    // Gathers one channel of 16 pixels from three 16-byte loads.
    const __m128i b0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
    const __m128i b1 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, 2, 5, 8, 11, 14, Z, Z, Z, Z, Z);
    const __m128i b2 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 1, 4, 7, 10, 13);
    const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
    const __m128i g1 = _mm_setr_epi8(Z, Z, Z, Z, Z, 0, 3, 6, 9, 12, 15, Z, Z, Z, Z, Z);
    const __m128i g2 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 2, 5, 8, 11, 14);
    const __m128i r0 = _mm_setr_epi8(2, 5, 8, 11, 14, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
    const __m128i r1 = _mm_setr_epi8(Z, Z, Z, Z, Z, 1, 4, 7, 10, 13, Z, Z, Z, Z, Z, Z);
    const __m128i r2 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, 3, 6, 9, 12, 15);
    const __m128i weightsBG = _mm_setr_epi8(8, 71, 8, 71, 8, 71, 8, 71, 8, 71, 8, 71, 8, 71, 8, 71);
    const __m128i weightsR0 = _mm_setr_epi8(21, 0, 21, 0, 21, 0, 21, 0, 21, 0, 21, 0, 21, 0, 21, 0);
    // floor(x / 100) = (x * 41944) >> 22 for every sum up to 25500.
    const __m128i divisor = _mm_set1_epi16(static_cast<short>(41944));
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    // Only whole groups of 16 are done: width 20 converts 16 and returns 16, leaving 4 to the
    // caller.
    for (; x + 16 <= width; x += 16) {
        const auto* p = reinterpret_cast<const __m128i*>(src + 3 * x);
        const __m128i v0 = _mm_loadu_si128(p), v1 = _mm_loadu_si128(p + 1),
                      v2 = _mm_loadu_si128(p + 2);
        const __m128i b =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, b0), _mm_shuffle_epi8(v1, b1)),
                         _mm_shuffle_epi8(v2, b2));
        const __m128i g =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, g0), _mm_shuffle_epi8(v1, g1)),
                         _mm_shuffle_epi8(v2, g2));
        const __m128i r =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, r0), _mm_shuffle_epi8(v1, r1)),
                         _mm_shuffle_epi8(v2, r2));
        // unpacklo forms (blue, green) and (red, 0) word pairs for pixels 0-7, and unpackhi does
        // the same for pixels 8-15. packus never saturates, because every gray is at most 255.
        const __m128i lo = Gray8(_mm_unpacklo_epi8(b, g), _mm_unpacklo_epi8(r, zero), weightsBG,
                                 weightsR0, divisor);
        const __m128i hi = Gray8(_mm_unpackhi_epi8(b, g), _mm_unpackhi_epi8(r, zero), weightsBG,
                                 weightsR0, divisor);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
    }
    return x;
}

__attribute__((target("ssse3"))) int RGB24ToRGB32Ssse3(const uint8_t* src, uint8_t* dst,
                                                       int width) {
    // Puts each pixel's three bytes in a 32-bit lane and zeroes the fourth byte; the OR sets that
    // little-endian top byte to 255.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // Each load reads 16 bytes for 4 pixels (12 bytes): stay clear of the row's end.
    for (; x + 6 <= width; x += 4) {
        // With width 10 there are blocks at x = 0 and 4, the second reading bytes 12-27 of 30, and
        // the function returns 8.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x),
                         _mm_or_si128(_mm_shuffle_epi8(v, spread), opaque));
    }
    return x;
}

__attribute__((target("ssse3"))) int RGB32ToRGB24Ssse3(const uint8_t* src, uint8_t* dst,
                                                       int width) {
    // Drops every fourth byte. Each store's last four bytes are zero and land on the next pixel,
    // which the next block or the caller's scalar code overwrites, so blocks must go in increasing
    // x.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z);
    int x = 0;
    // Each store writes 16 bytes for 4 pixels (12 bytes): stay clear of the row's end.
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x), _mm_shuffle_epi8(v, pack));
    }
    return x;
}

__attribute__((target("ssse3"))) int SwapRedBlue24Ssse3(const uint8_t* src, uint8_t* dst,
                                                        int width) {
    // Indices 12-15 copy the source bytes unchanged, so the store's extra four bytes are the next
    // pixel's unswapped bytes, which are rewritten later.
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    int x = 0;
    // 16 bytes read and written for 4 pixels (12 bytes): stay clear of the row's end.
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x), _mm_shuffle_epi8(v, swap));
    }
    return x;
}

__attribute__((target("ssse3"))) void RGB24ToRGB32BackwardSsse3(const uint8_t* src, uint8_t* dst,
                                                                int blocks) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Runs from the last block to the first. With dst equal to src, block k stores from byte 16k,
    // above every source byte the lower blocks still load (at most 12k + 3). Each block loads
    // before it stores over its own source.
    for (int block = blocks - 1; block >= 0; --block) {
        const int x = 4 * block;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x),
                         _mm_or_si128(_mm_shuffle_epi8(v, spread), opaque));
    }
}

} // namespace

// Zero without SSSE3, so the caller converts the whole row.
int GrayFromRGB24(const uint8_t* src, uint8_t* dst, int width) {
    return HasSsse3() ? GrayFromRGB24Ssse3(src, dst, width) : 0;
}
int RGB24ToRGB32(const uint8_t* src, uint8_t* dst, int width) {
    return HasSsse3() ? RGB24ToRGB32Ssse3(src, dst, width) : 0;
}
int RGB32ToRGB24(const uint8_t* src, uint8_t* dst, int width) {
    return HasSsse3() ? RGB32ToRGB24Ssse3(src, dst, width) : 0;
}
int SwapRedBlue24(const uint8_t* src, uint8_t* dst, int width) {
    return HasSsse3() ? SwapRedBlue24Ssse3(src, dst, width) : 0;
}

#else

// This build has no x86 vector kernels, so every entry point reports no pixels done.
int GrayFromRGB24(const uint8_t*, uint8_t*, int) {
    return 0;
}
int RGB24ToRGB32(const uint8_t*, uint8_t*, int) {
    return 0;
}
int RGB32ToRGB24(const uint8_t*, uint8_t*, int) {
    return 0;
}
int SwapRedBlue24(const uint8_t*, uint8_t*, int) {
    return 0;
}

#endif

void RGB24ToRGB32Backward(const uint8_t* src, uint8_t* dst, int width) {
    // Blocks of 4 pixels whose 16-byte loads stay inside the row; the pixels
    // right of them go first, one by one.
    int blocks = 0;
#ifdef VELLINOR_SIMD_X86
    // (width - 2) / 4 keeps the last block's load, which ends at byte 12·blocks + 3, inside the
    // row's 3·width bytes. Width 10 gives 2 blocks with pixels 8 and 9 done by scalar code; width
    // 5 gives no blocks.
    if (HasSsse3()) blocks = std::max(width - 2, 0) / 4;
#endif
    for (int x = width - 1; x >= 4 * blocks; --x) {
        // All three bytes are read before any write, because for x below 3 an in-place destination
        // pixel overlaps its own source.
        const uint8_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
        dst[4 * x] = b;
        dst[4 * x + 1] = g;
        dst[4 * x + 2] = r;
        dst[4 * x + 3] = 255;
    }
#ifdef VELLINOR_SIMD_X86
    // Runs after the scalar tail, whose destinations lie above every byte the blocks read.
    if (blocks > 0) RGB24ToRGB32BackwardSsse3(src, dst, blocks);
#endif
}

} // namespace vellinor::simd
