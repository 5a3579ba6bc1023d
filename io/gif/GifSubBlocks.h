#pragma once
// Data sub-blocks, the framing of every GIF extension and of the image data:
// a length byte, that many bytes, and so on until a zero length. A stream
// that ends early ends the blocks.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vellinor {

class TStream;

// Moves past the blocks and their terminator; returns the bytes they hold.
int64_t SkipGifSubBlocks(TStream& stream);

// True when the stream ends before the blocks' terminator (the data were cut
// short); the position is then at the end.
bool SubBlocksEndBeforeTheData(TStream& stream);

// Appends the bytes of every block to data.
void ReadGifSubBlocks(TStream& stream, std::vector<uint8_t>& data);

// Calls onBlock with the bytes of each block (a block cut short by the end of
// the stream included).
void ForEachGifSubBlock(TStream& stream,
                        const std::function<void(std::span<const uint8_t>)>& onBlock);

} // namespace vellinor
