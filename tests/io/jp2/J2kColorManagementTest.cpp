// JPEG 2000 colour that needs colour management comes out as OpenJPEG's own
// tool shows it: a picture with an ICC profile in its colour box (a wide
// gamut RGB profile made here with lcms2), a CIELab picture, with the
// default ranges and with ranges of its own, and a bare code stream of luma
// and subsampled chroma. opj_decompress is the oracle; the tests skip
// without it.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsVals.h"
#include "tests/io/jp2/J2kFixtures.h"
#include "tests/support/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <string>
#include <vector>

namespace vellinor::test {
namespace {

bool HaveOpjDecompress() {
    return std::system("command -v opj_decompress >/dev/null 2>&1") == 0;
}

// Three 8-bit components of a picture with saturated and pale colours.
std::vector<TFixtureComponent> Colours(int width, int height) {
    std::vector<TFixtureComponent> c(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            c[0].Samples.push_back(x * 255 / (width - 1));
            c[1].Samples.push_back(y * 255 / (height - 1));
            c[2].Samples.push_back(((x + 2 * y) * 37) % 256);
        }
    return c;
}

// The profile's bytes; the profile is closed.
std::vector<uint8_t> Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Adobe RGB's primaries with gamma 2.2: far enough from sRGB to move colours.
std::vector<uint8_t> WideGamutProfile() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return Saved(profile);
}

// A grey profile of gamma 1.0: its middle greys are far lighter in sRGB.
std::vector<uint8_t> LinearGrayProfile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    return Saved(profile);
}

std::vector<uint8_t> BigEndian(std::vector<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    return out;
}

class J2kColorManagementTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveOpjDecompress()) GTEST_SKIP() << "opj_decompress is not installed";
    }

    // What opj_decompress makes of the file, read back as 8 bits a sample
    // (the top byte of 16-bit output, as our reader keeps it).
    void Oracle(const std::vector<uint8_t>& file, TIEBitmap& picture, const char* type = ".jp2") {
        const std::string in = (folder / ("in" + std::string(type))).string();
        const std::string out = (folder / "out.png").string();
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        ASSERT_EQ(
            std::system(
                ("opj_decompress -quiet -i " + in + " -o " + out + " >/dev/null 2>&1").c_str()),
            0);
        TIEImageIO io;
        io.LoadFile(out);
        ASSERT_FALSE(io.AbortFlag) << io.AbortReason;
        picture.CopyFrom(*io.IEBitmap());
    }

    // The largest difference of a channel between the two pictures.
    static int LargestDifference(TIEBitmap& a, TIEBitmap& b) {
        int largest = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const TRGB p = a.GetRGB(x, y), q = b.GetRGB(x, y);
                largest = std::max(
                    {largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            }
        return largest;
    }

    testing::TScratchFolder folder{"vellinor-j2kcolour"};
};

TEST_F(J2kColorManagementTest, AnIccProfileTurnsTheColoursIntoSrgb) {
    TFixtureComponent gray;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x)
            gray.Samples.push_back(x * 8);
    const struct {
        const char* name;
        std::vector<uint8_t> plain;
        std::vector<uint8_t> profile;
    } cases[] = {
        {"wide gamut RGB", EncodeFixture(Colours(24, 16), 24, 16, OPJ_CLRSPC_SRGB, true),
         WideGamutProfile()},
        {"linear grey", EncodeFixture({gray}, 32, 4, OPJ_CLRSPC_GRAY, true), LinearGrayProfile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> colr = {2, 0, 0};
        colr.insert(colr.end(), c.profile.begin(), c.profile.end());
        const std::vector<uint8_t> file = WithColorBox(c.plain, colr);
        TIEBitmap ours, raw, theirs;
        TIOParamsVals params, rawParams;
        ASSERT_TRUE(ReadBytes(file, ours, params));
        ASSERT_TRUE(ReadBytes(c.plain, raw, rawParams));
        Oracle(file, theirs);
        ASSERT_EQ(theirs.Width(), ours.Width());
        EXPECT_LE(LargestDifference(ours, theirs), 1);
        EXPECT_GE(LargestDifference(ours, raw), 20) << "the profile changed nothing";
        // The pixels are sRGB now: the profile does not go on with them.
        EXPECT_FALSE(params.HasInputIcc());
    }
}

