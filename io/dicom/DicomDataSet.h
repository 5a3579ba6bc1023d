#pragma once
// Walking the data elements of a DICOM file up to its pixel data: every
// element goes to DicomTags, the transfer syntax and the image description
// (group 0028) go to the reading context.

#include "io/dicom/DicomElementReader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellinor {

class TIOParamsVals;
class TStream;

namespace dicom_syntax {
constexpr const char* kExplicitBigEndian = "1.2.840.10008.1.2.2";
constexpr const char* kDeflated = "1.2.840.10008.1.2.1.99";
constexpr const char* kJpegBaseline = "1.2.840.10008.1.2.4.50";
constexpr const char* kJpegExtended = "1.2.840.10008.1.2.4.51";
constexpr const char* kJpegLossless = "1.2.840.10008.1.2.4.57";
constexpr const char* kJpegLosslessSV1 = "1.2.840.10008.1.2.4.70";
constexpr const char* kJpegLsLossless = "1.2.840.10008.1.2.4.80";
constexpr const char* kJpegLsNearLossless = "1.2.840.10008.1.2.4.81";
constexpr const char* kJpeg2000Lossless = "1.2.840.10008.1.2.4.90";
constexpr const char* kJpeg2000 = "1.2.840.10008.1.2.4.91";
constexpr const char* kRle = "1.2.840.10008.1.2.5";
} // namespace dicom_syntax

// A lookup table descriptor (0028,1101-1103): entries, the first stored
// value mapped, bits per entry.
struct TDicomLutDescriptor {
    int Entries = 0;
    int FirstValue = 0;
    int Bits = 16;
};

struct TDicomContext {
    std::string TransferSyntax;
    int SamplesPerPixel = 1;
    std::string Photometric;
    int PlanarConfiguration = 0;
    int Rows = 0;
    int Columns = 0;
    int BitsAllocated = 0;
    int BitsStored = 0;
    int PixelRepresentation = 0; // 1 = signed
    int NumberOfFrames = 1;
    double WindowCenter = -1; // -1 = none
    double WindowWidth = -1;
    double RescaleIntercept = 0;
    double RescaleSlope = 1;
    std::vector<uint16_t> RedPalette;
    std::vector<uint16_t> GreenPalette;
    std::vector<uint16_t> BluePalette;
    std::array<TDicomLutDescriptor, 3> PaletteDescriptors; // red, green, blue

    bool HasWindow() const { return WindowCenter != -1 && WindowWidth != -1; }
    bool Signed() const { return PixelRepresentation == 1; }
    // PALETTE COLOR with its three tables.
    bool HasPalette() const;
    // The photometric interpretation trimmed and upper-cased.
    std::string PhotometricName() const;
};

// What the walk found where it stopped.
struct TDicomPixelElement {
    bool Found = false;
    uint32_t Length = 0; // kDicomUndefinedLength: encapsulated
    std::string VR;      // as the file or the dictionary gives it
};

// Reads elements from the reader's stream (positioned after the preamble)
// until the pixel data element of the top level, which it leaves unread.
// A deflated data set is inflated into `inflated`, and the reader continues
// on it.
TDicomPixelElement ReadDicomDataSet(TDicomElementReader& reader, TIOParamsVals& params,
                                    TDicomContext& context, std::unique_ptr<TStream>& inflated);

// The first value of a multi-valued decimal string ("40\\60" -> 40); `fallback`
// when there is no number.
double DicomDecimal(const std::vector<uint8_t>& value, double fallback);

} // namespace vellinor
