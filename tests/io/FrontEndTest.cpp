// The I/O front end: registry, detection, load and save skeletons, the
// temporary-file save, notifications, the view link, stream headers, the
// options dialog contract and the asynchronous mode.

#include "image/TIEBitmap.h"
#include "io/FormatDetection.h"
#include "io/FormatRegistry.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "platform/Stream.h"
#include "tests/io/bmp/BmpFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Builds a 2 x 1 BMP in the fixture's default 24-bit layout. The eight pixel bytes are one row:
// two blue-green-red triples (red, then green), then two zero bytes that pad the 6-byte row to a
// multiple of four. The ppm argument lets a test change the resolution field. The default 11811
// pixels per metre is 300 dpi, since 11811 / 39.37 ≈ 300.
std::vector<uint8_t> SmallBmp(int32_t ppm = 11811) {
    testing::TBmpFixture f;
    f.Width = 2;
    f.Height = 1;
    f.PixelsPerMetre = ppm;
    f.Pixels = {0, 0, 255, 0, 255, 0, 0, 0};
    return f.Bytes();
}

// Gives each instance its own folder under gtest's temporary directory, named by process id and a
// per-process counter, so neither two folders in one test nor parallel test processes collide. The
// destructor removes the folder and its contents, so files stay behind even when an ASSERT leaves
// the test early.
class TTempFolder {
public:
    TTempFolder() {
        fPath = fs::path(::testing::TempDir()) /
                ("vellinor_io_" + std::to_string(::getpid()) + "_" + std::to_string(fCounter++));
        fs::create_directories(fPath);
    }
    ~TTempFolder() { fs::remove_all(fPath); }
    // The unnamed ofstream is flushed and closed at the end of the full expression, so the file is
    // complete on disk before its path is returned. An existing file of that name is overwritten.
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = (fPath / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Only builds the name and creates nothing, for targets that must not exist before the code
    // under test runs.
    std::string Path(const std::string& name) const { return (fPath / name).string(); }
    // Counts direct entries only, which lets a test show that a save left no temporary file beside
    // its target.
    size_t EntryCount() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(fPath), {}));
    }

private:
    static inline int fCounter = 0;
    fs::path fPath;
};

// Reads the whole file as bytes. A missing file yields an empty vector because the failed stream
// gives no characters.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A registered (plug-in) format for the tests; removed again at the end.
struct TPluginFormat {
    // An id outside every id in the built-in list checked below, so it cannot shadow a built-in
    // format.
    static constexpr TIOFormatId kId = 1001;
    explicit TPluginFormat(TIEFileFormatInfo info) {
        info.FormatId = kId;
        RegisterFileFormat(std::move(info));
    }
    ~TPluginFormat() { UnregisterFileFormat(kId); }
};

TEST(FormatRegistry, RowsInRegistryOrder) {
    // Only built-in rows are compared, so a plug-in format still registered elsewhere does not
    // change the list.
    std::vector<TIOFormatId> ids;
    for (const TIEFileFormatInfo& info : FileFormats())
        if (info.IsBuiltIn) ids.push_back(info.FormatId);
    // The identifier table's order, then the codecs of new ids (WebP, HEIC,
    // AVIF, JPEG XL) in registration order.
    const std::vector<TIOFormatId> expected = {1,  2,  3,  4,  5,  6,  7,  8,  28, 9,
                                               10, 11, 12, 16, 13, 14, 17, 18, 19, 20,
                                               24, 25, 26, 27, 31, 29, 30, 32};
    // The order is the table's, not numeric: for example 28 comes between 8 and 9, and 16 between
    // 12 and 13.
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(FindFormatById(iofBMP)->Description, "Windows Bitmap");
    EXPECT_EQ(FindFormatById(iofBMP)->OptionsPages, ppgBmp);
    // These ids exist as format constants but have no registry row. Detection can still answer
    // iofAVI from content, as a case below shows.
    EXPECT_EQ(FindFormatById(iofAVI), nullptr);
    EXPECT_EQ(FindFormatById(iofBMPRAW), nullptr);
}

