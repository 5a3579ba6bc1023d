// Marks in the settings file: one key per part, numbers as text.

#include "view/MarkPresets.h"

#include "platform/SettingsFile.h"

#include <cstdio>
#include <cstdlib>

namespace vellinor {

namespace {

// The list section holds every preset name joined by "|"; each preset has its own section, and the
// "Mark" key marks a section as holding a mark.
constexpr const char* kPresetList = "Mark Presets";
constexpr const char* kPresetNamesKey = "Names";
constexpr const char* kMarker = "Mark";

std::string PresetSection(const std::string& name) {
    return "Mark Preset " + name;
}

// Six significant digits: 7.5 is written as "7.5" and one third as "0.333333".
std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

// Reads keys present in a section into the settings they belong to.
class TReader {
public:
    // Each reader changes its target only when the key exists, and it passes the current value as
    // the default.
    TReader(const TSettingsFile& file, std::string section)
        : fFile(file), fSection(std::move(section)) {}
    bool Has(const char* key) const { return fFile.ValueExists(fSection, key); }
    void Text(const char* key, std::string& into) const {
        if (Has(key)) into = fFile.ReadString(fSection, key, into);
    }
    void Int(const char* key, int& into) const {
        if (Has(key)) into = fFile.ReadInteger(fSection, key, into);
    }
    void Flag(const char* key, bool& into) const {
        if (Has(key)) into = fFile.ReadInteger(fSection, key, into ? 1 : 0) != 0;
    }
    void Real(const char* key, double& into) const {
        // A value is taken only when it parses to its end: "7.5" sets 7.5, while "" or "7.5%"
        // leaves the target as it was.
        if (!Has(key)) return;
        const std::string text = fFile.ReadString(fSection, key, "");
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (!text.empty() && *end == '\0') into = v;
    }

private:
    const TSettingsFile& fFile;
    std::string fSection;
};

// Line breaks are kept as "\n" in the one-line value.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// A backslash before n gives a line break and before any other character gives that character; a
// backslash at the very end is kept.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[i + 1] == 'n' ? '\n' : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Empty names are skipped: "a||b|" gives a and b, and an empty value gives no names.
std::vector<std::string> SplitNames(const std::string& joined) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= joined.size()) {
        const size_t bar = joined.find('|', start);
        const std::string name =
            joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!name.empty()) names.push_back(name);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return names;
}

} // namespace

// Every key is written, including an absent anchor and margin as empty text, which reading turns
// back into none; flags are written as 0 or 1.
void WriteMarkSettings(TSettingsFile& file, const std::string& section, const TStampSettings& s) {
    const TMarkDesign& d = s.Mark;
    auto text = [&](const char* key, const std::string& value) {
        file.WriteString(section, key, value);
    };
    auto integer = [&](const char* key, int value) { file.WriteInteger(section, key, value); };
    integer(kMarker, 1);
    text("Text", Escaped(s.CopyrightText));
    integer("Color", static_cast<int>(s.TextColor));
    integer("FontStyle", s.Font.Style.Bits());
    text("FontFace", d.FontFace);
    integer("Frame", s.AddFrame);
    integer("InMargin", s.CopyrightInMargin);
    integer("UseObjects", s.UseObjects);
    integer("Shadow", s.AddSoftShadow);
    integer("Antialias", s.AntialiasText);
    integer("FixedPixels", d.SizeRule == TMarkSizeRule::FixedPixels);
    text("SizePercent", Number(d.SizePercent));
    integer("SizePixels", d.SizePixels);
    text("Position", d.Anchor ? std::string(MarkAnchorName(*d.Anchor)) : std::string());
    text("MarginPercent", d.MarginPercent ? Number(*d.MarginPercent) : std::string());
    integer("Opacity", d.Opacity);
    text("Angle", Number(d.Angle));
    integer("Tile", d.Tile);
    text("SpacingPercent", Number(d.SpacingPercent));
    text("Logo", d.LogoPath);
    text("LogoSizePercent", Number(d.LogoSizePercent));
    integer("LogoOnly", d.LogoOnly);
    integer("Outline", d.Outline);
    integer("CenterLines", d.CenterLines);
}

