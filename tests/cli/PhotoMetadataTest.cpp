// What a photo carries beyond its pixels goes through `vellinor-cli stamp`:
// a JPEG with EXIF (camera, lens, date, GPS), an ICC profile and XMP,
// stamped to JPEG, TIFF and PNG, keeps each of them, as Pillow reads them.

#include "cli/CliTest.h"
#include "image/TIEBitmap.h"
#include "io/IOMetadata.h"
#include "io/TIEImageIO.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Builds photos that carry metadata, runs the stamp and convert commands on them, and checks the
// results either by loading them back or with outside readers: a Python probe under Pillow,
// exiftool and ImageMagick, each run through std::system with its output captured in a file in the
// test folder. Photo writes the source JPEG with whatever fields a test puts in its record.
// Pillow, Output and Warnings run a tool and hand back its text for substring checks. The helper
// files have fixed names in the folder, so each call overwrites the last one and calls must run
// one at a time. A test skips when a tool it needs is missing.
constexpr const char* kPython = "/usr/bin/python3";
// The dc:source value "vellinor-test" is the marker the probe looks for, wherever a format keeps
// its XMP.
constexpr const char* kXmp =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:source=\"vellinor-test\"/>"
    "</rdf:RDF></x:xmpmeta>";

// `command -v` exits with 0 only when exiftool is found on the PATH.
bool HaveExiftool() {
    return std::system("command -v exiftool >/dev/null 2>&1") == 0;
}

// ImageCms is required as well as PIL because the ICC tests have Pillow create the sRGB profile.
bool HavePillow() {
    return fs::exists(kPython) &&
           std::system((std::string(kPython) + " -c 'import PIL.ImageCms' 2>/dev/null").c_str()) ==
               0;
}

class PhotoMetadataTest : public TCliTest {
protected:
    // Pillow's answer to a script about one file: its standard output.
    std::string Pillow(const std::string& script, const std::string& file) {
        // Each call rewrites probe.py and probe.txt. A failing script still returns its text, with
        // its error output merged in, so the caller's substring checks fail and show why.
        const fs::path py = folder / "probe.py";
        std::ofstream(py) << script;
        const fs::path out = folder / "probe.txt";
        const std::string command = std::string(kPython) + " " + Quoted(py.string()) + " " +
                                    Quoted(file) + " > " + Quoted(out.string()) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadText(out);
        return ReadText(out);
    }

    // A shell command's standard output (its status checked).
    std::string Output(const std::string& command) {
        const fs::path out = folder / "command.txt";
        // Standard error is merged into the same file, so a caller that parses the text, such as
        // Warnings or the size read in the camera test, also sees any message the tool prints
        // there.
        EXPECT_EQ(std::system((command + " > " + Quoted(out.string()) + " 2>&1").c_str()), 0)
            << command << "\n"
            << ReadText(out);
        return ReadText(out);
    }

    // exiftool's validation warnings of a file (after its count), one a line.
    std::set<std::string> Warnings(const std::string& file) {
        std::set<std::string> warnings;
        std::istringstream lines(Output("exiftool -validate -warning -a -s3 " + Quoted(file)));
        std::string line;
        // The summary line is skipped so that only the warnings themselves are compared. A set
        // also ignores their order and any repeats.
        std::getline(lines, line); // "OK" or "3 Warnings (1 minor)"
        while (std::getline(lines, line))
            warnings.insert(line);
        return warnings;
    }

    // A 480 x 320 JPEG photo whose record first takes what describe adds.
    std::string Photo(const std::function<void(TIOParamsVals&)>& describe) {
        // Every call writes to photo.jpg, so a test keeps only the last photo it builds.
        const std::string path = (folder / "photo.jpg").string();
        TIEImageIO io;
        io.IEBitmap()->Setup(480, 320, ie24RGB);
        io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(MakeRGB(90, 120, 160))));
        // HasExif is set before describe runs, so the fields describe fills in are written in an
        // EXIF record.
        io.Params().HasExif = true;
        describe(io.Params());
        io.SaveFile(path);
        EXPECT_FALSE(io.AbortFlag);
        return path;
    }
};