TEST(FormatRegistry, ExtensionLookup) {
    struct TCase {
        const char* Extension;
        TIOFormatId Expected;
    };
    // The cases show that the leading dot is optional and case does not matter. Only one dot is
    // dropped, so "..bmp" is unknown. An empty string or a lone dot finds nothing. "jp" and
    // "tiffx" show that a prefix or an extension of a listed entry does not match.
    const TCase cases[] = {
        {"jpg", iofJPEG}, {".JPG", iofJPEG}, {"JpE", iofJPEG},      {".g3f", iofTIFF},
        {"xif", iofTIFF}, {"rle", iofBMP},   {".dicom", iofDICOM},  {"j2c", iofJ2K},
        {"sr2", iofRAW},  {"pix", iofTGA},   {"jp", iofUnknown},    {"tiffx", iofUnknown},
        {"", iofUnknown}, {".", iofUnknown}, {"..bmp", iofUnknown}, {"avi", iofUnknown},
    };
    // A C++20 range-for with an init-statement keeps a case counter alongside the loop, so
    // SCOPED_TRACE can number each failure.
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        const TIEFileFormatInfo* info = FindFormatByExtension(c.Extension);
        // A null result is mapped to iofUnknown so every case compares the same way.
        EXPECT_EQ(info != nullptr ? info->FormatId : iofUnknown, c.Expected) << c.Extension;
    }
    {
        TIEFileFormatInfo info;
        info.Description = "Test";
        // The plug-in also claims BMP, to test which row wins when two rows list the same
        // extension.
        info.ExtensionList = "TST;BMP";
        TPluginFormat plugin(info);
        EXPECT_EQ(FindFormatByExtension(".tst")->FormatId, TPluginFormat::kId);
        // The first match in list order wins.
        EXPECT_EQ(FindFormatByExtension("bmp")->FormatId, iofBMP);
    }
    // The plug-in's destructor has run at the closing brace above, so its extension is gone.
    EXPECT_EQ(FindFormatByExtension("tst"), nullptr);
}

TEST(FormatDetection, ContentTestsInOrder) {
    // Puts the header text at the start and pads with zero bytes to the given size. Length matters
    // to detection: "GIF89a" is accepted at 14 bytes but not at 13, and "BM" at 15 but not at 14.
    auto bytes = [](std::string head, size_t size) {
        std::vector<uint8_t> b(head.begin(), head.end());
        b.resize(size, 0);
        return b;
    };
    // "RIFF" sits at offset 0 and "AVI " at offset 8 of 20 bytes. copy_n copies four characters,
    // so the literal's terminator is not written.
    auto riff = bytes("RIFF", 20);
    std::copy_n("AVI ", 4, riff.begin() + 8);
    // Has no text signature at all, only its first two bytes set, to reach the content test that
    // works from those bytes.
    auto pcx = bytes("", 200);
    pcx[0] = 10;
    pcx[1] = 5;
    struct TCase {
        std::vector<uint8_t> Bytes;
        TIOFormatId Expected;
    };
    // The std::string constructor with an explicit length of 13 is needed because the literal
    // contains NUL bytes; without it, construction would stop at the first one.
    const TCase cases[] = {
        {bytes(std::string("JFIF\0\0\0\0\4\0\0\0x", 13), 13), iofJPEG},
        {bytes("GIF89a", 14), iofGIF},
        {bytes("GIF89a", 13), iofUnknown}, // too short
        {bytes("PCX2", 13), iofPCX},
        {bytes("PCX", 5), iofPCX},
        {bytes("BM", 15), iofBMP},
        {bytes("BM", 14), iofUnknown},
        {pcx, iofPCX},
        {bytes("TIFF", 13), iofTIFF},
        {riff, iofAVI},
        {bytes("nothing at all", 40), iofUnknown},
    };
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TSpanStream stream{std::span<const uint8_t>(c.Bytes)};
        // Detection starts at the current position, so the test rewinds to make each case begin at
        // byte 0.
        stream.SetPosition(0);
        EXPECT_EQ(DetectStreamFormat(stream), c.Expected)
            << std::string(c.Bytes.begin(), c.Bytes.begin() + 4);
        // Detection must leave the stream where it found it, so that a reader called afterwards
        // starts at the header.
        EXPECT_EQ(stream.Position(), 0);
    }
    // A registered format's probe runs after every built-in test.
    TIEFileFormatInfo info;
    info.ExtensionList = "TST";
    info.ProbeProc = [](TStream& s) {
        char c = 0;
        return s.Read(&c, 1) == 1 && c == 'n';
    };
    TPluginFormat plugin(info);
    auto other = bytes("nothing at all", 40);
    TSpanStream stream{std::span<const uint8_t>(other)};
    EXPECT_EQ(DetectStreamFormat(stream), TPluginFormat::kId);
    auto bmp = bytes("BM", 40);
    TSpanStream bmpStream{std::span<const uint8_t>(bmp)};
    // "BM" does not pass the probe, so this shows that the built-in answer is still given while a
    // plug-in is registered.
    EXPECT_EQ(DetectStreamFormat(bmpStream), iofBMP);
}

