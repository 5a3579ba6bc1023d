// The registry of formats and codecs, and every table derived from the
// codecs' own declarations.

#include "io/FormatRegistry.h"

#include <algorithm>
#include <cctype>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace vellinor {

namespace {

// The identifier table in registry order (DICOM follows PNG; WBMP precedes
// JPEG 2000). The rows' contents come from the codecs.
constexpr TIOFormatId kFixedOrder[] = {
    iofTIFF,  iofGIF, iofJPEG, iofPCX, iofBMP, iofICO,  iofCUR, iofPNG,
    iofDICOM, iofWMF, iofEMF,  iofTGA, iofPXM, iofWBMP, iofJP2, iofJ2K,
    iofPS,    iofPDF, iofDCX,  iofRAW, iofPSD, iofIEV,  iofLYR, iofALL,
};

// All registry state sits behind Lock. Formats holds the rows that FindFormat* returns pointers
// to. Codecs is keyed by format id. RegistrationOrder records each id once, when first seen.
// BuildingBuiltIns is set while built-in codecs register. NextCodecPage is the next free option
// page bit.
struct TRegistry {
    std::recursive_mutex Lock;
    std::list<TIEFileFormatInfo> Formats; // list: entries keep their address
    std::map<TIOFormatId, TIECodec> Codecs;
    std::vector<TIOFormatId> RegistrationOrder;
    bool BuildingBuiltIns = false;
    TIOPreviewsPages NextCodecPage = ppgFirstCodecPage;
};

// The function-local static is built on first use.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

std::once_flag gInitialised;

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Entries are split at ';' and must match ext exactly. Example: "JPG;JPEG" contains "JPEG" but not
// "JP".
bool ListHas(const std::string& list, const std::string& ext) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, end - start, ext) == 0 && end - start == ext.size()) return true;
        start = end + 1;
    }
    return false;
}

// Rows made from codecs are marked built-in; UnregisterFileFormat can still remove them.
TIEFileFormatInfo RowOf(const TIECodec& codec) {
    TIEFileFormatInfo info;
    info.FormatId = codec.FormatId;
    info.Description = codec.Description;
    info.ExtensionList = codec.Extensions;
    info.IsBuiltIn = true;
    info.OptionsPages = codec.OptionsPage;
    return info;
}

// The rows of the registered codecs: the fixed order first, then the others.
void BuildRows(TRegistry& r) {
    for (TIOFormatId id : kFixedOrder)
        if (const auto it = r.Codecs.find(id); it != r.Codecs.end()) {
            r.Formats.push_back(RowOf(it->second));
        }
    // Codecs outside the fixed order follow in first-registration order.
    for (TIOFormatId id : r.RegistrationOrder)
        if (std::find(std::begin(kFixedOrder), std::end(kFixedOrder), id) ==
            std::end(kFixedOrder)) {
            r.Formats.push_back(RowOf(r.Codecs.at(id)));
        }
}

// The built-in rows in order, with their codecs (the caller holds the lock).
template <typename F>
void ForEachBuiltInCodec(TRegistry& r, F&& visit) {
    // Plug-in rows are skipped, and a built-in row without a codec is passed over.
    for (const TIEFileFormatInfo& info : r.Formats) {
        if (!info.IsBuiltIn) continue;
        if (const auto it = r.Codecs.find(info.FormatId); it != r.Codecs.end()) visit(it->second);
    }
}

} // namespace

std::span<const TIOFormatId> FixedRegistryOrder() {
    return kFixedOrder;
}

// If registration throws, std::call_once leaves the flag unset, so a later call tries again.
// Built-in registration happens inside the TBuiltInRegistration scope, and the rows are built
// after it.
void InitializeImageIO() {
    std::call_once(gInitialised, [] {
        {
            const TBuiltInRegistration builtIns;
            RegisterBuiltInCodecs();
        }
        TRegistry& r = Registry();
        std::lock_guard guard(r.Lock);
        BuildRows(r);
    });
}

// While this object lives, RegisterCodec treats a second codec for the same id as an error instead
// of a replacement.
TBuiltInRegistration::TBuiltInRegistration() {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.BuildingBuiltIns = true;
}

TBuiltInRegistration::~TBuiltInRegistration() {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.BuildingBuiltIns = false;
}

// During built-in registration a duplicate id throws. Later, a codec with the same id replaces the
// earlier one but keeps its place in RegistrationOrder. A codec with options controls and no page
// gets the previous codec's page, or the next bit. Once that bit has shifted out to 0, no page is
// assigned.
void RegisterCodec(TIECodec codec) {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    const TIOFormatId id = codec.FormatId;
    const auto known = r.Codecs.find(id);
    if (known != r.Codecs.end() && r.BuildingBuiltIns)
        throw std::logic_error("two codecs claim format id " + std::to_string(id) + ": \"" +
                               known->second.Description + "\" and \"" + codec.Description + "\"");
    if (known == r.Codecs.end()) r.RegistrationOrder.push_back(id);
    if (!codec.OptionsControls.empty() && codec.OptionsPage == 0) {
        // A replacement keeps its page; a new page takes the next bit.
        if (known != r.Codecs.end() && known->second.OptionsPage != 0) {
            codec.OptionsPage = known->second.OptionsPage;
        } else if (r.NextCodecPage != 0) {
            codec.OptionsPage = r.NextCodecPage;
            r.NextCodecPage <<= 1;
        }
    }
    r.Codecs[id] = std::move(codec);
}

