#pragma once
// Object-mode stamping and the routines around it, shared by the main
// window's handlers and `vellinor-cli stamp`: the copyright line becomes a
// text object on the vector layer, follows the controls while it is selected,
// and is burnt into the picture by the merge.

#include "view/Stamping.h"

#include <cstdint>

namespace vellinor {

class TIEImageIO;

class REzoreZuDidu;

// "Add Copyright": nothing without a file at settings.FilePath or with an
// empty view; otherwise object mode (settings.UseObjects) or direct mode.
// True when something was stamped. settings.Font is the font the font dialog
// holds and comes back as object mode leaves it.
bool StampCopyright(REzoreZuDidu& view, TStampSettings& settings, TStampFeedback& feedback);

// Object mode: the template is prepared from the settings (the mark's
// geometry for the picture, its italic font in the text colour, opacity,
// angle, shadow or outline) and one text object is added from it, or one
// object holding the tiled mark; a logo adds a picture object beside it.
// False, with the reason given to feedback.Refuse and nothing changed, when
// the logo cannot be read.
bool StampAsObject(REzoreZuDidu& view, TStampSettings& settings, TStampFeedback& feedback);

// The template and every selected text object take the text (its variables
// filled), the font, the text colour, the opacity, angle, line alignment and
// the shadow or outline of the settings. Unselected objects keep theirs.
void ApplyTextSettings(REzoreZuDidu& view, const TStampSettings& settings);

// The template and the selected text objects take the size and place the
// settings give them on this picture (the size, place and margin controls).
void PlaceSelectedMarks(REzoreZuDidu& view, const TStampSettings& settings);

// The text as a stamping would write it on the view's picture: the fallback
// line for an empty text, the variables filled from the picture's file.
std::string MarkTextOf(REzoreZuDidu& view, const TStampSettings& settings);
// The same for a picture of width x height that io read from the settings'
// file (a reduced copy's original, for a preview).
std::string MarkTextFor(const TStampSettings& settings, const TIEImageIO* io, int width,
                        int height);

// "Merge": every object is drawn into the picture, then the object with
// handle 0 (the copyright object of a single stamping) and the logo added
// with it are removed.
void MergeCopyright(REzoreZuDidu& view, bool antialias);

// The mark of a stamping moved, with the logo added with it, so that its
// text object's top-left corner sits at (fx, fy) as fractions of the
// picture's width and height: a placement the user made on another copy of
// the photo, which survives a change of size.
void PlaceMarkAt(REzoreZuDidu& view, double fx, double fy);

// The Tag of a logo object added by a stamping.
inline constexpr uint32_t kMarkLogoTag = 0x4C4F474F;

} // namespace vellinor
