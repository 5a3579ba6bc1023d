// Parsing of the stamp command's arguments and planning of its outputs: every
// mistake is found before any file is touched.

#include "cli/StampOptions.h"

#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace vellinor {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A writer is built for files with this extension.
bool Writable(const std::string& extension) {
    if (const TIOFormatId id = TIEImageIO::SaveFormatOfExtension(extension); id != iofUnknown) {
        const TIECodec* codec = FindCodec(id);
        return codec != nullptr && static_cast<bool>(codec->Write);
    }
    const TIEFileFormatInfo* info = FindFormatByExtension(extension);
    return info != nullptr && !info->IsBuiltIn && static_cast<bool>(info->WriteProc);
}

// The same file, whether or not it exists yet.
std::string Identity(const std::string& path) {
    // The non-throwing forms: an empty or odd name is compared as written.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return path;
    const fs::path p = fs::weakly_canonical(absolute, error);
    return error ? path : p.string();
}

struct TRawOptions {
    std::vector<std::string> Inputs;
    std::string Output, OutDir, Format;
};

bool PlanOutputs(const TRawOptions& raw, TStampOptions& options, std::string& error) {
    if (raw.Inputs.empty()) return error = "no input files", false;
    if (raw.Output.empty() == raw.OutDir.empty())
        return error = "give -o OUT or --out-dir DIR", false;
    if (!raw.Output.empty()) {
        if (raw.Inputs.size() != 1) return error = "-o names one output; use --out-dir", false;
        if (!raw.Format.empty()) return error = "--format goes with --out-dir", false;
        options.Files.push_back({raw.Inputs[0], raw.Output});
    } else {
        std::string extension = raw.Format;
        if (!extension.empty() && extension[0] != '.') extension.insert(0, ".");
        if (!extension.empty() && !Writable(extension))
            return error = "no writer for " + extension + " files", false;
        for (const std::string& input : raw.Inputs) {
            fs::path name = fs::path(input).filename();
            if (!extension.empty()) name.replace_extension(Lower(extension));
            options.Files.push_back({input, (fs::path(raw.OutDir) / name).string()});
        }
    }
    std::set<std::string> inputs, outputs;
    for (const TStampFile& file : options.Files)
        inputs.insert(Identity(file.Input));
    for (const TStampFile& file : options.Files) {
        const std::string extension = fs::path(file.Output).extension().string();
        if (!Writable(extension)) {
            return error = "no writer for " +
                           (extension.empty() ? "files without extension" : extension + " files") +
                           " (" + file.Output + "); give --format",
                   false;
        }
        const std::string identity = Identity(file.Output);
        if (inputs.count(identity) != 0)
            return error = file.Output + " would replace an input file", false;
        if (!outputs.insert(identity).second)
            return error = "two inputs would both be written to " + file.Output, false;
    }
    return true;
}

bool ParseParam(const std::string& assignment, TStampOptions& options, std::string& error) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos)
        return error = "--set takes Field=value, not " + assignment, false;
    TIEImageIO scratch;
    const std::string why = SetParamChecked(scratch.Params(), assignment.substr(0, equals),
                                            assignment.substr(equals + 1));
    if (!why.empty()) return error = "cannot set " + assignment + ": " + why, false;
    options.Params.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
    return true;
}

} // namespace

std::optional<uint32_t> ParseHtmlColor(const std::string& text) {
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (hex.size() != 6) return std::nullopt;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const auto rgb = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r | (g << 8) | (b << 16);
}

std::optional<TStampOptions> ParseStampOptions(const std::vector<std::string>& args,
                                               std::string& error) {
    TStampOptions options;
    TRawOptions raw;
    TStampSettings& s = options.Settings;
    bool onlyInputs = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return error = a + " needs a value", false;
            into = args[++i];
            return true;
        };
        std::string text;
        if (a.empty()) {
            return error = "a file name is empty", std::nullopt;
        } else if (onlyInputs || a[0] != '-') {
            raw.Inputs.push_back(a);
        } else if (a == "--") {
            onlyInputs = true;
        } else if (a == "-o") {
            if (!value(raw.Output)) return std::nullopt;
        } else if (a == "--out-dir") {
            if (!value(raw.OutDir)) return std::nullopt;
        } else if (a == "--format") {
            if (!value(raw.Format)) return std::nullopt;
        } else if (a == "--text") {
            if (!value(s.CopyrightText)) return std::nullopt;
        } else if (a == "--color") {
            if (!value(text)) return std::nullopt;
            const std::optional<uint32_t> color = ParseHtmlColor(text);
            if (!color) return error = "--color takes #RRGGBB, not " + text, std::nullopt;
            s.TextColor = *color;
        } else if (a == "--set") {
            if (!value(text) || !ParseParam(text, options, error)) return std::nullopt;
        } else if (a == "-j" || a == "--jobs") {
            if (!value(text)) return std::nullopt;
            char* end = nullptr;
            const long workers = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != 0 || workers < 1 || workers > 256)
                return error = a + " takes a number of workers from 1 to 256", std::nullopt;
            options.Workers = static_cast<int>(workers);
        } else if (a == "--frame") {
            s.AddFrame = true;
        } else if (a == "--no-margin") {
            s.CopyrightInMargin = false;
        } else if (a == "--no-shadow") {
            s.AddSoftShadow = false;
        } else if (a == "--no-antialias") {
            s.AntialiasText = false;
        } else if (a == "--direct") {
            s.UseObjects = false;
        } else if (a == "--allow-partial") {
            options.AllowPartial = true;
        } else {
            return error = "unknown option " + a, std::nullopt;
        }
    }
    if (!PlanOutputs(raw, options, error)) return std::nullopt;
    return options;
}

} // namespace vellinor