// With true, the extension must agree with the content: a BMP named .jpg is detected only with
// false, and a file with no extension fails with true. A missing file and an empty name both give
// iofUnknown instead of throwing.
TEST(FormatDetection, FileDetectionChecksTheExtension) {
    TTempFolder folder;
    const std::string asBmp = folder.File("a.bmp", SmallBmp());
    const std::string asJpg = folder.File("a.jpg", SmallBmp());
    const std::string noExt = folder.File("a", SmallBmp());
    EXPECT_EQ(DetectFileFormat(asBmp, true), iofBMP);
    EXPECT_EQ(DetectFileFormat(asJpg, false), iofBMP);
    EXPECT_EQ(DetectFileFormat(asJpg, true), iofUnknown);
    EXPECT_EQ(DetectFileFormat(noExt, true), iofUnknown);
    EXPECT_EQ(DetectFileFormat(folder.Path("missing.bmp"), false), iofUnknown);
    EXPECT_EQ(DetectFileFormat("", false), iofUnknown);
}

TEST(TIOParamsVals, DefaultsAndFrameIndexPropagation) {
    TIEImageIO io;
    TIOParamsVals& p = io.Params();
    EXPECT_EQ(p.JpegQuality, 80);
    EXPECT_EQ(p.PngCompression, 5);
    EXPECT_EQ(p.TiffCompression, 0);
    EXPECT_EQ(p.PcxCompression, 1);
    EXPECT_EQ(p.GifVersion, "GIF89a");
    EXPECT_EQ(p.J2000Rate, 1.0);
    EXPECT_EQ(p.ResolutionX(), 300);
    EXPECT_EQ(p.ResolutionY(), 300);
    EXPECT_EQ(p.BmpVersion, 1);
    EXPECT_EQ(p.TiffPageNumber, -1);
    EXPECT_EQ(p.GifDisposal, 2);
    EXPECT_EQ(p.IcoSizes[0].Width, 64);
    EXPECT_EQ(p.IcoBitCounts[0], 8);
    EXPECT_EQ(p.PsTitle, "No Title");
    EXPECT_EQ(p.ExifExposureMode, -1);
    // One call sets the frame index of every multi-frame format (TIFF, GIF, ICO), so callers need
    // not know which format will read the file.
    p.SetFrameIndex(2);
    EXPECT_EQ(p.TiffFrameIndex, 2);
    EXPECT_EQ(p.GifFrameIndex, 2);
    EXPECT_EQ(p.IcoFrameIndex, 2);
    p.SetFrameCount(3);
    EXPECT_EQ(p.TiffFrameCount, 3);
    p.SetOrientation(6);
    EXPECT_EQ(p.ExifOrientation, 6);
    // The EXIF field keeps the exact 72.5, while ResolutionX() gives the truncated integer 72.
    p.SetResolutionX(72.5);
    EXPECT_EQ(p.ResolutionX(), 72);
    EXPECT_EQ(p.ExifResolutionX, 72.5);
}

