#pragma once
// The data dictionary: the value representation of every standard data
// element. "xs" stands for a representation that depends on the context (US
// or SS, OB or OW, ...), also for elements the dictionary does not know; "!!"
// for the item and delimitation tags, which never carry one.

#include <cstdint>
#include <string_view>

namespace vellinor {

std::string_view DicomDictionaryVR(uint16_t group, uint16_t element);

} // namespace vellinor
