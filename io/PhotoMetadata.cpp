// Metadata payloads of container formats, in and out.

#include "io/PhotoMetadata.h"

#include "io/TIOParamsVals.h"
#include "io/jpeg/ExifBlock.h"

#include <algorithm>
#include <array>

namespace vellinor {

namespace {

constexpr std::array<uint8_t, 6> kExifHeader{'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kProfileHeaderBytes = 128;

bool StartsWithTiffHeader(std::span<const uint8_t> bytes) {
    return bytes.size() >= 8 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42) ||
                                 (bytes[0] == 'M' && bytes[1] == 'M' && bytes[3] == 42));
}

bool StartsWithExifHeader(std::span<const uint8_t> bytes) {
    return bytes.size() >= kExifHeader.size() &&
           std::equal(kExifHeader.begin(), kExifHeader.end(), bytes.begin());
}

// The TIFF structure inside payload, or an empty span.
std::span<const uint8_t> TiffOfPayload(std::span<const uint8_t> payload) {
    if (StartsWithTiffHeader(payload)) return payload;
    if (StartsWithExifHeader(payload)) return payload.subspan(kExifHeader.size());
    if (payload.size() < 4) return {};
    const uint64_t offset = (uint64_t{payload[0]} << 24) | (uint64_t{payload[1]} << 16) |
                            (uint64_t{payload[2]} << 8) | payload[3];
    if (offset > payload.size() - 4) return {};
    std::span<const uint8_t> rest = payload.subspan(4 + offset);
    if (StartsWithExifHeader(rest)) rest = rest.subspan(kExifHeader.size());
    return StartsWithTiffHeader(rest) ? rest : std::span<const uint8_t>{};
}

} // namespace

TPhotoMetadata TPhotoMetadata::ToWrite(TIOParamsVals& params) {
    TPhotoMetadata metadata;
    if (params.HasInputIcc()) {
        const TIEICC& icc = params.GetInputIcc();
        if (!icc.Applied && icc.Raw.size() >= kProfileHeaderBytes) metadata.Icc = icc.Raw;
    }
    if (params.HasExif) {
        const std::vector<uint8_t> block = ExifBlockToWrite(params);
        if (block.size() > kExifHeader.size())
            metadata.ExifTiff.assign(block.begin() + kExifHeader.size(), block.end());
    }
    metadata.Xmp = params.XmpPacket;
    return metadata;
}

bool ReadExifPayload(std::span<const uint8_t> payload, TIOParamsVals& params) {
    const std::span<const uint8_t> tiff = TiffOfPayload(payload);
    if (tiff.empty()) return false;
    std::vector<uint8_t> block(kExifHeader.begin(), kExifHeader.end());
    block.insert(block.end(), tiff.begin(), tiff.end());
    return ParseExifBlock(block, params);
}

void KeepInputIcc(std::span<const uint8_t> profile, TIOParamsVals& params) {
    if (profile.size() < kProfileHeaderBytes) return;
    params.GetInputIcc().Raw.assign(profile.begin(), profile.end());
}

} // namespace vellinor
