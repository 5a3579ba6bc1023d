#pragma once
// Object-mode stamping and the routines around it, shared by the main
// window's handlers and `vellinor-cli stamp`: the copyright line becomes a
// text object on the vector layer, follows the controls while it is selected,
// and is burnt into the picture by the merge.

#include "view/Stamping.h"

namespace vellinor {

class REzoreZuDidu;

// "Add Copyright": nothing without a file at settings.FilePath or with an
// empty view; otherwise object mode (settings.UseObjects) or direct mode.
// True when something was stamped. settings.Font is the font the font dialog
// holds and comes back as object mode leaves it.
bool StampCopyright(REzoreZuDidu& view, TStampSettings& settings, TStampFeedback& feedback);

// Object mode: the template is prepared from the settings (geometry from the
// picture's size and the file name, italic "Times New Roman" in the text
// colour, the soft shadow) and one text object is added from it.
void StampAsObject(REzoreZuDidu& view, TStampSettings& settings, TStampFeedback& feedback);

// The template and every selected object take the text, the font, the text
// colour and the shadow switch of the settings. Unselected objects keep theirs.
void ApplyTextSettings(REzoreZuDidu& view, const TStampSettings& settings);

// "Merge": every object is drawn into the picture, then the object with
// handle 0 (the copyright object of a single stamping) is removed.
void MergeCopyright(REzoreZuDidu& view, bool antialias);

} // namespace vellinor
