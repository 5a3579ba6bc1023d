/*
 * Keeps a settings file as its list of text lines and answers each read by searching those lines
 * again, so comments, blank lines and unknown entries survive every rewrite. FindSection and
 * FindKey find the first matching header or entry, and ReadString and ReadInteger parse from it.
 * Each WriteString edits the lines and then rewrites the whole file through Save.
 */
#include "platform/SettingsFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vellinor {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    // Case is folded byte by byte with std::tolower, and names of different length never match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "[name]" -> name; false for other lines.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    const auto close = t.find(']');
    // A line that opens with '[' but has no ']' still counts as a header, named by the rest of the
    // line.
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// "key = value" -> key, value; false for other lines (comments included).
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    const std::string t = Trim(line);
    // Lines starting with ';' are comments and those starting with '[' are headers, so neither
    // yields a key even when it holds '='.
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    const auto eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // Quotes come off only as a matching pair of the same mark; "x' keeps both.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

// Cuts to at most n bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string s, size_t n) {
    if (s.size() <= n) return s;
    size_t end = n;
    // Steps back over continuation bytes (10xxxxxx) until s[end] starts a character, so that
    // character is dropped whole: "é" (C3 A9) cut at n = 1 stops at end 0.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        --end;
    s.resize(end);
    return s;
}

// Keys and values live on one line.
std::string OneLine(std::string s) {
    // A line break in a key or value would start a new line on the next load, so each one becomes
    // a space.
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

} // namespace

ESettingsWriteError::ESettingsWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

TSettingsFile::TSettingsFile(std::string path) : fPath(std::move(path)) {
    std::ifstream in(fPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the \r of CRLF line ends, which would otherwise stick to names and
        // values.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        fLines.push_back(line);
    }
}

int TSettingsFile::FindSection(const std::string& section) const {
    std::string name;
    for (size_t i = 0; i < fLines.size(); ++i)
        if (SectionName(fLines[i], name) && SameName(name, section)) return static_cast<int>(i);
    return -1;
}

int TSettingsFile::FindKey(const std::string& section, const std::string& key) const {
    const int start = FindSection(section);
    if (start < 0) return -1;
    std::string name, k, v;
    for (size_t i = static_cast<size_t>(start) + 1; i < fLines.size(); ++i) {
        // The section ends at the next header; a key given twice yields its first line.
        if (SectionName(fLines[i], name)) break;
        if (KeyValue(fLines[i], k, v) && SameName(k, key)) return static_cast<int>(i);
    }
    return -1;
}

bool TSettingsFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindKey(section, key) >= 0;
}

std::string TSettingsFile::ReadString(const std::string& section, const std::string& key,
                                      const std::string& defaultValue) const {
    const int line = FindKey(section, key);
    std::string k, value = defaultValue;
    // A found line always parses, so value takes the stored text, even when it is empty.
    if (line >= 0) KeyValue(fLines[static_cast<size_t>(line)], k, value);
    return CutUtf8(value, kMaxStringBytes);
}

bool ParseSettingsInteger(const std::string& text, int32_t& value) {
    const std::string t = Trim(text);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        // Eight hex digits at most; they are read unsigned and reinterpreted, so 0xFFFFFFFF gives
        // -1.
        if (t.size() > 10) return false;
        uint32_t v = 0;
        for (size_t i = 2; i < t.size(); ++i) {
            const auto c = static_cast<unsigned char>(t[i]);
            if (!std::isxdigit(c)) return false;
            v = v * 16 +
                static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        value = static_cast<int32_t>(v);
        return true;
    }
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // Empty text or a lone sign fails; "0x" alone reaches this path and fails at its 'x'.
    if (i == t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        v = v * 10 + (t[i] - '0');
        // The limit one above INT32_MAX lets -2147483648 parse; +2147483648 is refused below.
        if (v > int64_t{INT32_MAX} + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t TSettingsFile::ReadInteger(const std::string& section, const std::string& key,
                                   int32_t defaultValue) const {
    int32_t value = defaultValue;
    // A missing key reads as "", which fails to parse and gives the default.
    if (!ParseSettingsInteger(ReadString(section, key, ""), value)) return defaultValue;
    return value;
}

void TSettingsFile::WriteString(const std::string& section, const std::string& key,
                                const std::string& value) {
    // Written without spaces around '='; a replaced line keeps its place but not its former
    // spelling or spacing.
    const std::string entry = OneLine(key) + "=" + OneLine(value);
    const int line = FindKey(section, key);
    if (line >= 0) {
        fLines[static_cast<size_t>(line)] = entry;
    } else {
        const int start = FindSection(section);
        if (start < 0) {
            // A new section follows one blank line unless the file is empty or already ends with a
            // blank line.
            if (!fLines.empty() && !Trim(fLines.back()).empty()) fLines.emplace_back();
            fLines.push_back("[" + OneLine(section) + "]");
            fLines.push_back(entry);
        } else {
            // After the last non-blank line of the section.
            size_t insert = static_cast<size_t>(start) + 1;
            std::string name;
            for (size_t i = insert; i < fLines.size() && !SectionName(fLines[i], name); ++i)
                if (!Trim(fLines[i]).empty()) insert = i + 1;
            fLines.insert(fLines.begin() + static_cast<std::ptrdiff_t>(insert), entry);
        }
    }
    // fLines already holds the change when Save runs, so after a throw the object has data the
    // file lacks.
    Save();
}

void TSettingsFile::WriteInteger(const std::string& section, const std::string& key,
                                 int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TSettingsFile::Save() {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(fPath).parent_path();
    // Errors are ignored here; a folder that could not be made shows up as the open below failing.
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    std::ostringstream text;
    // Every line ends with \n, so a file read with CRLF line ends is written back with LF.
    for (const std::string& line : fLines)
        text << line << '\n';
    std::ofstream out(fPath, std::ios::binary | std::ios::trunc);
    out << text.str();
    out.close();
    // close flushes, so checking after it catches failed writes as well as a failed open.
    if (!out) throw ESettingsWriteError(fPath);
}

} // namespace vellinor
