/*
 * Converts between an IPTC dataset list and the bytes of an IPTC block, with or without a
 * Photoshop resource around it. Building writes each dataset as 0x1C, record, dataset, length and
 * data: envelope records first, then record 2 opened by a record version. The resource size is
 * patched in once the datasets are known. Parsing finds where the datasets start with
 * DatasetsStart, then reads them in sequence until a byte or a length no longer fits.
 */
#include "io/jpeg/IptcBlock.h"

#include "io/IOGuards.h"
#include "io/IOMetadata.h"

#include <algorithm>
#include <cstring>

namespace vellinor {

namespace {

constexpr uint8_t kDatasetTag = 0x1C;
constexpr char kPhotoshopSignature[] = "Photoshop 3.0";
constexpr uint8_t kIptcResource[] = {'8', 'B', 'I', 'M', 0x04, 0x04};

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutBE32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Where the datasets of a Photoshop block start: after the IPTC resource's
// header (signature, id, padded name, size), or 0 when there is none.
size_t DatasetsStart(std::span<const uint8_t> block) {
    const size_t signatureLength = sizeof kPhotoshopSignature - 1;
    if (block.size() < signatureLength ||
        std::memcmp(block.data(), kPhotoshopSignature, signatureLength) != 0) {
        return 0;
    }
    const auto found =
        std::search(block.begin(), block.end(), std::begin(kIptcResource), std::end(kIptcResource));
    // A Photoshop block without the IPTC resource returns its own size, so parsing finds no
    // dataset. A block without the signature has already returned 0 and is scanned as bare
    // datasets.
    if (found == block.end()) return block.size();
    size_t position = static_cast<size_t>(found - block.begin()) + sizeof kIptcResource;
    // The resource name is a Pascal string padded to an even length; the
    // 4-byte size follows. Both are skipped so their bytes are never taken
    // for datasets.
    if (position < block.size()) {
        // One length byte plus the name, rounded up to even: an empty name takes 2 bytes, a 3-byte
        // name 4, and a 4-byte name 6.
        const size_t nameLength = (static_cast<size_t>(block[position]) + 2) & ~size_t{1};
        // When the name and size do not fit, position stays just after the resource id.
        if (position + nameLength + 4 <= block.size()) position += nameLength + 4;
    }
    return position;
}

} // namespace

std::vector<uint8_t> BuildIptcBlock(const TIEIPTCInfoList& iptc, bool photoshopHeader) {
    std::vector<uint8_t> block;
    if (iptc.Count() == 0) return block;
    size_t lengthAt = 0;
    if (photoshopHeader) {
        // The signature's terminating zero is written too, 14 bytes in all.
        for (char c : kPhotoshopSignature) // with its zero byte
            block.push_back(static_cast<uint8_t>(c));
        for (uint8_t b : kIptcResource)
            block.push_back(b);
        block.push_back(0); // empty resource name
        block.push_back(0);
        lengthAt = block.size();
        // A placeholder for the resource size, patched by PutBE32At once the datasets are written.
        PutBE32(block, 0);
    }
    const size_t datasetsStart = block.size();
    // Records in order: the envelope (record 1) before the record version
    // that opens record 2.
    auto put = [&](bool envelope) {
        for (const auto& item : iptc.Items()) {
            // Record 2 dataset 0 is skipped because the version is written once, explicitly,
            // between the two passes.
            if (item.Data.empty() || (item.Record == 2 && item.Dataset == 0)) continue;
            if ((item.Record < 2) != envelope) continue;
            block.push_back(kDatasetTag);
            block.push_back(item.Record);
            block.push_back(item.Dataset);
            const size_t length = item.Data.size();
            // Up to 32767 bytes fit the two-byte length. Longer data uses the extended form, where
            // 0x8004 announces a four-byte length.
            if (length < 32768) {
                block.push_back(static_cast<uint8_t>(length >> 8));
                block.push_back(static_cast<uint8_t>(length));
            } else {
                block.push_back(0x80);
                block.push_back(0x04);
                PutBE32(block, static_cast<uint32_t>(length));
            }
            block.insert(block.end(), item.Data.begin(), item.Data.end());
        }
    };
    put(true);
    // The record version opens record 2: the photo's own (4 in today's
    // files), else 2 where a version must be written.
    std::vector<uint8_t> version;
    for (const auto& item : iptc.Items())
        if (item.Record == 2 && item.Dataset == 0 && item.Data.size() == 2) version = item.Data;
    // Without a header (TIFF), a version is always written, 2 by default; with a header, it is
    // written only when the list has one.
    if (version.empty() && !photoshopHeader) version = {0x00, 0x02};
    if (!version.empty()) {
        for (uint8_t b : {kDatasetTag, uint8_t{0x02}, uint8_t{0x00}, uint8_t{0x00}, uint8_t{0x02},
                          version[0], version[1]})
            block.push_back(b);
    }
    put(false);
    if (photoshopHeader) {
        // The size covers the datasets only, not the resource header or the padding byte added
        // next.
        PutBE32At(block, lengthAt, static_cast<uint32_t>(block.size() - datasetsStart));
    }
    if (block.size() % 2 != 0) block.push_back(0);
    return block;
}

bool ParseIptcBlock(TIEIPTCInfoList& iptc, std::span<const uint8_t> block) {
    iptc.ClearUnchanged();
    size_t position = DatasetsStart(block);
    // Bytes before the first 0x1C are skipped, then a run of 0x1C bytes up to its last one; for
    // example, 1C 1C 02 starts at the second 1C.
    while (position < block.size() && block[position] != kDatasetTag)
        ++position;
    while (position + 1 < block.size() && block[position + 1] == kDatasetTag)
        ++position;
    bool any = false;
    while (position + 5 <= block.size() && block[position] == kDatasetTag) {
        const uint8_t record = block[position + 1];
        const uint8_t dataset = block[position + 2];
        const size_t field = static_cast<size_t>(block[position + 3]) << 8 | block[position + 4];
        size_t length = field;
        size_t header = 5;
        // With the high bit set, the field announces an extended length, read as four big-endian
        // bytes after the five-byte header.
        if ((field & 0x8000) != 0) {
            if (position + 9 > block.size()) break;
            length = LoadBE32(block.data() + position + 5);
            header = 9;
        }
        // Compared by subtraction so a large length cannot wrap. A dataset running past the end
        // stops the parse and keeps the datasets read before it.
        if (length > block.size() - position - header) break;
        const auto data = block.subspan(position + header, length);
        iptc.Add(record, dataset, std::vector<uint8_t>(data.begin(), data.end()));
        any = true;
        position += header + length;
    }
    // Cleared after all the Add calls, so a freshly read list counts as unchanged.
    iptc.UserChanged = false;
    return any;
}

} // namespace vellinor