bool ReadMarkSettings(const TSettingsFile& file, const std::string& section, TStampSettings& s) {
    const TReader r(file, section);
    // Without the marker nothing is read and the settings stay untouched.
    if (!r.Has(kMarker)) return false;
    TMarkDesign& d = s.Mark;
    if (r.Has("Text")) s.CopyrightText = Unescaped(file.ReadString(section, "Text", ""));
    // Colour and font style pass through ints, so a missing key keeps the current value.
    int color = static_cast<int>(s.TextColor), style = s.Font.Style.Bits();
    r.Int("Color", color);
    r.Int("FontStyle", style);
    s.TextColor = static_cast<TColor>(color);
    s.Font.Style = TFontStyles::FromBits(static_cast<uint8_t>(style));
    r.Text("FontFace", d.FontFace);
    r.Flag("Frame", s.AddFrame);
    r.Flag("InMargin", s.CopyrightInMargin);
    r.Flag("UseObjects", s.UseObjects);
    r.Flag("Shadow", s.AddSoftShadow);
    r.Flag("Antialias", s.AntialiasText);
    bool fixed = d.SizeRule == TMarkSizeRule::FixedPixels;
    r.Flag("FixedPixels", fixed);
    d.SizeRule = fixed ? TMarkSizeRule::FixedPixels : TMarkSizeRule::Relative;
    r.Real("SizePercent", d.SizePercent);
    r.Int("SizePixels", d.SizePixels);
    // An empty or unknown position name reads as no anchor, which gives the classic place.
    if (r.Has("Position")) d.Anchor = MarkAnchorOfName(file.ReadString(section, "Position", ""));
    if (r.Has("MarginPercent")) {
        // Starting at -1 turns an empty value, an unparsable value or any negative one into no
        // margin.
        double margin = -1;
        r.Real("MarginPercent", margin);
        d.MarginPercent = margin >= 0 ? std::optional<double>(margin) : std::nullopt;
    }
    r.Int("Opacity", d.Opacity);
    r.Real("Angle", d.Angle);
    r.Flag("Tile", d.Tile);
    r.Real("SpacingPercent", d.SpacingPercent);
    r.Text("Logo", d.LogoPath);
    r.Real("LogoSizePercent", d.LogoSizePercent);
    r.Flag("LogoOnly", d.LogoOnly);
    r.Flag("Outline", d.Outline);
    r.Flag("CenterLines", d.CenterLines);
    return true;
}

std::vector<std::string> MarkPresetNames(const TSettingsFile& file) {
    return SplitNames(file.ReadString(kPresetList, kPresetNamesKey, ""));
}

bool IsValidPresetName(const std::string& name) {
    // Line breaks and leading or trailing spaces are also rejected; a "|" would split the joined
    // name list.
    return !name.empty() && name.find_first_of("|[]\n\r") == std::string::npos &&
           name.front() != ' ' && name.back() != ' ';
}

bool SaveMarkPreset(TSettingsFile& file, const std::string& name, const TStampSettings& settings) {
    if (!IsValidPresetName(name)) return false;
    // The section is written first, and the name is added to the list only when it is new, so
    // saving again replaces the settings and keeps the list's order.
    WriteMarkSettings(file, PresetSection(name), settings);
    std::vector<std::string> names = MarkPresetNames(file);
    for (const std::string& known : names)
        if (known == name) return true;
    names.push_back(name);
    std::string joined;
    for (const std::string& n : names)
        joined += (joined.empty() ? "" : "|") + n;
    file.WriteString(kPresetList, kPresetNamesKey, joined);
    return true;
}

std::optional<TStampSettings> LoadMarkPreset(const TSettingsFile& file, const std::string& name,
                                             const TStampSettings& base) {
    // The preset is read over a copy of base, so keys the preset lacks keep base's values; base
    // itself never changes, and a failed read discards the copy.
    TStampSettings settings = base;
    if (!IsValidPresetName(name) || !ReadMarkSettings(file, PresetSection(name), settings))
        return std::nullopt;
    return settings;
}

} // namespace vellinor