TEST_F(PhotoMetadataTest, ExifIccAndXmpSurviveStampingToJpegTiffAndPng) {
    if (!HavePillow()) GTEST_SKIP() << "Pillow with ImageCms is not installed";
    // Pillow writes an sRGB profile to srgb.icc, and its bytes become the photo's embedded
    // profile.
    const fs::path icc = folder / "srgb.icc";
    Pillow("import sys\nfrom PIL import ImageCms\n"
           "open(sys.argv[1], 'wb').write(ImageCms.ImageCmsProfile("
           "ImageCms.createProfile('sRGB')).tobytes())\n",
           icc.string());
    const std::string profile = ReadText(icc);
    // An ICC profile begins with a 128-byte header, so anything this short means the probe did not
    // write a profile.
    ASSERT_GT(profile.size(), 128u);

    const std::string source = Photo([&](TIOParamsVals& p) {
        p.ExifMake = "Vellinor Optics";
        p.ExifModel = "Test Camera X100";
        p.ExifLensModel = "Test Lens 50mm";
        p.ExifDateTimeOriginal = "2024:05:06 07:08:09";
        p.ExifGPSLatitudeRef = "N";
        p.ExifGPSLatitude = {59, 20, 0};
        p.XmpPacket = kXmp;
        p.GetInputIcc().Raw.assign(profile.begin(), profile.end());
    });
    // Each line is printed under a label that the expectations below match. The XMP is looked for
    // in three places: Pillow's info key, a JPEG APP segment that starts with the XMP namespace,
    // and a TIFF's tag_v2 entry.
    const std::string probe =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "exif = im.getexif()\n"
        "print('model=' + str(exif.get(0x0110)))\n"
        "print('lens=' + str(exif.get_ifd(0x8769).get(0xA434)))\n"
        "print('date=' + str(exif.get_ifd(0x8769).get(0x9003)))\n"
        "print('gps=' + str(exif.get_ifd(0x8825).get(1)))\n"
        "print('icc=' + str(len(im.info.get('icc_profile') or b'')))\n"
        "xmp = im.info.get('XML:com.adobe.xmp') or ''\n"
        "if not xmp and hasattr(im, 'applist'):\n"
        "    for name, data in im.applist:\n"
        "        if data.startswith(b'http://ns.adobe.com/xap/1.0/'): xmp = "
        "data.decode('latin-1')\n"
        "if not xmp and hasattr(im, 'tag_v2'):\n"
        "    raw = im.tag_v2.get(700)\n"
        "    xmp = raw.decode('latin-1') if isinstance(raw, bytes) else str(raw or '')\n"
        "print('xmp=' + str('vellinor-test' in xmp))\n";
    for (const char* extension : {".jpg", ".tif", ".png"}) {
        SCOPED_TRACE(extension);
        const std::string out = (folder / (std::string("stamped") + extension)).string();
        const TRun run = Run({"stamp", source, "-o", out});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string seen = Pillow(probe, out);
        const std::string expectations[] = {"model=Test Camera X100",
                                            "lens=Test Lens 50mm",
                                            "date=2024:05:06 07:08:09",
                                            "gps=N",
                                            "icc=" + std::to_string(profile.size()),
                                            "xmp=True"};
        for (const std::string& expected : expectations)
            EXPECT_NE(seen.find(expected), std::string::npos)
                << extension << ": " << expected << " not in\n"
                << seen;
    }
}

