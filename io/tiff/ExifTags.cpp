/*
 * Maps the describing tags of IFD0 and the EXIF and GPS directories to the fields of TIOExifFields
 * through the kTags table, which pairs each directory and tag number with a value kind and a
 * member pointer. ReadExifTags walks the table for one directory, converting each present tag by
 * its kind in ReadTag, and then keeps the directory's remaining tags raw in ExifExtraTags.
 * WriteExifTags walks the same table with WriteTag, which skips fields holding their absent value,
 * and then re-adds the stored extras. Strings cross between UTF-8 fields and UTF-16 tag data, and
 * doubles become rationals through DoubleToRational.
 */
#include "io/tiff/ExifTags.h"

#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/tiff/TiffDirectory.h"
#include "io/tiff/TiffTagSet.h"
#include "io/tiff/TiffTags.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

namespace vellinor {

using namespace tiff;

namespace {

using F = TIOExifFields;

// Each kind decides both how ReadTag converts the tag's value and what WriteTag writes. The member
// pointer held in the variant must be the alternative the kind expects, since std::get throws
// otherwise.
enum class TKind : uint8_t {
    Ascii,      // std::string
    Version,    // std::string of 4 characters, UNDEFINED
    GpsVersion, // std::string "2.2.0.0", 4 BYTEs
    Rational,   // double
    SRational,  // double, signed
    Short,      // int32_t
    Long,       // int32_t
    Byte,       // int32_t in one BYTE
    Undefined1, // int32_t in one UNDEFINED byte
    Shorts,     // std::array<int32_t, N>
    Rationals,  // std::array<double, N>
    Raw,        // std::vector<uint8_t>, UNDEFINED
    Comment,    // UserComment: code and text
    Wide,       // UTF-16LE BYTE array (Windows XP tags)
};

// When a field is written.
enum class TWhen : uint8_t { Set, NotMinusOne };

using TMember =
    std::variant<std::string F::*, double F::*, int32_t F::*, std::array<double, 2> F::*,
                 std::array<double, 3> F::*, std::array<double, 6> F::*,
                 std::array<int32_t, 2> F::*, std::vector<uint8_t> F::*>;

struct TExifTag {
    TExifDirectory Directory;
    uint16_t Tag;
    TKind Kind;
    TMember Member;
    // Only the numeric scalar kinds look at this: Set leaves out a zero, and NotMinusOne leaves
    // out only -1, so a zero is still written.
    TWhen When = TWhen::Set;
};

constexpr auto I0 = TExifDirectory::Ifd0;
constexpr auto EX = TExifDirectory::Exif;
constexpr auto GP = TExifDirectory::Gps;

// The read and write loops and IsKnown all scan this table in order. A tag listed here for a
// directory is never kept or re-written as an extra tag of that directory.
const TExifTag kTags[] = {
    // IFD0 (orientation and resolution are written and read by the codec itself)
    {I0, 270, TKind::Ascii, &F::ExifImageDescription},
    {I0, 271, TKind::Ascii, &F::ExifMake},
    {I0, 272, TKind::Ascii, &F::ExifModel},
    {I0, 305, TKind::Ascii, &F::ExifSoftware},
    {I0, 306, TKind::Ascii, &F::ExifDateTime},
    {I0, 315, TKind::Ascii, &F::ExifArtist},
    {I0, 318, TKind::Rationals, &F::ExifWhitePoint},
    {I0, 319, TKind::Rationals, &F::ExifPrimaryChromaticities},
    {I0, 529, TKind::Rationals, &F::ExifYCbCrCoefficients},
    {I0, 531, TKind::Short, &F::ExifYCbCrPositioning},
    {I0, 532, TKind::Rationals, &F::ExifReferenceBlackWhite},
    {I0, 33432, TKind::Ascii, &F::ExifCopyright},
    {I0, 18246, TKind::Short, &F::ExifRating, TWhen::NotMinusOne},
    {I0, 40091, TKind::Wide, &F::ExifXPTitle},
    {I0, 40092, TKind::Wide, &F::ExifXPComment},
    {I0, 40093, TKind::Wide, &F::ExifXPAuthor},
    {I0, 40094, TKind::Wide, &F::ExifXPKeywords},
    {I0, 40095, TKind::Wide, &F::ExifXPSubject},
    // EXIF directory
    {EX, 33434, TKind::Rational, &F::ExifExposureTime},
    {EX, 33437, TKind::Rational, &F::ExifFNumber},
    {EX, 34850, TKind::Short, &F::ExifExposureProgram},
    {EX, 34855, TKind::Shorts, &F::ExifISOSpeedRatings},
    {EX, 36864, TKind::Version, &F::ExifExifVersion},
    {EX, 36867, TKind::Ascii, &F::ExifDateTimeOriginal},
    {EX, 36868, TKind::Ascii, &F::ExifDateTimeDigitized},
    {EX, 37122, TKind::Rational, &F::ExifCompressedBitsPerPixel},
    {EX, 37377, TKind::SRational, &F::ExifShutterSpeedValue},
    {EX, 37378, TKind::Rational, &F::ExifApertureValue},
    {EX, 37379, TKind::SRational, &F::ExifBrightnessValue},
    {EX, 37380, TKind::SRational, &F::ExifExposureBiasValue},
    {EX, 37381, TKind::Rational, &F::ExifMaxApertureValue},
    {EX, 37382, TKind::Rational, &F::ExifSubjectDistance},
    {EX, 37383, TKind::Short, &F::ExifMeteringMode},
    {EX, 37384, TKind::Short, &F::ExifLightSource},
    {EX, 37385, TKind::Short, &F::ExifFlash},
    {EX, 37386, TKind::Rational, &F::ExifFocalLength},
    {EX, 37500, TKind::Raw, &F::ExifMakerNote},
    {EX, 37510, TKind::Comment, &F::ExifUserComment},
    {EX, 37520, TKind::Ascii, &F::ExifSubsecTime},
    {EX, 37521, TKind::Ascii, &F::ExifSubsecTimeOriginal},
    {EX, 37522, TKind::Ascii, &F::ExifSubsecTimeDigitized},
    {EX, 40960, TKind::Version, &F::ExifFlashPixVersion},
    {EX, 40961, TKind::Short, &F::ExifColorSpace},
    {EX, 40962, TKind::Long, &F::ExifPixelXDimension},
    {EX, 40963, TKind::Long, &F::ExifPixelYDimension},
    {EX, 40964, TKind::Ascii, &F::ExifRelatedSoundFile},
    {EX, 41486, TKind::Rational, &F::ExifFocalPlaneXResolution},
    {EX, 41487, TKind::Rational, &F::ExifFocalPlaneYResolution},
    {EX, 41488, TKind::Short, &F::ExifFocalPlaneResolutionUnit},
    {EX, 41493, TKind::Rational, &F::ExifExposureIndex},
    {EX, 41495, TKind::Short, &F::ExifSensingMethod},
    {EX, 41728, TKind::Undefined1, &F::ExifFileSource},
    {EX, 41729, TKind::Undefined1, &F::ExifSceneType},
    {EX, 41986, TKind::Short, &F::ExifExposureMode, TWhen::NotMinusOne},
    {EX, 41987, TKind::Short, &F::ExifWhiteBalance, TWhen::NotMinusOne},
    {EX, 41988, TKind::Rational, &F::ExifDigitalZoomRatio, TWhen::NotMinusOne},
    {EX, 41989, TKind::Short, &F::ExifFocalLengthIn35mmFilm, TWhen::NotMinusOne},
    {EX, 41990, TKind::Short, &F::ExifSceneCaptureType, TWhen::NotMinusOne},
    {EX, 41991, TKind::Short, &F::ExifGainControl, TWhen::NotMinusOne},
    {EX, 41992, TKind::Short, &F::ExifContrast, TWhen::NotMinusOne},
    {EX, 41993, TKind::Short, &F::ExifSaturation, TWhen::NotMinusOne},
    {EX, 41994, TKind::Short, &F::ExifSharpness, TWhen::NotMinusOne},
    {EX, 41996, TKind::Short, &F::ExifSubjectDistanceRange, TWhen::NotMinusOne},
    {EX, 42016, TKind::Ascii, &F::ExifImageUniqueID},
    {EX, 42036, TKind::Ascii, &F::ExifLensModel},
    // GPS directory
    {GP, 0, TKind::GpsVersion, &F::ExifGPSVersionID},
    {GP, 1, TKind::Ascii, &F::ExifGPSLatitudeRef},
    {GP, 2, TKind::Rationals, &F::ExifGPSLatitude},
    {GP, 3, TKind::Ascii, &F::ExifGPSLongitudeRef},
    {GP, 4, TKind::Rationals, &F::ExifGPSLongitude},
    {GP, 5, TKind::Byte, &F::ExifGPSAltitudeRef, TWhen::NotMinusOne},
    {GP, 6, TKind::Rational, &F::ExifGPSAltitude},
    {GP, 7, TKind::Rationals, &F::ExifGPSTimeStamp},
    {GP, 8, TKind::Ascii, &F::ExifGPSSatellites},
    {GP, 9, TKind::Ascii, &F::ExifGPSStatus},
    {GP, 10, TKind::Ascii, &F::ExifGPSMeasureMode},
    {GP, 11, TKind::Rational, &F::ExifGPSDOP},
    {GP, 12, TKind::Ascii, &F::ExifGPSSpeedRef},
    {GP, 13, TKind::Rational, &F::ExifGPSSpeed},
    {GP, 14, TKind::Ascii, &F::ExifGPSTrackRef},
    {GP, 15, TKind::Rational, &F::ExifGPSTrack},
    {GP, 16, TKind::Ascii, &F::ExifGPSImgDirectionRef},
    {GP, 17, TKind::Rational, &F::ExifGPSImgDirection},
    {GP, 18, TKind::Ascii, &F::ExifGPSMapDatum},
    {GP, 19, TKind::Ascii, &F::ExifGPSDestLatitudeRef},
    {GP, 20, TKind::Rationals, &F::ExifGPSDestLatitude},
    {GP, 21, TKind::Ascii, &F::ExifGPSDestLongitudeRef},
    {GP, 22, TKind::Rationals, &F::ExifGPSDestLongitude},
    {GP, 23, TKind::Ascii, &F::ExifGPSDestBearingRef},
    {GP, 24, TKind::Rational, &F::ExifGPSDestBearing},
    {GP, 25, TKind::Ascii, &F::ExifGPSDestDistanceRef},
    {GP, 26, TKind::Rational, &F::ExifGPSDestDistance},
    {GP, 29, TKind::Ascii, &F::ExifGPSDateStamp},
};

// UTF-16 (little- or big-endian) to UTF-8, up to a zero character.
std::string FromUtf16(const std::vector<uint8_t>& bytes, bool bigEndian) {
    // Code units are gathered as code points first; a trailing odd byte is ignored, since only
    // whole pairs are read.
    std::u32string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8);
        if (c == 0) break;
        // A high surrogate followed by a low one becomes one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate without its partner is
        // kept as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low =
                bigEndian ? (bytes[i + 2] << 8) | bytes[i + 3] : bytes[i + 2] | (bytes[i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        text.push_back(c);
    }
    return EncodeUtf8(text);
}

// No terminator is appended here; the Wide writer adds its own two zero bytes, and the UNICODE
// user comment gets none.
std::vector<uint8_t> ToUtf16LE(const std::string& utf8) {
    std::vector<uint8_t> out;
    auto put = [&](char32_t unit) {
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (char32_t c : DecodeUtf8(utf8)) {
        // Code points above 0xFFFF become a surrogate pair, so 0x1F600 gives 0xD83D and then
        // 0xDE00; put keeps only the low 16 bits of each unit.
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// Drops only trailing NULs, so zero padding in fixed-size values goes but inner zeros stay.
std::string TrimZeros(std::string text) {
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

void ReadTag(const TTiffDirectory& d, const TExifTag& t, TIOParamsVals& params) {
    TIOExifFields& f = params;
    // A tag the directory lacks leaves the field with whatever value it already had.
    if (!d.Has(t.Tag)) return;
    switch (t.Kind) {
    case TKind::Ascii:
        f.*std::get<std::string F::*>(t.Member) = d.Text(t.Tag);
        break;
    case TKind::Version: {
        // Version tags are raw bytes kept as characters, with trailing zero padding cut.
        const std::vector<uint8_t> bytes = d.Bytes(t.Tag);
        f.*std::get<std::string F::*>(t.Member) =
            TrimZeros(std::string(bytes.begin(), bytes.end()));
        break;
    }
    case TKind::GpsVersion: {
        std::string text;
        for (int64_t v : d.Ints(t.Tag, 4))
            text += (text.empty() ? "" : ".") + std::to_string(v);
        f.*std::get<std::string F::*>(t.Member) = text;
        break;
    }
    case TKind::Rational:
    case TKind::SRational:
        f.*std::get<double F::*>(t.Member) = d.Real(t.Tag, 0);
        break;
    case TKind::Short:
    case TKind::Long:
    case TKind::Byte:
    case TKind::Undefined1:
        // The integer is clamped to the int32 range before narrowing, so a large LONG cannot wrap.
        f.*std::get<int32_t F::*>(t.Member) =
            static_cast<int32_t>(std::clamp<int64_t>(d.Int(t.Tag, 0), INT32_MIN, INT32_MAX));
        break;
    case TKind::Shorts: {
        auto& values = f.*std::get<std::array<int32_t, 2> F::*>(t.Member);
        // The array is cleared first, so a tag with one value leaves the second slot at 0, which
        // WriteTag then omits.
        values = {};
        const std::vector<int64_t> read = d.Ints(t.Tag, values.size());
        for (size_t i = 0; i < read.size(); ++i)
            values[i] = static_cast<int32_t>(std::clamp<int64_t>(read[i], INT32_MIN, INT32_MAX));
        break;
    }
    case TKind::Rationals:
        // The visit is needed because the field may be an array of 2, 3 or 6 doubles; for any
        // other alternative the lambda does nothing.
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(f.*member)>;
                if constexpr (std::is_same_v<T, std::array<double, 2>> ||
                              std::is_same_v<T, std::array<double, 3>> ||
                              std::is_same_v<T, std::array<double, 6>>) {
                    T& values = f.*member;
                    // The array is cleared first, and at most values.size() reals are asked for,
                    // so a short tag leaves trailing zeros.
                    values = {};
                    const std::vector<double> read = d.Reals(t.Tag, values.size());
                    std::copy(read.begin(), read.end(), values.begin());
                }
            },
            t.Member);
        break;
    case TKind::Raw:
        f.*std::get<std::vector<uint8_t> F::*>(t.Member) = d.Bytes(t.Tag);
        break;
    case TKind::Comment: {
        const std::vector<uint8_t> bytes = d.Bytes(t.Tag);
        // The first eight bytes name the character code and the rest is the text, so a value
        // shorter than eight bytes gives only a code and an empty text. For example, "ASCII"
        // followed by three zeros and then "Hi" gives the code "ASCII" and the text "Hi".
        const size_t split = std::min<size_t>(8, bytes.size());
        f.ExifUserCommentCode = TrimZeros(std::string(bytes.begin(), bytes.begin() + split));
        const std::vector<uint8_t> rest(bytes.begin() + split, bytes.end());
        // Only the exact code "UNICODE" decodes the text as UTF-16, in the directory's own byte
        // order; any other code keeps the bytes as they are.
        f.ExifUserComment = f.ExifUserCommentCode == "UNICODE"
                                ? FromUtf16(rest, d.BigEndian())
                                : TrimZeros(std::string(rest.begin(), rest.end()));
        break;
    }
    case TKind::Wide:
        // These tags are read as UTF-16LE whatever the directory's byte order, matching how
        // WriteTag stores them.
        f.*std::get<std::string F::*>(t.Member) = FromUtf16(d.Bytes(t.Tag), false);
        break;
    }
}

// True when any element is nonzero; an all-zero array counts as unset and is not written.
bool AnySet(const auto& values) {
    return std::any_of(values.begin(), values.end(), [](auto v) { return v != 0; });
}

// Flattens the values into numerator and denominator pairs, so {0.5, 3} gives 500000, 1000000,
// 3000000, 1000000.
std::vector<uint32_t> RationalPairs(const auto& values) {
    std::vector<uint32_t> pairs;
    for (double v : values) {
        uint32_t n = 0, d = 1;
        DoubleToRational(v, n, d);
        pairs.push_back(n);
        pairs.push_back(d);
    }
    return pairs;
}

// Adds the tag of one field when its rule says so; true when added.
bool WriteTag(const TIOParamsVals& params, const TExifTag& t, TTiffTagSet& tags) {
    // Empty strings, empty byte vectors and all-zero arrays are never written; for the scalar
    // kinds, t.When picks the absent value.
    const TIOExifFields& f = params;
    switch (t.Kind) {
    case TKind::Ascii: {
        const std::string& s = f.*std::get<std::string F::*>(t.Member);
        if (s.empty()) return false;
        tags.Ascii(t.Tag, s);
        return true;
    }
    case TKind::Version: {
        const std::string& s = f.*std::get<std::string F::*>(t.Member);
        if (s.empty()) return false;
        tags.Bytes(t.Tag, ttUndefined,
                   std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
        return true;
    }
    case TKind::GpsVersion: {
        const std::string& s = f.*std::get<std::string F::*>(t.Member);
        if (s.empty()) return false;
        uint8_t bytes[4] = {};
        unsigned v[4] = {};
        // Up to four dot-separated numbers are parsed, and ones missing or unparsed stay 0. Each
        // is cut to a byte, so "2.2" is written as 2, 2, 0, 0, and the tag always holds four
        // BYTEs.
        const int n = std::sscanf(s.c_str(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]);
        for (int i = 0; i < 4 && i < n; ++i)
            bytes[i] = static_cast<uint8_t>(v[i]);
        tags.Bytes(t.Tag, ttByte, bytes);
        return true;
    }
    case TKind::Rational:
    case TKind::SRational: {
        const double v = f.*std::get<double F::*>(t.Member);
        // With Set a zero counts as absent, and with NotMinusOne only -1 does, so a digital zoom
        // ratio of 0 is still written.
        if (t.When == TWhen::NotMinusOne ? v == -1 : v == 0) return false;
        if (t.Kind == TKind::SRational) {
            // The signed rational is packed as two little-endian 32-bit words and handed over as
            // the raw bytes of a ttSRational value.
            int32_t n = 0, d = 1;
            DoubleToSignedRational(v, n, d);
            uint8_t bytes[8];
            StoreLE32(bytes, static_cast<uint32_t>(n));
            StoreLE32(bytes + 4, static_cast<uint32_t>(d));
            tags.Bytes(t.Tag, ttSRational, bytes);
        } else {
            // An unsigned rational goes through RationalPairs as a one-element array.
            tags.Rationals(t.Tag, RationalPairs(std::array<double, 1>{v}));
        }
        return true;
    }
    case TKind::Short:
    case TKind::Long:
    case TKind::Byte:
    case TKind::Undefined1: {
        const int32_t v = f.*std::get<int32_t F::*>(t.Member);
        if (t.When == TWhen::NotMinusOne ? v == -1 : v == 0) return false;
        // The value is cut to the kind's width: a Short keeps the low 16 bits, and a Byte or
        // Undefined1 keeps the low 8.
        if (t.Kind == TKind::Long) {
            tags.Long(t.Tag, static_cast<uint32_t>(v));
        } else if (t.Kind == TKind::Short) {
            tags.Short(t.Tag, static_cast<uint16_t>(v));
        } else {
            const auto byte = static_cast<uint8_t>(v);
            tags.Bytes(t.Tag, t.Kind == TKind::Byte ? ttByte : ttUndefined, std::span(&byte, 1));
        }
        return true;
    }
    case TKind::Shorts: {
        const auto& values = f.*std::get<std::array<int32_t, 2> F::*>(t.Member);
        if (!AnySet(values)) return false;
        // The first count is always written and the second only when it is nonzero, so {100, 0}
        // gives one SHORT and {0, 200} gives 0, 200.
        std::vector<uint16_t> shorts = {static_cast<uint16_t>(values[0])};
        if (values[1] != 0) shorts.push_back(static_cast<uint16_t>(values[1]));
        tags.Shorts(t.Tag, shorts);
        return true;
    }
    case TKind::Rationals:
        return std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(f.*member)>;
                // Non-array alternatives return false, so such a member writes nothing and is not
                // counted.
                if constexpr (std::is_same_v<T, std::array<double, 2>> ||
                              std::is_same_v<T, std::array<double, 3>> ||
                              std::is_same_v<T, std::array<double, 6>>) {
                    const T& values = f.*member;
                    if (!AnySet(values)) return false;
                    tags.Rationals(t.Tag, RationalPairs(values));
                    return true;
                }
                return false;
            },
            t.Member);
    case TKind::Raw: {
        const std::vector<uint8_t>& bytes = f.*std::get<std::vector<uint8_t> F::*>(t.Member);
        if (bytes.empty()) return false;
        tags.Bytes(t.Tag, ttUndefined, bytes);
        return true;
    }
    case TKind::Comment: {
        // The comment is written when either the code or the text is set; resize pads the code
        // with zeros or cuts it to exactly eight bytes.
        if (f.ExifUserComment.empty() && f.ExifUserCommentCode.empty()) return false;
        std::vector<uint8_t> bytes(f.ExifUserCommentCode.begin(), f.ExifUserCommentCode.end());
        bytes.resize(8, 0);
        // UNICODE text goes out as UTF-16LE with no terminator; any other code writes the UTF-8
        // bytes unchanged.
        if (f.ExifUserCommentCode == "UNICODE") {
            const std::vector<uint8_t> wide = ToUtf16LE(f.ExifUserComment);
            bytes.insert(bytes.end(), wide.begin(), wide.end());
        } else {
            bytes.insert(bytes.end(), f.ExifUserComment.begin(), f.ExifUserComment.end());
        }
        tags.Bytes(t.Tag, ttUndefined, bytes);
        return true;
    }
    case TKind::Wide: {
        const std::string& s = f.*std::get<std::string F::*>(t.Member);
        if (s.empty()) return false;
        std::vector<uint8_t> bytes = ToUtf16LE(s);
        // Two zero bytes end the UTF-16 text; FromUtf16 stops at that zero unit when the tag is
        // read back.
        bytes.push_back(0);
        bytes.push_back(0);
        tags.Bytes(t.Tag, ttByte, bytes);
        return true;
    }
    }
    return false;
}

} // namespace

void DoubleToRational(double v, uint32_t& numerator, uint32_t& denominator) {
    // Non-finite, zero and negative values become 0/1.
    if (!std::isfinite(v) || v <= 0) {
        numerator = 0;
        denominator = 1;
        return;
    }
    // For example, 0.5 gives 500000/1000000. For 3000, d = 1000000 overshoots, so d drops to
    // 100000, giving 300000000/100000. Above 214748364, d ends at 1 and the numerator, v rounded,
    // is capped at 4294967295.
    double d = 1000000;
    while (d > 1 && v * d > 2147483640.0)
        d /= 10;
    numerator = static_cast<uint32_t>(std::min(std::nearbyint(v * d), 4294967295.0));
    denominator = static_cast<uint32_t>(d);
}

void DoubleToSignedRational(double v, int32_t& numerator, int32_t& denominator) {
    uint32_t n = 0, d = 1;
    DoubleToRational(std::fabs(v), n, d);
    numerator = static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX)) * (v < 0 ? -1 : 1);
    denominator = static_cast<int32_t>(d);
}