TEST_F(J2kColorManagementTest, CieLabBecomesSrgbWithTheDefaultAndItsOwnRanges) {
    const int width = 24, height = 16;
    const std::vector<uint8_t> plain =
        EncodeFixture(Colours(width, height), width, height, OPJ_CLRSPC_SRGB, true);
    const struct {
        const char* name;
        std::vector<uint8_t> colr;
    } cases[] = {
        {"default ranges", WithEnumeratedColorSpace(plain, 14)},
        {"ranges of its own", WithColorBox(plain,
                                           [] {
                                               std::vector<uint8_t> c = {1, 0, 0};
                                               // CIELab; L* over 90 from 0, a* and b* over 120
                                               // around 128; D50.
                                               const std::vector<uint8_t> rest = BigEndian(
                                                   {14, 90, 0, 120, 128, 120, 128, 0x00443530});
                                               c.insert(c.end(), rest.begin(), rest.end());
                                               return c;
                                           }())},
    };
    TIEBitmap first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap ours, theirs;
        TIOParamsVals params;
        ASSERT_TRUE(ReadBytes(c.colr, ours, params));
        Oracle(c.colr, theirs);
        ASSERT_EQ(theirs.Width(), width);
        EXPECT_LE(LargestDifference(ours, theirs), 1);
        if (first.IsVoid()) {
            first.CopyFrom(ours);
        } else {
            EXPECT_GE(LargestDifference(ours, first), 10) << "the ranges were not read";
        }
    }
}

TEST_F(J2kColorManagementTest, ACodeStreamWithSubsampledChromaIsLumaAndChroma) {
    const int width = 24, height = 16;
    // Luma across, blue-difference down, red-difference along the diagonal.
    auto components = [&](uint32_t step) {
        std::vector<TFixtureComponent> c(3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                c[0].Samples.push_back(40 + x * 7);
        for (int i = 1; i < 3; ++i) {
            c[static_cast<size_t>(i)].Dx = c[static_cast<size_t>(i)].Dy = step;
            for (int y = 0; y < height / static_cast<int>(step); ++y)
                for (int x = 0; x < width / static_cast<int>(step); ++x)
                    c[static_cast<size_t>(i)].Samples.push_back(i == 1 ? 60 + y * 20
                                                                       : 200 - (x + y) * 8);
        }
        return c;
    };
    const std::vector<uint8_t> subsampled =
        EncodeFixture(components(2), width, height, OPJ_CLRSPC_UNSPECIFIED, false);
    // Three full components stay red, green and blue, as OpenJPEG's tool keeps them.
    const std::vector<uint8_t> full =
        EncodeFixture(components(1), width, height, OPJ_CLRSPC_UNSPECIFIED, false);
    TIEBitmap ours, theirs, asRgb, theirsFull;
    TIOParamsVals params, fullParams;
    ASSERT_TRUE(ReadBytes(subsampled, ours, params));
    Oracle(subsampled, theirs, ".j2k");
    ASSERT_EQ(theirs.Width(), width);
    EXPECT_LE(LargestDifference(ours, theirs), 1);
    ASSERT_TRUE(ReadBytes(full, asRgb, fullParams));
    Oracle(full, theirsFull, ".j2k");
    EXPECT_EQ(LargestDifference(asRgb, theirsFull), 0);
    EXPECT_EQ(asRgb.GetRGB(3, 0).r, 40 + 3 * 7) << "the first component is red";
    EXPECT_GE(LargestDifference(ours, asRgb), 40) << "the chroma were read as colours";
}

} // namespace
} // namespace vellinor::test
