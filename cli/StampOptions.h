#pragma once
// The arguments of `vellinor-cli stamp` and the files they name.

#include "view/Stamping.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellinor {

struct TStampFile {
    std::string Input;
    std::string Output;
};

struct TStampOptions {
    std::vector<TStampFile> Files;
    // What the window's controls would hold (the file path is set per file).
    TStampSettings Settings;
    // Writer parameters, applied after loading (Field, value).
    std::vector<std::pair<std::string, std::string>> Params;
    int Workers = 0; // 0: one per core
    // Stamp what a file that ends early held, instead of refusing it.
    bool AllowPartial = false;
};

inline constexpr const char* kStampUsage =
    "usage: vellinor-cli stamp IN... (-o OUT | --out-dir DIR) [--text T] [--color #RRGGBB]\n"
    "         [--frame] [--no-margin] [--no-shadow] [--no-antialias] [--direct]\n"
    "         [--format EXT] [--set Field=value ...] [-j WORKERS] [--allow-partial]";

// The options, or an error message in error.
std::optional<TStampOptions> ParseStampOptions(const std::vector<std::string>& args,
                                               std::string& error);

// "#RRGGBB" or "RRGGBB" as a colour word 0x00BBGGRR.
std::optional<uint32_t> ParseHtmlColor(const std::string& text);

} // namespace vellinor
