#pragma once
// A generated landscape to stamp when no photograph is at hand.

namespace vellinor {

class TIEBitmap;

// Sets bitmap up as a width x height ie24RGB picture: an evening sky over
// hills and a lake, with a little grain.
void PaintDemoPicture(TIEBitmap& bitmap, int width, int height);

} // namespace vellinor
