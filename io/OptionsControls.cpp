// Builders of codec page controls.

#include "io/OptionsControls.h"

namespace vellinor {

// Min and Max bound both the typed number and the track bar. The fallback becomes DefaultNumber.
TPreviewsField OptionsNumber(TPreviewsFieldId id, const char* caption, const char* param, int min,
                             int max, int fallback) {
    TPreviewsField field;
    field.Id = id;
    field.Caption = caption;
    field.ParamName = param;
    field.Min = min;
    field.Max = max;
    field.DefaultNumber = fallback;
    return field;
}

TPreviewsField OptionsCheck(TPreviewsFieldId id, const char* caption, const char* param,
                            std::vector<TPreviewsFieldId> disables) {
    TPreviewsField field;
    field.Id = id;
    field.Caption = caption;
    field.ParamName = param;
    // A check box's value runs from 0 to 1. DefaultNumber stays 0, so the box starts off.
    field.Max = 1;
    field.IsCheck = true;
    field.Disables = std::move(disables);
    return field;
}

TPreviewsField OptionsList(TPreviewsFieldId id, const char* caption, const char* param,
                           std::vector<std::string> items, std::vector<int> codes) {
    TPreviewsField field;
    field.Id = id;
    field.Caption = caption;
    field.ParamName = param;
    field.Items = std::move(items);
    field.Codes = std::move(codes);
    // Max is the index of the last row: three items give 2. An empty list gives -1, and IsList()
    // is then false.
    field.Max = static_cast<int>(field.Items.size()) - 1;
    return field;
}

} // namespace vellinor
