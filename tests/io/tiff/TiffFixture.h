/*
 * Builds classic little- or big-endian TIFF byte images for tests. Tag, Ascii, Image and
 * DirectoryTag record entries into the most recently started directory, and Data appends payload
 * bytes to an area that Bytes places right after the 8-byte header. Bytes lays out each directory
 * with its out-of-line values directly behind it. Once every directory's position is known, it
 * patches the first-directory offset, the next-directory links and the pointer tags. Entries come
 * out in ascending tag order because each directory is a std::map.
 */
#pragma once
// Builds small TIFF files for tests: either byte order, any tags, pixel data
// blocks, several directories, links that loop.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vellinor::testing {

class TTiffBuilder {
public:
    explicit TTiffBuilder(bool bigEndian = false) : fBigEndian(bigEndian) { NextDirectory(); }
    // The bytes that follow the header so far (for data placed by offset).
    size_t DataSize() const { return fData.size(); }

    // Pixel data placed after the header; returns its offset.
    uint32_t Data(const std::vector<uint8_t>& bytes) {
        // The data area starts at byte 8, so a first 5-byte block returns 8, is padded to 6 bytes,
        // and the next block returns 14.
        const auto offset = static_cast<uint32_t>(8 + fData.size());
        fData.insert(fData.end(), bytes.begin(), bytes.end());
        // Padding keeps every later block, and the directories after the area, at even offsets.
        if (fData.size() % 2) fData.push_back(0);
        return offset;
    }

    // Values of a numeric type (RATIONAL: numerator, denominator pairs).
    void Tag(uint16_t tag, uint16_t type, const std::vector<uint64_t>& values) {
        std::vector<uint8_t> raw;
        // BYTE and UNDEFINED values take 1 byte and SHORT takes 2. Every other type takes 4, so a
        // RATIONAL's numerator and denominator are each written as 4 bytes.
        const int size = type == 3 ? 2 : (type == 1 || type == 7) ? 1 : 4;
        for (uint64_t v : values)
            Put(raw, v, size);
        // Rational types count pairs: values {72, 1} give count 1 and 8 raw bytes.
        const uint32_t count = type == 5 || type == 10 ? static_cast<uint32_t>(values.size() / 2)
                                                       : static_cast<uint32_t>(values.size());
        // A repeated tag in the same directory replaces the earlier entry.
        fDirectories.back()[tag] = {type, count, raw};
    }
    void Ascii(uint16_t tag, const std::string& text) {
        std::vector<uint8_t> raw(text.begin(), text.end());
        raw.push_back(0);
        fDirectories.back()[tag] = {2, static_cast<uint32_t>(raw.size()), raw};
    }
    void Remove(uint16_t tag) { fDirectories.back().erase(tag); }

    // The usual tags of an uncompressed image in one strip.
    void Image(uint32_t width, uint32_t height, int samples, int bits, int photometric,
               const std::vector<uint8_t>& pixels, int compression = 1) {
        Tag(256, 4, {width});
        Tag(257, 4, {height});
        Tag(258, 3,
            std::vector<uint64_t>(static_cast<size_t>(samples), static_cast<uint64_t>(bits)));
        Tag(259, 3, {static_cast<uint64_t>(compression)});
        Tag(262, 3, {static_cast<uint64_t>(photometric)});
        // The pixels are appended to the data area at the moment Image is called, and the strip
        // offset points at them.
        Tag(273, 4, {Data(pixels)});
        Tag(277, 3, {static_cast<uint64_t>(samples)});
        Tag(278, 4, {height});
        Tag(279, 4, {pixels.size()});
    }