TEST_F(PhotoMetadataTest, WithAFrameTheExifSizeAndThumbnailFollowThePicture) {
    if (!HavePillow()) GTEST_SKIP() << "Pillow is not installed";
    // The EXIF size states the unframed 480 x 320, and the 120 x 80 thumbnail is left black, so
    // both must be rewritten for the checks to pass.
    const std::string source = Photo([](TIOParamsVals& p) {
        p.ExifModel = "Test Camera X100";
        p.ExifPixelXDimension = 480;
        p.ExifPixelYDimension = 320;
        p.GetExifThumbnail().Setup(120, 80, ie24RGB);
    });
    const std::string probe = "import sys\n"
                              "from PIL import Image\n"
                              "exif = Image.open(sys.argv[1]).getexif().get_ifd(0x8769)\n"
                              "print('size=%s x %s' % (exif.get(0xA002), exif.get(0xA003)))\n";
    // With 64 pixels on each side, 480 + 128 = 608 and 320 + 128 = 448.
    for (const char* extension : {".jpg", ".png"}) {
        SCOPED_TRACE(extension);
        const std::string out = (folder / (std::string("framed") + extension)).string();
        const TRun run = Run({"stamp", source, "-o", out, "--frame"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        // 64 pixels on every side: a fifth of the shorter side.
        EXPECT_NE(Pillow(probe, out).find("size=608 x 448"), std::string::npos) << extension;
    }
    // framed.jpg is the file from the first pass of the loop; the PNG pass writes framed.png, so
    // it stays on disk.
    TIEImageIO framed;
    framed.LoadFile((folder / "framed.jpg").string());
    ASSERT_FALSE(framed.AbortFlag);
    const TIEBitmap* thumbnail = framed.Params().ExifThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Width(), 120); // the old longer side
    EXPECT_EQ(thumbnail->Height(), 88); // the framed picture's aspect, 608:448
    // The thumbnail shows the new picture (the old one was black).
    const TRGB middle = const_cast<TIEBitmap*>(thumbnail)->GetRGB(60, 44);
    EXPECT_NEAR(middle.r, 90, 12);
    // A tolerance of 12 leaves room for the JPEG coding of the thumbnail.
    EXPECT_NEAR(middle.g, 120, 12);
    EXPECT_NEAR(middle.b, 160, 12);
}

TEST_F(PhotoMetadataTest, AThumbnailFarSmallerThanThePictureShowsItsHalves) {
    // Eight times the old thumbnail's side and more: made from the picture's
    // eighth. Red left, blue right; the old thumbnail was black.
    const std::string source = (folder / "halves.jpg").string();
    {
        TIEImageIO io;
        io.IEBitmap()->Setup(480, 320, ie24RGB);
        // Exactly half is red: 240 of the 480 columns.
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x)
                io.IEBitmap()->SetRGB(x, y, x < 240 ? MakeRGB(200, 30, 40) : MakeRGB(20, 50, 210));
        io.Params().HasExif = true;
        // The 40 x 27 thumbnail keeps nearly the picture's 3:2 aspect, and 480 is twelve times its
        // width.
        io.Params().GetExifThumbnail().Setup(40, 27, ie24RGB);
        io.SaveFile(source);
        ASSERT_FALSE(io.AbortFlag);
    }
    const std::string out = (folder / "again.jpg").string();
    // Only convert with --reencode is run here, so the test needs neither Pillow nor exiftool.
    const TRun run = Run({"convert", source, out, "--reencode"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    TIEImageIO again;
    again.LoadFile(out);
    ASSERT_FALSE(again.AbortFlag);
    TIEBitmap* thumbnail = again.Params().ExifThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_EQ(thumbnail->Width(), 40);
    ASSERT_EQ(thumbnail->Height(), 27);
    const struct {
        int X;
        TRGB Colour;
    } samples[] = {{3, MakeRGB(200, 30, 40)}, {36, MakeRGB(20, 50, 210)}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.X);
        const TRGB c = thumbnail->GetRGB(sample.X, 13);
        EXPECT_NEAR(c.r, sample.Colour.r, 16);
        EXPECT_NEAR(c.g, sample.Colour.g, 16);
        EXPECT_NEAR(c.b, sample.Colour.b, 16);
    }
}

TEST_F(PhotoMetadataTest, KeepingTheBlocksTheThumbnailShowsTheStampedPicture) {
    // The old thumbnail is grain, not the picture, and as many bytes as a
    // camera's (the new one is written in its place).
    const std::string source = Photo([](TIOParamsVals& p) {
        p.ExifModel = "Test Camera X100";
        TIEBitmap& old = p.GetExifThumbnail();
        old.Setup(120, 80, ie24RGB);
        // A fixed seed gives the same grain on every run. Noise compresses poorly, so the old
        // thumbnail takes about as many bytes as a camera's would.
        uint32_t seed = 7;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                seed = seed * 1664525u + 1013904223u;
                old.SetRGB(x, y, MakeRGB(seed >> 24, seed >> 16, seed >> 8));
            }
    });
    const std::string out = (folder / "stamped.jpg").string();
    // Three repeats of MARK make a mark wide enough to reach the thumbnail.
    const TRun run = Run({"stamp", source, "-o", out, "--text", "MARK MARK MARK"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // "blocks kept" on standard error shows this stamp took the path that keeps the JPEG's blocks.
    EXPECT_NE(run.Err.find("blocks kept"), std::string::npos) << run.Err;
    TIEImageIO stamped;
    stamped.LoadFile(out);
    ASSERT_FALSE(stamped.AbortFlag);
    EXPECT_EQ(stamped.Params().ExifModel, "Test Camera X100");
    TIEBitmap* thumbnail = stamped.Params().ExifThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_EQ(thumbnail->Width(), 120);
    ASSERT_EQ(thumbnail->Height(), 80);
    // The picture's colour, with the mark in the lower half only.
    auto marked = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const TRGB c = thumbnail->GetRGB(x, y);
                // The sum of the three channel differences is compared with 15, and the true or
                // false result adds 1 or 0 to the count.
                count += std::abs(c.r - 90) + std::abs(c.g - 120) + std::abs(c.b - 160) > 15;
            }
        return count;
    };
    // Rows 0 to 39 are the upper half of the 80-row thumbnail and must show only the ground
    // colour. The lower half must hold the mark.
    EXPECT_EQ(marked(0, 0, 120, 40), 0);
    EXPECT_GT(marked(0, 40, 120, 80), 0);
    const TRGB middle = thumbnail->GetRGB(60, 20);
    EXPECT_NEAR(middle.r, 90, 8);
    EXPECT_NEAR(middle.g, 120, 8);
    EXPECT_NEAR(middle.b, 160, 8);
}

