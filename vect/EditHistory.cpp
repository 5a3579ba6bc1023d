// Undo and redo steps of the window's work on a picture.

#include "vect/EditHistory.h"

#include "proc/TIEUndoList.h"
#include "vect/REzoreZuDidu.h"

#include <algorithm>

namespace vellinor {

// A limit below 1 becomes 1, so the trimming loop in Record always stops while the deque still
// holds steps and never pops from an empty one.
TEditHistory::TEditHistory(REzoreZuDidu& view, int limit)
    : fView(view), fLimit(std::max(1, limit)) {}

TEditHistory::TStep TEditHistory::Capture(std::string caption, bool pixels) {
    TStep step;
    step.Caption = std::move(caption);
    step.Objects = fView.SnapshotShapes();
    if (pixels && !fView.CurrentBitmap().IsVoid())
        step.Pixels = TIEUndoList::SaveImage(fView.CurrentBitmap());
    return step;
}

void TEditHistory::Record(std::string caption, bool pixels) {
    // A new change makes every undone step unreachable, so the redo list is emptied first.
    fRedo.clear();
    // Oldest steps go first. With the default limit of 30 and 30 steps kept, one is dropped before
    // the new one is added, so the count stays at 30.
    while (static_cast<int>(fUndo.size()) >= fLimit)
        fUndo.pop_front();
    fUndo.push_back(Capture(std::move(caption), pixels));
    Changed();
}

void TEditHistory::ForgetLast() {
    if (fUndo.empty()) return;
    fUndo.pop_back();
    Changed();
}

void TEditHistory::Swap(std::deque<TStep>& from, std::deque<TStep>& into) {
    TStep step = std::move(from.back());
    from.pop_back();
    // The view's present state is captured before the step is applied, under the same caption.
    // Pixels are kept only when the step had them, so undo and redo remain mirror images.
    into.push_back(Capture(step.Caption, step.Pixels != nullptr));
    if (step.Pixels) {
        fView.CurrentBitmap().CopyFrom(*step.Pixels);
        // The view is told about the changed pixels before the objects are restored.
        fView.ImageChange();
    }
    fView.RestoreShapes(step.Objects);
    Changed();
}

bool TEditHistory::Undo() {
    if (fUndo.empty()) return false;
    Swap(fUndo, fRedo);
    return true;
}

bool TEditHistory::Redo() {
    if (fRedo.empty()) return false;
    Swap(fRedo, fUndo);
    return true;
}

void TEditHistory::Clear() {
    if (fUndo.empty() && fRedo.empty()) return;
    fUndo.clear();
    fRedo.clear();
    Changed();
}

std::string TEditHistory::UndoCaption() const {
    return fUndo.empty() ? std::string() : fUndo.back().Caption;
}

std::string TEditHistory::RedoCaption() const {
    return fRedo.empty() ? std::string() : fRedo.back().Caption;
}

void TEditHistory::Changed() {
    if (OnChange) OnChange();
}

} // namespace vellinor
