// What the PNG and JPEG 2000 writers carry comes back through our own
// readers: PNG gives EXIF (eXIf), XMP (iTXt) and IPTC (a raw profile) back,
// JPEG 2000 its XMP (uuid box) and ICC profile (colour specification).

#include "image/TIEBitmap.h"
#include "io/FormatRegistry.h"
#include "io/TIEImageIO.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellinor {
namespace {

const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">read back</x:xmpmeta>";

// A small colour picture whose record holds the metadata.
void Describe(TIEImageIO& io) {
    io.IEBitmap()->Setup(40, 30, ie24RGB);
    io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(MakeRGB(30, 90, 150))));
    TIOParamsVals& p = io.Params();
    p.HasExif = true;
    p.ExifModel = "Read Back X1";
    p.XmpPacket = kXmp;
    p.IptcInfo.Add(2, 25, {'k', 'e', 'y'});
    // A profile the JPEG 2000 writer takes: 128 bytes or more, RGB. It has no
    // colours to apply, so the reader passes it on as it came.
    std::vector<uint8_t> icc(200, 0);
    icc[0] = 0;
    icc[3] = 200;
    std::copy_n("RGB ", 4, icc.begin() + 16);
    std::copy_n("acsp", 4, icc.begin() + 36);
    p.GetInputIcc().Raw = icc;
}

// Saves io's picture and record as `format` and reads them into back.
void SaveAndReadBack(TIEImageIO& io, TIOFormatId format, TIEImageIO& back) {
    TMemoryStream saved;
    io.SaveStreamByFormat(saved, format);
    ASSERT_FALSE(io.AbortFlag);
    back.LoadBuffer(saved.Data(), format);
    ASSERT_FALSE(back.AbortFlag);
}

TEST(MetadataReadBack, PngGivesExifXmpAndIptcBack) {
    InitializeImageIO();
    TIEImageIO io;
    Describe(io);
    TIEImageIO back;
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(io, iofPNG, back));
    EXPECT_TRUE(back.Params().HasExif);
    EXPECT_EQ(back.Params().ExifModel, "Read Back X1");
    EXPECT_EQ(back.Params().XmpPacket, kXmp);
    const int keyword = back.Params().IptcInfo.IndexOf(2, 25);
    ASSERT_GE(keyword, 0);
    EXPECT_EQ(back.Params().IptcInfo.StringItem(keyword), "key");
}

TEST(MetadataReadBack, JpegTwoThousandGivesXmpAndTheProfileBack) {
    InitializeImageIO();
    TIEImageIO io;
    Describe(io);
    const std::vector<uint8_t> icc = io.Params().GetInputIcc().Raw;
    TIEImageIO back;
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(io, iofJP2, back));
    EXPECT_EQ(back.Params().XmpPacket, kXmp);
    ASSERT_TRUE(back.Params().HasInputIcc());
    EXPECT_EQ(back.Params().GetInputIcc().Raw, icc);
    EXPECT_EQ(back.IEBitmap()->Width(), 40);
}

} // namespace
} // namespace vellinor
