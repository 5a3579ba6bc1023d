// The window's format tables from the codec registry.

#include "io/WindowFormats.h"

#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"

#include <algorithm>
#include <cctype>

namespace vellinor {

namespace {

// The unsigned char cast keeps std::tolower defined for bytes above 127.
std::string LowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits on ';', lower-cases each part and drops empty ones: "BMP;;DIB;" gives {"bmp", "dib"}.
std::vector<std::string> SplitExtensions(const std::string& list) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) parts.push_back(LowerCase(list.substr(start, end - start)));
        start = end + 1;
    }
    return parts;
}

// The ranked codecs in rank order (registration order among equals).
std::vector<TIECodec> RankedCodecs() {
    std::vector<TIECodec> codecs = RegisteredCodecs();
    // A WindowRank of zero or below keeps a codec out of every table built from this list.
    std::erase_if(codecs, [](const TIECodec& c) { return c.WindowRank <= 0; });
    std::stable_sort(codecs.begin(), codecs.end(), [](const TIECodec& a, const TIECodec& b) {
        return a.WindowRank < b.WindowRank;
    });
    return codecs;
}

// Linear search; a value keeps the place of its first insertion.
void AddOnce(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

} // namespace

std::vector<TSaveFilterRow> SaveFilterRows() {
    std::vector<TSaveFilterRow> rows;
    for (const TIECodec& codec : RankedCodecs()) {
        if (!codec.Write || codec.SaveExtensions.empty() || !codec.InSaveDialog) continue;
        TSaveFilterRow row;
        row.FormatId = codec.FormatId;
        // Each save extension is taken to begin with its dot. ".bmp" gives Written "bmp" and
        // Pattern "*.bmp", and the first save extension is the one files get.
        row.Written = codec.SaveExtensions.front().substr(1);
        row.Pattern = "*." + row.Written;
        row.Caption = !codec.SaveFilterCaption.empty()
                          ? codec.SaveFilterCaption
                          : codec.Description + " (" + row.Pattern + ")";
        row.ShortName = !codec.ShortName.empty() ? codec.ShortName : codec.Description;
        // Named gets the save extensions first, then the codec's Extensions lower-cased, without
        // repeats; for BMP both give bmp, dib, rle.
        for (const std::string& ext : codec.SaveExtensions)
            AddOnce(row.Named, ext.substr(1));
        for (const std::string& ext : SplitExtensions(codec.Extensions))
            AddOnce(row.Named, ext);
        row.OptionsPage = codec.OptionsPage;
        rows.push_back(std::move(row));
    }
    // A format saved under another's row (the same options page) names it too.
    for (const TIECodec& codec : RankedCodecs()) {
        // Only codecs kept out of the dialog that have a nonzero options page are merged, into
        // every row that shares that page.
        if (codec.InSaveDialog || codec.OptionsPage == 0) continue;
        for (TSaveFilterRow& row : rows)
            if (row.OptionsPage == codec.OptionsPage)
                for (const std::string& ext : SplitExtensions(codec.Extensions))
                    AddOnce(row.Named, ext);
    }
    return rows;
}

std::string OpenMaskPatterns() {
    std::vector<std::string> patterns;
    for (const TIECodec& codec : RankedCodecs()) {
        if (!codec.Read) continue;
        for (const std::string& ext : SplitExtensions(codec.Extensions))
            AddOnce(patterns, "*." + ext);
    }
    std::string mask;
    for (const std::string& pattern : patterns)
        mask += (mask.empty() ? "" : ";") + pattern;
    return mask;
}

std::string ReadableMimeTypes() {
    std::vector<std::string> types;
    // Walks every registered codec, ranked or not, in registration order.
    for (const TIECodec& codec : RegisteredCodecs())
        if (codec.Read)
            for (const std::string& type : codec.MimeTypes)
                AddOnce(types, type);
    std::string list;
    for (const std::string& type : types)
        list += type + ";";
    return list;
}

} // namespace vellinor
