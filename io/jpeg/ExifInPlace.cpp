// Walking an EXIF block's directories with every offset checked against the
// block; a block that cannot be walked is left alone.

#include "io/jpeg/ExifInPlace.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vellinor {

namespace {

constexpr size_t kHeader = 6; // "Exif", two zero bytes
constexpr uint16_t kOrientation = 0x0112;
constexpr uint16_t kExifIfd = 0x8769;
constexpr uint16_t kPixelX = 0xA002;
constexpr uint16_t kPixelY = 0xA003;
constexpr uint16_t kThumbnailOffset = 0x0201;
constexpr uint16_t kThumbnailLength = 0x0202;
constexpr uint16_t kShort = 3, kLong = 4;

// The little TIFF file inside the block.
class TExifTiff {
public:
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
        Put16(at + (fLittle ? 0 : 2), static_cast<uint16_t>(v));
        Put16(at + (fLittle ? 2 : 0), static_cast<uint16_t>(v >> 16));
    }

    // The first directory's offset.
    size_t FirstIfd() const { return U32(4); }
    // Where the directory's link to the next one lies; 0 when it cannot be read.
    size_t LinkOf(size_t ifd) const {
        if (ifd == 0 || !Fits(ifd, 2)) return 0;
        const size_t link = ifd + 2 + 12 * static_cast<size_t>(U16(ifd));
        return Fits(link, 4) ? link : 0;
    }
    // The entry of tag in the directory at ifd; 0 when there is none.
    size_t Entry(size_t ifd, uint16_t tag) const {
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
        if (entry == 0 || U32(entry + 4) != 1) return std::nullopt;
        if (U16(entry + 2) == kShort) return U16(entry + 8);
        if (U16(entry + 2) == kLong) return U32(entry + 8);
        return std::nullopt;
    }
    // A one-count SHORT or LONG entry set, the type kept where the value fits.
    void SetNumber(size_t entry, uint32_t value) {
        if (entry == 0 || U32(entry + 4) != 1) return;
        const uint16_t type = U16(entry + 2);
        if (type == kShort && value <= 0xFFFF) {
            Put16(entry + 8, static_cast<uint16_t>(value));
            Put16(entry + 10, 0);
        } else if (type == kShort || type == kLong) {
            Put16(entry + 2, kLong);
            Put32(entry + 8, value);
        }
    }
    size_t SecondIfd() const {
        const size_t link = LinkOf(FirstIfd());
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
    if (!at || !length || *length == 0 || !tiff.Fits(*at, *length)) return std::nullopt;
    place.At = *at;
    place.Length = *length;
    return place;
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
    return std::span<const uint8_t>(tiff->Bytes()).subspan(place->At, place->Length);
}

bool ReplaceExifThumbnail(std::span<uint8_t> block, std::span<const uint8_t> thumbnail) {
    auto tiff = TExifTiff::Of(block);
    if (!tiff) return false;
    const auto place = ThumbnailPlace(*tiff);
    if (!place || thumbnail.empty() || thumbnail.size() > place->Length) return false;
    uint8_t* at = tiff->Bytes().data() + place->At;
    std::memcpy(at, thumbnail.data(), thumbnail.size());
    std::fill(at + thumbnail.size(), at + place->Length, uint8_t{0});
    tiff->SetNumber(place->LengthEntry, static_cast<uint32_t>(thumbnail.size()));
    return true;
}

bool DropExifThumbnail(std::span<uint8_t> block) {
    auto tiff = TExifTiff::Of(block);
    if (!tiff) return false;
    const size_t link = tiff->LinkOf(tiff->FirstIfd());
    if (link == 0) return false;
    tiff->Put32(link, 0);
    return true;
}

bool SetExifPictureFacts(std::span<uint8_t> block, int width, int height, int orientation) {
    auto tiff = TExifTiff::Of(block);
    if (!tiff) return false;
    const size_t ifd0 = tiff->FirstIfd();
    if (tiff->LinkOf(ifd0) == 0) return false;
    if (orientation >= 1 && orientation <= 8)
        tiff->SetNumber(tiff->Entry(ifd0, kOrientation), static_cast<uint32_t>(orientation));
    const auto exifIfd = tiff->Number(tiff->Entry(ifd0, kExifIfd));
    if (exifIfd && tiff->LinkOf(*exifIfd) != 0) {
        tiff->SetNumber(tiff->Entry(*exifIfd, kPixelX), static_cast<uint32_t>(std::max(0, width)));
        tiff->SetNumber(tiff->Entry(*exifIfd, kPixelY), static_cast<uint32_t>(std::max(0, height)));
    }
    return true;
}

} // namespace vellinor
