#pragma once
// A bitmap as a PAM file (P7, 8 bits): RGB_ALPHA when it has an alpha plane,
// else RGB. The form the decoder conformance check compares.

#include <string>

namespace vellinor {

class TIEBitmap;

// False when the file cannot be written or the bitmap is empty.
bool WritePam(TIEBitmap& bitmap, const std::string& fileName);

} // namespace vellinor