// The pointer leads into the map and is returned after the lock is released.
const TIECodec* FindCodec(TIOFormatId id) {
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    const auto it = r.Codecs.find(id);
    return it == r.Codecs.end() ? nullptr : &it->second;
}

// Copies are returned in first-registration order.
std::vector<TIECodec> RegisteredCodecs() {
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    std::vector<TIECodec> codecs;
    for (TIOFormatId id : r.RegistrationOrder)
        codecs.push_back(r.Codecs.at(id));
    return codecs;
}

const TIEFileFormatInfo* FindFormatById(TIOFormatId id) {
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    for (const TIEFileFormatInfo& info : r.Formats)
        if (info.FormatId == id) return &info;
    return nullptr;
}

// A leading dot is dropped and case is ignored. The first row in Formats order wins: the fixed
// built-ins, then other codecs, then plug-ins.
const TIEFileFormatInfo* FindFormatByExtension(const std::string& extension) {
    InitializeImageIO();
    std::string ext = extension;
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    if (ext.empty()) return nullptr;
    ext = Upper(ext);
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    for (const TIEFileFormatInfo& info : r.Formats)
        if (ListHas(Upper(info.ExtensionList), ext)) return &info;
    return nullptr;
}

// The row is appended after the existing ones without any duplicate check, so a plug-in row never
// comes before a built-in row with the same extension.
void RegisterFileFormat(TIEFileFormatInfo info) {
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Formats.push_back(std::move(info));
}

// Only the first row with this id is removed; its codec stays registered.
void UnregisterFileFormat(TIOFormatId id) {
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    const auto it =
        std::find_if(r.Formats.begin(), r.Formats.end(),
                     [id](const TIEFileFormatInfo& info) { return info.FormatId == id; });
    if (it != r.Formats.end()) r.Formats.erase(it);
}

std::vector<TIEFileFormatInfo> FileFormats() {
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    return {r.Formats.begin(), r.Formats.end()};
}

TIOPreviewsPages OptionsPageOf(TIOFormatId id) {
    const TIECodec* codec = FindCodec(id);
    return codec != nullptr ? codec->OptionsPage : 0;
}

// The extension is lowercased and given a dot. It is matched against each codec's SaveExtensions
// in built-in row order, and the first match wins.
TIOFormatId SaveFormatOfExtension(const std::string& extension) {
    std::string ext = Lower(extension);
    if (ext.empty()) return iofUnknown;
    if (ext[0] != '.') ext.insert(0, 1, '.');
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    TIOFormatId found = iofUnknown;
    ForEachBuiltInCodec(r, [&](const TIECodec& codec) {
        const auto& names = codec.SaveExtensions;
        if (found == iofUnknown && std::find(names.begin(), names.end(), ext) != names.end()) {
            found = codec.FormatId;
        }
    });
    return found;
}

// A built-in codec that claims the extension decides alone; only when none does is a plug-in row
// with a WriteProc considered.
bool WritesExtension(const std::string& extension) {
    if (const TIOFormatId id = SaveFormatOfExtension(extension); id != iofUnknown) {
        const TIECodec* codec = FindCodec(id);
        return codec != nullptr && static_cast<bool>(codec->Write);
    }
    const TIEFileFormatInfo* info = FindFormatByExtension(extension);
    return info != nullptr && !info->IsBuiltIn && static_cast<bool>(info->WriteProc);
}

// Only codecs of built-in rows that can read contribute their folders.
std::vector<std::string> ReadableFormatFolders() {
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    std::vector<std::string> folders;
    ForEachBuiltInCodec(r, [&](const TIECodec& codec) {
        if (codec.Read)
            folders.insert(folders.end(), codec.CorpusFolders.begin(), codec.CorpusFolders.end());
    });
    return folders;
}

// Each corpus folder is paired with its codec's fuzz target; codecs without one are skipped.
std::vector<std::pair<std::string, std::string>> FuzzSeedFolders() {
    InitializeImageIO();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    std::vector<std::pair<std::string, std::string>> seeds;
    ForEachBuiltInCodec(r, [&](const TIECodec& codec) {
        if (codec.FuzzTarget.empty()) return;
        for (const std::string& folder : codec.CorpusFolders)
            seeds.emplace_back(codec.FuzzTarget, folder);
    });
    return seeds;
}

} // namespace vellinor
