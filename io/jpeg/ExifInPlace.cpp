// Walking an EXIF block's directories with every offset checked against the
// block; a block that cannot be walked is left alone.

#include "io/jpeg/ExifInPlace.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace vellinor {

namespace {

// TIFF offsets inside the block count from just after these six bytes, so every position below is
// relative to the TIFF bytes, not the block.
constexpr size_t kHeader = 6; // "Exif", two zero bytes
constexpr uint16_t kOrientation = 0x0112;
constexpr uint16_t kExifIfd = 0x8769;
constexpr uint16_t kPixelX = 0xA002;
constexpr uint16_t kPixelY = 0xA003;
constexpr uint16_t kImageWidth = 0x0100;
constexpr uint16_t kImageLength = 0x0101;
constexpr uint16_t kStripOffsets = 0x0111;
constexpr uint16_t kStripByteCounts = 0x0117;
constexpr uint16_t kThumbnailOffset = 0x0201;
constexpr uint16_t kThumbnailLength = 0x0202;
constexpr uint16_t kXResolution = 0x011A;
constexpr uint16_t kYResolution = 0x011B;
constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;

// The little TIFF file inside the block.
class TExifTiff {
public:
    // Needs the header plus eight TIFF bytes: the byte order, the 42 and the first directory's
    // offset, which FirstIfd reads without a check. fLittle stays false for "MM", which is
    // big-endian.
    static std::optional<TExifTiff> Of(std::span<uint8_t> block) {
        if (block.size() < kHeader + 8 || std::memcmp(block.data(), "Exif\0\0", kHeader) != 0)
            return std::nullopt;
        TExifTiff tiff(block.subspan(kHeader));
        const uint8_t* p = tiff.fBytes.data();
        if (p[0] == 'I' && p[1] == 'I')
            tiff.fLittle = true;
        else if (!(p[0] == 'M' && p[1] == 'M'))
            return std::nullopt;
        if (tiff.U16(2) != 42) return std::nullopt;
        return tiff;
    }

