// Lengths in the measure units of rulers and read-outs.

#include "vect/MeasureUnits.h"

#include "vect/VectTypes.h"

#include <algorithm>
#include <cstdio>

namespace vellinor {

// A length in bitmap pixels in a measure unit.
double InUnit(double pixels, uint8_t unit, int dpi) {
    // A dpi below 1 counts as 1, so a zero or negative dpi never divides by zero; 300 pixels at
    // 150 dpi give 2 inches, which is 5.08 cm.
    const double inches = pixels / std::max(dpi, 1);
    switch (unit) {
    case ieuINCHES:
        return inches;
    case ieuKM:
        return inches * 0.0254 / 1000;
    case ieuMETERS:
        return inches * 0.0254;
    case ieuCENTIMETERS:
        return inches * 2.54;
    case ieuMILLIMETERS:
        return inches * 25.4;
    case ieuMICRONS:
        return inches * 25400;
    case ieuNANOMETERS:
        return inches * 25400000;
    // Any unit not listed here gives back the pixel length unchanged.
    default:
        return pixels;
    }
}

const char* UnitName(uint8_t unit) {
    static const char* const kNames[] = {"pixels", "inches", "km",      "mt",
                                         "cm",     "mm",     "microns", "nanometers"};
    // Codes 8 and above fall back to the first name.
    return unit < 8 ? kNames[unit] : kNames[0];
}

std::string FixedText(double value, int digits) {
    char buffer[64];
    // Decimals are clamped to 0..15, which keeps the text inside the 64-byte buffer;
    // FixedText(2.5, 20) prints 15 decimals.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(digits, 0, 15), value);
    return buffer;
}

} // namespace vellinor
