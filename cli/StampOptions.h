/*
 * TStampOptions is what ParseStampOptions builds from the words after `stamp`: the inputs, one
 * TBatchSettings applied to every input, and the preset name and settings file that --save-preset
 * uses. kStampUsage and kStampHelp are plain text for the short and the full usage. ParseHtmlColor
 * turns a colour written as for --color into a word with red in the low byte. For example,
 * "#FF8000" gives 0x000080FF, and the default #FFFF00 gives 0x0000FFFF.
 */
#pragma once
// The arguments of `vellinor-cli stamp` and the files they name.

#include "vect/BatchStamp.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellinor {

// The help text says --save-preset needs no input, so a returned value can hold no Files and still
// be valid; code that reads it must not assume at least one file.
struct TStampOptions {
    // The inputs named on the command line. With -o, the help text allows a single input whose
    // output is OUT. With --out-dir, each input gets its own output in DIR, named by --name and
    // --format.
    std::vector<TBatchFile> Files;
    // What every file is stamped and saved with: the mark, --set, -j,
    // --allow-partial, --reencode.
    TBatchSettings Batch;
    // --save-preset: the settings are saved under this name in SettingsPath.
    std::string SavePreset;
    // Filled from --settings. The help text gives the window's vellinor.ini as the default. This
    // is the file that --preset reads from and --save-preset writes to, so both options depend on
    // this path.
    std::string SettingsPath;
};

// The same text as the first line of kStampHelp; when the command's arguments change, both strings
// need the same edit or the short and full usage disagree.
inline constexpr const char* kStampUsage =
    "usage: vellinor-cli stamp IN... (-o OUT | --out-dir DIR) [options]";

// Every option of the command with its meaning and default, for --help.
inline constexpr const char* kStampHelp =
    R"(usage: vellinor-cli stamp IN... (-o OUT | --out-dir DIR) [options]

Stamps each picture as the window does (Add Copyright, then Merge) and saves it.

Output:
  -o OUT                 the output file of a single input; its extension picks the format
  --out-dir DIR          one output per input in DIR, named as the input
  --format EXT           with --out-dir: write this format (default: the input's)
  --name PATTERN         with --out-dir: the outputs' names, without extension (default
                         "{name}", the input's); "{name}-marked", "{date}-{name}" and the
                         text's variables too
  --set Field=value      a writer setting, as `vellinor-cli info` names them (repeatable)
  -j, --jobs N           workers, 1 to 256 (default: one per core)
  --allow-partial        stamp what a file that ends early held instead of refusing it
  --reencode             encode a JPEG saved as JPEG anew (default: when it keeps its size,
                         only the blocks the mark touches are re-encoded, the rest copied;
                         otherwise it is encoded at its own quality and chroma sampling
                         unless --set JpegQuality=Q is given)

The text:
  --text T               the text (default "Copyright © 2010, Osterlind"); a real line
                         break or 
 starts a new line; variables {year} {date} {artist}
                         {copyright} {camera} {lens} {filename} {width} {height} are filled
                         from each photo (an unknown or empty one is empty); {{ writes {
  --color #RRGGBB        text colour (default #FFFF00, yellow)
  --font FACE            font face (default "Times New Roman"), always italic
  --center-lines         centre the lines of a several-line text (default: left-aligned)
  --no-shadow            no soft shadow (default: shadow on)
  --outline              a thin contrasting stroke around the glyphs, instead of the shadow
  --no-antialias         merge without antialiasing

Size and place:
  --size P% | --size Npx text height: percent of the picture's shorter side (default 4%,
                         7.5% with --no-margin), or pixels on every picture
  --fixed-pixels         the classic pixel sizes and margins on every picture
  --position PLACE       top-left, top, top-right, left, center, right, bottom-left,
                         bottom or bottom-right (default bottom-left, or top-left with
                         --no-margin)
  --margin P%            margin from the edges, percent of the shorter side (default 10%
                         across and 3.5% down, or 13.75% with --no-margin)
  --no-margin            the classic top-left place with a larger text
  --opacity 0-100        opacity of text, shadow and logo in percent (default 100)
  --angle DEG            turn the text counter-clockwise by DEG degrees (default 0)
  --tile                 repeat the mark over the whole picture in a staggered grid
  --spacing P%           with --tile: space between the marks (default 8%)
  --frame                add the black-and-white frame (the mark sits in its bottom band
                         when it fits there); 80 pixels, a fifth of the shorter side on
                         pictures under 400 pixels
  --strict-fit           refuse a photo whose mark does not fit at a legible size (text
                         at least 9 pixels high) instead of stamping it cut off with a
                         warning

Logo:
  --logo FILE            a picture (PNG alpha kept) placed beside the text
  --logo-size P%         logo height, percent of the shorter side (default 10%)
  --logo-only            the logo without the text

Mode:
  --direct               draw the text straight into the picture instead of as an object
                         (no --angle, --tile, --logo or --outline)

Presets (kept in the window's settings file):
  --preset NAME          start from the preset NAME; options given override it
  --save-preset NAME     save the mark these options give as NAME (no input needed)
  --settings FILE        the settings file to use (default: the window's vellinor.ini)
)";

// The options, or an error message in error.
std::optional<TStampOptions> ParseStampOptions(const std::vector<std::string>& args,
                                               std::string& error);

// "#RRGGBB" or "RRGGBB" as a colour word 0x00BBGGRR.
std::optional<uint32_t> ParseHtmlColor(const std::string& text);

} // namespace vellinor
