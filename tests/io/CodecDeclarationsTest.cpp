// The tables derived from the codecs' own declarations: the registry rows in
// their fixed order, the detection order, the save names, the parameter
// fields, the corpus folders and fuzz targets.

#include "io/FormatDetection.h"
#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "io/TIOParamsVals.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace vellinor {
namespace {

// Checks the tables the format registry builds from the registered codecs: the built-in rows,
// which list the fixed ids in fixed order followed by codecs whose ids are not among them; the
// refusal of a duplicate id while built-ins register; the detection order; the mapping from save
// extensions to writers; and the parameter fields, with their range checks and private groups kept
// in TIOParamsVals. The registry is shared by all tests, so the duplicate test swaps the PNG codec
// and puts it back. The last test requires every reading codec to point at a fuzz source and
// corpus folders on disk.
TEST(CodecDeclarations, TheIdentifierTableLeadsAndCodecsOfNewIdsFollow) {
    std::vector<TIOFormatId> registered;
    for (const TIECodec& codec : RegisteredCodecs())
        registered.push_back(codec.FormatId);
    const std::vector<TIOFormatId> fixed(FixedRegistryOrder().begin(), FixedRegistryOrder().end());
    std::vector<TIOFormatId> expected = fixed;
    for (TIOFormatId id : registered)
        if (std::find(fixed.begin(), fixed.end(), id) == fixed.end()) expected.push_back(id);
    std::vector<TIOFormatId> rows;
    for (const TIEFileFormatInfo& info : FileFormats())
        if (info.IsBuiltIn) rows.push_back(info.FormatId);
    EXPECT_EQ(rows, expected);
    for (TIOFormatId id : fixed)
        EXPECT_NE(std::find(registered.begin(), registered.end(), id), registered.end()) << id;
    // The codecs that came as folders of their own, with ids of their own.
    for (const char* extension : {".webp", ".heic", ".avif", ".jxl"}) {
        const TIOFormatId id = TIEImageIO::SaveFormatOfExtension(extension);
        EXPECT_EQ(std::find(fixed.begin(), fixed.end(), id), fixed.end()) << extension;
        EXPECT_NE(std::find(rows.begin(), rows.end(), id), rows.end()) << extension;
    }
}

TEST(CodecDeclarations, TwoBuiltInCodecsOfOneIdAreRefused) {
    // After the registry is built a registration replaces a codec (plug-ins,
    // tests); while it is built, a second codec of an id is a mistake.
    const TIECodec png = *FindCodec(iofPNG);
    // A PNG copy with only the description changed clashes on the id, and the error can be checked
    // for both names.
    TIECodec twin = png;
    twin.Description = "Twin";
    {
        // While a TBuiltInRegistration is alive, registration counts as building the registry; it
        // ends at the closing brace.
        const TBuiltInRegistration builtIns;
        try {
            // RegisterCodec must throw std::logic_error naming both the existing and the new
            // codec's descriptions.
            RegisterCodec(twin);
            ADD_FAILURE() << "a second codec of one id was taken";
        } catch (const std::logic_error& refused) {
            EXPECT_NE(std::string(refused.what()).find("Portable Network Graphics"),
                      std::string::npos)
                << refused.what();
            EXPECT_NE(std::string(refused.what()).find("Twin"), std::string::npos);
        }
    }
    EXPECT_EQ(FindCodec(iofPNG)->Description, png.Description) << "nothing changed";
    RegisterCodec(twin); // outside: a replacement, as plug-ins and tests do
    EXPECT_EQ(FindCodec(iofPNG)->Description, "Twin");
    // The real PNG codec goes back, since the other tests share the registry.
    RegisterCodec(png);
}

TEST(CodecDeclarations, EveryRowComesFromItsCodec) {
    // Each built-in row must copy its description, extension list and options page from its codec.
    for (const TIEFileFormatInfo& info : FileFormats()) {
        if (!info.IsBuiltIn) continue;
        SCOPED_TRACE(info.Description);
        const TIECodec* codec = FindCodec(info.FormatId);
        ASSERT_NE(codec, nullptr);
        EXPECT_FALSE(codec->Description.empty());
        EXPECT_EQ(info.Description, codec->Description);
        EXPECT_EQ(info.ExtensionList, codec->Extensions);
        EXPECT_EQ(info.OptionsPages, codec->OptionsPage);
    }
}

TEST(CodecDeclarations, DetectionRunsInTheFixedOrder) {
    const auto id = [](const char* extension) {
        return TIEImageIO::SaveFormatOfExtension(extension);
    };
    // The pairs are sorted by their first number; some ids appear more than once (PCX three times,
    // JPEG and TIFF twice), and the codecs with ids of their own sit at 95–98, between PNG and
    // DICOM.
    const std::vector<std::pair<int, TIOFormatId>> expected = {
        {10, iofJPEG},     {20, iofGIF},      {30, iofPCX},     {40, iofPCX},    {50, iofBMP},
        {60, iofPCX},      {70, iofTIFF},     {80, iofTIFF},    {90, iofPNG},    {95, id(".webp")},
        {96, id(".heic")}, {97, id(".avif")}, {98, id(".jxl")}, {100, iofDICOM}, {110, iofICO},
        {120, iofCUR},     {150, iofJPEG},    {160, iofJP2},    {170, iofJ2K},   {180, iofAVI},
        {190, iofDCX},     {200, iofWMF},     {210, iofEMF},
    };
    EXPECT_EQ(DetectionOrder(), expected);
}

TEST(CodecDeclarations, SaveNamesChooseTheirWriters) {
    struct TCase {
        const char* Extension;
        TIOFormatId Expected;
    };
    // Lookup ignores case and a missing leading dot ('.JPEG', 'jpe'); extensions with no writer,
    // and the empty string, give iofUnknown.
    const TCase cases[] = {
        {".jpg", iofJPEG},    {".JPEG", iofJPEG},   {"jpe", iofJPEG},     {".jif", iofJPEG},
        {".jp2", iofJP2},     {".j2k", iofJ2K},     {".jpc", iofJ2K},     {".j2c", iofJ2K},
        {".pcx", iofPCX},     {".dcx", iofDCX},     {".gif", iofGIF},     {".tif", iofTIFF},
        {".tiff", iofTIFF},   {".fax", iofTIFF},    {".g3f", iofTIFF},    {".g3n", iofTIFF},
        {".png", iofPNG},     {".bmp", iofBMP},     {".dib", iofBMP},     {".rle", iofBMP},
        {".tga", iofTGA},     {".win", iofTGA},     {".ppm", iofPXM},     {".ico", iofICO},
        {".wbmp", iofWBMP},   {".eps", iofPS},      {".pdf", iofPDF},     {".psd", iofPSD},
        {".xif", iofUnknown}, {".cur", iofUnknown}, {".dcm", iofUnknown}, {"", iofUnknown},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Extension);
        EXPECT_EQ(TIEImageIO::SaveFormatOfExtension(c.Extension), c.Expected);
    }
}