TEST(TIOParamsVals, ResetInfoKeepsSettingsAndLoadingClearsMetadata) {
    TIEImageIO io;
    TIOParamsVals& p = io.Params();
    // Settings and metadata are both set before the load, so the assertions can tell which kind
    // the load resets.
    p.JpegQuality = 55;
    p.Markers.Add(0xE1, {1, 2, 3});
    p.HasExif = true;
    p.ExifMake = "camera";
    p.GetExifThumbnail().Setup(2, 2, ie24RGB);
    p.XmpPacket = "<x/>";
    p.GetInputIcc().Raw.assign(200, 1);
    // The load keeps writer settings such as JpegQuality, but clears per-picture metadata:
    // markers, EXIF, thumbnail, XMP and ICC.
    io.LoadBuffer(SmallBmp(), iofBMP);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_EQ(p.JpegQuality, 55);
    EXPECT_EQ(p.Markers.Count(), 0);
    EXPECT_FALSE(p.HasExif);
    EXPECT_EQ(p.ExifMake, "");
    EXPECT_EQ(p.ExifThumbnail(), nullptr);
    EXPECT_EQ(p.XmpPacket, "");
    EXPECT_FALSE(p.HasInputIcc());
}

TEST(TIOParamsVals, AssignValuesCopiesEveryFieldDeeply) {
    TIOParamsVals source, copy;
    // Every settable field gets a value of its own.
    int n = 1;
    // Tries each candidate text in turn until one differs from the field's current value and
    // SetParamByName accepts it. Numeric, boolean, real, list, pipe-separated and free-text fields
    // each end with a non-default value. n % 100 + 2 keeps numbers small but different from field
    // to field, from 2 to 101.
    for (const auto& [name, value] : ListParams(source)) {
        const std::string candidates[] = {
            std::to_string(n % 100 + 2), "true", "0.5", "7,8,9", "a|b", name + "-text"};
        for (const std::string& candidate : candidates)
            if (value != candidate && SetParamByName(source, name, candidate)) break;
        ++n;
    }
    // These members are not reached by ListParams, so they are filled directly to test that
    // AssignValues copies them as well.
    for (int i = 0; i < 3; ++i)
        source.Palette.push_back(MakeRGB(static_cast<uint8_t>(i), 1, 2));
    source.Markers.Add(0xFE, {9});
    source.IptcInfo.Add(2, 5, {'t'});
    source.GetInputIcc().Raw.assign(300, 4);
    source.GetExifThumbnail().Setup(3, 2, ie24RGB);
    source.DicomTags.push_back(TIEDICOMTag{0x28, 0x10, "US", 2, {1, 0, 0}});
    copy.AssignValues(source);
    EXPECT_EQ(ListParams(copy), ListParams(source));
    EXPECT_NE(ListParams(copy), ListParams(TIOParamsVals()));
    // Deep: changing the source afterwards leaves the copy as it was.
    source.Markers.Clear();
    source.Palette.clear();
    source.GetInputIcc().Raw.clear();
    source.GetExifThumbnail().Setup(9, 9, ie24RGB);
    EXPECT_EQ(copy.Markers.Count(), 1);
    EXPECT_EQ(copy.PaletteCount(), 3);
    EXPECT_EQ(copy.GetInputIcc().Raw.size(), 300u);
    EXPECT_EQ(copy.ExifThumbnail()->Width(), 3);
    EXPECT_EQ(copy.IptcInfo.Count(), 1);
    EXPECT_EQ(copy.DicomTags.size(), 1u);
}

TEST(TIEImageIO, LoadFileOfAnUnknownExtensionLeavesTheImage) {
    TTempFolder folder;
    const std::string plain = folder.File("picture", SmallBmp());
    const std::string odd = folder.File("picture.xyz", SmallBmp());
    TIEImageIO io;
    io.IEBitmap()->Setup(5, 4, ie24RGB);
    int finished = 0;
    io.OnFinishWork = [&](TIEImageIO&) { ++finished; };
    // Covers no extension, an unknown extension, an empty name and a URL. Each aborts without
    // touching the 5 x 4 picture, yet OnFinishWork still runs once each, so finished reaches 4.
    for (const std::string& name : {plain, odd, std::string(), std::string("http://x/a.bmp")}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        // AbortFlag stays set after a failure, so it is cleared before each attempt to make every
        // EXPECT_TRUE count.
        io.AbortFlag = false;
        io.LoadFile(name);
        EXPECT_TRUE(io.AbortFlag) << name;
        EXPECT_EQ(io.IEBitmap()->Width(), 5);
    }
    EXPECT_EQ(finished, 4);
}

