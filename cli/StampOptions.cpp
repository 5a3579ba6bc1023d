// Parsing of the stamp command's arguments and planning of its outputs: every
// mistake is found before any file is touched.

#include "cli/StampOptions.h"

#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsLocation.h"
#include "vect/BatchStamp.h"
#include "vect/MarkLogo.h"
#include "view/MarkPresets.h"
#include "view/MarkText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

namespace vellinor {

namespace {

namespace fs = std::filesystem;

// Lowercases the extension from --format, so PNG becomes .png. The unsigned char cast keeps
// tolower defined for bytes above 127.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The output-related arguments as typed. They are checked together in PlanOutputs only after every
// argument has been read, because their meaning depends on one another.
struct TRawOptions {
    std::vector<std::string> Inputs;
    std::string Output, OutDir, Format, Name;
};

// Turns the raw arguments into input and output pairs. Exactly one of -o and --out-dir must be
// given. -o takes one input and excludes --format and --name. Every output extension must have a
// writer, and no two outputs may collide. Each failure sets error and yields false through the
// comma operator.
bool PlanOutputs(const TRawOptions& raw, TStampOptions& options, std::string& error) {
    if (raw.Inputs.empty()) return error = "no input files", false;
    // Equal emptiness catches both mistakes: both options given, or neither given.
    if (raw.Output.empty() == raw.OutDir.empty())
        return error = "give -o OUT or --out-dir DIR", false;
    if (!raw.Output.empty()) {
        if (raw.Inputs.size() != 1) return error = "-o names one output; use --out-dir", false;
        if (!raw.Format.empty()) return error = "--format goes with --out-dir", false;
        if (!raw.Name.empty()) return error = "--name goes with --out-dir", false;
        options.Files.push_back({raw.Inputs[0], raw.Output});
    } else {
        std::string extension = raw.Format;
        // Accepts the format with or without its dot: "png" and ".png" both become ".png".
        if (!extension.empty() && extension[0] != '.') extension.insert(0, ".");
        if (!extension.empty() && !WritesExtension(extension))
            return error = "no writer for " + extension + " files", false;
        const std::string pattern = raw.Name.empty() ? "{name}" : raw.Name;
        for (const std::string& input : raw.Inputs)
            options.Files.push_back(
                {input, BatchOutputPath(input, raw.OutDir, pattern, Lower(extension))});
    }
    // Every planned output is checked, including those whose extension BatchOutputPath chose when
    // --format was absent.
    for (const TBatchFile& file : options.Files) {
        const std::string extension = fs::path(file.Output).extension().string();
        if (!WritesExtension(extension)) {
            return error = "no writer for " +
                           (extension.empty() ? "files without extension" : extension + " files") +
                           " (" + file.Output + "); give --format",
                   false;
        }
    }
    // BatchCollision returns an empty string when the outputs do not clash, so error is empty
    // exactly on success.
    error = BatchCollision(options.Files);
    return error.empty();
}

// Checks the assignment against a throwaway TIEImageIO's parameters, so a bad field or value fails
// at parse time. It then stores the name and value as text, to be applied to each file later. The
// split is at the first '=', so "JpegQuality=95" gives ("JpegQuality", "95"), and any later '='
// stays in the value.
bool ParseParam(const std::string& assignment, TStampOptions& options, std::string& error) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos)
        return error = "--set takes Field=value, not " + assignment, false;
    TIEImageIO scratch;
    const std::string why = SetParamChecked(scratch.Params(), assignment.substr(0, equals),
                                            assignment.substr(equals + 1));
    if (!why.empty()) return error = "cannot set " + assignment + ": " + why, false;
    options.Batch.Params.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
    return true;
}

