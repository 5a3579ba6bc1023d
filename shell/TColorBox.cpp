/*
 * Fills a combo box from three colour tables (standard, extended, system) in that order. Each
 * entry carries a swatch icon, its name, and its TColor as item data. The selection is read and
 * set only through that item data: Selected and ColorAt read it back, and SetSelected looks it up
 * with findData. The constructor ends by selecting yellow.
 */
#include "shell/TColorBox.h"

#include "shell/TURLLabel.h"

#include <QPainter>
#include <QPixmap>
#include <span>

namespace vellinor {

namespace {

// One list entry: the value stored as item data and the Latin-1 name shown beside its swatch.
struct NamedColor {
    TColor color;
    const char* name;
};

// The first 16 rows of the box (indexes 0 to 15), in this order; the 16 matches the visible row
// count set in the constructor.
constexpr NamedColor kStandardColors[] = {
    {0x000000, "Black"},  {0x000080, "Maroon"},  {0x008000, "Green"}, {0x008080, "Olive"},
    {0x800000, "Navy"},   {0x800080, "Purple"},  {0x808000, "Teal"},  {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},     {0x00FF00, "Lime"},  {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},  {0xFFFFFF, "White"},
};

constexpr NamedColor kExtendedColors[] = {
    {0xC0DCC0, "Money Green"},
    {0xF0CAA6, "Sky Blue"},
    {0xF0FBFF, "Cream"},
    {0xA4A0A0, "Medium Gray"},
};

// The system colours by number (25 has no colour of its own).
constexpr NamedColor kSystemColors[] = {
    {0xFF000000, "Scroll Bar"},
    {0xFF000001, "Background"},
    {0xFF000002, "Active Caption"},
    {0xFF000003, "Inactive Caption"},
    {0xFF000004, "Menu"},
    {0xFF000005, "Window"},
    {0xFF000006, "Window Frame"},
    {0xFF000007, "Menu Text"},
    {0xFF000008, "Window Text"},
    {0xFF000009, "Caption Text"},
    {0xFF00000A, "Active Border"},
    {0xFF00000B, "Inactive Border"},
    {0xFF00000C, "Application Workspace"},
    {0xFF00000D, "Highlight"},
    {0xFF00000E, "Highlight Text"},
    {0xFF00000F, "Button Face"},
    {0xFF000010, "Button Shadow"},
    {0xFF000011, "Gray Text"},
    {0xFF000012, "Button Text"},
    {0xFF000013, "Inactive Caption Text"},
    {0xFF000014, "Button Highlight"},
    {0xFF000015, "3D Dark Shadow"},
    {0xFF000016, "3D Light"},
    {0xFF000017, "Info Text"},
    {0xFF000018, "Info Background"},
    {0xFF00001A, "Hot Light"},
    {0xFF00001B, "Gradient Active Caption"},
    {0xFF00001C, "Gradient Inactive Caption"},
    {0xFF00001D, "Menu Highlight"},
    {0xFF00001E, "Menu Bar"},
};

// Equal to the "Yellow" entry of kStandardColors, so the constructor's SetSelected finds it at
// index 11.
constexpr TColor kYellow = 0x00FFFF;

// A 14 by 14 icon filled with the colour; the 1-pixel black outline from 0 to 13 stays inside the
// pixmap, so white and light colours still show an edge.
QPixmap Swatch(TColor color) {
    QPixmap pixmap(14, 14);
    pixmap.fill(QColorOf(color));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // The painter ends when it goes out of scope at the return, so the outline is complete in the
    // returned pixmap.
    p.drawRect(0, 0, 13, 13);
    return pixmap;
}

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    using Group = std::span<const NamedColor>;
    // One span type over the three arrays lets a single loop add them. Rows 0–15 are standard,
    // 16–19 are extended and 20–49 are the 30 system entries.
    for (const Group group :
         {Group(kStandardColors), Group(kExtendedColors), Group(kSystemColors)}) {
        for (const NamedColor& c : group)
            addItem(QIcon(Swatch(c.color)), QString::fromLatin1(c.name),
                    QVariant::fromValue(c.color));
    }
    // Sixteen rows open at once, which is exactly the standard colours.
    setMaxVisibleItems(16);
    SetSelected(kYellow);
}

TColor TColorBox::Selected() const {
    // With no current item, currentData is an invalid QVariant and value<TColor>() gives a
    // default-constructed TColor.
    return currentData().value<TColor>();
}

TColor TColorBox::ColorAt(int index) const {
    return itemData(index).value<TColor>();
}

bool TColorBox::SetSelected(TColor color) {
    // Matches the stored variant, so a system colour is found only by its 0xFF0000nn word; on a
    // miss the current selection is left as it was.
    const int index = findData(QVariant::fromValue(color));
    if (index < 0) return false;
    setCurrentIndex(index);
    return true;
}

} // namespace vellinor
