/*
 * Walks a chain of GIF data sub-blocks in a stream, one length byte at a time. The routines count
 * the blocks' bytes, test whether the chain is cut off, collect the bytes or hand them out block
 * by block. Each one stops at a zero length or when a read fails at the end of the stream.
 */
#include "io/gif/GifSubBlocks.h"

#include "platform/Stream.h"

#include <algorithm>

namespace vellinor {

// Blocks are passed over by seeking, not reading. A block that runs to the end only counts the
// bytes actually there: with size 100, a length of 20 read at position 90 adds 10 and leaves the
// position at 100.
int64_t SkipGifSubBlocks(TStream& stream) {
    const int64_t size = stream.Size();
    int64_t bytes = 0;
    uint8_t length = 0;
    while (stream.ReadExact(&length, 1) && length != 0) {
        const int64_t next = stream.Position() + length;
        if (next >= size) {
            bytes += std::max<int64_t>(size - stream.Position(), 0);
            stream.Seek(size, TSeekOrigin::soBeginning);
            return bytes;
        }
        bytes += length;
        stream.Seek(next, TSeekOrigin::soBeginning);
    }
    return bytes;
}

// A block that ends exactly at the end of the stream (next == size) also counts as cut short,
// since no terminator byte can follow it.
bool SubBlocksEndBeforeTheData(TStream& stream) {
    const int64_t size = stream.Size();
    uint8_t length = 0;
    for (;;) {
        if (!stream.ReadExact(&length, 1)) return true;
        if (length == 0) return false;
        const int64_t next = stream.Position() + length;
        if (next >= size) return true;
        stream.Seek(next, TSeekOrigin::soBeginning);
    }
}

// A short read keeps only the bytes it got and stops, so data never holds zero-filled padding.
void ReadGifSubBlocks(TStream& stream, std::vector<uint8_t>& data) {
    uint8_t length = 0;
    while (stream.ReadExact(&length, 1) && length != 0) {
        const size_t old = data.size();
        data.resize(old + length);
        const int64_t got = stream.Read(data.data() + old, length);
        if (got < length) {
            data.resize(old + static_cast<size_t>(got > 0 ? got : 0));
            return;
        }
    }
}

void ForEachGifSubBlock(TStream& stream,
                        const std::function<void(std::span<const uint8_t>)>& onBlock) {
    uint8_t length = 0;
    // 255 bytes hold any block, since its length is a single byte.
    uint8_t block[255];
    while (stream.ReadExact(&length, 1) && length != 0) {
        const int64_t got = stream.Read(block, length);
        if (got > 0) onBlock(std::span<const uint8_t>(block, static_cast<size_t>(got)));
        if (got < length) return;
    }
}

} // namespace vellinor
