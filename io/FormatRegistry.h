#pragma once
// The format registry: one TIEFileFormatInfo per format, built once from the
// registered codecs (ImageCodec.h), plus formats registered at run time
// (plug-ins, IsBuiltIn false, served by their ReadProc/WriteProc/ProbeProc).
// The formats of the identifier table (IOFormats.h) stand in the table's
// fixed order; a codec of any other id follows them in registration order.
// Built-in entries carry empty routines; their codecs are found through
// FindCodec.

#include "io/IOFormats.h"
#include "io/ImageCodec.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vellinor {

struct TIEFileFormatInfo {
    TIOFormatId FormatId = iofUnknown;
    std::string Description;
    std::string ExtensionList; // upper case, no dot, ";"-separated
    bool IsBuiltIn = false;
    TIOPreviewsPages OptionsPages = 0;
    TIEReadProc ReadProc;
    TIEWriteProc WriteProc;
    TIEProbeProc ProbeProc;
};

// The identifier table's formats in registry order.
std::span<const TIOFormatId> FixedRegistryOrder();

// Null when none. The pointers stay valid until the entry is unregistered.
const TIEFileFormatInfo* FindFormatById(TIOFormatId id);
// Case-insensitive, one leading "." ignored, each extension compared whole,
// first match in list order.
const TIEFileFormatInfo* FindFormatByExtension(const std::string& extension);
// Appends.
void RegisterFileFormat(TIEFileFormatInfo info);
// Removes (the first entry with this id).
void UnregisterFileFormat(TIOFormatId id);
// A snapshot of the list in order.
std::vector<TIEFileFormatInfo> FileFormats();

// The options page bit of a format (0 when it has none).
TIOPreviewsPages OptionsPageOf(TIOFormatId id);

// The built-in format that SaveFile writes for an extension (with or without
// its dot, any case), or 0.
TIOFormatId SaveFormatOfExtension(const std::string& extension);

// True when a file with this extension (with its dot, any case) can be
// written: by a built-in writer or a registered format's write routine.
bool WritesExtension(const std::string& extension);

// The corpus folder names of the formats with a registered reader, in
// registry order.
std::vector<std::string> ReadableFormatFolders();

// (fuzz target, corpus folder) for every registered codec's seeds.
std::vector<std::pair<std::string, std::string>> FuzzSeedFolders();

// For its lifetime, registrations are those of built-in codecs: one of an id
// already registered throws std::logic_error and changes nothing.
// InitializeImageIO holds one while the built-in codecs register.
class TBuiltInRegistration {
public:
    TBuiltInRegistration();
    ~TBuiltInRegistration();
    TBuiltInRegistration(const TBuiltInRegistration&) = delete;
    TBuiltInRegistration& operator=(const TBuiltInRegistration&) = delete;
};

// Builds the registry and registers the built-in codecs (which install the
// default LZW routines) once per process; every entry point calls it.
void InitializeImageIO();

} // namespace vellinor
