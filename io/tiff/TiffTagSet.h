#pragma once
// The entries of one directory being written: values gathered by tag, then
// written out as TIFF 6.0 asks: values longer than 4 bytes first, each at an
// even offset, then the directory at an even offset with its entries sorted
// by tag. Always little-endian.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vellinor {

class TTiffOutput;

class TTiffTagSet {
public:
    void Short(uint16_t tag, uint16_t value) { Shorts(tag, {value}); }
    void Shorts(uint16_t tag, const std::vector<uint16_t>& values);
    void Long(uint16_t tag, uint32_t value) { Longs(tag, {value}); }
    void Longs(uint16_t tag, const std::vector<uint32_t>& values);
    void Rational(uint16_t tag, uint32_t numerator, uint32_t denominator);
    // Numerator and denominator pairs.
    void Rationals(uint16_t tag, const std::vector<uint32_t>& pairs);
    // With its zero byte.
    void Ascii(uint16_t tag, const std::string& text);
    void Bytes(uint16_t tag, uint16_t type, std::span<const uint8_t> bytes);
    bool Has(uint16_t tag) const { return fEntries.count(tag) != 0; }
    void Remove(uint16_t tag) { fEntries.erase(tag); }

    // Writes the values and the directory with the next-directory link.
    // directoryOffset receives where it went, linkPosition where its link is.
    bool Write(TTiffOutput& out, uint32_t next, uint32_t& directoryOffset, int64_t& linkPosition);

private:
    struct TEntry {
        uint16_t Type = 0;
        uint32_t Count = 0;
        std::vector<uint8_t> Data; // little-endian values
    };
    std::map<uint16_t, TEntry> fEntries;
};

} // namespace vellinor
