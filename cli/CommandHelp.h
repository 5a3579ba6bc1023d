/*
 * Holds the help texts the command line prints, as raw string constants: one for the whole program
 * and one for each command except stamp. CommandHelp picks a command's text by its exact name. The
 * texts are compile-time constants, so printing them allocates nothing. For a name it does not
 * know, including stamp, CommandHelp returns an empty view.
 */
#pragma once
// What `vellinor-cli --help` and each command's `--help` print: every option
// with its meaning and default (the stamp command's own is in StampOptions.h).

#include <string_view>

namespace vellinor {

// The program-wide usage text. CommandHelp never returns it, so the caller prints it directly. The
// exit statuses it promises (0, 1 and 2) are the ones RunDemoCommand and RunStampCommand return,
// so a change to either side must be matched on the other.
inline constexpr const char* kProgramHelp = R"(usage: vellinor-cli COMMAND [ARGS...]

The image library of Vellinor from the command line. Each command takes --help.

Commands:
  stamp IN... (-o OUT | --out-dir DIR) [options]
                  stamp pictures as the window does and save them
  convert IN OUT [--set Field=value ...] [--allow-partial] [--reencode]
                  read IN and save it in the format OUT's extension names
  decode IN OUT.pam [--allow-partial]
                  read IN and write its first picture as 8-bit PAM
  info IN         the reading's parameters record, one "Field: value" a line
  detect IN       the format IN's content shows: its number and description
  formats [--corpus | --fuzz-seeds | --mime-types]
                  the formats with a reader or a writer
  demo --out-dir DIR
                  stamp a generated picture into DIR and print its path

Short options take their values attached or apart (-j2, -j 2); after "--" every word is a
file name, which may start with a dash. An input must be a regular file: a pipe or a
device is refused.
Exit status: 0 done, 1 a file failed (named on standard error with the reason),
2 wrong arguments. See vellinor-cli(1).
)";

// Describes the convert command's options and defaults in prose. The behaviour described here is
// implemented by the convert command, so an option added or changed there needs the same change
// here.
inline constexpr const char* kConvertHelp =
    R"(usage: vellinor-cli convert IN OUT [--set Field=value ...] [--allow-partial] [--reencode]

Reads IN (its format from its extension, else its content) and saves it in the format
OUT's extension names (.gif .jpg .bmp .pcx .png .tif .jp2 .j2k ...).
  --set Field=value  a writer setting, named as `vellinor-cli info` lists them, e.g.
                     JpegQuality=95 or TiffCompression=5; a value outside the field's
                     range is refused with the range (repeatable; default: the settings
                     the reading left)
  --allow-partial    save what a file that ends early held (default: refuse it)
  --reencode         encode a JPEG saved as JPEG anew (default: its blocks are copied
                     unchanged; when that cannot be, it is encoded at its own quality,
                     chroma sampling and restart interval). A JpegQuality,
                     JpegChromaSubsampling or JpegProgressive set to other than the
                     source's is encoded anew at it, and the command says so
A picture stored sideways or mirrored (EXIF or TIFF Orientation) keeps that layout and its
tag in JPEG and TIFF, and is saved upright in the formats without the tag.
A setting a writer cannot honour is named with what was written instead; transparent
pixels a format cannot keep are laid onto white, and the command says so.
)";

// Matches the header WritePam builds: DEPTH 4 and TUPLTYPE RGB_ALPHA when the bitmap has an alpha
// plane, otherwise DEPTH 3 and RGB, always with MAXVAL 255.
inline constexpr const char* kDecodeHelp =
    R"(usage: vellinor-cli decode IN OUT.pam [--allow-partial]

Reads IN and writes its first picture as PAM, 8 bits per sample: TUPLTYPE RGB_ALPHA
when it has an alpha channel, else RGB.
  --allow-partial    write what a file that ends early held (default: refuse it)
)";

// The field names printed by info are the names that --set Field=value accepts.
inline constexpr const char* kInfoHelp = R"(usage: vellinor-cli info IN

Reads IN and prints the parameters record, one "Field: value" a line, after a
"Warning:" line when the file ended early. These are the fields that convert and
stamp set with Field=value.
)";

inline constexpr const char* kDetectHelp = R"(usage: vellinor-cli detect IN

Prints the format IN's content shows (whatever its extension): its number and description.
)";

// Each of the three flags selects a different listing; the usage line shows them as alternatives.
inline constexpr const char* kFormatsHelp = R"(usage: vellinor-cli formats [--corpus | --fuzz-seeds | --mime-types]

Prints the formats with a reader or a writer: number, r/w, description, extensions.
  --corpus       the test-corpus folders of the formats with a reader
  --fuzz-seeds   "TARGET FOLDER" lines: the corpus folders seeding each fuzz target
  --mime-types   the MIME types of the formats with a reader, ";"-terminated, on one line
)";

// The 1600 x 1067 size quoted here is kDemoWidth by kDemoHeight in DemoCommand.cpp, so the two
// must be changed together.
inline constexpr const char* kDemoHelp = R"(usage: vellinor-cli demo --out-dir DIR

Stamps a generated 1600 x 1067 picture (an evening sky over water) with the default
mark, writes it into DIR and prints its path.
)";

// The help of a command ("" for none of them).
inline std::string_view CommandHelp(std::string_view command) {
    // Matching is exact and case-sensitive: "Convert" or "--convert" falls through to the empty
    // result.
    if (command == "convert") return kConvertHelp;
    if (command == "decode") return kDecodeHelp;
    if (command == "info") return kInfoHelp;
    if (command == "detect") return kDetectHelp;
    if (command == "formats") return kFormatsHelp;
    if (command == "demo") return kDemoHelp;
    // A default-constructed view of size zero, so callers can test empty() to tell that no text
    // exists.
    return {};
}

} // namespace vellinor
