#pragma once
// Where the mark goes and how big it is, for any picture: the text height
// and margins follow the picture's shorter side (or the classic pixels), the
// text and logo are placed together at one of nine anchors, and the whole
// mark is shrunk until it fits inside the canvas.

#include "platform/Font.h"
#include "platform/Geometry.h"
#include "view/MarkDesign.h"

#include <functional>
#include <string>
#include <vector>

namespace vellinor {

// The size a text block takes at a given line height: the widest line and
// the block's height, unrotated.
struct TTextBlockSize {
    int Width = 0;
    int Height = 0;
};

struct TMarkGeometryInput {
    int PictureWidth = 0; // before the frame
    int PictureHeight = 0;
    int FrameBorder = 0;    // pixels the frame adds on every side
    bool InMargin = true;   // the classic "in the margin" placement
    bool ObjectMode = true; // object and direct mode have their own classic numbers
    bool HasText = true;    // false: the logo alone
    double LogoAspect = 0;  // the logo's width / height; 0: no logo
    TMarkDesign Design;
    // The text block at a line height (object mode: the cell height; direct
    // mode: the character height).
    std::function<TTextBlockSize(int lineHeight)> MeasureText;
};

struct TMarkGeometry {
    int LineHeight = 0;
    // Canvas pixels, Right and Bottom outside; empty when there is none.
    TRect TextBox; // the text block, turned by the angle
    TRect LogoBox;
    TRect Block; // text and logo together
    int MarginX = 0;
    int MarginY = 0;
    int ShorterSide = 0;
    // The mark lies inside the canvas, between its margins where it has
    // them; false when even the smallest legible text does not.
    bool Fits = true;
};

TMarkGeometry ComputeMarkGeometry(const TMarkGeometryInput& input);

struct TStampSettings;
// The input of a stamping with these settings on a width x height picture
// (before the frame): the lines measured in font at the cell height (object
// mode) or the character height (direct mode, which draws level text
// without a logo).
TMarkGeometryInput MarkGeometryInputOf(const TStampSettings& settings, int width, int height,
                                       bool objectMode, const TFont& font,
                                       std::vector<std::string> lines);

// The unturned block of lines in a font at a height value (positive: the
// cell, negative: the characters): one line is as high as the value says,
// several lines are the drawn line pitch apart.
TTextBlockSize MeasureTextBlock(const TFont& font, const std::vector<std::string>& lines,
                                int heightValue);

// The box (width, height) of a w x h block turned by angle degrees.
TTextBlockSize TurnedBlock(TTextBlockSize block, double angleDegrees);

} // namespace vellinor
