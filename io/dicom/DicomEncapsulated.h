#pragma once
// Encapsulated pixel data: an item holding the basic offset table (one
// offset per frame, maybe empty), then the fragments of the coded frames as
// items, ended by a sequence delimiter.

#include <cstdint>
#include <vector>

namespace vellinor {

class TStream;

// Reads the bytes of frame frameIndex (its fragments joined) from the stream
// positioned just after the pixel data element's header. Without an offset
// table, a file of several frames holds one fragment per frame. False when
// the items are damaged. endsEarly (when given) tells whether the stream
// ended inside the frame's fragments or before the sequence delimiter.
bool ReadEncapsulatedFrame(TStream& stream, int frameIndex, int frames, std::vector<uint8_t>& frame,
                           bool* endsEarly = nullptr);

} // namespace vellinor
