#pragma once
// Reading the fields of one metafile record: little-endian numbers at byte
// offsets, every read checked against the record's size (a field past the
// end reads as 0 and marks the record short).

#include <cstdint>
#include <span>
#include <string>

namespace vellinor {

class TMetafileRecord {
public:
    explicit TMetafileRecord(std::span<const uint8_t> bytes) : fBytes(bytes) {}

    size_t Size() const { return fBytes.size(); }
    bool Has(size_t offset, size_t bytes) const {
        return offset <= fBytes.size() && bytes <= fBytes.size() - offset;
    }
    // False once any read fell outside the record.
    bool Complete() const { return fComplete; }

    uint8_t U8(size_t at) const;
    uint16_t U16(size_t at) const;
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const;
    int32_t S32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    float F32(size_t at) const;
    std::span<const uint8_t> Bytes(size_t at, size_t count) const;

private:
    std::span<const uint8_t> fBytes;
    mutable bool fComplete = true;
};

// Text of a metafile as UTF-8: 8-bit text in the Windows Western code page,
// 16-bit text as UTF-16 little endian. Both stop at a zero character.
std::string AnsiToUtf8(std::span<const uint8_t> text);
std::string Utf16ToUtf8(std::span<const uint8_t> text, size_t characters);

} // namespace vellinor
