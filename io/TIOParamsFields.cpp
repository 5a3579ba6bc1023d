// The fields of TIOParamsVals by name: the front end's own (the common group,
// EXIF, the video frame count) followed by each registered codec's group in
// registry order, and the parsing rules every field kind shares.

#include "io/TIOParamsFields.h"

#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"

#include <charconv>
#include <sstream>

namespace vellinor {

// Succeeds only when the whole string is a decimal integer that fits int64_t. No leading
// whitespace or '+' is allowed; a leading '-' is. For example, "12" gives 12, while "12a", " 12"
// and "" all fail. On any failure v keeps its previous value, because from_chars writes nothing on
// error.
bool ParseParamInteger(const std::string& s, int64_t& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

// The classic locale fixes '.' as the decimal point whatever the global locale is. Leading
// whitespace is skipped by the extraction, so " 1.5" parses. v is written only on success.
bool ParseParamReal(const std::string& s, double& v) {
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double parsed = 0;
    in >> parsed;
    // The eof check rejects trailing text: "1.5x" and "1.5 " both stop before the end of the
    // stream and fail.
    if (in.fail() || !in.eof()) return false;
    v = parsed;
    return true;
}

// Only these four exact spellings are accepted, so "True", "yes" or " 1" are rejected and v is
// left unchanged.
bool ParseParamBoolean(const std::string& s, bool& v) {
    if (s == "true" || s == "1") {
        v = true;
        return true;
    }
    if (s == "false" || s == "0") {
        v = false;
        return true;
    }
    return false;
}

// Expects "r,g,b" with three decimal channels from 0 to 255 and no spaces. For example,
// "255,128,0" parses, while "255, 128,0" fails on " 128" and "1,2,3,4" fails on the part count.
bool ParseParamColor(const std::string& s, TRGB& v) {
    const auto parts = SplitParamText(s, ',');
    int64_t channel[3];
    // Checking the count before the loop keeps the three reads inside parts and channel.
    if (parts.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!ParseParamInteger(parts[i], channel[i]) || channel[i] < 0 || channel[i] > 255) {
            return false;
        }
    v = MakeRGB(static_cast<uint8_t>(channel[0]), static_cast<uint8_t>(channel[1]),
                static_cast<uint8_t>(channel[2]));
    return true;
}

// Uses 15 significant digits in the default notation with the classic locale. The output is text
// ParseParamReal reads back: 0.1 gives "0.1", and 1e20 gives "1e+20".
std::string FormatParamReal(double v) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(15);
    out << v;
    return out.str();
}

// Writes the same comma-separated form, without spaces, that ParseParamColor accepts.
std::string FormatParamColor(TRGB c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// An empty string gives no parts. Otherwise every separator adds a part, including empty ones:
// "a," gives {"a",""} and "," gives {"",""}.
std::vector<std::string> SplitParamText(const std::string& s, char separator) {
    std::vector<std::string> parts;
    if (s.empty()) return parts;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(separator, start);
        // On the last part end is npos, so end - start is huge and substr simply takes the rest of
        // the string.
        parts.push_back(s.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

namespace {

// A field reached through a getter and setter of the record.
TIOParamField Accessor(const char* name, std::function<int64_t(const TIOParamsVals&)> get,
                       std::function<void(TIOParamsVals&, int32_t)> set) {
    // The text is the getter's int64_t value in decimal. The setter parses first and calls the
    // record's setter only for values inside the int32_t range.
    return {name, [get](const TIOParamsVals& p) { return std::to_string(get(p)); },
            [set](TIOParamsVals& p, const std::string& s) {
                int64_t v = 0;
                // Checking the range before the narrowing cast means "3000000000" is rejected
                // rather than stored as a wrapped negative number; a rejected value leaves the
                // record untouched.
                if (!ParseParamInteger(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
                set(p, static_cast<int32_t>(v));
                return true;
            },
            "an integer from " + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX)};
}

// Built once, on the first call, as a function-local static. Its order is the order in which
// ListParams reports the front end's fields, ahead of every codec group.
const std::vector<TIOParamField>& FrontEndFields() {
    static const std::vector<TIOParamField> fields = {
        // Common group
        VL_TEXT(FileName),
        VL_INT(FileFormat),
        VL_INT(BitsPerSample),
        VL_INT(SamplesPerPixel),
        VL_INT(Width),
        VL_INT(Height),
        Accessor(
            "ResolutionX", [](const TIOParamsVals& p) { return p.ResolutionX(); },
            [](TIOParamsVals& p, int32_t v) { p.SetResolutionX(v); }),
        Accessor(
            "ResolutionY", [](const TIOParamsVals& p) { return p.ResolutionY(); },
            [](TIOParamsVals& p, int32_t v) { p.SetResolutionY(v); }),
        Accessor(
            "FrameIndex", [](const TIOParamsVals& p) { return p.FrameIndex(); },
            [](TIOParamsVals& p, int32_t v) { p.SetFrameIndex(v); }),
        Accessor(
            "FrameCount", [](const TIOParamsVals& p) { return p.FrameCount(); },
            [](TIOParamsVals& p, int32_t v) { p.SetFrameCount(v); }),
        VL_INT(StoredWidth),
        VL_INT(StoredHeight),
        ReadOnlyField("PaletteCount",
                      [](const TIOParamsVals& p) { return std::to_string(p.PaletteCount()); }),
        Accessor(
            "Orientation", [](const TIOParamsVals& p) { return p.Orientation(); },
            [](TIOParamsVals& p, int32_t v) { p.SetOrientation(v); }),
        {"ThumbnailOnly",
         [](const TIOParamsVals& p) { return std::string(p.ThumbnailOnly() ? "true" : "false"); },
         [](TIOParamsVals& p, const std::string& s) {
             // As with Accessor, nothing is written unless the text parses, so an invalid value
             // leaves ThumbnailOnly as it was.
             bool v = false;
             if (!ParseParamBoolean(s, v)) return false;
             p.SetThumbnailOnly(v);
             return true;
         },
         "true or false"},
        VL_BOOL(NativeFormat),
        ReadOnlyField("Markers",
                      [](const TIOParamsVals& p) { return std::to_string(p.Markers.Count()); }),
        ReadOnlyField("IptcInfo",
                      [](const TIOParamsVals& p) { return std::to_string(p.IptcInfo.Count()); }),
        VL_TEXT(XmpPacket),
        ReadOnlyField("InputIcc",
                      [](const TIOParamsVals& p) {
                          // Wrapping one branch in std::string gives the conditional, and so the
                          // lambda, a std::string type.
                          return p.HasInputIcc() ? "present" : std::string("none");
                      }),
        // EXIF
        VL_BOOL(HasExif),
        ReadOnlyField("ExifThumbnail",
                      [](const TIOParamsVals& p) {
                          const TIEBitmap* t = p.ExifThumbnail();
                          // A record without an EXIF thumbnail reports "none"; otherwise it
                          // reports the size as "width x height".
                          return t == nullptr ? std::string("none")
                                              : std::to_string(t->Width()) + " x " +
                                                    std::to_string(t->Height());
                      }),
        VL_TEXT(ExifImageDescription),
        VL_TEXT(ExifMake),
        VL_TEXT(ExifModel),
        VL_INT(ExifOrientation),
        VL_REAL(ExifResolutionX),
        VL_REAL(ExifResolutionY),
        VL_INT(ExifResolutionUnit),
        VL_TEXT(ExifSoftware),
        VL_TEXT(ExifDateTime),
        VL_TEXT(ExifArtist),
        VL_NUMBERS(ExifWhitePoint),
        VL_NUMBERS(ExifPrimaryChromaticities),
        VL_NUMBERS(ExifYCbCrCoefficients),
        VL_INT(ExifYCbCrPositioning),
        VL_NUMBERS(ExifReferenceBlackWhite),
        VL_TEXT(ExifCopyright),
        VL_INT(ExifRating),
        VL_TEXT(ExifXPTitle),
        VL_TEXT(ExifXPComment),
        VL_TEXT(ExifXPAuthor),
        VL_TEXT(ExifXPKeywords),
        VL_TEXT(ExifXPSubject),
        VL_REAL(ExifExposureTime),
        VL_REAL(ExifFNumber),
        VL_INT(ExifExposureProgram),
        VL_NUMBERS(ExifISOSpeedRatings),
        VL_TEXT(ExifExifVersion),
        VL_TEXT(ExifDateTimeOriginal),
        VL_TEXT(ExifDateTimeDigitized),
        VL_REAL(ExifCompressedBitsPerPixel),
        VL_REAL(ExifShutterSpeedValue),
        VL_REAL(ExifApertureValue),
        VL_REAL(ExifBrightnessValue),
        VL_REAL(ExifExposureBiasValue),
        VL_REAL(ExifMaxApertureValue),
        VL_REAL(ExifSubjectDistance),
        VL_INT(ExifMeteringMode),
        VL_INT(ExifLightSource),
        VL_INT(ExifFlash),
        VL_REAL(ExifFocalLength),
        VL_BYTES(ExifMakerNote),
        VL_TEXT(ExifUserCommentCode),
        VL_TEXT(ExifUserComment),
        VL_TEXT(ExifSubsecTime),
        VL_TEXT(ExifSubsecTimeOriginal),
        VL_TEXT(ExifSubsecTimeDigitized),
        VL_TEXT(ExifFlashPixVersion),
        VL_INT(ExifColorSpace),
        VL_INT(ExifPixelXDimension),
        VL_INT(ExifPixelYDimension),
        VL_TEXT(ExifRelatedSoundFile),
        VL_REAL(ExifFocalPlaneXResolution),
        VL_REAL(ExifFocalPlaneYResolution),
        VL_INT(ExifFocalPlaneResolutionUnit),
        VL_REAL(ExifExposureIndex),
        VL_INT(ExifSensingMethod),
        VL_INT(ExifFileSource),
        VL_INT(ExifSceneType),
        VL_INT(ExifExposureMode),
        VL_INT(ExifWhiteBalance),
        VL_REAL(ExifDigitalZoomRatio),
        VL_INT(ExifFocalLengthIn35mmFilm),
        VL_INT(ExifSceneCaptureType),
        VL_INT(ExifGainControl),
        VL_INT(ExifContrast),
        VL_INT(ExifSaturation),
        VL_INT(ExifSharpness),
        VL_INT(ExifSubjectDistanceRange),
        VL_TEXT(ExifImageUniqueID),
        VL_TEXT(ExifLensModel),
        VL_TEXT(ExifGPSVersionID),
        VL_TEXT(ExifGPSLatitudeRef),
        VL_NUMBERS(ExifGPSLatitude),
        VL_TEXT(ExifGPSLongitudeRef),
        VL_NUMBERS(ExifGPSLongitude),
        VL_INT(ExifGPSAltitudeRef),
        VL_REAL(ExifGPSAltitude),
        VL_NUMBERS(ExifGPSTimeStamp),
        VL_TEXT(ExifGPSSatellites),
        VL_TEXT(ExifGPSStatus),
        VL_TEXT(ExifGPSMeasureMode),
        VL_REAL(ExifGPSDOP),
        VL_TEXT(ExifGPSSpeedRef),
        VL_REAL(ExifGPSSpeed),
        VL_TEXT(ExifGPSTrackRef),
        VL_REAL(ExifGPSTrack),
        VL_TEXT(ExifGPSImgDirectionRef),
        VL_REAL(ExifGPSImgDirection),
        VL_TEXT(ExifGPSMapDatum),
        VL_TEXT(ExifGPSDestLatitudeRef),
        VL_NUMBERS(ExifGPSDestLatitude),
        VL_TEXT(ExifGPSDestLongitudeRef),
        VL_NUMBERS(ExifGPSDestLongitude),
        VL_TEXT(ExifGPSDestBearingRef),
        VL_REAL(ExifGPSDestBearing),
        VL_TEXT(ExifGPSDestDistanceRef),
        VL_REAL(ExifGPSDestDistance),
        VL_TEXT(ExifGPSDateStamp),
        // Video, outside the registry
        VL_INT(MediaFrameCount),
    };
    // Returns the static by reference, so callers that want to extend it must copy it, as Fields
    // does.
    return fields;
}

// Rebuilt on every call: the front-end list is copied and each built-in format's codec fields are
// appended in FileFormats() order. Formats not marked IsBuiltIn, or for which FindCodec finds
// nothing, add no fields.
std::vector<TIOParamField> Fields() {
    std::vector<TIOParamField> fields = FrontEndFields();
    for (const TIEFileFormatInfo& info : FileFormats()) {
        if (!info.IsBuiltIn) continue;
        if (const TIECodec* codec = FindCodec(info.FormatId)) {
            fields.insert(fields.end(), codec->ParamFields.begin(), codec->ParamFields.end());
        }
    }
    return fields;
}

} // namespace

// Every field is listed with its current text, read-only ones included, in the order Fields gives.
std::vector<std::pair<std::string, std::string>> ListParams(const TIOParamsVals& params) {
    std::vector<std::pair<std::string, std::string>> list;
    for (const TIOParamField& field : Fields())
        list.emplace_back(field.Name, field.Get(params));
    return list;
}

// Name matching is exact and case-sensitive, and the first field with the name decides. Unknown
// names and fields without a setter both give false.
bool IsSettableParam(const std::string& name) {
    for (const TIOParamField& field : Fields())
        if (name == field.Name) return static_cast<bool>(field.Set);
    return false;
}

// Success is an empty message from SetParamChecked; the message itself is dropped.
bool SetParamByName(TIOParamsVals& params, const std::string& name, const std::string& value) {
    return SetParamChecked(params, name, value).empty();
}

// Returns "" on success, otherwise a sentence for the user. For example, a failed integer Accessor
// yields "Width takes an integer from ... to ..., not abc". Only the first field with a matching
// name is tried, so a later field with the same name is never reached.
std::string SetParamChecked(TIOParamsVals& params, const std::string& name,
                            const std::string& value) {
    for (const TIOParamField& field : Fields()) {
        if (name != field.Name) continue;
        // Read-only fields such as PaletteCount or Markers end up here.
        if (!field.Set) return name + " cannot be set";
        if (field.Set(params, value)) return {};
        // A field with no Accepts text still gets a readable message, "another value".
        return name + " takes " + (field.Accepts.empty() ? "another value" : field.Accepts) +
               ", not " + value;
    }
    // Reached only when no field, front-end or codec, has this name.
    return "there is no field " + name;
}

} // namespace vellinor
