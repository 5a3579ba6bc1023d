#pragma once
// A copy of a view's object layer: every object with its handle, its picture
// and its place in the z-order, and the selection. Undo keeps these so that a
// change of the objects can be taken back whole.

#include "image/TIEBitmap.h"
#include "vect/TVectShape.h"

#include <memory>
#include <vector>

namespace vellinor {

struct TShapeLayerSnapshot {
    struct TSavedShape {
        int Handle = 0;
        TVectShape Record;
        // The object's picture (picture objects); shared between snapshots
        // of the same unchanged picture.
        std::shared_ptr<TIEBitmap> Picture;
    };
    std::vector<TSavedShape> Shapes; // bottom first
    std::vector<int> Selection;

    bool Empty() const { return Shapes.empty(); }
};

} // namespace vellinor