TEST(TIEImageIO, ExtensionChoosesTheReaderNotTheContent) {
    TTempFolder folder;
    const std::string upper = folder.File("PICTURE.BMP", SmallBmp());
    const std::string misnamed = folder.File("picture.jpg", SmallBmp());
    TIEImageIO io;
    // An upper-case ".BMP" still selects the BMP reader, and FileName records the name exactly as
    // given.
    io.LoadFile(upper);
    EXPECT_FALSE(io.AbortFlag);
    EXPECT_EQ(io.IEBitmap()->Width(), 2);
    EXPECT_EQ(io.Params().FileName, upper);
    // The extension picks the reader, so BMP bytes named .jpg fail in the JPEG reader.
    io.LoadFile(misnamed);
    EXPECT_TRUE(io.AbortFlag);
    // Shrinks the picture to 1 x 1 so that a width of 2 afterwards proves LoadFileDetect replaced
    // it by reading the content.
    io.IEBitmap()->Setup(1, 1, ie24RGB);
    io.LoadFileDetect(misnamed);
    EXPECT_FALSE(io.AbortFlag);
    EXPECT_EQ(io.IEBitmap()->Width(), 2);
    EXPECT_EQ(io.Params().FileFormat, iofBMP);
}

TEST(TIEImageIO, MissingFileRaisesTheOpenErrorAfterFinishing) {
    TTempFolder folder;
    TIEImageIO io;
    int finished = 0;
    io.OnFinishWork = [&](TIEImageIO&) { ++finished; };
    const std::string name = folder.Path("none.bmp");
    try {
        io.LoadFile(name);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        // rfind with position 0 can only match at the start, so this tests that the message begins
        // with the quoted file name.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + name + "\". ", 0), 0u)
            << e.what();
    }
    EXPECT_TRUE(io.AbortFlag);
    EXPECT_EQ(finished, 1);
}