// A number followed by suffix ("%", "px", or "" for none); nullopt when it is
// not one.
std::optional<double> NumberWith(const std::string& text, const std::string& suffix) {
    // The text must be longer than its suffix, so "%" alone fails, and with the empty suffix only
    // an empty text fails.
    if (text.size() <= suffix.size() ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string digits = text.substr(0, text.size() - suffix.size());
    char* end = nullptr;
    // strtod's full number syntax is accepted: "1e1%" reads as 10.
    const double v = std::strtod(digits.c_str(), &end);
    // Trailing characters such as "12a%" leave end short of the terminator and are refused; "inf"
    // and "nan" are refused as not finite.
    if (digits.empty() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Bounds are inclusive, and a missing number is never in range.
bool InRange(const std::optional<double>& v, double low, double high) {
    return v && *v >= low && *v <= high;
}

// Options that draw objects only.
bool NeedsObjects(const TMarkDesign& d) {
    // Checked after parsing to refuse --direct together with any of these.
    return d.Tile || !d.LogoPath.empty() || d.Outline || !IsLevel(d.Angle);
}

// The mark options; true when a was one of them (error set when it was wrong).
bool ParseMarkOption(const std::string& a, const std::function<bool(std::string&)>& value,
                     TStampSettings& s, bool& handled, std::string& error) {
    TMarkDesign& d = s.Mark;
    std::string text;
    handled = true;
    if (a == "--size") {
        if (!value(text)) return false;
        // The percent form is tried first. "12%" makes the size relative; "300px" makes it fixed
        // and must be whole, so "300.5px" is refused. A bare "12" matches neither form.
        if (const auto percent = NumberWith(text, "%"); percent) {
            if (!InRange(percent, 0.5, 50)) return error = "--size takes 0.5% to 50%", false;
            d.SizeRule = TMarkSizeRule::Relative;
            d.SizePercent = *percent;
        } else if (const auto pixels = NumberWith(text, "px"); pixels) {
            if (!InRange(pixels, 4, 10000) || *pixels != std::floor(*pixels))
                return error = "--size takes 4px to 10000px", false;
            d.SizeRule = TMarkSizeRule::FixedPixels;
            d.SizePixels = static_cast<int>(*pixels);
        } else {
            return error = "--size takes P% or Npx, not " + text, false;
        }
    } else if (a == "--fixed-pixels") {
        // Changes only the rule, keeping whatever SizePixels the defaults or a preset left.
        d.SizeRule = TMarkSizeRule::FixedPixels;
    } else if (a == "--position") {
        if (!value(text)) return false;
        // The result is tested for truth, so an unknown name yields a value that converts to
        // false.
        d.Anchor = MarkAnchorOfName(text);
        if (!d.Anchor)
            return error = "--position takes top-left, top, top-right, left, center, right, "
                           "bottom-left, bottom or bottom-right, not " +
                           text,
                   false;
    } else if (a == "--margin" || a == "--spacing" || a == "--logo-size") {
        if (!value(text)) return false;
        const std::optional<double> percent = NumberWith(text, "%");
        // Ranges: margin 0% to 40%, spacing 0% to 200%, logo size 0.5% to 100%. A bare number
        // without % has no value and falls into the error, for example "--margin takes 0% to 40%,
        // not 50".
        const double high = a == "--margin" ? 40 : a == "--spacing" ? 200 : 100;
        const double low = a == "--logo-size" ? 0.5 : 0;
        if (!InRange(percent, low, high)) {
            char range[64];
            std::snprintf(range, sizeof range, "%g%% to %g%%", low, high);
            return error = a + " takes " + range + ", not " + text, false;
        }
        if (a == "--margin") d.MarginPercent = *percent;
        if (a == "--spacing") d.SpacingPercent = *percent;
        if (a == "--logo-size") d.LogoSizePercent = *percent;
    } else if (a == "--opacity") {
        if (!value(text)) return false;
        const std::optional<double> v = NumberWith(text, "");
        // Takes no suffix: "80" gives 80, while "80.5" and "80%" are refused.
        if (!InRange(v, 0, 100) || *v != std::floor(*v))
            return error = "--opacity takes a whole number from 0 to 100, not " + text, false;
        d.Opacity = static_cast<int>(*v);
    } else if (a == "--angle") {
        if (!value(text)) return false;
        const std::optional<double> v = NumberWith(text, "");
        // Any real number of degrees from -3600 to 3600 is kept, fractions included.
        if (!InRange(v, -3600, 3600)) return error = "--angle takes degrees, not " + text, false;
        d.Angle = *v;
    } else if (a == "--tile") {
        d.Tile = true;
    } else if (a == "--logo") {
        if (!value(d.LogoPath)) return false;
        std::string why;
        // The logo is loaded at parse time, so a missing or unreadable file fails before any
        // picture is touched.
        if (!LoadMarkLogo(d.LogoPath, why)) return error = why, false;
    } else if (a == "--logo-only") {
        d.LogoOnly = true;
    } else if (a == "--outline") {
        d.Outline = true;
    } else if (a == "--center-lines") {
        d.CenterLines = true;
    } else if (a == "--font") {
        if (!value(d.FontFace)) return false;
        if (d.FontFace.empty()) return error = "--font needs a face name", false;
    } else {
        // Not a mark option, so true is returned with handled false.
        handled = false;
    }
    return true;
}

// The settings file and the preset named on the command line, read first so
// that the other options override the preset wherever they stand.
bool ApplyPreset(const std::vector<std::string>& args, TStampOptions& options, std::string& error) {
    std::string preset;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--") break;
        if (args[i] == "--settings") options.SettingsPath = args[i + 1];
        if (args[i] == "--preset") preset = args[i + 1];
    }
    // After this line SettingsPath is never empty, so SavePreset in StampCommand.cpp always has a
    // file to write.
    if (options.SettingsPath.empty()) options.SettingsPath = WindowSettingsFilePath();
    if (preset.empty()) return true;
    const TSettingsFile file(options.SettingsPath);
    // The current settings are passed as the base the preset is read over.
    const std::optional<TStampSettings> loaded =
        LoadMarkPreset(file, preset, options.Batch.Settings);
    if (!loaded) {
        std::string known;
        // The names the file does hold are listed so that a misspelt preset can be corrected from
        // the message.
        for (const std::string& name : MarkPresetNames(file))
            known += (known.empty() ? "" : ", ") + name;
        return error = "no preset " + preset + " in " + options.SettingsPath +
                       (known.empty() ? " (it has none)" : " (it has " + known + ")"),
               false;
    }
    options.Batch.Settings = *loaded;
    return true;
}

} // namespace

// Parses six hex digits, with or without a leading '#'. The result puts red in the low byte and
// blue in bits 16 to 23: "#FF8000" gives 0x0080FF. The isxdigit loop ensures strtoul sees only hex
// digits, so signs, spaces and "0x" are refused, and so is a short form such as "#FFF".
std::optional<uint32_t> ParseHtmlColor(const std::string& text) {
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (hex.size() != 6) return std::nullopt;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const auto rgb = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r | (g << 8) | (b << 16);
}

namespace {

// "-j2" and "-oOUT" as "-j 2" and "-o OUT", as short options take their
// values on Linux; nothing after "--" is touched.
std::vector<std::string> SplitShortOptions(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    bool onlyInputs = false;
    for (const std::string& a : args) {
        onlyInputs = onlyInputs || a == "--";
        if (!onlyInputs && a.size() > 2 && (a.rfind("-j", 0) == 0 || a.rfind("-o", 0) == 0)) {
            out.push_back(a.substr(0, 2));
            out.push_back(a.substr(2));
        } else {
            out.push_back(a);
        }
    }
    return out;
}

} // namespace

// The preset is applied first, so every other option overrides it wherever it stands. Each word
// starting with a dash before "--" is offered to ParseMarkOption before the checks below.
// Cross-option rules are checked after the loop, so they do not depend on order.
std::optional<TStampOptions> ParseStampOptions(const std::vector<std::string>& given,
                                               std::string& error) {
    const std::vector<std::string> args = SplitShortOptions(given);
    TStampOptions options;
    TRawOptions raw;
    TStampSettings& s = options.Batch.Settings;
    if (!ApplyPreset(args, options, error)) return std::nullopt;
    bool onlyInputs = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Reads the next argument and advances i, so the loop skips it. At the end of the list it
        // sets error instead.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return error = a + " needs a value", false;
            into = args[++i];
            return true;
        };
        std::string text;
        bool handled = false;
        if (!onlyInputs && !a.empty() && a[0] == '-' &&
            !ParseMarkOption(a, value, s, handled, error))
            return std::nullopt;
        if (handled) continue;
        // An empty word is refused both before and after "--".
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
        } else if (a == "--name") {
            if (!value(raw.Name)) return std::nullopt;
        } else if (a == "--format") {
            if (!value(raw.Format)) return std::nullopt;
        } else if (a == "--text") {
            if (!value(text)) return std::nullopt;
            // An empty line would stamp the fallback line the user never wrote.
            if (text.empty()) return error = "--text needs a line to stamp", std::nullopt;
            s.CopyrightText = UnescapeLineBreaks(text);
        } else if (a == "--preset" || a == "--settings") {
            // ApplyPreset has already used the value; consuming it here keeps it from being taken
            // as an input.
            if (!value(text)) return std::nullopt; // read before the other options
        } else if (a == "--save-preset") {
            if (!value(options.SavePreset)) return std::nullopt;
            if (!IsValidPresetName(options.SavePreset))
                return error = "a preset name is not empty and holds no | [ or ]", std::nullopt;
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
            // Base 10. "4x" leaves end on 'x' and is refused, as is anything outside 1 to 256.
            const long workers = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != 0 || workers < 1 || workers > 256)
                return error = a + " takes a number of workers from 1 to 256", std::nullopt;
            options.Batch.Workers = static_cast<int>(workers);
        } else if (a == "--frame") {
            s.AddFrame = true;
        } else if (a == "--strict-fit") {
            s.StrictFit = true;
        } else if (a == "--no-margin") {
            s.CopyrightInMargin = false;
        } else if (a == "--no-shadow") {
            s.AddSoftShadow = false;
        } else if (a == "--no-antialias") {
            s.AntialiasText = false;
        } else if (a == "--direct") {
            s.UseObjects = false;
        } else if (a == "--allow-partial") {
            options.Batch.AllowPartial = true;
        } else if (a == "--reencode") {
            options.Batch.Reencode = true;
        } else {
            return error = "unknown option " + a, std::nullopt;
        }
    }
    // Checked after the loop, so "--direct --tile" and "--tile --direct" are both refused, as is a
    // preset that turns on tiling while --direct is given.
    if (!s.UseObjects && NeedsObjects(s.Mark))
        return error = "--angle, --tile, --logo and --outline draw objects; leave out --direct",
               std::nullopt;
    if (s.Mark.LogoOnly && s.Mark.LogoPath.empty())
        return error = "--logo-only needs --logo FILE", std::nullopt;
    // Saving a preset needs no picture.
    if (!options.SavePreset.empty() && raw.Inputs.empty() && raw.Output.empty() &&
        raw.OutDir.empty())
        return options;
    if (!PlanOutputs(raw, options, error)) return std::nullopt;
    return options;
}

} // namespace vellinor
