#pragma once
// Lengths in the measure units of rulers and measure read-outs.

#include <cstdint>
#include <string>

namespace vellinor {

// A length in bitmap pixels in a measure unit (TIEUnits), at dpi dots per inch.
double InUnit(double pixels, uint8_t unit, int dpi);
// "pixels", "inches", "km", "mt", "cm", "mm", "microns", "nanometers".
const char* UnitName(uint8_t unit);
// The value as a fixed-point number with `digits` decimals.
std::string FixedText(double value, int digits);

} // namespace vellinor
