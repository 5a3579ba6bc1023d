#pragma once
// The controls of a save options page, toolkit-free: a list, a check box or a
// number with a track bar. The built-in pages are described in
// io/previews/PreviewsPages.cpp; a codec describes its own page in its
// registration (TIECodec::OptionsControls), each control bound to one of its
// settings by name.

#include <cstdint>
#include <string>
#include <vector>

namespace vellinor {

enum TPreviewsFieldId : uint8_t {
    pfQuality,
    pfCompression,
    pfColors,
    pfRate,
    pfKeepBlocks,
    pfLossless,
    pfEffort,
    pfBitDepth,
    pfChroma,
};
inline constexpr int kPreviewsFieldCount = 9;

// One control of a page: a list (Items not empty, the value is the row), a
// check box (IsCheck, 0 or 1) or a number edit with a track bar (Min .. Max).
// A check box that is on greys the controls named in Disables.
struct TPreviewsField {
    TPreviewsFieldId Id = pfQuality;
    std::string Caption;
    std::vector<std::string> Items;
    // For a list: the code each row stores.
    std::vector<int> Codes;
    int Min = 0;
    int Max = 0;
    // A number typed that does not convert, or a setting outside Min .. Max,
    // counts as this.
    int DefaultNumber = 0;
    bool IsCheck = false;
    std::vector<TPreviewsFieldId> Disables;
    // On a codec's page: the setting (TIOParamField name) the control shows.
    std::string ParamName;

    bool IsList() const { return !Items.empty(); }
};

// Builders for codecs' pages.
TPreviewsField OptionsNumber(TPreviewsFieldId id, const char* caption, const char* param, int min,
                             int max, int fallback);
TPreviewsField OptionsCheck(TPreviewsFieldId id, const char* caption, const char* param,
                            std::vector<TPreviewsFieldId> disables = {});
TPreviewsField OptionsList(TPreviewsFieldId id, const char* caption, const char* param,
                           std::vector<std::string> items, std::vector<int> codes);

} // namespace vellinor
