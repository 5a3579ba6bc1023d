#pragma once
// A palette whose entries carry their own opacity, for a picture and its
// alpha channel (PNG stores one alpha per palette entry), so that soft edges
// stay soft in palette output. Fully transparent pixels share entry 0 (in the
// given background colour); the other pixels keep their exact colours and
// opacities when they have few enough, else they are clustered in
// red-green-blue-alpha space (k-means over a histogram, deterministic).

#include "platform/Color.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vellinor {

class TIEBitmap;
class TIEMask;

class TRgbaPalette {
public:
    // source: ie24RGB; alpha: 8 bits, the size of source. At most maxEntries
    // entries (2 ... 256).
    TRgbaPalette(const TIEBitmap& source, const TIEMask& alpha, int maxEntries,
                 TRGB transparentColour);

    const std::vector<TRGB>& Colours() const { return fColours; }
    const std::vector<uint8_t>& Alphas() const { return fAlphas; }
    // Entry 0 is the fully transparent one.
    bool HasTransparentEntry() const { return fTransparentEntry; }

    // The entry of each pixel of a row.
    void MapRow(const TRGB* colours, const uint8_t* alphas, uint8_t* out, int width) const;

private:
    static uint32_t Key(TRGB c, uint8_t a) {
        return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | a;
    }
    bool TryExact(const TIEBitmap& source, const TIEMask& alpha, int entries);
    void Cluster(const TIEBitmap& source, const TIEMask& alpha, int entries);
    uint8_t Nearest(int r, int g, int b, int a) const;

    std::vector<TRGB> fColours;
    std::vector<uint8_t> fAlphas;
    bool fTransparentEntry = false;
    int fFirstOwn = 0;                            // the first entry not reserved for transparency
    std::unordered_map<uint32_t, uint8_t> fExact; // exact path: RGBA -> entry
    mutable std::vector<int16_t> fBucketEntry;    // clustered path: bucket -> entry, -1 unknown
};

} // namespace vellinor
