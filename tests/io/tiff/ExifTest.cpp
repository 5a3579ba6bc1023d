// EXIF through the TIFF codec: a block made tag by tag is parsed into every
// kind of field (camera, GPS, thumbnail); a JPEG keeps them through a load, a
// stamp and a save; TIFF files carry them too; the double-to-rational rule.

#include "image/TIEBitmap.h"
#include "io/FormatRegistry.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "io/jpeg/ExifBlock.h"
#include "io/tiff/ExifTags.h"
#include "io/tiff/TiffDirectory.h"
#include "platform/Stream.h"
#include "tests/io/jpeg/JpegTestFiles.h"
#include "tests/io/tiff/TiffFixture.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace vellinor {
namespace {

using testing::TTiffBuilder;

std::vector<uint64_t> Chars(const std::string& text) {
    // Each character becomes one value, so text can be passed where the builder takes a list of
    // numbers, as for the type 7 tags below.
    return std::vector<uint64_t>(text.begin(), text.end());
}

// A 16 x 12 JPEG made by libjpeg itself.
std::vector<uint8_t> ThumbnailJpeg() {
    // 16 x 12 is the size that the parse test later checks the thumbnail against.
    jpegtest::TJpegSpec spec;
    spec.Width = 16;
    spec.Height = 12;
    return jpegtest::MakeJpeg(spec);
}

// An EXIF TIFF file written tag by tag: IFD0, the thumbnail directory, the
// EXIF and the GPS directories.
std::vector<uint8_t> CameraExif() {
    // Tags use the standard TIFF and EXIF numbers. Text goes through Ascii. Tag takes the type
    // code and then the values: 1 is BYTE, 3 SHORT, 4 LONG, 5 RATIONAL as numerator/denominator
    // pairs, 7 UNDEFINED bytes and 10 SRATIONAL.
    TTiffBuilder b;
    const std::vector<uint8_t> thumbnail = ThumbnailJpeg();
    // The thumbnail bytes are placed first, and their offset is kept for tag 513 in directory 1.
    const uint32_t thumbnailAt = b.Data(thumbnail);
    b.Ascii(271, "Vellinor Optics");
    b.Ascii(272, "Model X1");
    b.Tag(274, 3, {6});
    // Each resolution is the rational 72/1, and tag 296 with value 2 counts it per inch.
    b.Tag(282, 5, {72, 1});
    b.Tag(283, 5, {72, 1});
    b.Tag(296, 3, {2});
    b.Ascii(305, "Firmware 1.0");
    b.Ascii(306, "2024:05:01 10:20:30");
    b.Ascii(315, "A. Photographer");
    b.Ascii(33432, "(c) 2024");
    b.Tag(18246, 3, {3});
    b.Tag(40091, 1, {'T', 0, 'i', 0, 0xE4, 0, 0, 0}); // "Tiä", UTF-16LE
    // 34665 and 34853 point to the EXIF and GPS directories. The number passed matches the
    // directory numbers in the comments below.
    b.DirectoryTag(34665, 2);
    b.DirectoryTag(34853, 3);

    b.NextDirectory(); // 1: the thumbnail
    // Compression 6, together with the offset in 513 and the length in 514, stores the thumbnail
    // as an old-style JPEG.
    b.Tag(259, 3, {6});
    b.Tag(282, 5, {72, 1});
    b.Tag(283, 5, {72, 1});
    b.Tag(296, 3, {2});
    b.Tag(513, 4, {thumbnailAt});
    b.Tag(514, 4, {thumbnail.size()});

    b.NextDirectory(false); // 2: EXIF
    // ExposureTime 1/250 reads as 0.004, FNumber 28/10 as 2.8, and ISO is 200.
    b.Tag(33434, 5, {1, 250});
    b.Tag(33437, 5, {28, 10});
    b.Tag(34855, 3, {200});
    // ExifVersion is stored as four UNDEFINED bytes, not as ASCII text.
    b.Tag(36864, 7, Chars("0231"));
    b.Ascii(36867, "2024:05:01 10:20:30");
    // SRATIONAL -2/3: the cast keeps the 32-bit pattern of -2, which reads back as about -0.667.
    b.Tag(37380, 10, {static_cast<uint32_t>(-2), 3});
    b.Tag(37385, 3, {16});
    b.Tag(37386, 5, {50, 1});
    b.Tag(37500, 7, {1, 2, 3, 4, 5});
    // UserComment is an 8-byte character-code field ("ASCII" padded with zero bytes) followed by
    // the text. The explicit length 13 keeps the embedded zeros that a plain literal would stop
    // at.
    b.Tag(37510, 7, Chars(std::string("ASCII\0\0\0hello", 13)));
    // WhiteBalance 0, Contrast 1 and DigitalZoomRatio 0/1 = 0 are all zero-like values that must
    // still be read. ExposureMode is left out, so it reads back as -1.
    b.Tag(41987, 3, {0});
    b.Tag(41992, 3, {1});
    b.Tag(41988, 5, {0, 1});

    b.NextDirectory(false); // 3: GPS
    b.Tag(0, 1, {2, 2, 0, 0});
    b.Ascii(1, "N");
    // Latitude is stored as degrees, minutes and seconds: 48, 51 and 2975/100 = 29.75.
    b.Tag(2, 5, {48, 1, 51, 1, 2975, 100});
    b.Ascii(3, "E");
    b.Tag(4, 5, {2, 1, 21, 1, 0, 1});
    // AltitudeRef is 1 and the altitude is 35/1.
    b.Tag(5, 1, {1});
    b.Tag(6, 5, {35, 1});
    b.Ascii(29, "2024:05:01");
    return b.Bytes();
}

std::vector<uint8_t> ExifBlockOf(const std::vector<uint8_t>& tiff) {
    // The six-byte header, "Exif" and two zeros, comes before the TIFF data. Offsets inside the
    // TIFF therefore count from byte 6 of the block, which is why later tests use begin() + 6 and
    // block[6 + at].
    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

std::vector<uint8_t> JpegWithExif(const std::vector<uint8_t>& block, int density = 0) {
    jpegtest::TJpegSpec spec;
    spec.Width = 64;
    spec.Height = 48;
    // With no density given, the JFIF header has unit 0 and density 1:1. Otherwise unit 1 (dots
    // per inch) is used at the given density, which lets a test set JFIF density against EXIF
    // resolution.
    spec.DensityUnit = density > 0 ? 1 : 0;
    spec.DensityX = spec.DensityY = density > 0 ? density : 1;
    // The block is carried in an APP1 segment (JPEG_APP0 + 1).
    spec.Segments = {{JPEG_APP0 + 1, block}};
    return jpegtest::MakeJpeg(spec);
}

// The EXIF group as the parameter list shows it.
std::map<std::string, std::string> ExifFields(const TIOParamsVals& params) {
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : ListParams(params))
        if (name.rfind("Exif", 0) == 0 || name == "HasExif") fields[name] = value;
    return fields;
}

// Numbers (and lists of them) equal to six decimals, everything else exactly.
void ExpectSameFields(const std::map<std::string, std::string>& a,
                      const std::map<std::string, std::string>& b) {
    // The sizes must match, and b.at throws for any name of a that b lacks, so both maps list the
    // same names.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, value] : a) {
        SCOPED_TRACE(::testing::Message() << "name=" << ::testing::PrintToString(name)
                                          << " value=" << ::testing::PrintToString(value));
        const std::string& other = b.at(name);
        std::istringstream x(value), y(other);
        std::string p, q;
        bool numeric = true;
        // Values are split at commas and compared piece by piece within 1e-6, so "0.3127,0.329"
        // matches "0.312700,0.329000". An empty piece, or one with text after the number, makes
        // the whole value compare exactly instead. "2024:05:01" is such a case, because strtod
        // stops at the colon.
        while (std::getline(x, p, ',') && std::getline(y, q, ',')) {
            char* endP = nullptr;
            char* endQ = nullptr;
            const double u = std::strtod(p.c_str(), &endP), v = std::strtod(q.c_str(), &endQ);
            if (p.empty() || *endP != 0 || *endQ != 0) {
                numeric = false;
                break;
            }
            EXPECT_NEAR(u, v, 1e-6) << name;
        }
        if (!numeric) EXPECT_EQ(value, other) << name;
    }
}

