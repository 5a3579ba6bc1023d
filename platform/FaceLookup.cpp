#include "platform/FaceLookup.h"

#include "platform/LibraryLeaks.h"
#include "platform/LogFont.h"

#include <algorithm>
#include <cctype>
#include <fontconfig/fontconfig.h>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace vellinor {

namespace {

// Faces of the platform and the installed faces that stand in for them with
// the same advance widths (Liberation) or a close look (DejaVu, WenQuanYi).
struct TSubstitute {
    const char* name;
    const char* standIn;
};
// Names are lowercase because they are compared with the lowercased request.
constexpr TSubstitute kSubstitutes[] = {
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"ms sans serif", "DejaVu Sans"},
    {"microsoft sans serif", "DejaVu Sans"},
    {"tahoma", "DejaVu Sans"},
    {"verdana", "DejaVu Sans"},
    {"ms serif", "DejaVu Serif"},
    {"georgia", "DejaVu Serif"},
    {"simsun", "WenQuanYi Micro Hei"},
    {"nsimsun", "WenQuanYi Micro Hei Mono"},
    {"simhei", "WenQuanYi Micro Hei"},
    {"microsoft yahei", "WenQuanYi Micro Hei"},
    {"\xE5\xAE\x8B\xE4\xBD\x93", "WenQuanYi Micro Hei"},                         // 宋体
    {"\xE9\xBB\x91\xE4\xBD\x93", "WenQuanYi Micro Hei"},                         // 黑体
    {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", "WenQuanYi Micro Hei"}, // 微软雅黑
};

// Works per byte, through unsigned char so bytes above 0x7F are valid arguments to tolower.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The high nibble picks the family kind; otherwise the low two bits, the pitch, make fixed-pitch
// faces monospace.
const char* GenericFamily(uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN:
        return "serif";
    case FF_MODERN:
        return "monospace";
    case FF_SCRIPT:
        return "cursive";
    case FF_DECORATIVE:
        return "fantasy";
    default:
        return (pitchAndFamily & 3) == FIXED_PITCH ? "monospace" : "sans-serif";
    }
}

// Only these charsets add a language; any other gives nullptr and no language in the pattern.
const char* LanguageOfCharset(uint8_t charset) {
    switch (charset) {
    case GB2312_CHARSET:
        return "zh-cn";
    case CHINESEBIG5_CHARSET:
        return "zh-tw";
    case SHIFTJIS_CHARSET:
        return "ja";
    case HANGUL_CHARSET:
        return "ko";
    default:
        return nullptr;
    }
}

struct TPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternDeleter>;

struct TFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

struct TCharSetDeleter {
    void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};

std::mutex& LookupMutex() {
    static std::mutex m;
    return m;
}

// Loads the configuration once, thread-safe as a function-local static; a null result makes every
// Match return nullopt. The leak-suppression call only keeps that object linked.
FcConfig* Config() {
    KeepLibraryLeakSuppressions(); // fontconfig keeps its configuration
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

TPattern MakePattern(const TFaceRequest& r) {
    TPattern p(FcPatternCreate());
    const std::string lower = Lower(r.Family);
    if (!r.Family.empty()) {
        FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(r.Family.c_str()));
        for (const TSubstitute& s : kSubstitutes) {
            if (lower == s.name) {
                FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(s.standIn));
            }
        }
    } else if (const char* lang = LanguageOfCharset(r.Charset)) {
        FcPatternAddString(p.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    }
    FcPatternAddString(p.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(GenericFamily(r.PitchAndFamily)));
    FcPatternAddInteger(p.get(), FC_WEIGHT, FcWeightFromOpenType(std::clamp(r.Weight, 1, 1000)));
    FcPatternAddInteger(p.get(), FC_SLANT, r.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    return p;
}

// Needs a file path; other fields keep their defaults when absent. Any slant other than roman,
// oblique included, counts as italic.
std::optional<TFaceFile> FaceOf(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
        return std::nullopt;
    TFaceFile f;
    f.Path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) f.Index = index;
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
        f.Family = reinterpret_cast<const char*>(family);
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch)
        f.Weight = FcWeightToOpenType(weight);
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch)
        f.Italic = slant != FC_SLANT_ROMAN;
    return f;
}

using TKey = std::tuple<std::string, int, bool, uint8_t, uint8_t, char32_t>;

// The family is lowercased so names differing only in case share one entry.
TKey KeyOf(const TFaceRequest& r, char32_t c) {
    return {Lower(r.Family), r.Weight, r.Italic, r.PitchAndFamily, r.Charset, c};
}

// Grows without bound and stores misses as nullopt, so a failed lookup is not repeated.
std::map<TKey, std::optional<TFaceFile>>& Cache() {
    static std::map<TKey, std::optional<TFaceFile>> cache;
    return cache;
}

std::optional<TFaceFile> Match(const TFaceRequest& request, char32_t character) {
    FcConfig* config = Config();
    if (config == nullptr) return std::nullopt;
    TPattern pattern = MakePattern(request);
    std::unique_ptr<FcCharSet, TCharSetDeleter> wanted;
    if (character != 0) {
        wanted.reset(FcCharSetCreate());
        FcCharSetAddChar(wanted.get(), character);
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    }
    // Configuration rules and then defaults are applied first, as fontconfig expects before
    // FcFontMatch or FcFontSort.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    if (character == 0) {
        FcResult result = FcResultNoMatch;
        TPattern font(FcFontMatch(config, pattern.get(), &result));
        return font ? FaceOf(font.get()) : std::nullopt;
    }
    // The best match may still lack the character: walk the sorted list.
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, TFontSetDeleter> sorted(
        FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) return std::nullopt;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcCharSet* set = nullptr;
        // Faces without a charset are skipped; a face that reports no scalability value is
        // accepted.
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &set) != FcResultMatch) continue;
        if (!FcCharSetHasChar(set, character)) continue;
        FcBool scalable = FcFalse;
        if (FcPatternGetBool(sorted->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch &&
            !scalable)
            continue;
        return FaceOf(sorted->fonts[i]);
    }
    return std::nullopt;
}

std::optional<TFaceFile> CachedMatch(const TFaceRequest& request, char32_t character) {
    // The lock also covers the fontconfig calls in Match, so lookups run one at a time.
    std::lock_guard lock(LookupMutex());
    const TKey key = KeyOf(request, character);
    auto it = Cache().find(key);
    if (it != Cache().end()) return it->second;
    std::optional<TFaceFile> found = Match(request, character);
    Cache().emplace(key, found);
    return found;
}

} // namespace

std::optional<TFaceFile> LookupFace(const TFaceRequest& request) {
    return CachedMatch(request, 0);
}

std::string FallbackFamilyOf(const std::string& family) {
    if (family.empty()) return {};
    // Asks with the request defaults: weight 400, upright, pitch and family byte 0.
    const std::optional<TFaceFile> face = LookupFace(TFaceRequest{family});
    if (!face) return {};
    const std::string found = Lower(face->Family);
    if (found == Lower(family)) return {};
    for (const TSubstitute& s : kSubstitutes)
        if (Lower(family) == s.name && found == Lower(s.standIn)) return {};
    return face->Family;
}

std::optional<TFaceFile> LookupFaceForChar(const TFaceRequest& request, char32_t character) {
    // 0 is rejected because Match and the cache read it as the plain face lookup.
    if (character == 0) return std::nullopt;
    return CachedMatch(request, character);
}

} // namespace vellinor
