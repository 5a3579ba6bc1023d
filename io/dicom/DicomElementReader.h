#pragma once
// Reading DICOM data elements one header at a time: tag, value
// representation (explicit or from the dictionary) and value length, in
// little- or big-endian order. The meta group (0002) is always explicit
// little endian.

#include <cstdint>
#include <string>
#include <vector>

namespace vellinor {

class TStream;

constexpr uint32_t kDicomUndefinedLength = 0xFFFFFFFF;

struct TDicomElementHeader {
    uint16_t Group = 0;
    uint16_t Element = 0;
    std::string VR; // two letters, "xs" or "!!"
    uint32_t Length = 0;

    uint32_t Tag() const { return (uint32_t{Group} << 16) | Element; }
    bool UndefinedLength() const { return Length == kDicomUndefinedLength; }
};

constexpr uint32_t DicomTag(uint16_t group, uint16_t element) {
    return (uint32_t{group} << 16) | element;
}
constexpr uint32_t kTagItem = DicomTag(0xFFFE, 0xE000);
constexpr uint32_t kTagItemDelimitation = DicomTag(0xFFFE, 0xE00D);
constexpr uint32_t kTagSequenceDelimitation = DicomTag(0xFFFE, 0xE0DD);
constexpr uint32_t kTagPixelData = DicomTag(0x7FE0, 0x0010);

class TDicomElementReader {
public:
    explicit TDicomElementReader(TStream& stream) : fStream(&stream) {}

    // Continue on another stream (the inflated rest of a deflated file).
    void SwitchStream(TStream& stream) { fStream = &stream; }
    TStream& Stream() { return *fStream; }

    // Elements outside group 2 are big endian from now on.
    bool BigEndian = false;

    // The next element's header; false at the end of the data.
    bool ReadHeader(TDicomElementHeader& header);
    // The value bytes of an element (fewer when the data ends early).
    std::vector<uint8_t> ReadValue(uint32_t length);
    // The group of the next element without consuming it; -1 at the end.
    int PeekGroup();

    // 16- and 32-bit words in the order of an element of `group`.
    uint16_t Word(const uint8_t* p, uint16_t group) const;
    uint32_t DoubleWord(const uint8_t* p, uint16_t group) const;

private:
    bool Swapped(uint16_t group) const { return BigEndian && group != 2; }

    TStream* fStream;
};

// True for the representations whose explicit length is a 32-bit word after
// two reserved bytes.
bool HasLongExplicitLength(const std::string& vr);

} // namespace vellinor
