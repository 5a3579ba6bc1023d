#pragma once
// One decoded DICOM frame before it becomes a bitmap: the stored sample
// values, interleaved, whatever coding they came from.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellinor {

struct TDicomFrame {
    int Width = 0;
    int Height = 0;
    int Samples = 1;
    int BitsStored = 8; // significant low bits of each value
    bool Signed = false;
    // The samples are luminance and two colour differences (YBR_FULL).
    bool YCbCr = false;
    std::vector<uint32_t> Values;

    // False when the size cannot be held, or when a frame above 16 million
    // samples is larger than kTruncationTolerance x the samples its data can
    // encode at best (encodableSamples; -1: the caller checked).
    bool Allocate(int width, int height, int samples, int bitsStored,
                  int64_t encodableSamples = -1);
    uint32_t& At(int x, int y, int sample) {
        return Values[(static_cast<size_t>(y) * Width + x) * Samples + sample];
    }
    uint32_t At(int x, int y, int sample) const {
        return Values[(static_cast<size_t>(y) * Width + x) * Samples + sample];
    }
    // A value as a number: sign-extended from BitsStored when Signed.
    int64_t Number(uint32_t value) const;
};

} // namespace vellinor
