#pragma once
// The interface language: the Chinese texts as written (the default), or
// their English translation through Qt's translation system. Chosen by
// `vellinor --lang en|zh` or in the window (kept in the settings file, used
// from the next start).

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace vellinor {

enum class TLanguage { Chinese, English };

// "zh", "zh_CN", "zh-CN", "cn", "chinese" or "en", "en_US", "english" (any case).
std::optional<TLanguage> LanguageOfName(std::string_view name);
// "zh" or "en", as the settings file keeps it.
std::string LanguageCode(TLanguage language);

// Makes language the application's: the English translation is installed or
// removed. False when the translation cannot be loaded (the texts stay Chinese).
bool InstallLanguage(TLanguage language);
TLanguage InstalledLanguage();

// The language for this start: the command line's --lang, else the settings
// file's, else Chinese.
TLanguage StartLanguage(const std::optional<TLanguage>& fromCommandLine,
                        const std::string& settingsPath);

} // namespace vellinor
