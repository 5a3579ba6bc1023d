/*
 * Finds a value representation for a group and element. Exact tags are found by binary search,
 * then the range table is tried, then general rules for length and private creator elements apply.
 */
#include "io/dicom/DicomDictionary.h"

#include <algorithm>
#include <iterator>

namespace vellinor {

namespace {

struct TDictionaryEntry {
    uint32_t Tag;
    char VR[3];
};

struct TDictionaryRange {
    uint16_t GroupFirst;
    uint16_t GroupLast;
    uint16_t ElementFirst;
    uint16_t ElementLast;
    char VR[3];
};

#include "io/dicom/DicomDictionaryTable.inc"

} // namespace

std::string_view DicomDictionaryVR(uint16_t group, uint16_t element) {
    const uint32_t tag = (uint32_t{group} << 16) | element;
    // lower_bound needs kDictionary sorted by Tag in ascending order.
    const auto* it =
        std::lower_bound(std::begin(kDictionary), std::end(kDictionary), tag,
                         [](const TDictionaryEntry& e, uint32_t t) { return e.Tag < t; });
    if (it != std::end(kDictionary) && it->Tag == tag) return {it->VR, 2};
    for (const TDictionaryRange& range : kDictionaryRanges) {
        // Repeating groups are the even groups of their range.
        const bool groupFits = group >= range.GroupFirst && group <= range.GroupLast &&
                               (range.GroupFirst == range.GroupLast || (group & 1) == 0);
        if (groupFits && element >= range.ElementFirst && element <= range.ElementLast) {
            return {range.VR, 2};
        }
    }
    // Every group's length element, and the creators of private groups.
    if (element == 0) return "UL";
    if ((group & 1) != 0 && element >= 0x10 && element <= 0xFF) return "LO";
    // Unknown elements get "xs", the context-dependent marker.
    return "xs";
}

} // namespace vellinor
