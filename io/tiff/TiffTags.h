/*
 * Names the numbers that TIFF directories store: the field types, with TypeSize giving each type's
 * bytes per value for the tag set, and the tag, compression and photometric codes, whose values
 * are the ones stored in files.
 */
#pragma once
// Tag numbers, field types and code values of TIFF 6.0 and its extensions
// (BigTIFF, EXIF, GPS) used by the codec.

#include <cstdint>

namespace vellinor::tiff {

// Field types.
enum TType : uint16_t {
    // Each enumerator's value is the one stored in an entry's type field.
    ttByte = 1,
    ttAscii = 2,
    ttShort = 3,
    ttLong = 4,
    ttRational = 5,
    ttSByte = 6,
    ttUndefined = 7,
    ttSShort = 8,
    ttSLong = 9,
    ttSRational = 10,
    ttFloat = 11,
    ttDouble = 12,
    ttIfd = 13,
    // Codes 14 and 15 have no enumerator here, so TypeSize gives 0 for them.
    ttLong8 = 16,
    ttSLong8 = 17,
    ttIfd8 = 18,
};

// Bytes of one value of a type; 0 for unknown types.
constexpr int TypeSize(uint16_t type) {
    switch (type) {
    case ttByte:
    case ttAscii:
    case ttSByte:
    case ttUndefined:
        return 1;
    case ttShort:
    case ttSShort:
        return 2;
    case ttLong:
    case ttSLong:
    case ttFloat:
    case ttIfd:
        return 4;
    // A rational is two 32-bit values, numerator then denominator.
    case ttRational:
    case ttSRational:
    case ttDouble:
    case ttLong8:
    case ttSLong8:
    case ttIfd8:
        return 8;
    // TTiffTagSet::Bytes stores nothing for a type of size 0.
    default:
        return 0;
    }
}

enum TTag : uint16_t {
    tgNewSubfileType = 254,
    tgImageWidth = 256,
    tgImageLength = 257,
    tgBitsPerSample = 258,
    tgCompression = 259,
    tgPhotometric = 262,
    tgFillOrder = 266,
    tgDocumentName = 269,
    tgImageDescription = 270,
    tgMake = 271,
    tgModel = 272,
    tgStripOffsets = 273,
    tgOrientation = 274,
    tgSamplesPerPixel = 277,
    tgRowsPerStrip = 278,
    tgStripByteCounts = 279,
    tgXResolution = 282,
    tgYResolution = 283,
    tgPlanarConfig = 284,
    tgPageName = 285,
    tgXPosition = 286,
    tgYPosition = 287,
    tgT4Options = 292,
    tgT6Options = 293,
    tgResolutionUnit = 296,
    tgPageNumber = 297,
    tgTransferFunction = 301,
    tgSoftware = 305,
    tgDateTime = 306,
    tgArtist = 315,
    tgPredictor = 317,
    tgWhitePoint = 318,
    tgPrimaryChromaticities = 319,
    tgColorMap = 320,
    tgTileWidth = 322,
    tgTileLength = 323,
    tgTileOffsets = 324,
    tgTileByteCounts = 325,
    tgCleanFaxData = 327,
    tgSubIfds = 330,
    tgInkSet = 332,
    tgNumberOfInks = 334,
    tgDotRange = 336,
    tgExtraSamples = 338,
    tgSampleFormat = 339,
    tgJpegTables = 347,
    tgJpegProc = 512,
    tgJpegInterchangeFormat = 513,
    tgJpegInterchangeFormatLength = 514,
    tgJpegRestartInterval = 515,
    tgJpegQTables = 519,
    tgJpegDCTables = 520,
    tgJpegACTables = 521,
    tgYCbCrCoefficients = 529,
    tgYCbCrSubSampling = 530,
    tgYCbCrPositioning = 531,
    tgReferenceBlackWhite = 532,
    tgXmp = 700,
    tgRating = 18246,
    tgImagingAnnotations = 32932,
    tgCopyright = 33432,
    tgIptc = 33723,
    tgExifIfd = 34665,
    tgIccProfile = 34675,
    tgGpsIfd = 34853,
    tgTiffEpStandardId = 37398,
    tgDngVersion = 50706,
};

// Compression codes as stored.
enum TCompression : uint16_t {
    // These are stored codes; the writing parameters use their own numbers, which TTiffWriteLayout
    // maps onto these.
    tcNone = 1,
    tcCcittRle = 2,
    tcCcittT4 = 3,
    tcCcittT6 = 4,
    tcLzw = 5,
    tcOldJpeg = 6,
    tcJpeg = 7,
    tcAdobeDeflate = 8,
    tcPackBits = 32773,
    tcDeflate = 32946,
    tcLzma = 34925,
    tcZstd = 50000,
    tcWebp = 50001,
};

// Photometric interpretations as stored.
enum TPhotometric : uint16_t {
    tpWhiteIsZero = 0,
    tpBlackIsZero = 1,
    tpRgb = 2,
    tpPalette = 3,
    tpMask = 4,
    tpSeparated = 5,
    tpYCbCr = 6,
    // The writing parameters number CIE Lab 7; the layout stores this value instead.
    tpCieLab = 8,
    tpCfa = 32803,
    tpLinearRaw = 34892,
};

} // namespace vellinor::tiff
