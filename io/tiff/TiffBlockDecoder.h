#pragma once
// The rows of one strip or tile: its compressed bytes in, one decompressed
// row at a time out, with the horizontal predictor undone. Rows the data does
// not reach come out as zeros.

#include "io/LzwRoutines.h"
#include "io/tiff/CcittDecoder.h"
#include "io/tiff/PackBits.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vellinor {

struct TTiffCoding {
    int Compression = 1;
    int FillOrder = 1;
    int Predictor = 1;
    int BitsPerSample = 8;
    int SamplesPerRowPixel = 1; // samples of one pixel in this block's rows
    bool BigEndian = false;
    int T4Options = 0;
    TTiffLzwDecompressor Lzw = nullptr;
};

class TTiffBlockDecoder {
public:
    enum class TResult { Row, NoData, Error };

    // The block's data ended before the rows it should hold (a CCITT strip
    // cut short): the rows from then on are not in it.
    bool RanOut() const;

    // data: the block's bytes; width: pixels per row; rowBytes: bytes of a
    // decompressed row; rows: rows in the block.
    TTiffBlockDecoder(std::vector<uint8_t> data, const TTiffCoding& coding, int width,
                      int64_t rowBytes, int rows);
    ~TTiffBlockDecoder();
    TTiffBlockDecoder(const TTiffBlockDecoder&) = delete;
    TTiffBlockDecoder& operator=(const TTiffBlockDecoder&) = delete;

    // Row: row points at rowBytes valid bytes. NoData: this compression is
    // not known (the rows stay as they are). Error: the data is corrupt.
    TResult NextRow(const uint8_t*& row);

    // Whether a compression code is decoded here.
    static bool Supports(int compression);

private:
    void DecodeWebp();
    void UndoPredictor(uint8_t* row);

    std::vector<uint8_t> fData;
    TTiffCoding fCoding;
    int fWidth;
    int64_t fRowBytes;
    int fRows;
    int fRow = 0;
    std::vector<uint8_t> fBuffer;
    std::unique_ptr<TCcittDecoder> fCcitt;
    std::unique_ptr<TPackBitsDecoder> fPackBits;
    TTiffLzwDecoderState* fLzwState = nullptr;
    struct TInflater;   // zlib, one row at a time
    struct TXzReader;   // liblzma, one row at a time
    struct TZstdReader; // libzstd, one row at a time
    std::unique_ptr<TInflater> fInflater;
    std::unique_ptr<TXzReader> fXz;
    std::unique_ptr<TZstdReader> fZstd;
    std::vector<uint8_t> fWhole; // a block decompressed at once (WebP)
};

} // namespace vellinor
