// Content detection by the registered codecs' ranked probes, and the file
// variant that weighs the extension.

#include "io/FormatDetection.h"

#include "io/FormatRegistry.h"
#include "io/IOGuards.h"
#include "platform/BufferedStream.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace vellinor {

namespace {

// The AVI test is added here rather than by a codec.
constexpr int kAviRank = 180;

struct TRankedProbe {
    int Rank;
    TIOFormatId Format;
    TIEProbeProc Accepts;
};

// Twelve bytes are read: "RIFF", a four-byte size, then "AVI ". A shorter stream fails ReadExact.
bool IsAviStream(TStream& stream) {
    uint8_t head[12] = {};
    return stream.ReadExact(head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "AVI ", 4) == 0;
}

// Codec probes come first in registration order, then the AVI test, then plug-in probes at
// kPluginProbeRank. stable_sort keeps that insertion order among equal ranks.
std::vector<TRankedProbe> RankedProbes() {
    std::vector<TRankedProbe> probes;
    for (const TIECodec& codec : RegisteredCodecs())
        for (const TIEProbe& probe : codec.Probes)
            if (probe.Accepts) probes.push_back({probe.Rank, codec.FormatId, probe.Accepts});
    probes.push_back({kAviRank, iofAVI, IsAviStream});
    for (const TIEFileFormatInfo& info : FileFormats())
        if (!info.IsBuiltIn && info.ProbeProc) {
            probes.push_back({kPluginProbeRank, info.FormatId, info.ProbeProc});
        }
    std::stable_sort(probes.begin(), probes.end(),
                     [](const TRankedProbe& a, const TRankedProbe& b) { return a.Rank < b.Rank; });
    return probes;
}

// Each probe starts at start, and the stream is returned there afterwards so the next probe sees
// the same bytes. The first probe to accept wins.
TIOFormatId Detect(TStream& stream, int64_t start) {
    for (const TRankedProbe& probe : RankedProbes()) {
        stream.Seek(start, TSeekOrigin::soBeginning);
        const bool accepted = probe.Accepts(stream);
        stream.Seek(start, TSeekOrigin::soBeginning);
        if (accepted) return probe.Format;
    }
    return iofUnknown;
}

} // namespace

// Up to 8 bytes are read and cut at the first zero byte, and the result must equal text exactly.
// Example: with maxBytes 5, "JFIF\0" gives "JFIF" and matches, while "JFIFX" does not.
bool LeadingTextIs(TStream& stream, int maxBytes, const char* text) {
    char bytes[8] = {};
    const int n = std::clamp(maxBytes, 0, 8);
    const int64_t got = stream.Read(bytes, n);
    if (got <= 0) return false;
    return std::string(bytes, strnlen(bytes, static_cast<size_t>(got))) == text;
}

// The lambda keeps only the pointer, so magic must outlive the probe.
TIEProbe StreamHeaderProbe(int rank, const char* magic) {
    return {rank, [magic](TStream& stream) {
                return BytesLeft(stream) > 12 && LeadingTextIs(stream, 5, magic);
            }};
}

std::vector<std::pair<int, TIOFormatId>> DetectionOrder() {
    std::vector<std::pair<int, TIOFormatId>> order;
    for (const TRankedProbe& probe : RankedProbes())
        order.emplace_back(probe.Rank, probe.Format);
    return order;
}

// A negative position gives unknown without any reads. The start position is restored even when a
// probe throws.
TIOFormatId DetectStreamFormat(TStream& stream) {
    const int64_t start = stream.Position();
    if (start < 0) return iofUnknown;
    TIOFormatId result = iofUnknown;
    try {
        result = Detect(stream, start);
    } catch (...) {
        result = iofUnknown;
    }
    stream.Seek(start, TSeekOrigin::soBeginning);
    return result;
}

// Example: "Photo.JPG" gives ".jpg", and "a.tar.gz" gives ".gz".
std::string LowerExtension(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Content decides first. TIFF content under a RAW extension becomes RAW, and a plug-in extension
// overrides the content. With checkExtension, ICO or CUR content takes the extension's format, and
// the result must then equal the extension's format. Example: JPEG content named x.png gives
// unknown with checkExtension and iofJPEG without it.
TIOFormatId DetectFileFormat(const std::string& fileName, bool checkExtension) {
    if (fileName.empty()) return iofUnknown;
    TIOFormatId result = iofUnknown;
    try {
        TFileStream file(fileName, TFileMode::fmOpenRead);
        TBufferedReadStream stream(file);
        result = DetectStreamFormat(stream);
    } catch (...) {
        return iofUnknown;
    }
    const TIEFileFormatInfo* entry = FindFormatByExtension(LowerExtension(fileName));
    if (result == iofTIFF && entry != nullptr && entry->FormatId == iofRAW) return iofRAW;
    if (entry != nullptr && !entry->IsBuiltIn) return entry->FormatId;
    if (checkExtension && result != iofUnknown) {
        if (result == iofICO || result == iofCUR || entry == nullptr) {
            result = entry != nullptr ? entry->FormatId : iofUnknown;
        }
        if (entry == nullptr || result != entry->FormatId) result = iofUnknown;
    }
    return result;
}

} // namespace vellinor