    bool Fits(size_t at, size_t bytes) const {
        // Written as a subtraction so that a huge at or bytes cannot overflow into a false pass.
        // U16, U32 and the Put functions read and write unchecked, so callers test Fits first.
        return at <= fBytes.size() && bytes <= fBytes.size() - at;
    }
    uint16_t U16(size_t at) const {
        const uint8_t* p = fBytes.data() + at;
        return fLittle ? static_cast<uint16_t>(p[0] | p[1] << 8)
                       : static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    uint32_t U32(size_t at) const {
        const uint32_t a = U16(at), b = U16(at + 2);
        return fLittle ? (b << 16 | a) : (a << 16 | b);
    }
    void Put16(size_t at, uint16_t v) {
        uint8_t* p = fBytes.data() + at;
        p[fLittle ? 0 : 1] = static_cast<uint8_t>(v);
        p[fLittle ? 1 : 0] = static_cast<uint8_t>(v >> 8);
    }
    void Put32(size_t at, uint32_t v) {
        // In little-endian order the low half goes to the lower address, and in big-endian order
        // to the higher one, so the four bytes come out in the file's order.
        Put16(at + (fLittle ? 0 : 2), static_cast<uint16_t>(v));
        Put16(at + (fLittle ? 2 : 0), static_cast<uint16_t>(v >> 16));
    }

    // The first directory's offset.
    size_t FirstIfd() const { return U32(4); }
    // Where the directory's link to the next one lies; 0 when it cannot be read.
    size_t LinkOf(size_t ifd) const {
        if (ifd == 0 || !Fits(ifd, 2)) return 0;
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link. For example, 3
        // entries at offset 8 put the link at 8 + 2 + 36 = 46.
        const size_t link = ifd + 2 + 12 * static_cast<size_t>(U16(ifd));
        return Fits(link, 4) ? link : 0;
    }
    // The entry of tag in the directory at ifd; 0 when there is none.
    size_t Entry(size_t ifd, uint16_t tag) const {
        // A readable link means every entry before it lies inside the block, so the loop reads
        // them unchecked. Because ifd 0 is refused, no entry is ever at 0, and 0 can mean none.
        if (LinkOf(ifd) == 0) return 0;
        const size_t count = U16(ifd);
        for (size_t i = 0; i < count; ++i) {
            const size_t entry = ifd + 2 + 12 * i;
            if (U16(entry) == tag) return entry;
        }
        return 0;
    }
    // The value of a one-count SHORT or LONG entry.
    std::optional<uint32_t> Number(size_t entry) const {
        // The count must be exactly 1 so the value sits in the entry's own four bytes; a SHORT
        // takes the first two of them.
        if (entry == 0 || U32(entry + 4) != 1) return std::nullopt;
        if (U16(entry + 2) == kShort) return U16(entry + 8);
        if (U16(entry + 2) == kLong) return U32(entry + 8);
        return std::nullopt;
    }
    // A one-count SHORT or LONG entry set, the type kept where the value fits.
    void SetNumber(size_t entry, uint32_t value) {
        if (entry == 0 || U32(entry + 4) != 1) return;
        const uint16_t type = U16(entry + 2);
        // A value over 0xFFFF in a SHORT entry turns the entry into a LONG, which with one count
        // still fits in the entry (a width of 70000, for example). Other types are left unchanged.
        // The unused half of a SHORT's field is zeroed.
        if (type == kShort && value <= 0xFFFF) {
            Put16(entry + 8, static_cast<uint16_t>(value));
            Put16(entry + 10, 0);
        } else if (type == kShort || type == kLong) {
            Put16(entry + 2, kLong);
            Put32(entry + 8, value);
        }
    }
    // A one-count RATIONAL entry set to value (thousandths where it is not
    // whole), unless it holds that value already.
    void SetRational(size_t entry, double value) {
        // A RATIONAL is eight bytes, too many for the entry, so the field holds an offset to the
        // numerator and denominator.
        if (entry == 0 || U16(entry + 2) != kRational || U32(entry + 4) != 1) return;
        const size_t at = U32(entry + 8);
        // The upper bound keeps value * 1000 under 2^32 (4e6 * 1000 = 4e9). The test !(value > 0)
        // also refuses NaN.
        if (!Fits(at, 8) || !(value > 0) || value > 4e6) return;
        const uint32_t n = U32(at), d = U32(at + 4);
        if (d != 0 && static_cast<double>(n) / d == value) return;
        // 72.0 is written as 72/1, and 72.5 as 72500/1000, rounded to the nearest thousandth.
        const bool whole = value == static_cast<double>(static_cast<uint32_t>(value));
        Put32(at, static_cast<uint32_t>(whole ? value : value * 1000 + 0.5));
        Put32(at + 4, whole ? 1 : 1000);
    }
    size_t SecondIfd() const {
        const size_t link = LinkOf(FirstIfd());
        // Zero when the first directory's link is unreadable or holds 0.
        return link == 0 ? 0 : U32(link);
    }
    std::span<uint8_t> Bytes() const { return fBytes; }

private:
    explicit TExifTiff(std::span<uint8_t> bytes) : fBytes(bytes) {}
    std::span<uint8_t> fBytes;
    bool fLittle = false;
};

// The thumbnail's place: offset entry, length entry, and its bytes.
struct TThumbnailPlace {
    size_t OffsetEntry = 0, LengthEntry = 0;
    size_t At = 0, Length = 0;
};

std::optional<TThumbnailPlace> ThumbnailPlace(const TExifTiff& tiff) {
    const size_t ifd = tiff.SecondIfd();
    TThumbnailPlace place;
    place.OffsetEntry = tiff.Entry(ifd, kThumbnailOffset);
    place.LengthEntry = tiff.Entry(ifd, kThumbnailLength);
    const auto at = tiff.Number(place.OffsetEntry);
    const auto length = tiff.Number(place.LengthEntry);
    // Both entries must be single SHORT or LONG values, the length must be non-zero and the bytes
    // must lie inside the TIFF part. Otherwise the block counts as having no thumbnail.
    if (!at || !length || *length == 0 || !tiff.Fits(*at, *length)) return std::nullopt;
    place.At = *at;
    place.Length = *length;
    return place;
}

} // namespace

std::pair<uint32_t, uint32_t> JpegFrameSize(std::span<const uint8_t> jpeg) {
    // Starts after the two-byte start-of-image marker and walks segment by segment while each
    // begins with 0xFF; any other byte ends the walk.
    size_t at = 2;
    // Nine bytes from at cover the marker, length, precision, height and width, the last field a
    // frame needs.
    while (at + 9 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        // 0xC4, 0xC8 and 0xCC lie in the range but are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // The frame header stores height before width, so the pair is reordered to width, height.
        if (frame)
            return {uint32_t{jpeg[at + 7]} << 8 | jpeg[at + 8],
                    uint32_t{jpeg[at + 5]} << 8 | jpeg[at + 6]};
        // A length under 2 would not move past the marker, so the walk stops.
        if (length < 2) break;
        at += 2 + length;
    }
    return {0, 0};
}

namespace {

// The second directory's other descriptions of the thumbnail follow it:
// its size, and strip tags that some writers give beside the JPEG pointer.
void DescribeThumbnail(TExifTiff& tiff, size_t at, std::span<const uint8_t> thumbnail) {
    const size_t ifd = tiff.SecondIfd();
    const auto [width, height] = JpegFrameSize(thumbnail);
    // The sizes are set only from a readable frame header. The strip tags are always passed on,
    // and SetNumber on a missing entry (0) does nothing.
    if (width > 0 && height > 0) {
        tiff.SetNumber(tiff.Entry(ifd, kImageWidth), width);
        tiff.SetNumber(tiff.Entry(ifd, kImageLength), height);
    }
    tiff.SetNumber(tiff.Entry(ifd, kStripOffsets), static_cast<uint32_t>(at));
    tiff.SetNumber(tiff.Entry(ifd, kStripByteCounts), static_cast<uint32_t>(thumbnail.size()));
}

std::span<uint8_t> Writable(std::span<const uint8_t> block) {
    return {const_cast<uint8_t*>(block.data()), block.size()};
}

} // namespace

std::span<const uint8_t> ExifThumbnailOf(std::span<const uint8_t> block) {
    // Read only: the walk writes nothing.
    const auto tiff = TExifTiff::Of(Writable(block));
    if (!tiff) return {};
    const auto place = ThumbnailPlace(*tiff);
    if (!place) return {};
    // The thumbnail's offset counts from the TIFF bytes, so the span is cut from them.
    return std::span<const uint8_t>(tiff->Bytes()).subspan(place->At, place->Length);
}

bool ReplaceExifThumbnail(std::span<uint8_t> block, std::span<const uint8_t> thumbnail) {
    auto tiff = TExifTiff::Of(block);
    if (!tiff) return false;
    const auto place = ThumbnailPlace(*tiff);
    if (!place || thumbnail.empty() || thumbnail.size() > place->Length) return false;
    uint8_t* at = tiff->Bytes().data() + place->At;
    std::memcpy(at, thumbnail.data(), thumbnail.size());
    // Leftover bytes of the old thumbnail are zeroed. The offset entry stays, since the new
    // thumbnail starts where the old one did.
    std::fill(at + thumbnail.size(), at + place->Length, uint8_t{0});
    tiff->SetNumber(place->LengthEntry, static_cast<uint32_t>(thumbnail.size()));
    DescribeThumbnail(*tiff, place->At, thumbnail);
    return true;
}

bool ReplaceExifThumbnailAtEnd(std::vector<uint8_t>& block, std::span<const uint8_t> thumbnail,
                               size_t limit) {
    auto tiff = TExifTiff::Of(block);
    if (!tiff) return false;
    const auto place = ThumbnailPlace(*tiff);
    if (!place || thumbnail.empty()) return false;
    // At the end it takes just its own length where it is, smaller or
    // larger (no zeros left behind); elsewhere it fits in the old place or
    // moves to the end, the old bytes zeroed.
    const bool last = place->At + place->Length == tiff->Bytes().size();
    // Writing over the old place is tried only when it is not last, because a last thumbnail that
    // is shorter should shrink the block, which ReplaceExifThumbnail would not do.
    if (!last && ReplaceExifThumbnail(block, thumbnail)) return true;
    const size_t at = last ? place->At : tiff->Bytes().size();
    // limit includes the six-byte header. Offsets are 32-bit, so a place past 0xFFFFFFFF cannot be
    // stored.
    if (kHeader + at + thumbnail.size() > limit || at > 0xFFFFFFFFu) return false;
    // Zeroed before the resize, while tiff's span still points at the vector's current storage.
    if (!last) std::fill_n(tiff->Bytes().data() + place->At, place->Length, uint8_t{0});
    block.resize(kHeader + at + thumbnail.size());
    tiff = TExifTiff::Of(block); // the bytes moved
    std::memcpy(tiff->Bytes().data() + at, thumbnail.data(), thumbnail.size());
    // place holds offsets, not pointers, so its entries stay valid after the resize.
    tiff->SetNumber(place->OffsetEntry, static_cast<uint32_t>(at));
    tiff->SetNumber(place->LengthEntry, static_cast<uint32_t>(thumbnail.size()));
    DescribeThumbnail(*tiff, at, thumbnail);
    return true;
}

bool DropExifThumbnail(std::span<uint8_t> block) {
    auto tiff = TExifTiff::Of(block);
    if (!tiff) return false;
    const size_t link = tiff->LinkOf(tiff->FirstIfd());
    if (link == 0) return false;
    // Only the link is cleared: the second directory and the thumbnail bytes stay in the block,
    // unreachable, so the block's length is unchanged.
    tiff->Put32(link, 0);
    return true;
}

bool SetExifPictureFacts(std::span<uint8_t> block, int width, int height, int orientation) {
    auto tiff = TExifTiff::Of(block);
    if (!tiff) return false;
    const size_t ifd0 = tiff->FirstIfd();
    if (tiff->LinkOf(ifd0) == 0) return false;
    // Only the eight orientation values TIFF defines are written; any other value leaves the tag
    // as read.
    if (orientation >= 1 && orientation <= 8)
        tiff->SetNumber(tiff->Entry(ifd0, kOrientation), static_cast<uint32_t>(orientation));
    // Without a readable EXIF directory pointer, the pixel dimensions are left alone but the call
    // still succeeds.
    const auto exifIfd = tiff->Number(tiff->Entry(ifd0, kExifIfd));
    if (exifIfd && tiff->LinkOf(*exifIfd) != 0) {
        // Negative sizes are written as 0.
        tiff->SetNumber(tiff->Entry(*exifIfd, kPixelX), static_cast<uint32_t>(std::max(0, width)));
        tiff->SetNumber(tiff->Entry(*exifIfd, kPixelY), static_cast<uint32_t>(std::max(0, height)));
    }
    return true;
}

bool SetExifResolution(std::span<uint8_t> block, double x, double y) {
    auto tiff = TExifTiff::Of(block);
    if (!tiff) return false;
    const size_t ifd0 = tiff->FirstIfd();
    if (tiff->LinkOf(ifd0) == 0) return false;
    tiff->SetRational(tiff->Entry(ifd0, kXResolution), x);
    tiff->SetRational(tiff->Entry(ifd0, kYResolution), y);
    return true;
}

} // namespace vellinor
