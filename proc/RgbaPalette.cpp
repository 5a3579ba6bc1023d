/*
 * Builds a palette with per-entry opacity from an ie24RGB picture and an 8-bit alpha mask, then
 * maps pixels to entries. The constructor reserves entry 0 when any pixel has alpha 0. TryExact
 * then gives each distinct visible colour-and-opacity pair its own entry in first-seen order. If
 * there are more pairs than room, Cluster instead runs count-weighted k-means over a histogram of
 * 19-bit buckets. The path taken decides how MapRow works: either fExact lookups with Nearest as
 * fallback, or a per-bucket cache in fBucketEntry filled lazily by Nearest, where an empty cache
 * marks the exact path.
 */
#include "proc/RgbaPalette.h"

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"

#include <algorithm>
#include <array>

namespace vellinor {

namespace {

// Histogram buckets: 5 bits of each colour, 4 of alpha.
constexpr int kBuckets = 1 << 19;
// Each round reassigns every bucket and moves the centres once.
constexpr int kIterations = 6;

// Red goes in bits 14-18, green in 9-13, blue in 4-8 and alpha in 0-3, giving 19 bits to index
// kBuckets. For example, opaque pure red maps to 31 << 14 | 15 = 507919.
uint32_t BucketOf(int r, int g, int b, int a) {
    return static_cast<uint32_t>((r >> 3) << 14 | (g >> 3) << 9 | (b >> 3) << 4 | a >> 4);
}

// One histogram bucket or cluster, holding channel sums and a pixel count, so Mean is the
// count-weighted average.
struct TPoint {
    std::array<double, 4> Sum{}; // red, green, blue, alpha
    double Count = 0;
    uint32_t Bucket = 0;
    std::array<double, 4> Mean() const {
        return {Sum[0] / Count, Sum[1] / Count, Sum[2] / Count, Sum[3] / Count};
    }
};

// Squared Euclidean distance, with alpha weighted like the colours.
double Distance(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    double d = 0;
    for (int i = 0; i < 4; ++i)
        d += (a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)]) *
             (a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)]);
    return d;
}

// Adds 0.5 and clamps before truncating: rounds half up, saturated to 0 ... 255.
uint8_t Rounded(double v) {
    return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

} // namespace

TRgbaPalette::TRgbaPalette(const TIEBitmap& source, const TIEMask& alpha, int maxEntries,
                           TRGB transparentColour) {
    // The floor of 2 leaves room for at least one entry of its own even when a transparent entry
    // is reserved.
    const int entries = std::clamp(maxEntries, 2, 256);
    // Stops at the first row holding an alpha-0 pixel.
    for (int y = 0; y < source.Height() && !fTransparentEntry; ++y) {
        const uint8_t* a = alpha.ScanLine(y);
        fTransparentEntry = std::find(a, a + source.Width(), uint8_t{0}) != a + source.Width();
    }
    if (fTransparentEntry) {
        fColours.push_back(transparentColour);
        fAlphas.push_back(0);
        fFirstOwn = 1;
    }
    if (!TryExact(source, alpha, entries)) Cluster(source, alpha, entries);
}

// Every visible colour and opacity its own entry, when they fit.
bool TRgbaPalette::TryExact(const TIEBitmap& source, const TIEMask& alpha, int entries) {
    // Own entries use indices fFirstOwn ... entries - 1, so with a transparent entry and 256
    // entries there is room for 255 pairs.
    const auto room = static_cast<size_t>(entries - fFirstOwn);
    std::vector<std::pair<TRGB, uint8_t>> order;
    for (int y = 0; y < source.Height(); ++y) {
        const auto* c = reinterpret_cast<const TRGB*>(source.Row(y));
        const uint8_t* a = alpha.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x) {
            if (a[x] == 0) continue;
            // A new key is given the next index before the overflow check. On the first pair
            // beyond room, the map is cleared and the caller clusters instead. The order vector
            // keeps palette positions matching the stored indices.
            const auto [it, added] =
                fExact.try_emplace(Key(c[x], a[x]), static_cast<uint8_t>(fFirstOwn + order.size()));
            if (!added) continue;
            if (order.size() == room) {
                fExact.clear();
                return false;
            }
            order.emplace_back(c[x], a[x]);
        }
    }
    for (const auto& [colour, opacity] : order) {
        fColours.push_back(colour);
        fAlphas.push_back(opacity);
    }
    return true;
}

