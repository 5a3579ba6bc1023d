#pragma once
// What the mark looks like beyond its text and colour: its size rule, place,
// opacity, angle, tiling, logo, outline and font face. The defaults give the
// classic mark: on a picture whose shorter side is 800 pixels, exactly the
// fixed geometry the program has always used.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace vellinor {

// The nine places, row by row from the top left.
enum class TMarkAnchor {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};

// "top-left" ... "bottom-right", and back; nullopt for an unknown name.
std::string_view MarkAnchorName(TMarkAnchor anchor);
std::optional<TMarkAnchor> MarkAnchorOfName(std::string_view name);
inline int AnchorColumn(TMarkAnchor a) {
    return static_cast<int>(a) % 3;
}
inline int AnchorRow(TMarkAnchor a) {
    return static_cast<int>(a) / 3;
}

enum class TMarkSizeRule {
    Relative,   // a percentage of the picture's shorter side
    FixedPixels // the classic pixel sizes on every picture
};

struct TMarkDesign {
    TMarkSizeRule SizeRule = TMarkSizeRule::Relative;
    // Text height in percent of the shorter side; 0: the classic size for the
    // placement (4 % in the margin, 7.5 % at the top left).
    double SizePercent = 0;
    // Text height with FixedPixels; 0: the classic size.
    int SizePixels = 0;
    // None: the classic place (bottom left in the margin, else top left).
    std::optional<TMarkAnchor> Anchor;
    // Margin in percent of the shorter side; none: the classic margins.
    std::optional<double> MarginPercent;
    int Opacity = 100; // percent, for text, shadow and logo
    double Angle = 0;  // degrees, counter-clockwise
    bool Tile = false;
    double SpacingPercent = 8; // between tiles, percent of the shorter side
    std::string LogoPath;      // empty: no logo
    double LogoSizePercent = 10;
    bool LogoOnly = false;    // the logo without the text
    bool Outline = false;     // a thin contrasting stroke instead of the shadow
    bool CenterLines = false; // lines of a several-line text centred, else left-aligned
    std::string FontFace = "Times New Roman";
    // Text is not made smaller than this many pixels high to fit a small
    // picture: below it a line cannot be read.
    int MinimumLineHeight = 9;

    friend bool operator==(const TMarkDesign&, const TMarkDesign&) = default;
};

// Turned by whole turns only: the text lies level.
inline bool IsLevel(double angleDegrees) {
    return std::fmod(angleDegrees, 360.0) == 0;
}

// The classic placement of the two modes.
TMarkAnchor EffectiveAnchor(const TMarkDesign& design, bool inMargin);

} // namespace vellinor