TEST(TIEImageIO, ProgressRisesToOneHundredAndFinishesOnce) {
    TIEImageIO io;
    std::vector<int> percents;
    int finished = 0;
    io.OnProgress = [&](TIEImageIO&, int percent) { percents.push_back(percent); };
    io.OnFinishWork = [&](TIEImageIO&) { ++finished; };
    testing::TBmpFixture f;
    f.Width = 1;
    f.Height = 50;
    // Each 1-pixel row is 3 bytes padded to 4, hence 50 * 4 bytes. Fifty rows give the reader
    // enough steps for at least ten progress reports.
    f.Pixels.assign(50 * 4, 7);
    io.LoadBuffer(f.Bytes(), iofBMP);
    ASSERT_FALSE(io.AbortFlag);
    ASSERT_GE(percents.size(), 10u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(finished, 1);
}

TEST(TIEImageIO, LowResolutionBecomesTheDefault) {
    TIEImageIO io;
    // A zero resolution falls back to 300 dpi. 2835 pixels per metre, about 72 dpi, is kept as
    // read. The negative value also falls back; it is checked on the vertical axis.
    io.LoadBuffer(SmallBmp(0), iofBMP);
    EXPECT_EQ(io.Params().ResolutionX(), 300);
    io.LoadBuffer(SmallBmp(2835), iofBMP); // 72 dpi
    EXPECT_EQ(io.Params().ResolutionX(), 72);
    io.LoadBuffer(SmallBmp(-5000), iofBMP);
    EXPECT_EQ(io.Params().ResolutionY(), 300);
}

TEST(TIEImageIO, FailedSaveLeavesTheOldFileIntact) {
    TTempFolder folder;
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    const std::string target = folder.File("kept.tst", old);
    ::chmod(target.c_str(), 0640);
    bool fail = true;
    TIEFileFormatInfo info;
    info.ExtensionList = "TST";
    // Writes bytes before aborting, so a save that wrote straight into the target would change it.
    // fail is captured by reference, so one plug-in serves both the failing and the passing save.
    info.WriteProc = [&](TStream& s, TIEBitmap&, TIOParamsVals&, TIOProgressRec& progress) {
        s.Write("new bytes", 9);
        if (fail) progress.Abort();
    };
    TPluginFormat plugin(info);
    TIEImageIO io;
    io.IEBitmap()->Setup(2, 2, ie24RGB);
    io.SaveFile(target);
    EXPECT_TRUE(io.AbortFlag);
    EXPECT_EQ(ReadAll(target), old);
    // The save writes to a temporary file beside the target; after a failure that file is removed
    // and the target is untouched.
    EXPECT_EQ(folder.EntryCount(), 1u); // no temporary file left
    fail = false;
    io.SaveFile(target);
    EXPECT_FALSE(io.AbortFlag);
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'}));
    EXPECT_EQ(folder.EntryCount(), 1u);
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The BMP writer refusing an empty picture keeps the old BMP as well.
    const std::string bmp = folder.File("old.bmp", SmallBmp());
    // Empties the picture so the BMP writer refuses it. The old BMP must survive byte for byte.
    io.IEBitmap()->Discard();
    io.SaveFile(bmp);
    EXPECT_TRUE(io.AbortFlag);
    EXPECT_EQ(ReadAll(bmp), SmallBmp());
}

TEST(TIEImageIO, SaveThroughALinkReplacesTheFileItNames) {
    TTempFolder folder;
    const std::string real = folder.File("real.bmp", {'x'});
    const std::string link = folder.Path("link.bmp");
    // The target is reached through a symbolic link. After the save, the link must still be a
    // link, the file it names must hold a BMP, and only those two entries may exist.
    fs::create_symlink(real, link);
    TIEImageIO io;
    io.IEBitmap()->Setup(3, 2, ie24RGB);
    io.SaveFile(link);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(DetectFileFormat(real, true), iofBMP);
    EXPECT_EQ(folder.EntryCount(), 2u);
}

TEST(TIEImageIO, SaveOfAnUnknownExtensionCreatesNothing) {
    TTempFolder folder;
    TIEImageIO io;
    io.IEBitmap()->Setup(2, 2, ie24RGB);
    int finished = 0;
    io.OnFinishWork = [&](TIEImageIO&) { ++finished; };
    io.SaveFile(folder.Path("a.unknown"));
    EXPECT_TRUE(io.AbortFlag);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(folder.EntryCount(), 0u);
    // ".rle" writes a BMP with the current compression.
    io.SaveFile(folder.Path("a.rle"));
    EXPECT_FALSE(io.AbortFlag);
    EXPECT_EQ(DetectFileFormat(folder.Path("a.rle"), false), iofBMP);
    EXPECT_EQ(io.Params().BmpCompression, 0);
    EXPECT_EQ(TIEImageIO::SaveFormatOfExtension(".FAX"), iofTIFF);
    EXPECT_EQ(TIEImageIO::SaveFormatOfExtension(".xif"), iofUnknown);
}

TEST(TIEImageIO, CreateErrorNamesTheTarget) {
    TTempFolder folder;
    TIEImageIO io;
    io.IEBitmap()->Setup(2, 2, ie24RGB);
    // The parent folders do not exist, so creating the temporary file fails and EFCreateError must
    // name the requested target.
    const std::string target = folder.Path("no/such/folder/a.bmp");
    try {
        io.SaveFile(target);
        FAIL() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + target + "\". ", 0), 0u)
            << e.what();
    }
    EXPECT_TRUE(io.AbortFlag);
}

// A view that records what the I/O object asks of it.
class TRecordingView : public TIEViewLink {
public:
    TIEBitmap Bitmap;
    int Refreshes = 0;
    int DpiX = 0, DpiY = 0;
    TColor Colour = 0x123456;
    // Guards Messages, because in asynchronous mode IOPostMessage is called on the worker thread.
    std::mutex Lock;
    std::vector<std::pair<TIEViewMessage, int>> Messages;

    TIEBitmap& IOBitmap() override { return Bitmap; }
    void IORefresh() override { ++Refreshes; }
    void IOSetResolution(int x, int y) override {
        DpiX = x;
        DpiY = y;
    }
    TColor IOBackground() const override { return Colour; }
    void IOSetBackground(TColor c) override { Colour = c; }
    void IOPostMessage(TIEViewMessage m, int param) override {
        std::lock_guard guard(Lock);
        Messages.emplace_back(m, param);
    }
};

