#pragma once
// The inner sums of the soft shadow's Gaussian blur: out[i] = the sum over
// the taps t of weights[t] x inputs[t][i]. The kernel is symmetric, so taps t
// and taps-1-t share one multiplication; an AVX2 build of the same integer
// loop is chosen at run time where the processor has it. The sums are
// exact, whichever build runs.

#include <cstdint>

namespace vellinor {

// taps is odd and weights[t] == weights[taps - 1 - t]; each inputs[t] has
// count readable bytes.
void SumSymmetricTaps(const uint8_t* const* inputs, const int32_t* weights, int taps, int32_t* out,
                      int count);

} // namespace vellinor
