// Symmetric tap sums; see BlurTaps.h.

#include "proc/BlurTaps.h"

namespace vellinor {

namespace {

// Inlined into each build below, which vectorises it for its instruction set.
[[gnu::always_inline]] inline void SumTaps(const uint8_t* const* inputs, const int32_t* weights,
                                           int taps, int32_t* out, int count) {
    // The centre tap, at index reach = taps / 2, has no partner, so it initialises out.
    const int reach = taps / 2;
    const uint8_t* centre = inputs[reach];
    const int32_t centreWeight = weights[reach];
    for (int i = 0; i < count; ++i)
        out[i] = centreWeight * centre[i];
    // Taps t and taps - 1 - t share a weight, so their inputs are added first and multiplied once;
    // zero weights are skipped entirely.
    for (int t = 0; t < reach; ++t) {
        const int32_t weight = weights[t];
        if (weight == 0) continue;
        const uint8_t* a = inputs[t];
        const uint8_t* b = inputs[taps - 1 - t];
        for (int i = 0; i < count; ++i)
            out[i] += weight * (int32_t{a[i]} + int32_t{b[i]});
    }
}

void SumTapsPortable(const uint8_t* const* inputs, const int32_t* weights, int taps, int32_t* out,
                     int count) {
    SumTaps(inputs, weights, taps, out, count);
}

#if defined(__x86_64__) || defined(__i386__)
// The same loop compiled for AVX2, called only after HasAvx2 confirms support.
[[gnu::target("avx2")]] void SumTapsAvx2(const uint8_t* const* inputs, const int32_t* weights,
                                         int taps, int32_t* out, int count) {
    SumTaps(inputs, weights, taps, out, count);
}

bool HasAvx2() {
    // The CPU query runs once, on the first call; initialisation of a static local is thread-safe.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

// Other architectures always use the portable build.
void SumSymmetricTaps(const uint8_t* const* inputs, const int32_t* weights, int taps, int32_t* out,
                      int count) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2()) return SumTapsAvx2(inputs, weights, taps, out, count);
#endif
    SumTapsPortable(inputs, weights, taps, out, count);
}

} // namespace vellinor