TEST(TIEImageIO, AttachedViewReceivesTheImageAndItsResolution) {
    TRecordingView view;
    TIEImageIO io;
    // Once attached, the view's bitmap and background are the ones the I/O object uses; 0x123456
    // is a value no default would give.
    io.SetAttachedView(&view);
    EXPECT_EQ(io.IEBitmap(), &view.Bitmap);
    EXPECT_EQ(io.Background(), 0x123456u);
    io.LoadBuffer(SmallBmp(2835), iofBMP);
    EXPECT_EQ(view.Bitmap.Width(), 2);
    EXPECT_EQ(view.Refreshes, 1);
    EXPECT_EQ(view.DpiX, 72);
    // Detaching gives the I/O object a fresh, empty bitmap instead of leaving it pointing at the
    // view's.
    io.SetAttachedView(nullptr);
    EXPECT_NE(io.IEBitmap(), &view.Bitmap);
    EXPECT_TRUE(io.IEBitmap()->IsVoid());
}

TEST(TIEImageIO, AsynchronousLoadRunsOnAWorkerAndPostsToTheView) {
    TTempFolder folder;
    const std::string name = folder.File("a.bmp", SmallBmp());
    TRecordingView view;
    TIEImageIO io;
    io.SetAttachedView(&view);
    io.Asynchronous = true;
    int direct = 0;
    io.OnProgress = [&](TIEImageIO&, int) { ++direct; };
    io.OnFinishWork = [&](TIEImageIO&) { ++direct; };
    // Returns at once; the load runs on a worker thread. WaitThreads joins it, so Messages can be
    // read afterwards without taking the lock.
    io.LoadFile(name);
    io.WaitThreads();
    EXPECT_EQ(io.RunningThreads(), 0);
    EXPECT_FALSE(io.AbortFlag);
    EXPECT_EQ(view.Bitmap.Width(), 2);
    // In asynchronous mode neither the callbacks nor IORefresh are called directly; everything
    // reaches the view as posted messages, and iemFinished is the last one.
    EXPECT_EQ(direct, 0);
    EXPECT_EQ(view.Refreshes, 0);
    std::vector<TIEViewMessage> kinds;
    for (const auto& [message, param] : view.Messages)
        kinds.push_back(message);
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.back(), iemFinished);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), iemRefresh), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), iemProgress), kinds.end());
}

TEST(TIEImageIO, StreamHeadersWrapTheImage) {
    // A codec with a stream header, under a private id.
    constexpr TIOFormatId kId = 1002;
    TIECodec codec;
    codec.FormatId = kId;
    codec.StreamHeaderMagic = "TIFF";
    codec.Write = [](TStream& s, TIEBitmap&, TIOParamsVals&, TIOProgressRec&) {
        s.Write("12345", 5);
    };
    codec.Read = [](TStream& s, TIEBitmap& b, TIOParamsVals&, TIOProgressRec& progress,
                    TIEReadOptions&) {
        char text[5] = {};
        if (!s.ReadExact(text, 5) || std::string(text, 5) != "12345") progress.Abort();
        b.Setup(1, 1, ie24RGB);
    };
    RegisterCodec(codec);
    TIEImageIO io;
    io.IEBitmap()->Setup(1, 1, ie24RGB);
    io.StreamHeaders = true;
    TMemoryStream stream;
    io.SaveStreamByFormat(stream, kId);
    ASSERT_FALSE(io.AbortFlag);
    // The 17 bytes are the magic "TIFF", four zero bytes, the value 5 stored low byte first (the
    // payload's length), then the 5-byte payload: 4 + 4 + 4 + 5.
    const std::vector<uint8_t> expected = {'T', 'I', 'F', 'F', 0,   0,   0,   0,  5,
                                           0,   0,   0,   '1', '2', '3', '4', '5'};
    EXPECT_EQ(stream.Data(), expected);
    stream.SetPosition(0);
    // Because the header starts with the codec's magic, content detection reports TIFF, not the
    // private id.
    EXPECT_EQ(DetectStreamFormat(stream), iofTIFF);
    io.LoadStreamByFormat(stream, kId);
    EXPECT_FALSE(io.AbortFlag);
    // A header whose magic differs from the codec's makes the load abort before the payload is
    // read.
    TMemoryStream wrong(std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 0, 0, 0, 5, 0, 0, 0});
    io.LoadStreamByFormat(wrong, kId);
    EXPECT_TRUE(io.AbortFlag);
}