void TRgbaPalette::Cluster(const TIEBitmap& source, const TIEMask& alpha, int entries) {
    std::unordered_map<uint32_t, TPoint> histogram;
    for (int y = 0; y < source.Height(); ++y) {
        const auto* c = reinterpret_cast<const TRGB*>(source.Row(y));
        const uint8_t* a = alpha.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x) {
            if (a[x] == 0) continue;
            const uint32_t bucket = BucketOf(c[x].r, c[x].g, c[x].b, a[x]);
            TPoint& p = histogram[bucket];
            p.Bucket = bucket;
            p.Sum[0] += c[x].r;
            p.Sum[1] += c[x].g;
            p.Sum[2] += c[x].b;
            p.Sum[3] += a[x];
            p.Count += 1;
        }
    }
    std::vector<TPoint> points;
    points.reserve(histogram.size());
    for (const auto& [bucket, p] : histogram)
        points.push_back(p);
    // The most used buckets seed the clusters (ties by bucket: deterministic).
    std::sort(points.begin(), points.end(), [](const TPoint& a, const TPoint& b) {
        return a.Count != b.Count ? a.Count > b.Count : a.Bucket < b.Bucket;
    });
    // k is at most the number of distinct buckets, so a picture with few colours gets fewer
    // entries than asked for.
    const size_t k = std::min(points.size(), static_cast<size_t>(entries - fFirstOwn));
    std::vector<std::array<double, 4>> centres;
    for (size_t i = 0; i < k; ++i)
        centres.push_back(points[i].Mean());
    // Each bucket's mean goes to its nearest centre, with ties to the lower index. Centres then
    // move to the count-weighted mean, and a centre that drew no buckets stays where it was.
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        std::vector<TPoint> sums(k);
        for (const TPoint& p : points) {
            const auto mean = p.Mean();
            size_t best = 0;
            double bestDistance = Distance(mean, centres[0]);
            for (size_t i = 1; i < k; ++i) {
                const double d = Distance(mean, centres[i]);
                if (d < bestDistance) bestDistance = d, best = i;
            }
            for (size_t c = 0; c < 4; ++c)
                sums[best].Sum[c] += p.Sum[c];
            sums[best].Count += p.Count;
        }
        for (size_t i = 0; i < k; ++i)
            if (sums[i].Count > 0) centres[i] = sums[i].Mean();
    }
    for (const auto& c : centres) {
        // Sum is ordered red, green, blue, alpha, while these braces list blue, green, red.
        fColours.push_back(TRGB{Rounded(c[2]), Rounded(c[1]), Rounded(c[0])});
        // At least 1, so only a reserved entry 0 is fully transparent.
        fAlphas.push_back(std::max<uint8_t>(Rounded(c[3]), 1));
    }
    // Filling this table switches MapRow to the bucket cache; -1 marks buckets not yet looked up.
    fBucketEntry.assign(kBuckets, -1);
}

// A linear search over own entries only, so a visible pixel never maps to a reserved entry 0. A
// value of -1 means no candidate yet, and ties keep the lower index.
uint8_t TRgbaPalette::Nearest(int r, int g, int b, int a) const {
    const std::array<double, 4> want{static_cast<double>(r), static_cast<double>(g),
                                     static_cast<double>(b), static_cast<double>(a)};
    size_t best = static_cast<size_t>(fFirstOwn);
    double bestDistance = -1;
    for (size_t i = static_cast<size_t>(fFirstOwn); i < fColours.size(); ++i) {
        const std::array<double, 4> entry{
            static_cast<double>(fColours[i].r), static_cast<double>(fColours[i].g),
            static_cast<double>(fColours[i].b), static_cast<double>(fAlphas[i])};
        const double d = Distance(want, entry);
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
    }
    return static_cast<uint8_t>(best);
}

void TRgbaPalette::MapRow(const TRGB* colours, const uint8_t* alphas, uint8_t* out,
                          int width) const {
    for (int x = 0; x < width; ++x) {
        const TRGB c = colours[x];
        const uint8_t a = alphas[x];
        // Alpha-0 pixels take entry 0 when it was reserved.
        if (a == 0 && fTransparentEntry) {
            out[x] = 0;
        } else if (fBucketEntry.empty()) {
            const auto it = fExact.find(Key(c, a));
            // Pairs not in the table, such as pixels from another picture, fall back to the
            // nearest entry.
            out[x] = it != fExact.end() ? it->second : Nearest(c.r, c.g, c.b, a);
        } else {
            int16_t& entry = fBucketEntry[BucketOf(c.r, c.g, c.b, a)];
            // Every pixel in a bucket gets the entry found for the first pixel mapped from that
            // bucket; int16 holds both that entry and the -1 marker.
            if (entry < 0) entry = Nearest(c.r, c.g, c.b, a);
            out[x] = static_cast<uint8_t>(entry);
        }
    }
}

} // namespace vellinor
