// libFuzzer target: the settings file reader on any bytes (sections, keys,
// values, quotes, long lines), the reads the window makes at start-up, and a
// write into the same file followed by a read.

#include "platform/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        "/tmp/vellinor-fuzz-settings-" + std::to_string(getpid()) + ".ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TSettingsFile settings(path);
    for (const char* key : {"Left", "Top", "Width", "Height", "WindowState", "Copyright"}) {
        settings.ReadInteger("FormMain", key, -1);
        settings.ReadString("FormMain", key, "");
        settings.ValueExists("formmain", key);
    }
    try {
        settings.WriteString("FormMain", "Copyright", "Copyright \xC2\xA9 2026");
        settings.WriteInteger("Other", "Value", static_cast<int32_t>(size));
    } catch (const ESettingsWriteError&) {
    }
    TSettingsFile again(path);
    again.ReadString("FormMain", "Copyright", "");
    std::remove(path.c_str());
    return 0;
}