class Exif : public ::testing::Test {
protected:
    void SetUp() override { InitializeImageIO(); }

    // What io's picture and record read back as after a save in format.
    static std::unique_ptr<TIEImageIO> Reloaded(TIEImageIO& io, TIOFormatId format) {
        // The save goes to memory and a fresh TIEImageIO loads it, so the result holds only what
        // the format stored. The AbortFlag checks are EXPECT, so callers assert on the returned
        // object themselves.
        TMemoryStream saved;
        io.SaveStreamByFormat(saved, format);
        EXPECT_FALSE(io.AbortFlag);
        auto again = std::make_unique<TIEImageIO>();
        again->LoadBuffer(saved.Data(), format);
        EXPECT_FALSE(again->AbortFlag);
        return again;
    }
};

TEST_F(Exif, BlockFillsCameraGpsAndThumbnailFields) {
    TIOParamsVals p;
    ASSERT_TRUE(ParseExifBlock(ExifBlockOf(CameraExif()), p));
    EXPECT_TRUE(p.HasExif);
    EXPECT_EQ(p.ExifMake, "Vellinor Optics");
    EXPECT_EQ(p.ExifModel, "Model X1");
    EXPECT_EQ(p.ExifOrientation, 6);
    EXPECT_EQ(p.ExifResolutionX, 72);
    // The resolution from the EXIF directory also becomes the picture's resolution.
    EXPECT_EQ(p.ResolutionX(), 72);
    EXPECT_EQ(p.ExifSoftware, "Firmware 1.0");
    EXPECT_EQ(p.ExifArtist, "A. Photographer");
    EXPECT_EQ(p.ExifCopyright, "(c) 2024");
    EXPECT_EQ(p.ExifRating, 3);
    // The UTF-16LE title arrives as UTF-8, where ä takes the two bytes C3 A4.
    EXPECT_EQ(p.ExifXPTitle, "Ti\xC3\xA4");
    EXPECT_DOUBLE_EQ(p.ExifExposureTime, 0.004);
    EXPECT_DOUBLE_EQ(p.ExifFNumber, 2.8);
    EXPECT_EQ(p.ExifISOSpeedRatings[0], 200);
    EXPECT_EQ(p.ExifExifVersion, "0231");
    // -2/3 has no exact binary value, hence the comparison within 1e-12.
    EXPECT_NEAR(p.ExifExposureBiasValue, -2.0 / 3, 1e-12);
    EXPECT_EQ(p.ExifFlash, 16);
    EXPECT_DOUBLE_EQ(p.ExifFocalLength, 50);
    EXPECT_EQ(p.ExifMakerNote, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(p.ExifUserCommentCode, "ASCII");
    EXPECT_EQ(p.ExifUserComment, "hello");
    EXPECT_EQ(p.ExifWhiteBalance, 0);
    EXPECT_EQ(p.ExifContrast, 1);
    EXPECT_EQ(p.ExifDigitalZoomRatio, 0);
    EXPECT_EQ(p.ExifExposureMode, -1); // absent
    EXPECT_EQ(p.ExifGPSVersionID, "2.2.0.0");
    EXPECT_EQ(p.ExifGPSLatitudeRef, "N");
    // The third element is the seconds, 2975/100.
    EXPECT_DOUBLE_EQ(p.ExifGPSLatitude[2], 29.75);
    EXPECT_DOUBLE_EQ(p.ExifGPSLongitude[1], 21);
    EXPECT_EQ(p.ExifGPSAltitudeRef, 1);
    EXPECT_EQ(p.ExifGPSAltitude, 35);
    EXPECT_EQ(p.ExifGPSDateStamp, "2024:05:01");
    ASSERT_NE(p.ExifThumbnail(), nullptr);
    EXPECT_EQ(p.ExifThumbnail()->Width(), 16);
    EXPECT_EQ(p.ExifThumbnail()->Height(), 12);
    // The gradient of the thumbnail: red grows to the right.
    EXPECT_GT(p.ExifThumbnail()->GetRGB(14, 6).r, p.ExifThumbnail()->GetRGB(1, 6).r + 100);
}

TEST_F(Exif, JpegKeepsItsCameraDataThroughAStampAndASave) {
    TIEImageIO io;
    io.LoadBuffer(JpegWithExif(ExifBlockOf(CameraExif())), iofJPEG);
    ASSERT_FALSE(io.AbortFlag);
    ASSERT_TRUE(io.Params().HasExif);
    // An edited field shows that the segment is rebuilt, not copied.
    io.Params().ExifArtist = "Stamped";
    const auto before = ExifFields(io.Params());
    EXPECT_EQ(before.at("ExifMake"), "Vellinor Optics");
    EXPECT_EQ(before.at("ExifGPSLatitudeRef"), "N");
    TIEBitmap thumbnail;
    // A copy is kept because the reload builds a new object whose thumbnail must be compared with
    // this one.
    thumbnail.CopyFrom(*io.Params().ExifThumbnail());
    // The stamp: a bar across the picture.
    io.IEBitmap()->FillArea(4, 30, 60, 40, 0);
    const auto again = Reloaded(io, iofJPEG);
    ASSERT_FALSE(again->AbortFlag);
    ExpectSameFields(before, ExifFields(again->Params()));
    TIEBitmap* reloaded = again->Params().ExifThumbnail();
    ASSERT_NE(reloaded, nullptr);
    ASSERT_EQ(reloaded->Width(), thumbnail.Width());
    ASSERT_EQ(reloaded->Height(), thumbnail.Height());
    // The thumbnail goes through JPEG coding again, so its red values may drift. The mean absolute
    // difference per pixel must stay below 6, which for 16 x 12 means a total under 1152.
    double difference = 0;
    for (int y = 0; y < thumbnail.Height(); ++y)
        for (int x = 0; x < thumbnail.Width(); ++x)
            difference += std::abs(reloaded->GetRGB(x, y).r - thumbnail.GetRGB(x, y).r);
    EXPECT_LT(difference / (thumbnail.Width() * thumbnail.Height()), 6);
}

TEST_F(Exif, BuiltBlockStoresTheThumbnailAsOldStyleJpeg) {
    TIOParamsVals p;
    p.HasExif = true;
    p.ExifMake = "M";
    // The block holds only Make and a 20 x 10 thumbnail.
    p.GetExifThumbnail().Setup(20, 10, ie24RGB);
    const std::vector<uint8_t> block = BuildExifBlock(p);
    ASSERT_TRUE(IsExifBlock(block));
    // The block without its six-byte header is read as a TIFF stream starting at offset 0.
    TMemoryStream tiff(std::vector<uint8_t>(block.begin() + 6, block.end()));
    TTiffHeader header;
    ASSERT_TRUE(ReadTiffHeader(tiff, 0, header));
    TTiffDirectory thumbnail;
    // Directory index 1 is the thumbnail directory.
    ASSERT_TRUE(WalkTiffDirectories(tiff, 0, header, 1, thumbnail).Found);
    EXPECT_EQ(thumbnail.Int(259, 0), 6);
    const int64_t at = thumbnail.Int(513, 0);
    // The thumbnail data must be over 100 bytes, more than a bare pair of markers.
    ASSERT_GT(thumbnail.Int(514, 0), 100);
    // Offset 513 counts from the TIFF data, so it sits at 6 + at in the block, where FF D8, the
    // JPEG start of image, must be found.
    EXPECT_EQ(block[6 + at], 0xFF);
    EXPECT_EQ(block[7 + at], 0xD8);
}

TEST_F(Exif, ResolutionGoesBeforeTheJfifDensity) {
    TIEImageIO io;
    io.LoadBuffer(JpegWithExif(ExifBlockOf(CameraExif()), 300), iofJPEG);
    // JFIF says 300 dpi, but the EXIF value of 72 wins.
    EXPECT_EQ(io.Params().ResolutionX(), 72);
    // A block without resolution leaves the density alone.
    TTiffBuilder b;
    b.Ascii(271, "Make only");
    TIEImageIO other;
    other.LoadBuffer(JpegWithExif(ExifBlockOf(b.Bytes()), 300), iofJPEG);
    EXPECT_TRUE(other.Params().HasExif);
    EXPECT_EQ(other.Params().ResolutionX(), 300);
}

TEST_F(Exif, TiffFilesCarryTheExifAndGpsDirectories) {
    TIEImageIO io;
    io.LoadBuffer(JpegWithExif(ExifBlockOf(CameraExif())), iofJPEG);
    const auto before = ExifFields(io.Params());
    // TIFF compression 5 is LZW.
    io.Params().TiffCompression = 5;
    const auto again = Reloaded(io, iofTIFF);
    ASSERT_FALSE(again->AbortFlag);
    auto after = ExifFields(again->Params());
    // A TIFF page has no EXIF thumbnail.
    after["ExifThumbnail"] = before.at("ExifThumbnail");
    ExpectSameFields(before, after);
}

// Values that are 0 and still mean something: GPSAltitudeRef 0 (above sea
// level) and the IPTC record version 4 of today's files go through a TIFF.
TEST_F(Exif, ZeroAltitudeReferenceAndTheIptcRecordVersionSurviveATiff) {
    TIEImageIO io;
    io.IEBitmap()->Setup(8, 8, ie24RGB);
    TIOParamsVals& p = io.Params();
    p.HasExif = true;
    // Altitude reference 0 means above sea level and must be kept as a value. Only -1 marks it
    // absent.
    p.ExifGPSAltitudeRef = 0;
    p.ExifGPSAltitude = 120;
    p.IptcInfo.Add(2, 0, {0, 4});
    // Dataset 116 is added too, so record 2 holds more than the version alone.
    p.IptcInfo.Add(2, 116, {'(', 'c', ')'});
    const auto again = Reloaded(io, iofTIFF);
    ASSERT_FALSE(again->AbortFlag);
    EXPECT_EQ(again->Params().ExifGPSAltitudeRef, 0);
    EXPECT_DOUBLE_EQ(again->Params().ExifGPSAltitude, 120);
    bool version = false;
    // The dataset 0 item must appear with its two bytes unchanged.
    for (const auto& item : again->Params().IptcInfo.Items())
        if (item.Record == 2 && item.Dataset == 0) {
            version = true;
            EXPECT_EQ(item.Data, (std::vector<uint8_t>{0, 4}));
        }
    EXPECT_TRUE(version);
    // Absent, the reference stays absent.
    TIEImageIO none;
    none.LoadBuffer(JpegWithExif(ExifBlockOf(CameraExif())), iofJPEG);
    // This overrides the 1 that the loaded block held, and the TIFF round trip must return -1.
    none.Params().ExifGPSAltitudeRef = -1;
    EXPECT_EQ(Reloaded(none, iofTIFF)->Params().ExifGPSAltitudeRef, -1);
}

// Every field of the group, none at its default.
void FillEveryExifField(TIOExifFields& e) {
    // Every value differs from the empty state, where integers are -1 and strings are empty, so a
    // field lost in build or parse shows up as a difference.
    e.HasExif = true;
    e.ExifImageDescription = "description";
    e.ExifMake = "make";
    e.ExifModel = "model";
    e.ExifOrientation = 5;
    e.ExifResolutionX = 300;
    e.ExifResolutionY = 240;
    e.ExifResolutionUnit = 2;
    e.ExifSoftware = "software";
    e.ExifDateTime = "2024:01:02 03:04:05";
    e.ExifArtist = "artist";
    e.ExifWhitePoint = {0.3127, 0.329};
    e.ExifPrimaryChromaticities = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
    e.ExifYCbCrCoefficients = {0.299, 0.587, 0.114};
    e.ExifYCbCrPositioning = 2;
    e.ExifReferenceBlackWhite = {0, 255, 128, 255, 128, 255};
    e.ExifCopyright = "copyright";
    e.ExifRating = 4;
    e.ExifXPTitle = "title \xC3\xA9";
    e.ExifXPComment = "comment";
    e.ExifXPAuthor = "author";
    e.ExifXPKeywords = "a;b";
    e.ExifXPSubject = "subject";
    e.ExifExposureTime = 0.008;
    e.ExifFNumber = 5.6;
    e.ExifExposureProgram = 3;
    e.ExifISOSpeedRatings = {400, 800};
    e.ExifExifVersion = "0230";
    e.ExifDateTimeOriginal = "2024:01:02 03:04:06";
    e.ExifDateTimeDigitized = "2024:01:02 03:04:07";
    e.ExifCompressedBitsPerPixel = 4;
    // The negative values go through signed rationals.
    e.ExifShutterSpeedValue = -1.25;
    e.ExifApertureValue = 4.97;
    e.ExifBrightnessValue = -0.75;
    e.ExifExposureBiasValue = 0.333333;
    e.ExifMaxApertureValue = 2.97;
    e.ExifSubjectDistance = 3.5;
    e.ExifMeteringMode = 5;
    e.ExifLightSource = 10;
    e.ExifFlash = 25;
    e.ExifFocalLength = 35.5;
    e.ExifMakerNote = {9, 8, 7, 0, 6};
    e.ExifUserCommentCode = "ASCII";
    e.ExifUserComment = "user comment";
    e.ExifSubsecTime = "12";
    e.ExifSubsecTimeOriginal = "34";
    e.ExifSubsecTimeDigitized = "56";
    e.ExifFlashPixVersion = "0100";
    e.ExifColorSpace = 1;
    e.ExifPixelXDimension = 6000;
    e.ExifPixelYDimension = 4000;
    e.ExifRelatedSoundFile = "SND00001.WAV";
    e.ExifFocalPlaneXResolution = 5000.5;
    e.ExifFocalPlaneYResolution = 5001.5;
    e.ExifFocalPlaneResolutionUnit = 3;
    e.ExifExposureIndex = 200;
    e.ExifSensingMethod = 2;
    e.ExifFileSource = 3;
    e.ExifSceneType = 1;
    e.ExifExposureMode = 1;
    e.ExifWhiteBalance = 1;
    e.ExifDigitalZoomRatio = 1.5;
    e.ExifFocalLengthIn35mmFilm = 52;
    e.ExifSceneCaptureType = 2;
    e.ExifGainControl = 1;
    e.ExifContrast = 2;
    e.ExifSaturation = 1;
    e.ExifSharpness = 2;
    e.ExifSubjectDistanceRange = 3;
    e.ExifImageUniqueID = "0123456789abcdef";
    e.ExifGPSVersionID = "2.3.0.0";
    e.ExifGPSLatitudeRef = "S";
    e.ExifGPSLatitude = {33, 51, 54.5};
    e.ExifGPSLongitudeRef = "W";
    e.ExifGPSLongitude = {70, 40, 12.25};
    e.ExifGPSAltitudeRef = 1;
    e.ExifGPSAltitude = 12.5;
    e.ExifGPSTimeStamp = {13, 14, 15.5};
    e.ExifGPSSatellites = "7";
    e.ExifGPSStatus = "A";
    e.ExifGPSMeasureMode = "3";
    e.ExifGPSDOP = 1.2;
    e.ExifGPSSpeedRef = "K";
    e.ExifGPSSpeed = 88.5;
    e.ExifGPSTrackRef = "T";
    e.ExifGPSTrack = 181.5;
    e.ExifGPSImgDirectionRef = "M";
    e.ExifGPSImgDirection = 90.25;
    e.ExifGPSMapDatum = "WGS-84";
    e.ExifGPSDestLatitudeRef = "N";
    e.ExifGPSDestLatitude = {1, 2, 3};
    e.ExifGPSDestLongitudeRef = "E";
    e.ExifGPSDestLongitude = {4, 5, 6};
    e.ExifGPSDestBearingRef = "T";
    e.ExifGPSDestBearing = 45.5;
    e.ExifGPSDestDistanceRef = "K";
    e.ExifGPSDestDistance = 10.75;
    e.ExifGPSDateStamp = "2024:01:02";
}

// The writer and the reader share one tag table: a field missing from either
// side, or stored with the wrong type, shows up here.
TEST_F(Exif, EveryFieldSurvivesBuildAndParse) {
    TIOParamsVals p;
    FillEveryExifField(p);
    // A 24 x 16 filled thumbnail rides along in the block.
    p.GetExifThumbnail().Setup(24, 16, ie24RGB);
    p.GetExifThumbnail().FillAll(0x336699);
    const auto before = ExifFields(p);
    const std::vector<uint8_t> block = BuildExifBlock(p);
    ASSERT_TRUE(IsExifBlock(block));

    TIOParamsVals again;
    ASSERT_TRUE(ParseExifBlock(block, again));
    // The thumbnail's directory has no orientation of its own: not turned.
    EXPECT_EQ(again.ExifThumbnail()->Width(), 24);
    ExpectSameFields(before, ExifFields(again));
    // The resolutions 300 and 240 also become the picture's own resolution.
    EXPECT_EQ(again.ResolutionX(), 300);
    EXPECT_EQ(again.ResolutionY(), 240);

    // Integer fields at -1 and empty strings write no tag at all.
    TIOParamsVals empty;
    empty.HasExif = true;
    // What a directory without the two tags means.
    empty.ExifOrientation = 1;
    empty.ExifResolutionUnit = 2;
    TIOParamsVals parsed;
    ASSERT_TRUE(ParseExifBlock(BuildExifBlock(empty), parsed));
    ExpectSameFields(ExifFields(empty), ExifFields(parsed));
}

// A JPEG keeps IPTC, XMP and the profile in segments of their own: the EXIF
// block holds none of them, so a large profile does not push it past what an
// APP1 segment can hold, and the picture still saves.
TEST_F(Exif, BlockHoldsTheExifGroupAloneAndFitsItsSegment) {
    TIEImageIO io;
    io.LoadBuffer(JpegWithExif(ExifBlockOf(CameraExif())), iofJPEG);
    ASSERT_TRUE(io.Params().HasExif);
    // 30000 bytes of XMP, 20000 of IPTC and 200000 of ICC profile together exceed one segment many
    // times over.
    io.Params().XmpPacket = std::string(30000, 'x');
    io.Params().IptcInfo.Add(2, 120, std::vector<uint8_t>(20000, 'c'));
    io.Params().GetInputIcc().Raw.assign(200000, 7);

    const std::vector<uint8_t> block = BuildExifBlock(io.Params());
    ASSERT_TRUE(IsExifBlock(block));
    // 65533 is the 65535 that a segment length can state, minus the two bytes of the length
    // itself.
    EXPECT_LE(block.size(), 65533u);
    TMemoryStream tiff(std::vector<uint8_t>(block.begin() + 6, block.end()));
    TTiffHeader header;
    ASSERT_TRUE(ReadTiffHeader(tiff, 0, header));
    TTiffDirectory first;
    ASSERT_TRUE(WalkTiffDirectories(tiff, 0, header, 0, first).Found);
    // 700 (XMP), 33723 (IPTC) and 34675 (ICC profile) must be absent from the first directory,
    // while the EXIF pointer 34665 must be present.
    for (uint16_t tag : {700, 33723, 34675})
        EXPECT_FALSE(first.Has(tag)) << tag;
    EXPECT_TRUE(first.Has(34665));

    TMemoryStream saved;
    // The full save must still succeed, and the Make and the 16-wide thumbnail must come back.
    io.SaveStreamByFormat(saved, iofJPEG);
    ASSERT_FALSE(io.AbortFlag);
    TIEImageIO again;
    again.LoadBuffer(saved.Data(), iofJPEG);
    ASSERT_FALSE(again.AbortFlag);
    EXPECT_EQ(again.Params().ExifMake, "Vellinor Optics");
    ASSERT_NE(again.Params().ExifThumbnail(), nullptr);
    EXPECT_EQ(again.Params().ExifThumbnail()->Width(), 16);
}

// A thumbnail whose JPEG would not fit in the segment is left out; the
// fields stay.
TEST_F(Exif, ThumbnailTooLargeForTheSegmentIsLeftOut) {
    TIOParamsVals p;
    p.HasExif = true;
    p.ExifModel = "Model";
    TIEBitmap& thumbnail = p.GetExifThumbnail();
    thumbnail.Setup(400, 400, ie24RGB);
    uint32_t noise = 12345;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            // This linear congruential step fills the 400 x 400 pixels with noise, which leaves
            // JPEG little to compress, so the thumbnail's JPEG is large.
            noise = noise * 1103515245u + 12345u;
            thumbnail.SetRGB(x, y,
                             TRGB{static_cast<uint8_t>(noise >> 24),
                                  static_cast<uint8_t>(noise >> 16),
                                  static_cast<uint8_t>(noise >> 8)});
        }
    const std::vector<uint8_t> block = BuildExifBlock(p);
    ASSERT_TRUE(IsExifBlock(block));
    EXPECT_LE(block.size(), 65533u);
    TIOParamsVals parsed;
    ASSERT_TRUE(ParseExifBlock(block, parsed));
    EXPECT_EQ(parsed.ExifModel, "Model");
    // Either no thumbnail or an empty one is accepted.
    EXPECT_TRUE(parsed.ExifThumbnail() == nullptr || parsed.ExifThumbnail()->IsVoid());
}