// A camera's JPEG (EXIF with camera, lens, serial numbers, dates, GPS and a
// thumbnail; an ICC profile; XMP; IPTC) stamped to JPEG, TIFF, PNG, JPEG
// 2000, WebP, HEIC, AVIF and JPEG XL: exiftool finds each group again and no warning the photo did
// not have; with a frame the EXIF size and the thumbnail's aspect are the new picture's.
TEST_F(PhotoMetadataTest, ACameraPhotoKeepsEveryGroupAndExiftoolFindsNothingNew) {
    // ImageMagick is needed to draw the source picture and its thumbnail, and to read the
    // thumbnail's size back.
    if (!HaveExiftool() || !HavePillow() || std::system("command -v convert >/dev/null") != 0)
        GTEST_SKIP() << "exiftool, Pillow or ImageMagick is not installed";
    const std::string icc = (folder / "srgb.icc").string();
    Pillow("import sys\nfrom PIL import ImageCms\n"
           "open(sys.argv[1], 'wb').write(ImageCms.ImageCmsProfile("
           "ImageCms.createProfile('sRGB')).tobytes())\n",
           icc);
    const std::string source = (folder / "camera.jpg").string();
    const std::string thumbnail = (folder / "thumbnail.jpg").string();
    // plasma:fractal with seed 3 gives a busy picture that is the same on every run, like a real
    // photo's.
    Output("convert -size 640x480 plasma:fractal -seed 3 -quality 92 " + Quoted(source));
    Output("convert " + Quoted(source) + " -resize 160x120 -quality 80 " + Quoted(thumbnail));
    // A single exiftool call writes every group into the source. The `<=` form reads the thumbnail
    // and the profile from their files.
    Output("exiftool -q -overwrite_original -Make=Vellinor -Model='Test Camera X100' "
           "-SerialNumber=SN998877 -LensModel='Test Lens 50mm' -LensSerialNumber=LS42 "
           "-ExifVersion=0232 -DateTimeOriginal='2024:05:06 07:08:09' "
           "-ExifImageWidth=640 -ExifImageHeight=480 -GPSVersionID=2.3.0.0 "
           "-GPSLatitude=59.3 -GPSLatitudeRef=N -GPSLongitude=18.1 -GPSLongitudeRef=E "
           "-GPSProcessingMethod=GPS -XMP:Title=Harbour -IPTC:Keywords=vellinor "
           "-IPTC:By-line=Osterlind '-ThumbnailImage<=" +
           thumbnail + "' '-ICC_Profile<=" + icc + "' " + Quoted(source));
    // The warnings the source already has are allowed. Any warning that appears only after
    // stamping fails the test.
    const std::set<std::string> before = Warnings(source);
    // -s3 prints the values alone, one to a line. -f prints a dash for a missing tag, so the lines
    // keep their places. `GPSLatitude#` prints the number 59.3 rather than degrees and minutes.
    const std::string tags = "exiftool -s3 -f -Model -SerialNumber -LensModel -LensSerialNumber "
                             "-DateTimeOriginal -GPSLatitude# -ProfileDescription -XMP:Title "
                             "-IPTC:Keywords ";
    // Only the first six lines are compared. The profile, XMP and IPTC lines are checked by
    // search, because some formats lack them.
    const std::string expected = "Test Camera X100\nSN998877\nTest Lens 50mm\nLS42\n"
                                 "2024:05:06 07:08:09\n59.3\n";
    // What each format carries: JPEG 2000 the profile and XMP only; WebP,
    // HEIC, AVIF and JPEG XL no IPTC, and JPEG XL its profile in the code
    // stream, where exiftool does not look.
    const struct {
        const char* Extension;
        bool Exif, Iptc, ProfileSeen;
    } formats[] = {{".jpg", true, true, true},   {".tif", true, true, true},
                   {".png", true, true, true},   {".jp2", false, false, true},
                   {".webp", true, false, true}, {".heic", true, false, true},
                   {".avif", true, false, true}, {".jxl", true, false, false}};
    for (const auto& format : formats) {
        const char* extension = format.Extension;
        SCOPED_TRACE(extension);
        const std::string out = (folder / (std::string("stamped") + extension)).string();
        const TRun run = Run({"stamp", source, "-o", out});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string seen = Output(tags + Quoted(out));
        // The prefix comparison checks model, serial, lens, lens serial, date and latitude in that
        // order.
        if (format.Exif) EXPECT_EQ(seen.substr(0, expected.size()), expected) << seen;
        if (format.ProfileSeen) EXPECT_NE(seen.find("sRGB"), std::string::npos) << seen;
        // The XMP title is checked for every format, since each of them carries XMP.
        EXPECT_NE(seen.find("Harbour"), std::string::npos) << seen;
        if (format.Iptc) EXPECT_NE(seen.find("vellinor"), std::string::npos) << seen;
        for (const std::string& warning : Warnings(out))
            EXPECT_TRUE(before.count(warning)) << "new: " << warning;
    }
    for (const char* extension : {".jpg", ".png"}) {
        SCOPED_TRACE(std::string("framed ") + extension);
        const std::string out = (folder / (std::string("framed") + extension)).string();
        const TRun run = Run({"stamp", source, "-o", out, "--frame"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        // 800 x 640 is the 640 x 480 source with 80 pixels added on each side.
        EXPECT_EQ(Output("exiftool -s3 -ExifImageWidth -ExifImageHeight " + Quoted(out)),
                  "800\n640\n");
        const std::string small = (folder / "small.jpg").string();
        // -b writes the thumbnail's raw bytes to small.jpg, and identify then reads its width and
        // height.
        ASSERT_EQ(
            std::system(
                ("exiftool -b -ThumbnailImage " + Quoted(out) + " > " + Quoted(small)).c_str()),
            0);
        std::istringstream size(Output("identify -format '%w %h' " + Quoted(small)));
        int width = 0, height = 0;
        size >> width >> height;
        ASSERT_GT(height, 0);
        // 800 / 640 = 1.25. The tolerance of 0.02 allows for the thumbnail's rounding to whole
        // pixels.
        EXPECT_NEAR(double(width) / height, 800.0 / 640.0, 0.02);
        for (const std::string& warning : Warnings(out))
            EXPECT_TRUE(before.count(warning)) << "new: " << warning;
    }
}

} // namespace
} // namespace vellinor
