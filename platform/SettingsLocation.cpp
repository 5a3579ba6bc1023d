/*
 * Picks the settings file path from the executable's location or the XDG or HOME configuration
 * folder, so portable copies keep settings beside the program and installed ones in the user's
 * folder.
 */
#include "platform/SettingsLocation.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace vellinor {

namespace fs = std::filesystem;

std::string ExecutablePath() {
    std::error_code error;
    // On Linux the /proc/self/exe link names the running binary; any error gives the empty string.
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string SettingsFilePath(const std::string& executablePath, const std::string& configHome) {
    if (!executablePath.empty()) {
        fs::path beside(executablePath);
        // /opt/tool/vellinor becomes /opt/tool/vellinor.ini; an existing extension is replaced.
        beside.replace_extension(".ini");
        const fs::path folder = beside.parent_path();
        // An existing file beside the program wins, even where the program
        // cannot write (an administrator's settings for an installed copy).
        std::error_code error;
        if (fs::is_regular_file(beside, error)) return beside.string();
        if (!folder.empty() && access(folder.c_str(), W_OK) == 0) return beside.string();
    }
    fs::path base;
    // A relative configHome is ignored for HOME, and /tmp is used when HOME is unset or empty.
    if (!configHome.empty() && fs::path(configHome).is_absolute()) {
        base = configHome;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr && *home != '\0' ? home : "/tmp") / ".config";
    }
    return (base / "vellinor" / "vellinor.ini").string();
}

std::string DefaultSettingsFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return SettingsFilePath(ExecutablePath(), config != nullptr ? config : "");
}

std::string WindowSettingsFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string executable = ExecutablePath();
    // Passing folder/vellinor as the executable yields folder/vellinor.ini, or the same file name
    // in the user configuration folder.
    const std::string window = executable.empty()
                                   ? std::string()
                                   : (fs::path(executable).parent_path() / "vellinor").string();
    return SettingsFilePath(window, config != nullptr ? config : "");
}

} // namespace vellinor
