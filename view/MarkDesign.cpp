// Names of the nine places, as the command line and the presets spell them.

#include "view/MarkDesign.h"

#include <array>

namespace vellinor {

namespace {

// Stored in the enum's order, so an anchor's underlying value is its index here:
// TMarkAnchor::Center, value 4, maps to "center".
constexpr std::array<std::string_view, 9> kAnchorNames = {"top-left",    "top",    "top-right",
                                                          "left",        "center", "right",
                                                          "bottom-left", "bottom", "bottom-right"};

} // namespace

std::string_view MarkAnchorName(TMarkAnchor anchor) {
    return kAnchorNames[static_cast<size_t>(anchor)];
}

std::optional<TMarkAnchor> MarkAnchorOfName(std::string_view name) {
    // "centre" is read as "center"; any other name must match exactly, case included, or the
    // result is nullopt.
    if (name == "centre") name = "center";
    for (size_t i = 0; i < kAnchorNames.size(); ++i)
        if (kAnchorNames[i] == name) return static_cast<TMarkAnchor>(i);
    return std::nullopt;
}

TMarkAnchor EffectiveAnchor(const TMarkDesign& design, bool inMargin) {
    // A set anchor wins in either mode.
    if (design.Anchor) return *design.Anchor;
    return inMargin ? TMarkAnchor::BottomLeft : TMarkAnchor::TopLeft;
}

} // namespace vellinor