TEST(CodecDeclarations, ParameterFieldsAreUniqueAndCoverEveryGroup) {
    TIOParamsVals params;
    std::set<std::string> names;
    for (const auto& [name, value] : ListParams(params)) {
        SCOPED_TRACE(name);
        // A field name may occur only once in ListParams.
        EXPECT_TRUE(names.insert(name).second) << "listed twice";
    }
    // At least one field of each group must be listed.
    for (const char* name :
         {"FileName", "ExifModel", "MediaFrameCount", "JpegQuality", "TiffCompression",
          "GifComments", "BmpVersion", "PcxVersion", "PngFilter", "J2000Rate", "IcoSizes",
          "CurHotSpotX", "DicomTags", "TgaCompressed", "PxmComments", "PsTitle", "PdfAuthor",
          "RawGamma", "PsdLoadLayers"}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        EXPECT_TRUE(names.count(name)) << name;
    }
    ASSERT_TRUE(SetParamByName(params, "PcxVersion", "3"));
    EXPECT_EQ(params.PcxVersion, 3);
    // JpegScale is stored as uint8_t, so 256 is refused.
    EXPECT_FALSE(SetParamByName(params, "JpegScale", "256")) << "beyond uint8_t";
    EXPECT_FALSE(SetParamByName(params, "TiffLzwCompressor", "none")) << "read-only";
    // ExifGPSLatitude expects three numbers; two are refused.
    EXPECT_FALSE(SetParamByName(params, "ExifGPSLatitude", "1,2")) << "three numbers expected";
}

