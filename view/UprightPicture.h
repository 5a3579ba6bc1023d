#pragma once
// Photos stored sideways or mirrored (EXIF / TIFF Orientation 2 to 8) are
// stamped upright, as viewers show them, and saved as they were stored: the
// picture is turned back exactly (quarter turns and mirrors lose nothing)
// and keeps its Orientation tag, where the format carries one.

#include "io/IOFormats.h"

#include <string>

namespace vellinor {

class TIEBitmap;
class TIEImageIO;

// Turns the loaded picture upright by its Orientation value; returns that
// value (1 when it was upright already or the value is not 2 to 8).
int TurnUpright(TIEImageIO& io);

// The orientation that undoes orientation (6 and 8 undo each other; the
// others undo themselves).
int InverseOrientation(int orientation);

// The format a save to fileName writes, by its extension.
TIOFormatId SavedFormatOf(const std::string& fileName);

// True for the formats whose files keep an Orientation tag (JPEG and WebP
// with their EXIF block, TIFF, JPEG XL), by the file name's extension.
bool KeepsOrientationTag(const std::string& fileName);

// The upright picture turned back to the layout the file stored, for as
// long as this lives (and upright again however the scope ends).
class TTurnedAsStored {
public:
    TTurnedAsStored(TIEBitmap& bitmap, int storedOrientation);
    ~TTurnedAsStored();
    TTurnedAsStored(const TTurnedAsStored&) = delete;
    TTurnedAsStored& operator=(const TTurnedAsStored&) = delete;

private:
    TIEBitmap& fBitmap;
    int fOrientation;
};

// Saves the upright picture: turned back to storedOrientation with the tag
// kept for the formats that carry it, else upright with Orientation 1. The
// picture in io is upright again afterwards.
void SaveAsStored(TIEImageIO& io, const std::string& fileName, int storedOrientation);

} // namespace vellinor
