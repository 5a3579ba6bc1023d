#pragma once
// Content detection. The content tests of every registered codec
// (TIECodec::Probes) run by rank, lowest first, and the first that accepts
// decides; registered plug-in formats' probes run at rank kPluginProbeRank in
// registration order. The built-in tests hold these ranks, which give the
// fixed order of detection:
//   10 JPEG stream header "JFIF"     100 DICOM         180 RIFF "AVI " (here)
//   20 GIF                           110 icon          190 DCX
//   30 PCX stream header "PCX2"      120 cursor        200 WMF
//   40 PCX "PCX"                     130 TGA           210 EMF
//   50 BMP                           140 any-map       220 PSD, 230 IEV,
//   60 PCX manufacturer byte         150 JPEG          240 LYR, 250 ALL
//   70 TIFF stream header "TIFF"     160 JP2           900 plug-ins
//   80 TIFF (not camera raw)         170 J2K           1000 camera RAW
//   90 PNG                           95 WebP, 96 HEIC, 97 AVIF, 98 JPEG XL
// A new format picks a free rank where its test belongs.

#include "io/IOFormats.h"
#include "io/ImageCodec.h"

#include <string>
#include <utility>
#include <vector>

namespace vellinor {

class TStream;

constexpr int kPluginProbeRank = 900;

// Content only; the stream position is restored. 0 when unknown (also when a
// test throws).
TIOFormatId DetectStreamFormat(TStream& stream);

// 0 for an empty name or a file that cannot be opened. With checkExtension
// the result must agree with the registry entry of the file's extension.
TIOFormatId DetectFileFormat(const std::string& fileName, bool checkExtension);

// The extension of a file name with its dot, lower case ("" when none).
std::string LowerExtension(const std::string& fileName);

// (rank, format) of every content test in the order detection runs them.
std::vector<std::pair<int, TIOFormatId>> DetectionOrder();

// Helpers for probes: whether the first bytes, read as text up to the first
// zero byte (at most maxBytes), are text; and the stream-header test that
// accepts a stream of more than 12 bytes starting with magic.
bool LeadingTextIs(TStream& stream, int maxBytes, const char* text);
TIEProbe StreamHeaderProbe(int rank, const char* magic);

} // namespace vellinor