TEST(CodecDeclarations, OutOfRangeSettingsAreRefusedWithTheRange) {
    struct TCase {
        const char* Name;
        const char* Value;
        const char* Refusal; // "" when the value is taken
    };
    // A refusal names the field, the accepted range or set, and the value offered; an unknown name
    // and a read-only field have their own wording.
    const TCase cases[] = {
        {"JpegQuality", "100", ""},
        {"JpegQuality", "1000", "JpegQuality takes an integer from 0 to 100, not 1000"},
        {"JpegQuality", "-1", "JpegQuality takes an integer from 0 to 100, not -1"},
        {"PcxVersion", "3", ""},
        {"PcxVersion", "999", "PcxVersion takes one of 0, 2, 3, 4, 5, not 999"},
        {"PcxVersion", "1", "PcxVersion takes one of 0, 2, 3, 4, 5, not 1"},
        {"GifXPos", "65535", ""},
        {"GifXPos", "70000", "GifXPos takes an integer from 0 to 65535, not 70000"},
        {"PngCompression", "10", "PngCompression takes an integer from 0 to 9, not 10"},
        {"J2000Rate", "0.25", ""},
        {"J2000Rate", "nan", "J2000Rate takes a number from 0 to 1, not nan"},
        {"TiffFillOrder", "3", "TiffFillOrder takes an integer from 1 to 2, not 3"},
        {"GifInterlaced", "yes", "GifInterlaced takes true or false, not yes"},
        {"TiffLzwCompressor", "none", "TiffLzwCompressor cannot be set"},
        {"Nonsense", "1", "there is no field Nonsense"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
        TIOParamsVals params;
        // Each case gets fresh params so earlier cases cannot affect it.
        EXPECT_EQ(SetParamChecked(params, c.Name, c.Value), c.Refusal);
    }
    TIOParamsVals params;
    ASSERT_FALSE(SetParamByName(params, "JpegQuality", "101"));
    // 80 is the value a fresh record holds, kept after the refusal.
    EXPECT_EQ(params.JpegQuality, 80) << "a refused value leaves the field";
}

// A codec's private settings group lives in the record without the record
// declaring it.
struct TScratchFields {
    // The default that an unset group reads back and SetDefaults restores.
    int32_t Level = 7;
    std::string Label = "plain";
};

TEST(CodecDeclarations, PrivateGroupsResetCopyAndParseLikeTheRecordsOwn) {
    TIOParamsVals params;
    const TIOParamsVals& view = params;
    // Reading through a const reference gives the defaults though the group was never set.
    EXPECT_EQ(view.Group<TScratchFields>().Level, 7) << "an unset group reads as its defaults";
    // IntegerField and TextField bind a name to a member of the private group, so Set and Get work
    // on TIOParamsVals like a built-in field.
    const TIOParamField level = IntegerField("ScratchLevel", &TScratchFields::Level);
    const TIOParamField label = TextField("ScratchLabel", &TScratchFields::Label);
    ASSERT_TRUE(level.Set(params, "42"));
    ASSERT_TRUE(label.Set(params, "fine"));
    // 4.5 is not an integer, so Set refuses it and the value stays 42.
    EXPECT_FALSE(level.Set(params, "4.5"));
    EXPECT_EQ(level.Get(params), "42");

    TIOParamsVals copy;
    // AssignValues copies private groups as well, and deeply: changing the copy's group leaves the
    // original at 42.
    copy.AssignValues(params);
    EXPECT_EQ(copy.Group<TScratchFields>().Level, 42);
    EXPECT_EQ(label.Get(copy), "fine");
    copy.Group<TScratchFields>().Level = 1;
    EXPECT_EQ(params.Group<TScratchFields>().Level, 42) << "the copy is deep";

    // SetDefaults resets private groups to their member defaults.
    params.SetDefaults();
    EXPECT_EQ(params.Group<TScratchFields>().Level, 7);
    EXPECT_EQ(params.Group<TScratchFields>().Label, "plain");
}

TEST(CodecDeclarations, EveryReaderNamesItsCorpusFoldersAndFuzzTarget) {
    const std::filesystem::path source = VELLINOR_SOURCE_DIR;
    const std::filesystem::path corpus = VELLINOR_CORPUS_DIR;
    for (const TIECodec& codec : RegisteredCodecs()) {
        // Only codecs with a Read function need corpus folders and a fuzz target.
        if (!codec.Read) continue;
        SCOPED_TRACE(codec.Description);
        EXPECT_FALSE(codec.CorpusFolders.empty());
        // The fuzz target must exist as a .cpp file in the source tree's fuzz folder.
        EXPECT_TRUE(std::filesystem::exists(source / "fuzz" / (codec.FuzzTarget + ".cpp")))
            << codec.FuzzTarget;
        // Corpus folders are checked only when the corpus directory exists.
        if (!std::filesystem::exists(corpus)) continue;
        for (const std::string& folder : codec.CorpusFolders)
            EXPECT_TRUE(std::filesystem::is_directory(corpus / folder)) << folder;
    }
    // FuzzSeedFolders pairs a fuzz target with its seed folder; the DCX pair must be among them.
    const auto seeds = FuzzSeedFolders();
    EXPECT_NE(std::find(seeds.begin(), seeds.end(),
                        std::pair<std::string, std::string>("fuzz_dcx", "dcx")),
              seeds.end());
}

} // namespace
} // namespace vellinor
