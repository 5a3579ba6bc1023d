#pragma once
// The copyright object the stamping workflow adds with its default settings
// (bottom margin at the classic pixel sizes, yellow italic "Times New Roman" with a soft shadow),
// made by the workflow's own routine.

#include "vect/CopyrightStamp.h"
#include "vect/REzoreZuDidu.h"

#include <string>

namespace vellinor::test {

inline constexpr TColor kCopyrightYellow = 0x0000FFFF;

inline int AddDefaultCopyright(REzoreZuDidu& view, const std::string& fileName,
                               const std::string& text = "Copyright \xC2\xA9 2010, Osterlind",
                               bool shadow = true) {
    TStampSettings settings;
    settings.FilePath = fileName;
    settings.CopyrightText = text;
    settings.TextColor = kCopyrightYellow;
    settings.AddSoftShadow = shadow;
    // The classic pixels whatever the picture's size.
    settings.Mark.SizeRule = TMarkSizeRule::FixedPixels;
    TStampFeedback quiet;
    StampAsObject(view, settings, quiet);
    return view.ShapeAt(view.ShapeCount() - 1);
}

} // namespace vellinor::test
