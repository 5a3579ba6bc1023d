#pragma once
// From stored DICOM values to displayable grey levels: the modality rescale
// (slope, intercept), then the VOI window when the file gives one, else a
// linear stretch of the values found to the whole output range.

#include <cstdint>

namespace vellinor {

struct TDicomContext;
struct TDicomFrame;

class TDicomValueMapping {
public:
    // maxOut: 255 or 65535.
    TDicomValueMapping(const TDicomContext& context, uint32_t maxOut);

    // The rescaled and windowed value of a stored number.
    double Transfer(int64_t number) const;
    // Finds the range of Transfer over the frame's samples (first sample of
    // every pixel).
    void Measure(const TDicomFrame& frame);
    // The output level of a stored number after the stretch.
    uint32_t Level(int64_t number) const;

private:
    double fSlope;
    double fIntercept;
    bool fWindowed;
    double fCentre = 0;
    double fWidth = 1;
    double fLower = 0;
    double fUpper = 0;
    double fMaxOut;
    double fMin = 0;
    double fMax = 0;
};

} // namespace vellinor
