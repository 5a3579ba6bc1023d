// Reading the logo through the same readers as the photos.

#include "vect/MarkLogo.h"

#include "io/TIEImageIO.h"

#include <exception>

namespace vellinor {

std::shared_ptr<TIEBitmap> LoadMarkLogo(const std::string& path, std::string& why) {
    TIEImageIO io;
    try {
        io.LoadFile(path);
    } catch (const std::exception& e) {
        why = "cannot read the logo " + path + ": " + e.what();
        return nullptr;
    }
    TIEBitmap* loaded = io.IEBitmap();
    // A warning counts as a failure even when a bitmap came back. The reason given is the warning
    // first, then the abort reason.
    if (io.AbortFlag || !io.Warning.empty() || loaded == nullptr || loaded->IsVoid()) {
        why = "cannot read the logo " + path + ": " +
              (!io.Warning.empty()       ? io.Warning
               : !io.AbortReason.empty() ? io.AbortReason
                                         : std::string("the file cannot be read"));
        return nullptr;
    }
    auto logo = std::make_shared<TIEBitmap>();
    // The shared pointer takes the loaded picture over from the local io, which ends with this
    // function.
    loaded->HandOver(*logo);
    logo->ConvertTo(ie24RGB);
    // A conversion that fails leaves the pixel format unchanged, and that case is reported as lack
    // of memory.
    if (logo->PixelFormat() != ie24RGB) {
        why = "cannot read the logo " + path + ": not enough memory";
        return nullptr;
    }
    return logo;
}

} // namespace vellinor
