// Filling the mark's variables and splitting its lines.

#include "view/MarkText.h"

#include "io/TIEImageIO.h"
#include "io/TIOParamsVals.h"

#include <ctime>
#include <filesystem>
#include <sys/stat.h>

namespace vellinor {

namespace {

namespace fs = std::filesystem;

// "YYYY:MM:DD HH:MM:SS" as EXIF writes dates; false for anything else.
bool ExifDate(const std::string& text, std::string& year, std::string& date) {
    // Only the digits and colons of the first ten characters are checked, and the rest is ignored;
    // a year of all zeros counts as no date. The outputs are written only on success.
    if (text.size() < 10 || text[4] != ':' || text[7] != ':') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    if (text.compare(0, 4, "0000") == 0) return false;
    year = text.substr(0, 4);
    date = year + "-" + text.substr(5, 2) + "-" + text.substr(8, 2);
    return true;
}

void FileDate(const std::string& path, std::string& year, std::string& date) {
    struct stat info {};
    // The file's modification time, in local time; when stat or the conversion fails, year and
    // date stay as they were.
    if (stat(path.c_str(), &info) != 0) return;
    const std::time_t t = info.st_mtime;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return;
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y", &local);
    year = buffer;
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    date = buffer;
}

std::string Trimmed(std::string text) {
    // Only trailing spaces and NUL characters are cut; leading ones stay.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

// An unknown name and a size of zero or less both expand to empty text.
std::string ValueOf(std::string_view name, const TMarkFacts& f) {
    if (name == "year") return f.Year;
    if (name == "date") return f.Date;
    if (name == "artist") return f.Artist;
    if (name == "copyright") return f.Copyright;
    if (name == "camera") return f.Camera;
    if (name == "lens") return f.Lens;
    if (name == "filename") return f.FileName;
    if (name == "width") return f.Width > 0 ? std::to_string(f.Width) : std::string();
    if (name == "height") return f.Height > 0 ? std::to_string(f.Height) : std::string();
    return {};
}

} // namespace

TMarkFacts MarkFactsOf(const TIOParamsVals& params, const std::string& filePath, int width,
                       int height) {
    TMarkFacts f;
    // The original capture time is tried first, then the EXIF date-time, and last the file's
    // modification time.
    if (!ExifDate(params.ExifDateTimeOriginal, f.Year, f.Date) &&
        !ExifDate(params.ExifDateTime, f.Year, f.Date))
        FileDate(filePath, f.Year, f.Date);
    f.Artist = Trimmed(params.ExifArtist);
    f.Copyright = Trimmed(params.ExifCopyright);
    f.Camera = Trimmed(params.ExifModel);
    f.Lens = Trimmed(params.ExifLensModel);
    f.FileName = fs::path(filePath).filename().string();
    f.Width = width;
    f.Height = height;
    return f;
}

// "{{" and "}}" give single braces, "{name}" gives its value, an unknown name gives nothing, and a
// "{" with no closing brace stays: "(c) {year} {{x}}" gives "(c) ", the year, then " {x}".
std::string ExpandMarkVariables(std::string_view text, const TMarkFacts& facts) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            const size_t close = text.find('}', i + 1);
            if (close != std::string_view::npos) {
                out += ValueOf(text.substr(i + 1, close - i - 1), facts);
                i = close;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string FillMarkVariables(std::string_view text, const TIEImageIO* io, const std::string& path,
                              int width, int height) {
    // Text without braces is returned without touching the file; with no reader the EXIF fields
    // are empty, so the date comes from the file.
    if (text.find_first_of("{}") == std::string_view::npos) return std::string(text);
    const TIOParamsVals none;
    return ExpandMarkVariables(
        text, MarkFactsOf(io != nullptr ? io->Params() : none, path, width, height));
}

std::string UnescapeLineBreaks(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by n becomes a break; other backslashes stay as they are.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string EscapeLineBreaks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::vector<std::string> MarkLines(std::string_view text) {
    // The list starts with one empty line, so empty text gives one empty line and "a\n" gives "a"
    // and "". Carriage returns are skipped, so CRLF and LF split alike.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

} // namespace vellinor
