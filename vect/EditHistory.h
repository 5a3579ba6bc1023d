#pragma once
// Undo and redo of what is done to the picture in the window: stamping, the
// frame, direct stamping, merging, and the hand's moves, resizes and edits
// of objects. A step keeps the object layer as it was before the change
// and, when the change touched pixels, a copy of the picture (made by the
// undo list's file-backed copy, so long histories of big photos do not
// crowd memory).

#include "image/TIEBitmap.h"
#include "vect/ShapeLayerSnapshot.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace vellinor {

class REzoreZuDidu;

class TEditHistory {
public:
    static constexpr int kDefaultLimit = 30;

    explicit TEditHistory(REzoreZuDidu& view, int limit = kDefaultLimit);

    // Call before a change: remembers the objects, and the picture when
    // pixels is true. Clears what could be redone.
    void Record(std::string caption, bool pixels);
    // Forgets the newest step (a change that did not happen after all).
    void ForgetLast();
    // Back to before the newest step; false when there is none.
    bool Undo();
    // Forward again to after the newest undone step; false when there is none.
    bool Redo();
    void Clear();

    bool CanUndo() const { return !fUndo.empty(); }
    bool CanRedo() const { return !fRedo.empty(); }
    int UndoCount() const { return static_cast<int>(fUndo.size()); }
    int RedoCount() const { return static_cast<int>(fRedo.size()); }
    // The newest step's caption (empty when there is none).
    std::string UndoCaption() const;
    std::string RedoCaption() const;

    // After every change of the lists.
    std::function<void()> OnChange;

private:
    struct TStep {
        std::string Caption;
        TShapeLayerSnapshot Objects;
        std::unique_ptr<TIEBitmap> Pixels; // none: the pixels did not change
    };
    TStep Capture(std::string caption, bool pixels);
    // Puts step's state on the view, after keeping the view's own in `into`.
    void Swap(std::deque<TStep>& from, std::deque<TStep>& into);
    void Changed();

    REzoreZuDidu& fView;
    int fLimit;
    std::deque<TStep> fUndo;
    std::deque<TStep> fRedo;
};

} // namespace vellinor