TEST(TIEImageIO, DoPreviewsContract) {
    TIEImageIO io;
    io.IEBitmap()->Setup(2, 2, ie8g);
    // A handler that sets handled makes DoPreviews return true without a dialog; the picture keeps
    // its ie8g format.
    io.OnDoPreviews = [](TIEImageIO&, bool& handled) { handled = true; };
    EXPECT_TRUE(io.DoPreviews(ppgGif));
    EXPECT_EQ(io.IEBitmap()->PixelFormat(), ie8g); // the handler took over first
    io.OnDoPreviews = nullptr;

    struct TFakeDialog : TIEPreviewsDialog {
        bool Answer = false;
        bool Execute() override { return Answer; }
    };
    TIOPreviewsPages seenPages = 0;
    SetPreviewsDialogFactory([&](const TIEPreviewsSetup& setup) {
        seenPages = setup.Pages;
        auto dialog = std::make_unique<TFakeDialog>();
        dialog->Answer = true;
        return dialog;
    });
    int previewed = 0;
    io.OnIOPreview = [&](TIEImageIO&, TIEPreviewsDialog& d) {
        EXPECT_EQ(d.Caption(), "Parameters preview");
        ++previewed;
    };
    io.Params().FileFormat = iofICO; // no page of its own
    // ICO has no page of its own, so ppgCurrent finds nothing to show: the call returns false and
    // OnIOPreview is not called.
    EXPECT_FALSE(io.DoPreviews(ppgCurrent));
    EXPECT_EQ(previewed, 0);
    io.Params().FileFormat = iofBMP;
    EXPECT_TRUE(io.DoPreviews(ppgCurrent));
    // The factory receives the requested pages combined with the current format's own page.
    EXPECT_EQ(seenPages, ppgCurrent | ppgBmp);
    EXPECT_EQ(previewed, 1);
    // After the fake dialog accepts, the picture is converted from ie8g to ie24RGB.
    EXPECT_EQ(io.IEBitmap()->PixelFormat(), ie24RGB);
    SetPreviewsDialogFactory(nullptr);
    // Without a dialog factory, no dialog can be shown, so DoPreviews returns false.
    EXPECT_FALSE(io.DoPreviews(ppgAll));
}

TEST(TIEImageIO, AutoAdjustDpiMakesPixelsSquare) {
    testing::TBmpFixture f;
    f.Width = 4;
    f.Height = 2;
    // Two rows of four 3-byte pixels, 12 bytes each, need no padding.
    f.Pixels.assign(2 * 12, 200);
    std::vector<uint8_t> bytes = f.Bytes();
    // Horizontal 300 dpi, vertical 150 dpi.
    const uint32_t ppmY = 5906;
    // Offset 14 + 28 is the vertical pixels-per-metre field of the info header that follows the
    // 14-byte file header, written low byte first. 5906 ppm is about 150 dpi.
    for (int i = 0; i < 4; ++i)
        bytes[14 + 28 + i] = static_cast<uint8_t>(ppmY >> (8 * i));
    TIEImageIO io;
    io.AutoAdjustDPI = true;
    io.LoadBuffer(bytes, iofBMP);
    ASSERT_FALSE(io.AbortFlag);
    EXPECT_EQ(io.IEBitmap()->Width(), 4);
    // With AutoAdjustDPI, the 300 x 150 dpi picture is stretched vertically to 4 x 4 at 300 dpi on
    // both axes; its pixels keep the grey value 200.
    EXPECT_EQ(io.IEBitmap()->Height(), 4);
    EXPECT_EQ(io.Params().ResolutionY(), 300);
    EXPECT_EQ(io.IEBitmap()->ReadAsRGB(3, 3), MakeRGB(200, 200, 200));
}

} // namespace
} // namespace vellinor
