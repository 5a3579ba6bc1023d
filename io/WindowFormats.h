#pragma once
// The window's format tables, derived from the registered codecs (their
// WindowRank, captions and extensions): the file list's open mask, the save
// dialog's rows and the desktop entry's MIME types. Toolkit-free: the window
// turns them into its widgets.

#include "io/IOFormats.h"

#include <string>
#include <vector>

namespace vellinor {

struct TSaveFilterRow {
    TIOFormatId FormatId = iofUnknown;
    std::string Caption;   // "GIF Image (*.gif)", "PNG"
    std::string Pattern;   // "*.gif"
    std::string ShortName; // "GIF", "JPEG 2000"
    std::string Written;   // the extension files get, without its dot: "jpg"
    // Every extension (lower case, no dot) that names a file of the row's format.
    std::vector<std::string> Named;
    TIOPreviewsPages OptionsPage = 0;
};

// One row per ranked format that writes, in rank order.
std::vector<TSaveFilterRow> SaveFilterRows();

// "*.gif;*.jpg;..." for every ranked format that reads, in rank order.
std::string OpenMaskPatterns();

// The MIME types of every format that reads, ";"-terminated each, in
// registration order without repeats ("image/jpeg;image/png;").
std::string ReadableMimeTypes();

} // namespace vellinor