TEST(ExifRational, DenominatorShrinksUntilTheNumeratorFits) {
    struct TCase {
        double Value;
        uint32_t Numerator, Denominator;
    };
    // 0.5 and 1/3 keep the starting denominator 1000000. 2147.49 × 1000000 = 2147490000 is above
    // 2147483647, and the expected pair drops to 100000, giving 214749000. 5e9 exceeds 4294967295,
    // the largest uint32, even over 1, and that largest value is the expected numerator. 0 gives
    // 0/1.
    for (int caseIndex = 0;
         const TCase& c : {TCase{0.5, 500000, 1000000}, TCase{1.0 / 3, 333333, 1000000},
                           TCase{2147.49, 214749000, 100000}, TCase{72, 72000000, 1000000},
                           TCase{0, 0, 1}, TCase{5e9, 4294967295u, 1}}) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        uint32_t n = 0, d = 0;
        DoubleToRational(c.Value, n, d);
        EXPECT_EQ(n, c.Numerator) << c.Value;
        EXPECT_EQ(d, c.Denominator) << c.Value;
    }
    int32_t n = 0, d = 0;
    // -2/3 × 1000000 = -666666.67, and the expected numerator is the nearest integer, -666667.
    DoubleToSignedRational(-2.0 / 3, n, d);
    EXPECT_EQ(n, -666667);
    EXPECT_EQ(d, 1000000);
}

TEST_F(Exif, CorpusPhotoHasItsThumbnail) {
    const std::filesystem::path file =
        std::filesystem::path(VELLINOR_CORPUS_DIR) / "jpeg" / "flower2.jpg";
    // The test is skipped, not failed, when the file is absent.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus";
    TIEImageIO io;
    // With thumbnail-only set, the bitmap that loads is expected to be 160 x 120.
    io.Params().SetThumbnailOnly(true);
    io.LoadFile(file.string());
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_EQ(io.IEBitmap()->Width(), 160);
    EXPECT_EQ(io.IEBitmap()->Height(), 120);
}

} // namespace
} // namespace vellinor
