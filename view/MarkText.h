#pragma once
// The mark's text as it is drawn: variables filled from the photo's EXIF and
// the file ({year}, {date}, {artist}, {copyright}, {camera}, {lens},
// {filename}, {width}, {height}; "{{" and "}}" are braces), and its lines.

#include <string>
#include <string_view>
#include <vector>

namespace vellinor {

class TIEImageIO;
class TIOParamsVals;

// What the variables stand for, for one picture.
struct TMarkFacts {
    std::string Year, Date, Artist, Copyright, Camera, Lens, FileName;
    int Width = 0;
    int Height = 0;
};

// The facts of a loaded picture: EXIF where it has them, the file's
// modification time for the date otherwise.
TMarkFacts MarkFactsOf(const TIOParamsVals& params, const std::string& filePath, int width,
                       int height);

// Unknown or empty variables become empty text; a "{" without its "}" stays.
std::string ExpandMarkVariables(std::string_view text, const TMarkFacts& facts);

// The text with its variables filled for the picture io read from path
// (no EXIF facts without io).
std::string FillMarkVariables(std::string_view text, const TIEImageIO* io, const std::string& path,
                              int width, int height);

// "\n" typed as two characters becomes a line break (the command line's way).
std::string UnescapeLineBreaks(std::string_view text);
// Its inverse for a one-line box: line breaks shown as "\n" (CR dropped).
std::string EscapeLineBreaks(std::string_view text);

// The lines of a text (LF breaks; CR dropped); one empty line for "".
std::vector<std::string> MarkLines(std::string_view text);

} // namespace vellinor
