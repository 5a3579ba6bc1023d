#include "io/dicom/DicomValueMapping.h"

#include "io/dicom/DicomDataSet.h"
#include "io/dicom/DicomFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellinor {

TDicomValueMapping::TDicomValueMapping(const TDicomContext& context, uint32_t maxOut)
    : fSlope(context.RescaleSlope), fIntercept(context.RescaleIntercept),
      fWindowed(context.HasWindow()), fMaxOut(maxOut) {
    if (fWindowed) {
        fCentre = context.WindowCenter;
        // A width below 1 is no window the standard allows; 1 makes it a threshold.
        fWidth = std::max(context.WindowWidth, 1.0);
        fLower = std::trunc(fCentre - 0.5 - (fWidth - 1) / 2);
        fUpper = std::trunc(fCentre - 0.5 + (fWidth - 1) / 2);
    }
}

double TDicomValueMapping::Transfer(int64_t number) const {
    const double x = static_cast<double>(number) * fSlope + fIntercept;
    if (!fWindowed) return x;
    if (x <= fLower) return 0;
    if (x >= fUpper) return fMaxOut;
    return ((x - (fCentre - 0.5)) / (fWidth - 1) + 0.5) * fMaxOut;
}

void TDicomValueMapping::Measure(const TDicomFrame& frame) {
    fMin = std::numeric_limits<double>::infinity();
    fMax = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < frame.Values.size(); i += static_cast<size_t>(frame.Samples)) {
        const double x = Transfer(frame.Number(frame.Values[i]));
        fMin = std::min(fMin, x);
        fMax = std::max(fMax, x);
    }
}

uint32_t TDicomValueMapping::Level(int64_t number) const {
    const double x = Transfer(number);
    double level;
    if (!fWindowed && fMax > fMin) {
        level = std::trunc((x - fMin) / (fMax - fMin) * fMaxOut);
    } else {
        // The window already spans the output range, and stretching what
        // it gave would undo the contrast it asks for; equal samples have
        // nothing to stretch.
        level = std::trunc(x);
    }
    if (!(level >= 0)) return 0;
    return static_cast<uint32_t>(std::min(level, fMaxOut));
}

} // namespace vellinor
