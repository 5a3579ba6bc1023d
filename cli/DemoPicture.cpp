/*
 * Paints a synthetic evening landscape pixel by pixel. TLandscape maps each pixel's normalised
 * position to a colour by testing bands from the bottom up: lake, near ridge, far ridge, then sky.
 * PaintDemoPicture adds deterministic grain and rounds the result into 24-bit RGB. Every value
 * depends only on the coordinates and the size, so the same size always gives the same picture.
 */
#include "cli/DemoPicture.h"

#include "image/TIEBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vellinor {

namespace {

// Components are on the 0..255 scale but may leave it before Channel clamps them.
struct TColorF {
    double r, g, b;
};

// t is clamped, so a factor such as (v - NearRidge(u)) * 6 that grows past 1 deep below the ridge
// saturates at b instead of extrapolating.
TColorF Mix(TColorF a, TColorF b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Deterministic grain in -1 ... 1.
double Grain(int x, int y) {
    // Unsigned multiplication wraps modulo 2^32, so the hash is well defined. The final 16 bits
    // divided by 32767.5, minus 1, give -1 for 0 and 1 for 65535.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 32767.5 - 1.0;
}

class TLandscape {
public:
    TLandscape(int width, int height) : fW(width), fH(height) {}

    TColorF At(int x, int y) const {
        const double u = static_cast<double>(x) / fW, v = static_cast<double>(y) / fH;
        // v grows downward. FarRidge never goes below 0.535 (0.47 + 0.045 + 0.02) and NearRidge
        // never above 0.545 (0.60 - 0.04 - 0.015), so the far ridge always lies above the near
        // ridge. NearRidge's highest point, 0.655, is still above kShore, so the bands never
        // cross.
        if (v >= kShore) return Lake(x, u, v);
        if (v >= NearRidge(u)) return Mix({34, 58, 30}, {18, 34, 20}, (v - NearRidge(u)) * 6);
        if (v >= FarRidge(u)) return Mix({112, 92, 130}, {88, 84, 112}, (v - FarRidge(u)) * 8);
        return Sky(u, v);
    }

private:
    // kHorizon is where the sky gradient reaches full orange, and it caps the mirrored position in
    // Lake. kShore is the top of the water.
    static constexpr double kHorizon = 0.56;
    static constexpr double kShore = 0.70;

    static double FarRidge(double u) {
        return 0.47 + 0.045 * std::sin(u * 9.1 + 0.4) + 0.02 * std::sin(u * 23.0 + 1.3);
    }
    static double NearRidge(double u) {
        return 0.60 + 0.04 * std::sin(u * 5.3 + 2.0) + 0.015 * std::sin(u * 31.0);
    }

    TColorF Sky(double u, double v) const {
        TColorF c = Mix({28, 52, 120}, {246, 168, 92}, std::pow(v / kHorizon, 1.6));
        // The sun low over the hills, with its glow.
        const double aspect = static_cast<double>(fW) / fH;
        // du is scaled by width / height so that the sun's disc, 0.05 of the height in radius, is
        // round in pixels rather than stretched across the wide frame.
        const double du = (u - 0.68) * aspect, dv = v - 0.45;
        const double d = std::sqrt(du * du + dv * dv);
        if (d < 0.05) return {255, 240, 200};
        // The glow falls off exponentially from the disc's edge: at d = 0.15 the weight is 0.8 *
        // e^-0.9, about 0.33.
        return Mix(c, {255, 214, 150}, 0.8 * std::exp(-(d - 0.05) * 9));
    }

    TColorF Lake(int x, double u, double v) const {
        // The sky mirrored in the water, darker, broken by ripples.
        const double depth = v - kShore;
        const double ripple = 0.006 * std::sin(x * 0.05 + v * 900) * (0.3 + depth * 3);
        // The clamp keeps the reflected position inside the sky. At depth 0.1, for example, 0.70 -
        // 0.14 = 0.56 is clamped to 0.559, so Sky's pow base stays below 1.
        const double mirrored = std::clamp(kShore - depth * 1.4 + ripple, 0.0, kHorizon - 0.001);
        const TColorF sky = Sky(u, mirrored);
        // The darkening weight runs from 0.35 at the shore to 0.83 at the bottom edge (depth
        // 0.30), so the water never turns fully to the dark colour.
        return Mix(sky, {20, 36, 60}, 0.35 + depth * 1.6);
    }

    int fW, fH;
};

uint8_t Channel(double value) {
    // lround rounds before the clamp: 255.6 becomes 256 and then 255, and -3.2 becomes 0.
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0l, 255l));
}

} // namespace

void PaintDemoPicture(TIEBitmap& bitmap, int width, int height) {
    // When Setup fails, the function returns without painting anything.
    if (!bitmap.Setup(width, height, ie24RGB)) return;
    const TLandscape landscape(width, height);
    for (int y = 0; y < height; ++y) {
        // The cast relies on the ie24RGB layout that Setup chose just above.
        auto* row = reinterpret_cast<TRGB*>(bitmap.Row(y));
        for (int x = 0; x < width; ++x) {
            const TColorF c = landscape.At(x, y);
            // The same grain offset is added to all three channels, so it changes brightness and
            // not hue.
            const double grain = 4 * Grain(x, y);
            row[x] = MakeRGB(Channel(c.r + grain), Channel(c.g + grain), Channel(c.b + grain));
        }
    }
}

} // namespace vellinor
