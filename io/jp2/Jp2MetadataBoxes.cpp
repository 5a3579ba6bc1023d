// Rewriting a JP2 file's top-level boxes and its header box; see
// Jp2MetadataBoxes.h. Every length is checked against the bytes there.

#include "io/jp2/Jp2MetadataBoxes.h"

#include "io/IOGuards.h"

#include <cstring>
#include <optional>

namespace vellinor {

// The 16 bytes placed at the start of the uuid box's content, ahead of the XMP packet.
const uint8_t kXmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                              0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

namespace {

// The 32-bit big-endian length counts the 8 header bytes, so 100 content bytes give 108. type must
// point at four characters.
void PutBox(std::vector<uint8_t>& out, const char* type, std::span<const uint8_t> content) {
    const auto length = static_cast<uint32_t>(content.size() + 8);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(length >> shift));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), content.begin(), content.end());
}

// Offsets into the file: Start is at the length field, Content eight bytes later, and End one past
// the box. The fifth byte of Type stays zero so strcmp can compare it.
struct TBoxSpan {
    char Type[5] = {};
    size_t Start = 0, Content = 0, End = 0;
};

// The boxes of bytes[from, to); nullopt when one is cut or has a 64-bit or
// open length (OpenJPEG writes neither before the code stream).
std::optional<std::vector<TBoxSpan>> Boxes(std::span<const uint8_t> bytes, size_t from, size_t to) {
    std::vector<TBoxSpan> boxes;
    for (size_t at = from; at < to;) {
        // Fewer than eight remaining bytes cannot hold a length and type, so the whole list is
        // rejected.
        if (to - at < 8) return std::nullopt;
        const uint32_t length = LoadBE32(bytes.data() + at);
        TBoxSpan box;
        std::memcpy(box.Type, bytes.data() + at + 4, 4);
        box.Start = at;
        box.Content = at + 8;
        // Length 0 is taken only for the code-stream box. Any other length below 8, or one longer
        // than the remaining bytes, fails the parse.
        if (length == 0 && std::strcmp(box.Type, "jp2c") == 0) {
            box.End = to; // the code stream runs to the end
        } else if (length < 8 || length > to - at) {
            return std::nullopt;
        } else {
            box.End = at + length;
        }
        boxes.push_back(box);
        at = box.End;
    }
    return boxes;
}

// The profile must hold at least a 128-byte header, and its colour space field at offset 16 must
// match the components written: RGB for three or four, GRAY for one.
bool FitsThePicture(std::span<const uint8_t> icc, int components) {
    if (icc.size() < 128) return false;
    const char* space = reinterpret_cast<const char*>(icc.data()) + 16;
    return std::memcmp(space, components >= 3 ? "RGB " : "GRAY", 4) == 0;
}

} // namespace

std::vector<uint8_t> WithJp2Metadata(std::span<const uint8_t> jp2, std::span<const uint8_t> icc,
                                     const std::string& xmp, int components) {
    // With nothing to add, or on any malformed box, the empty result tells the caller to keep the
    // encoded bytes unchanged.
    const bool withIcc = FitsThePicture(icc, components);
    if (!withIcc && xmp.empty()) return {};
    const auto top = Boxes(jp2, 0, jp2.size());
    if (!top) return {};
    std::vector<uint8_t> out;
    out.reserve(jp2.size() + icc.size() + xmp.size() + 64);
    bool sawHeader = false, sawCodeStream = false;
    for (const TBoxSpan& box : *top) {
        // Only the first header box is rebuilt. Its inner boxes are copied in order, except that
        // the first colour box is replaced by one carrying the profile. With no colour box, no
        // profile is added. The header then gets its new length.
        if (std::strcmp(box.Type, "jp2h") == 0 && !sawHeader) {
            sawHeader = true;
            const auto inner = Boxes(jp2, box.Content, box.End);
            if (!inner) return {};
            std::vector<uint8_t> header;
            bool replaced = false;
            for (const TBoxSpan& part : *inner) {
                if (std::strcmp(part.Type, "colr") == 0 && withIcc && !replaced) {
                    replaced = true;
                    std::vector<uint8_t> colr = {2, 0, 0}; // method 2, precedence, approximation
                    colr.insert(colr.end(), icc.begin(), icc.end());
                    PutBox(header, "colr", colr);
                } else {
                    header.insert(header.end(), jp2.begin() + static_cast<long>(part.Start),
                                  jp2.begin() + static_cast<long>(part.End));
                }
            }
            PutBox(out, "jp2h", header);
            continue;
        }
        if (std::strcmp(box.Type, "jp2c") == 0 && !sawCodeStream) {
            sawCodeStream = true;
            // The XMP box goes directly before the first code-stream box, so it is written once
            // even if more follow.
            if (!xmp.empty()) {
                std::vector<uint8_t> uuid(kXmpUuid, kXmpUuid + 16);
                uuid.insert(uuid.end(), xmp.begin(), xmp.end());
                PutBox(out, "uuid", uuid);
            }
        }
        out.insert(out.end(), jp2.begin() + static_cast<long>(box.Start),
                   jp2.begin() + static_cast<long>(box.End));
    }
    // A file lacking either box is not rewritten.
    if (!sawHeader || !sawCodeStream) return {};
    return out;
}

} // namespace vellinor
