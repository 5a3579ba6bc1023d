/*
 * Looks up interface texts through Qt's translation and builds the zoom caption of the selection
 * group, with a number that always uses a full stop.
 */
#include "shell/InterfaceTexts.h"

#include <QCoreApplication>
#include <charconv>

namespace vellinor {

namespace {

// "%-4.2f", with a full stop whatever the locale.
std::string ZoomNumber(double zoom) {
    char number[400];
    const auto result =
        std::to_chars(number, number + sizeof number, zoom, std::chars_format::fixed, 2);
    std::string formatted(number, result.ptr);
    if (formatted.size() < 4) formatted.append(4 - formatted.size(), ' ');
    return formatted;
}

} // namespace

// Looks the text up under the context "Vellinor". A translation entry only applies under that same
// context.
QString UiText(const char* utf8) {
    return QCoreApplication::translate("Vellinor", utf8);
}

// For example, a zoom of 150 gives "150.00", so the caption is "放大 (150.00%)".
QString ZoomItemText(double zoom) {
    return UiText(texts::kZoomItemPrefix) + QString::fromStdString(ZoomNumber(zoom) + "%)");
}

std::string ZoomItemCaption(double zoom) {
    return std::string(texts::kZoomItemPrefix) + ZoomNumber(zoom) + "%)";
}

} // namespace vellinor
