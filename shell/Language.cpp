// Installing the English translation compiled from translations/vellinor_en.ts
// (embedded in the program's resources).

#include "shell/Language.h"

#include "platform/SettingsFile.h"
#include "shell/InterfaceTexts.h"

#include <QCoreApplication>
#include <QTranslator>
#include <algorithm>
#include <cctype>

namespace vellinor {

namespace {

// Reported by InstalledLanguage. InstallLanguage resets it to Chinese before trying, so a failed
// load leaves it Chinese.
TLanguage gLanguage = TLanguage::Chinese;

// A function-local static, so one translator lives for the whole run. Removing and installing both
// refer to its address.
QTranslator& EnglishTranslator() {
    static QTranslator translator;
    return translator;
}

} // namespace

// Lower-cases byte by byte, so "EN-US" matches "en-us". "中文" passes through unchanged and matches
// byte for byte. An unknown name gives nullopt.
std::optional<TLanguage> LanguageOfName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* zh : {"zh", "zh_cn", "zh-cn", "cn", "chinese", "中文"})
        if (lower == zh) return TLanguage::Chinese;
    for (const char* en : {"en", "en_us", "en-us", "en_gb", "en-gb", "english"})
        if (lower == en) return TLanguage::English;
    return std::nullopt;
}

std::string LanguageCode(TLanguage language) {
    return language == TLanguage::English ? "en" : "zh";
}

// Removes the translator first, so choosing Chinese leaves no translation and reinstalling never
// stacks it. The .qm file is loaded only while the translator is still empty.
bool InstallLanguage(TLanguage language) {
    QTranslator& english = EnglishTranslator();
    QCoreApplication::removeTranslator(&english);
    gLanguage = TLanguage::Chinese;
    if (language == TLanguage::Chinese) return true;
    if (english.isEmpty() && !english.load(QStringLiteral(":/i18n/vellinor_en.qm"))) return false;
    if (!QCoreApplication::installTranslator(&english)) return false;
    gLanguage = language;
    return true;
}

TLanguage InstalledLanguage() {
    return gLanguage;
}

// A missing settings value reads as "zh". An unrecognised value falls back to Chinese.
TLanguage StartLanguage(const std::optional<TLanguage>& fromCommandLine,
                        const std::string& settingsPath) {
    if (fromCommandLine) return *fromCommandLine;
    const TSettingsFile ini(settingsPath);
    return LanguageOfName(ini.ReadString(kSettingsSection, kKeyLanguage, "zh"))
        .value_or(TLanguage::Chinese);
}

} // namespace vellinor
