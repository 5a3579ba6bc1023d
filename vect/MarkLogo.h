#pragma once
// The mark's logo: any readable picture, its alpha plane kept.

#include "image/TIEBitmap.h"

#include <memory>
#include <string>

namespace vellinor {

// The logo at path as a 24-bit picture with its alpha plane (when it has
// one); nullptr with the reason in why when it cannot be read.
std::shared_ptr<TIEBitmap> LoadMarkLogo(const std::string& path, std::string& why);

} // namespace vellinor
