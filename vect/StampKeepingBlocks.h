#pragma once
// A batch file that is a JPEG stamped into a JPEG of its own size, without
// decoding the whole photo: the mark is placed on a picture whose pixels are
// decoded only in the rows it can reach, and the file is rewritten from the
// source's coefficients while they are read (see io/jpeg/JpegBlockStream.h).

#include <string>

namespace vellinor {

struct TBatchFile;
struct TBatchSettings;

struct TBlocksKeptOutcome {
    // False: the path does not apply or gave up before writing anything; the
    // caller then stamps the whole picture, which also says why.
    bool Taken = false;
    bool Written = false;
    std::string Text; // the way it was written, or the problem
};

TBlocksKeptOutcome StampKeepingBlocks(const TBatchFile& file, const TBatchSettings& settings);

} // namespace vellinor
