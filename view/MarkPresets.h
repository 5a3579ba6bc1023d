#pragma once
// The whole mark (text, colour, font, size rule, place, opacity, angle,
// tiling, logo, shadow or outline, frame) kept in the settings file: under a
// preset's name, and as the last used settings that come back at the next
// start. The window and the command line share the file's layout.

#include "view/Stamping.h"

#include <optional>
#include <string>
#include <vector>

namespace vellinor {

class TSettingsFile;

// The section of the last used mark.
inline constexpr const char* kLastMarkSection = "Last Mark";

// Writes every part of the mark under section (throws ESettingsWriteError).
void WriteMarkSettings(TSettingsFile& file, const std::string& section,
                       const TStampSettings& settings);
// Reads what section holds into settings; parts it lacks stay as they are.
// False when the section holds no mark.
bool ReadMarkSettings(const TSettingsFile& file, const std::string& section,
                      TStampSettings& settings);

std::vector<std::string> MarkPresetNames(const TSettingsFile& file);
// An empty name or one with "|", "[" or "]" cannot be a preset's.
bool IsValidPresetName(const std::string& name);
// Saves (or replaces) a preset; false for an invalid name.
bool SaveMarkPreset(TSettingsFile& file, const std::string& name, const TStampSettings& settings);
// The preset over a copy of base; nullopt when there is none of that name.
std::optional<TStampSettings> LoadMarkPreset(const TSettingsFile& file, const std::string& name,
                                             const TStampSettings& base);

} // namespace vellinor