namespace {

// A linear search over kTags; a tag counts as known only in the directory its row names.
bool IsKnown(TExifDirectory which, uint16_t tag) {
    for (const TExifTag& t : kTags)
        if (t.Directory == which && t.Tag == tag) return true;
    return false;
}

// Tags that point into the file (other directories): their values mean
// nothing once the file is written anew.
bool PointsIntoTheFile(uint16_t tag, uint16_t type) {
    // 34665 and 34853 are the EXIF and GPS directory tags. These, the other listed tags and every
    // entry of type 13 or above are neither kept nor re-written as extra tags.
    return tag == 34665 || tag == 34853 || tag == 40965 || tag == 330 || type >= 13;
}

// The value bytes of an entry, each value turned little-endian.
std::vector<uint8_t> LittleEndianValue(const TTiffDirectory& directory, const TTiffEntry& entry) {
    std::vector<uint8_t> bytes = directory.Bytes(entry.Tag);
    const int size = TypeSize(entry.Type);
    // Rationals are two LONGs; a DOUBLE is one 8-byte value.
    const size_t unit = entry.Type == 5 || entry.Type == 10 ? 4 : static_cast<size_t>(size);
    // The bytes arrive in the file's order. In a big-endian file each unit is reversed, so a SHORT
    // stored as 01 02 becomes 02 01, and each half of a rational is reversed on its own.
    if (directory.BigEndian() && unit > 1)
        for (size_t at = 0; at + unit <= bytes.size(); at += unit)
            std::reverse(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(at + unit));
    return bytes;
}

// The EXIF and GPS directories' tags that no field holds, kept as they are.
void ReadExtraTags(const TTiffDirectory& directory, TExifDirectory which, TIOParamsVals& params) {
    if (which == TExifDirectory::Ifd0) return; // the image's own directory in a TIFF
    // Stored extras of this directory are dropped first, so reading the same directory again does
    // not duplicate them.
    std::erase_if(params.ExifExtraTags, [&](const TExifExtraTag& t) {
        return t.Directory == static_cast<uint8_t>(which);
    });
    for (const TTiffEntry& entry : directory.Entries()) {
        const int size = TypeSize(entry.Type);
        // Entries whose type has size 0, tags the table already reads, and pointer tags are
        // skipped.
        if (size == 0 || IsKnown(which, entry.Tag) || PointsIntoTheFile(entry.Tag, entry.Type))
            continue;
        std::vector<uint8_t> data = LittleEndianValue(directory, entry);
        // A value the directory cannot deliver whole is not carried.
        if (data.size() != entry.Count * static_cast<uint64_t>(size) || data.size() > 65535)
            continue;
        // The data is stored little-endian together with its type, so WriteExifTags can hand it to
        // TTiffTagSet::Bytes unchanged.
        params.ExifExtraTags.push_back(
            {static_cast<uint8_t>(which), entry.Tag, entry.Type, std::move(data)});
    }
}

} // namespace

// Table fields come first and then the extras; for IFD0, only the table fields are read.
void ReadExifTags(const TTiffDirectory& directory, TExifDirectory which, TIOParamsVals& params) {
    for (const TExifTag& t : kTags)
        if (t.Directory == which) ReadTag(directory, t, params);
    ReadExtraTags(directory, which, params);
}

// Counts every tag added, table fields and extras alike.
int WriteExifTags(const TIOParamsVals& params, TExifDirectory which, TTiffTagSet& tags) {
    int added = 0;
    for (const TExifTag& t : kTags)
        if (t.Directory == which && WriteTag(params, t, tags)) ++added;
    for (const TExifExtraTag& extra : params.ExifExtraTags) {
        // An extra is skipped when a tag of the same number is already in the set, so table fields
        // and tags added earlier win over stored extras.
        if (extra.Directory != static_cast<uint8_t>(which) || tags.Has(extra.Tag) ||
            IsKnown(which, extra.Tag) || PointsIntoTheFile(extra.Tag, extra.Type))
            continue;
        tags.Bytes(extra.Tag, extra.Type, extra.Data);
        ++added;
    }
    return added;
}

} // namespace vellinor
