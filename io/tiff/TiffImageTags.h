#pragma once
// The tags of one image directory that say how its pixels are stored, with
// the defaults of TIFF 6.0 filled in where a tag is absent.

#include <cstdint>
#include <string>
#include <vector>

namespace vellinor {

class TTiffDirectory;

struct TTiffImageTags {
    int64_t Width = 0;
    int64_t Height = 0;
    int Samples = 1;
    int Bits = 1;
    bool BitsDiffer = false; // BitsPerSample values not all equal
    int SampleFormat = 1;
    int Photometric = 2;
    bool HasPhotometric = false;
    int Planar = 1;
    int Orientation = 1;
    int Compression = 1;
    int Predictor = 1;
    int FillOrder = 1;
    int T4Options = 0;
    int T6Options = 0;
    int64_t RowsPerStrip = 0;
    int ResolutionUnit = 2;
    bool HasXResolution = false, HasYResolution = false;
    double XResolution = 0, YResolution = 0;
    double XPosition = 0, YPosition = 0;
    int InkSet = 1;
    int NumberOfInks = 4;
    std::vector<int> ExtraSamples;
    int SubsamplingH = 2, SubsamplingV = 2;
    bool HasSubsampling = false; // the YCbCrSubSampling tag is there
    bool Tiled = false;
    int64_t TileWidth = 0, TileLength = 0;
    std::vector<int64_t> Offsets;
    std::vector<int64_t> ByteCounts;
    bool HasByteCounts = false;
    std::vector<uint8_t> JpegTables;
    std::vector<int64_t> ColorMap;
    // Old-style JPEG.
    int JpegProc = 1;
    int64_t JpegInterchangeFormat = 0;
    int64_t JpegInterchangeFormatLength = 0;
    bool HasJpegInterchangeFormat = false;
    // Old-style JPEG without an interchange-format stream: the offsets of the
    // tables per component and the restart interval.
    std::vector<int64_t> JpegQTables, JpegDCTables, JpegACTables;
    int JpegRestartInterval = 0;
    std::string Software;
};

// Reads the tags; with tileAsImage the tile size stands for the image size.
TTiffImageTags ReadTiffImageTags(const TTiffDirectory& directory, bool tileAsImage);

} // namespace vellinor
