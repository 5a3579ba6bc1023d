#pragma once
// The tiled mark: one rendering of the mark (text, shadow or outline, at its
// opacity) repeated over the whole picture in a staggered grid. It is an
// object that blends its own pixels, so merging it is one pass of blends,
// however many tiles there are.

#include "vect/TVectShape.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vellinor {

class TPlatformBitmap;

// A rendering with its own coverage: per channel, the colour over black
// (premultiplied colour) and what a ground shows through (over white minus
// over black). Blending is then out = Premultiplied + ground * Through / 255,
// exact for any ground. Rows of Width * 3 bytes, B G R.
struct TMarkPatch {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Premultiplied;
    std::vector<uint8_t> Through;
};

// Where the tiles go on a canvas, in canvas pixels.
struct TTileGrid {
    int StepX = 1;
    int StepY = 1;
    int OriginX = 0; // the top-left tile of row 0 (may be negative)
    int OriginY = 0;
};

// A grid over a canvas for a patch: `spacing` pixels between the marks'
// boxes, odd rows shifted by half a step, edges covered.
TTileGrid CoverWithTiles(int markWidth, int markHeight, int patchPad, int spacing);

// Blends every tile of the grid into a 24- or 32-bit bitmap whose pixel
// (0, 0) is target pixel (originX, originY). The canvas is mapped onto the
// target at (boxLeft, boxTop) by zoom (nearest patch pixel when it is not 1);
// nothing is drawn outside it.
void BlendTiles(const TMarkPatch& patch, const TTileGrid& grid, double zoom, int boxLeft,
                int boxTop, int canvasWidth, int canvasHeight, TPlatformBitmap& target, int originX,
                int originY);

class TTiledMarkShape : public TIEVCustomShape {
public:
    TTiledMarkShape(std::shared_ptr<const TMarkPatch> patch, TTileGrid grid, int canvasWidth,
                    int canvasHeight);
    std::unique_ptr<TIEVCustomShape> Clone() const override;
    void Draw(TIECanvas& canvas, const TRect& box, bool alphaPass) override;
    bool ComposesItself() const override { return true; }

private:
    std::shared_ptr<const TMarkPatch> fPatch;
    TTileGrid fGrid;
    int fCanvasWidth;
    int fCanvasHeight;
};

} // namespace vellinor