    // Starts another directory: in the chain of pages, or detached (a
    // directory other tags point at, as the EXIF and GPS ones).
    size_t NextDirectory(bool chained = true) {
        fDirectories.emplace_back();
        fChained.push_back(chained);
        return fDirectories.size() - 1;
    }
    // A LONG tag holding the offset of directory `directory`.
    void DirectoryTag(uint16_t tag, size_t directory) {
        Tag(tag, 4, {0});
        // The 0 written above is a placeholder; Bytes overwrites it with the target directory's
        // offset, keyed by the current directory and this tag.
        fPointers[{fDirectories.size() - 1, tag}] = directory;
    }
    // Directory `from` links to directory `to` (-1: to itself's own offset).
    void Link(size_t from, size_t to) { fLinks[from] = to; }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out = {fBigEndian ? uint8_t('M') : uint8_t('I'),
                                    fBigEndian ? uint8_t('M') : uint8_t('I')};
        Put(out, 42, 2);
        Put(out, 0, 4);
        out.insert(out.end(), fData.begin(), fData.end());
        std::vector<size_t> directoryAt;
        std::vector<size_t> linkAt;
        std::vector<std::pair<size_t, size_t>> pointerAt; // (field position, directory)
        for (size_t d = 0; d < fDirectories.size(); ++d) {
            const auto& directory = fDirectories[d];
            if (out.size() % 2) out.push_back(0);
            directoryAt.push_back(out.size());
            const size_t start = out.size();
            // Values follow the 2-byte count, 12 bytes per entry and the 4-byte next link: three
            // entries at 100 put them at 142.
            const size_t valuesAt = start + 2 + 12 * directory.size() + 4;
            std::vector<uint8_t> values;
            Put(out, directory.size(), 2);
            for (const auto& [tag, e] : directory) {
                Put(out, tag, 2);
                Put(out, e.Type, 2);
                Put(out, e.Count, 4);
                if (const auto it = fPointers.find({d, tag}); it != fPointers.end()) {
                    // out.size() here is the position of the entry's 4-byte value field, which is
                    // patched later.
                    pointerAt.emplace_back(out.size(), it->second);
                }
                // Values of up to 4 bytes sit inline, left-justified and zero-padded.
                if (e.Raw.size() <= 4) {
                    std::vector<uint8_t> field = e.Raw;
                    field.resize(4, 0);
                    out.insert(out.end(), field.begin(), field.end());
                } else {
                    Put(out, valuesAt + values.size(), 4);
                    values.insert(values.end(), e.Raw.begin(), e.Raw.end());
                    if (values.size() % 2) values.push_back(0);
                }
            }
            linkAt.push_back(out.size());
            Put(out, 0, 4);
            out.insert(out.end(), values.begin(), values.end());
        }
        // Bytes 4 to 7 of the header hold the first directory's offset, or 0 with no directories.
        Patch(out, 4, directoryAt.empty() ? 0 : directoryAt[0]);
        for (size_t i = 0; i < directoryAt.size(); ++i) {
            size_t next = 0;
            // A chained directory links to the next chained one. A detached directory never looks
            // ahead, so it ends with 0 unless Link names a target.
            for (size_t k = i + 1; k < directoryAt.size() && fChained[i]; ++k) {
                if (fChained[k]) {
                    next = directoryAt[k];
                    break;
                }
            }
            // An explicit link overrides the chain, so Link(1, 0) makes directory 1 point back to
            // directory 0 and the chain loops.
            if (const auto it = fLinks.find(i); it != fLinks.end()) next = directoryAt[it->second];
            Patch(out, linkAt[i], next);
        }
        for (const auto& [at, directory] : pointerAt)
            Patch(out, at, directoryAt[directory]);
        return out;
    }

private:
    struct TEntry {
        uint16_t Type = 0;
        uint32_t Count = 0;
        std::vector<uint8_t> Raw;
    };

    void Put(std::vector<uint8_t>& out, uint64_t v, int size) const {
        for (int i = 0; i < size; ++i) {
            // Big-endian output writes the most significant byte first; little-endian writes the
            // least significant first.
            const int shift = fBigEndian ? 8 * (size - 1 - i) : 8 * i;
            out.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    // Patch overwrites 4 bytes in the file's byte order, so at must leave 4 bytes of room in out.
    void Patch(std::vector<uint8_t>& out, size_t at, uint64_t v) const {
        std::vector<uint8_t> bytes;
        Put(bytes, v, 4);
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<ptrdiff_t>(at));
    }

    bool fBigEndian;
    std::vector<uint8_t> fData;
    // One entry map per directory; back() is the directory that Tag and Ascii fill.
    std::vector<std::map<uint16_t, TEntry>> fDirectories;
    std::map<size_t, size_t> fLinks;
    // Kept parallel to fDirectories by NextDirectory, which is also called by the constructor.
    std::vector<bool> fChained;
    std::map<std::pair<size_t, uint16_t>, size_t> fPointers;
};

} // namespace vellinor::testing
