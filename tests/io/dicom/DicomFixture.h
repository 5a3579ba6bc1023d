/*
 * Builds in-memory DICOM streams for the reader tests by appending bytes to fBytes. The
 * constructor writes the optional 128 zero bytes and the DICM marker, then the transfer syntax
 * element. Each later call appends one element in call order, and nothing is sorted. Big() and
 * Element keep group 0002 explicit VR little endian in every syntax, while the other groups follow
 * fSyntax for byte order and VR framing.
 */
#pragma once
// Builds DICOM files element by element: the meta group in explicit little
// endian, the data set in the chosen transfer syntax.

#include <cstdint>
#include <string>
#include <vector>

namespace vellinor::testing {

class TDicomFixture {
public:
    enum class TSyntax { ExplicitLittle, ImplicitLittle, ExplicitBig };

    TDicomFixture(TSyntax syntax, std::string transferSyntax, bool preamble = true)
        : fSyntax(syntax) {
        if (preamble) {
            fBytes.assign(128, 0);
            fBytes.insert(fBytes.end(), {'D', 'I', 'C', 'M'});
        }
        Text(0x0002, 0x0010, "UI", transferSyntax);
    }

    void Text(uint16_t group, uint16_t element, const char* vr, std::string value) {
        // Odd values get one pad byte, NUL for UI and a space otherwise, so "40\50" (5 bytes)
        // becomes "40\50 "; vr must hold at least two characters.
        if (value.size() % 2 != 0) value += vr[0] == 'U' && vr[1] == 'I' ? '\0' : ' ';
        Element(group, element, vr, std::vector<uint8_t>(value.begin(), value.end()));
    }
    void UnsignedShort(uint16_t group, uint16_t element, uint16_t value) {
        Words(group, element, "US", {value});
    }
    // 16-bit values in the syntax's byte order.
    void Words(uint16_t group, uint16_t element, const char* vr,
               const std::vector<uint16_t>& values) {
        // Value i fills bytes 2i and 2i+1; outside group 0002 under ExplicitBig, 0x1234 is stored
        // as 12 34, and otherwise as 34 12.
        std::vector<uint8_t> bytes(values.size() * 2);
        for (size_t i = 0; i < values.size(); ++i)
            Store16(bytes.data() + 2 * i, values[i], group);
        Element(group, element, vr, bytes);
    }
    // The image description of group 0028.
    void Image(int rows, int columns, int bitsAllocated, int bitsStored, int samples = 1,
               const char* photometric = "MONOCHROME2", int pixelRepresentation = 0) {
        UnsignedShort(0x0028, 0x0002, static_cast<uint16_t>(samples));
        Text(0x0028, 0x0004, "CS", photometric);
        UnsignedShort(0x0028, 0x0010, static_cast<uint16_t>(rows));
        UnsignedShort(0x0028, 0x0011, static_cast<uint16_t>(columns));
        UnsignedShort(0x0028, 0x0100, static_cast<uint16_t>(bitsAllocated));
        UnsignedShort(0x0028, 0x0101, static_cast<uint16_t>(bitsStored));
        UnsignedShort(0x0028, 0x0103, static_cast<uint16_t>(pixelRepresentation));
    }
    // Native 16-bit pixel data in the syntax's byte order.
    void NativeWords(const std::vector<uint16_t>& words) { Words(0x7FE0, 0x0010, "OW", words); }
    void NativeBytes(const std::vector<uint8_t>& bytes) { Element(0x7FE0, 0x0010, "OB", bytes); }
    // Encapsulated pixel data: an empty offset table, then the fragments.
    void Encapsulated(const std::vector<std::vector<uint8_t>>& fragments, bool offsetTable = true) {
        // Written by hand rather than through Element, because the length is the undefined value
        // 0xFFFFFFFF instead of the value size.
        Tag(0x7FE0, 0x0010);
        // Explicit syntaxes put OB and two reserved zero bytes before the length; implicit puts
        // the length right after the tag.
        if (fSyntax != TSyntax::ImplicitLittle) {
            fBytes.insert(fBytes.end(), {'O', 'B', 0, 0});
        }
        Append32(0xFFFFFFFF, 0x7FE0);
        if (offsetTable) Item({});
        for (const auto& f : fragments)
            Item(f);
        Append16(0xFFFE, 0x0002);
        Append16(0xE0DD, 0x0002);
        Append32(0, 0x0002);
    }

    void Element(uint16_t group, uint16_t element, const char* vr,
                 const std::vector<uint8_t>& value) {
        Tag(group, element);
        const bool explicitVR = group == 2 || fSyntax != TSyntax::ImplicitLittle;
        const std::string v = vr;
        if (explicitVR) {
            fBytes.insert(fBytes.end(), v.begin(), v.end());
            // These VRs take two reserved zero bytes and a 32-bit length; other explicit VRs take
            // a 16-bit length.
            if (v == "OB" || v == "OW" || v == "SQ" || v == "UN" || v == "UT") {
                fBytes.insert(fBytes.end(), {0, 0});
                Append32(static_cast<uint32_t>(value.size()), group);
            } else {
                Append16(static_cast<uint16_t>(value.size()), group);
            }
        } else {
            Append32(static_cast<uint32_t>(value.size()), group);
        }
        // Bytes go in unchanged and unpadded, so the caller must supply an even length and the
        // syntax's byte order, as Text and Words do.
        fBytes.insert(fBytes.end(), value.begin(), value.end());
    }

    const std::vector<uint8_t>& Bytes() const { return fBytes; }

private:
    // Only ExplicitBig outside group 0002 is big endian.
    bool Big(uint16_t group) const { return fSyntax == TSyntax::ExplicitBig && group != 2; }
    void Store16(uint8_t* p, uint16_t v, uint16_t group) const {
        p[Big(group) ? 1 : 0] = static_cast<uint8_t>(v);
        p[Big(group) ? 0 : 1] = static_cast<uint8_t>(v >> 8);
    }
    void Append16(uint16_t v, uint16_t group) {
        uint8_t b[2];
        Store16(b, v, group);
        fBytes.insert(fBytes.end(), b, b + 2);
    }
    // Big endian writes the high word first: 0x00010002 gives 00 01 00 02, and little endian gives
    // 02 00 01 00.
    void Append32(uint32_t v, uint16_t group) {
        if (Big(group)) {
            Append16(static_cast<uint16_t>(v >> 16), group);
            Append16(static_cast<uint16_t>(v), group);
        } else {
            Append16(static_cast<uint16_t>(v), group);
            Append16(static_cast<uint16_t>(v >> 16), group);
        }
    }
    // Both halves take the byte order of group itself, so a group 0002 tag stays little endian in
    // a big-endian stream.
    void Tag(uint16_t group, uint16_t element) {
        Append16(group, group);
        Append16(element, group);
    }
    // Items are little endian in every syntax that encapsulates.
    void Item(const std::vector<uint8_t>& bytes) {
        Append16(0xFFFE, 0x0002);
        Append16(0xE000, 0x0002);
        Append32(static_cast<uint32_t>(bytes.size()), 0x0002);
        fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
    }

    TSyntax fSyntax;
    std::vector<uint8_t> fBytes;
};

} // namespace vellinor::testing
