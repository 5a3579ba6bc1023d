// The PAM output of `vellinor-cli decode`, written whole or not at all.

#include "cli/PamWriter.h"

#include "image/PixelRowConversion.h"
#include "image/TIEBitmap.h"
#include "io/ReplacingFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vellinor {

namespace {

// Rows are gathered into writes of about this size: a write a row costs the
// file system more than the copying.
constexpr size_t kChunkBytes = size_t{4} << 20;

// One row of samples: red, green, blue and, with an alpha plane, alpha.
void PackRow(TIEBitmap& bitmap, int y, bool withAlpha, uint8_t* out) {
    const int width = bitmap.Width();
    const uint8_t* alpha = withAlpha ? bitmap.AlphaPlane()->Row(y) : nullptr;
    const bool direct = bitmap.PixelFormat() == ie24RGB;
    if (direct && !withAlpha) {
        SwapRedBlue(bitmap.Row(y), out, width);
        return;
    }
    const auto* rgb = reinterpret_cast<const TRGB*>(bitmap.Row(y));
    for (int x = 0; x < width; ++x) {
        const TRGB c = direct ? rgb[x] : bitmap.ReadAsRGB(x, y);
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
        if (alpha != nullptr) *out++ = alpha[x];
    }
}

} // namespace

bool WritePam(TIEBitmap& bitmap, const std::string& fileName) {
    if (bitmap.IsVoid()) return false;
    const int width = bitmap.Width(), height = bitmap.Height();
    const bool withAlpha = bitmap.HasAlphaPlane();
    const int depth = withAlpha ? 4 : 3;
    // A temporary file beside the target: an interrupted decode leaves no
    // half picture under the name.
    TReplacingFile file(fileName);
    TStream& out = file.Stream();
    const std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " +
                               std::to_string(height) + "\nDEPTH " + std::to_string(depth) +
                               "\nMAXVAL 255\nTUPLTYPE " + (withAlpha ? "RGB_ALPHA" : "RGB") +
                               "\nENDHDR\n";
    bool ok = out.WriteExact(header.data(), static_cast<int64_t>(header.size()));
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(depth);
    const int rowsPerChunk = static_cast<int>(std::max<size_t>(1, kChunkBytes / rowBytes));
    std::vector<uint8_t> chunk(rowBytes * static_cast<size_t>(std::min(rowsPerChunk, height)));
    for (int y0 = 0; y0 < height && ok; y0 += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, height - y0);
        for (int r = 0; r < rows; ++r) {
            PackRow(bitmap, y0 + r, withAlpha, chunk.data() + static_cast<size_t>(r) * rowBytes);
        }
        ok = out.WriteExact(chunk.data(),
                            static_cast<int64_t>(rowBytes * static_cast<size_t>(rows)));
    }
    return ok && file.Commit();
}

} // namespace vellinor
