/*
 * Reads DICOM element headers and values from a stream that SwitchStream can replace. Group and
 * element are decoded first, with byte order chosen per group through Swapped. The VR comes from
 * the dictionary unless the file spells out an explicit one. Lengths are then read as 16 or 32
 * bits according to the VR layout.
 */
#include "io/dicom/DicomElementReader.h"

#include "io/IOGuards.h"
#include "io/dicom/DicomDictionary.h"
#include "platform/Stream.h"

#include <array>
#include <cctype>

namespace vellinor {

namespace {

bool IsUpper(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

// For these VRs the explicit layout has two reserved bytes followed by a 32-bit length.
bool HasLongExplicitLength(const std::string& vr) {
    // OB, OW, SQ and UN from the first edition; the others joined later with
    // the same layout.
    static constexpr std::array<const char*, 13> kLong = {"OB", "OW", "SQ", "UN", "UT", "OF", "OD",
                                                          "OL", "OV", "SV", "UV", "UC", "UR"};
    for (const char* v : kLong)
        if (vr == v) return true;
    return false;
}

uint16_t TDicomElementReader::Word(const uint8_t* p, uint16_t group) const {
    return Swapped(group) ? static_cast<uint16_t>((p[0] << 8) | p[1]) : LoadLE16(p);
}

uint32_t TDicomElementReader::DoubleWord(const uint8_t* p, uint16_t group) const {
    if (!Swapped(group)) return LoadLE32(p);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool TDicomElementReader::ReadHeader(TDicomElementHeader& header) {
    uint8_t tag[4];
    if (!fStream->ReadExact(tag, 4)) return false;
    const uint16_t rawGroup = LoadLE16(tag);
    // The raw little-endian group decides byte order, because the real group is not yet known.
    header.Group = Word(tag, rawGroup);
    header.Element = Word(tag + 2, rawGroup);
    const std::string_view known = DicomDictionaryVR(header.Group, header.Element);
    header.VR.assign(known);

    uint8_t vr[2];
    if (!fStream->ReadExact(vr, 2)) return false;
    // Group 2 is always explicit; elsewhere two upper-case letters mark an explicit VR, so one
    // reader handles both encodings.
    const bool explicitVR = header.Group == 2 || (IsUpper(vr[0]) && IsUpper(vr[1]));
    uint8_t length[4];
    // Item and delimitation tags ("!!") always take the implicit 32-bit length, even when their
    // bytes look like letters.
    if (explicitVR && header.VR != "!!") {
        header.VR = std::string{static_cast<char>(vr[0]), static_cast<char>(vr[1])};
        if (HasLongExplicitLength(header.VR)) {
            // The two reserved bytes are read into `length` and then overwritten by the real
            // length.
            if (!fStream->ReadExact(length, 2) || !fStream->ReadExact(length, 4)) return false;
            header.Length = DoubleWord(length, header.Group);
        } else {
            if (!fStream->ReadExact(length, 2)) return false;
            header.Length = Word(length, header.Group);
        }
        return true;
    }
    // Implicit representation (and the item tags): a 32-bit length.
    length[0] = vr[0];
    length[1] = vr[1];
    if (!fStream->ReadExact(length + 2, 2)) return false;
    header.Length = DoubleWord(length, header.Group);
    return true;
}

std::vector<uint8_t> TDicomElementReader::ReadValue(uint32_t length) {
    return ReadBlock(*fStream, length);
}

// Returns -1 at end of stream; the position is restored in both cases.
int TDicomElementReader::PeekGroup() {
    uint8_t tag[2];
    const int64_t at = fStream->Position();
    const bool got = fStream->ReadExact(tag, 2);
    fStream->Seek(at, TSeekOrigin::soBeginning);
    if (!got) return -1;
    const uint16_t raw = LoadLE16(tag);
    return Word(tag, raw);
}

} // namespace vellinor
