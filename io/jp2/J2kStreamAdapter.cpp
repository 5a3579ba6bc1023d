/*
 * Bridges OpenJPEG's callback stream to a TStream. The constructor records where the stream stood
 * as position 0. It then installs read, skip and seek callbacks when reading, or write, skip and
 * seek callbacks when writing. All of them share one TState passed as user data. When reading, the
 * adapter tracks OpenJPEG's position itself and serves the data, plus a two-byte end marker when
 * the data lack one. Reads and seeks therefore span DataLength plus TailLength bytes. A read
 * returning an error or a short write sets Failed, which the owner checks after coding.
 */
#include "io/jp2/J2kStreamAdapter.h"

#include "io/IOGuards.h"
#include "platform/Stream.h"

#include <algorithm>
#include <limits>

namespace vellinor {

namespace {

using TState = TJ2kStreamAdapter::TState;

// OpenJPEG's "nothing more" answer of the read and write callbacks.
constexpr OPJ_SIZE_T kStreamEnd = static_cast<OPJ_SIZE_T>(-1);
// Bytes OpenJPEG buffers between its coder and our stream.
constexpr OPJ_SIZE_T kBufferSize = 64 * 1024;

TState& StateOf(void* userData) {
    return *static_cast<TState*>(userData);
}

int64_t Position(TState& state) {
    return state.Stream->Position() - state.Base;
}

constexpr uint8_t kEndOfCodeStream[2] = {0xFF, 0xD9};

// Reading keeps its own position: past the data, the end marker follows.
OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* userData) {
    // Real bytes are served first, up to DataLength. A short read returns what came without adding
    // tail bytes. Example: DataLength 100, Length 102, Position 99 and count 4 give one data byte,
    // then FF and D9, returning 3.
    TState& state = StateOf(userData);
    auto* out = static_cast<uint8_t*>(buffer);
    OPJ_SIZE_T done = 0;
    if (state.Position < state.DataLength) {
        const int64_t wanted =
            std::min<int64_t>(static_cast<int64_t>(count), state.DataLength - state.Position);
        const int64_t got = state.Stream->Read(out, wanted);
        if (got < 0) state.Failed = true;
        // Zero bytes from the stream before the data end tells OpenJPEG the stream ended; only a
        // negative result marks a failure.
        if (got <= 0) return kStreamEnd;
        state.Position += got;
        done = static_cast<OPJ_SIZE_T>(got);
        if (got < wanted) return done;
    }
    while (done < count && state.Position >= state.DataLength && state.Position < state.Length) {
        out[done++] = kEndOfCodeStream[state.Position - state.DataLength];
        ++state.Position;
    }
    return done > 0 ? done : kStreamEnd;
}

// A position in the tail seeks the stream only to the data's end; Position alone records how far
// into the tail OpenJPEG stands.
bool SeekRead(TState& state, int64_t offset) {
    if (offset < 0 || offset > state.Length) return false;
    const int64_t inData = std::min(offset, state.DataLength);
    if (state.Stream->Seek(state.Base + inData, TSeekOrigin::soBeginning) != state.Base + inData)
        return false;
    state.Position = offset;
    return true;
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* userData) {
    TState& state = StateOf(userData);
    // A partial write counts as a failure: Failed is set and OpenJPEG is told the stream ended.
    const int64_t put = state.Stream->Write(buffer, static_cast<int64_t>(count));
    if (put != static_cast<int64_t>(count)) {
        state.Failed = true;
        return kStreamEnd;
    }
    return count;
}

bool SeekTo(TState& state, int64_t offset) {
    // Offsets whose sum with Base would overflow int64 are rejected before any seek.
    if (offset < 0 || offset > std::numeric_limits<int64_t>::max() - state.Base) return false;
    return state.Stream->Seek(state.Base + offset, TSeekOrigin::soBeginning) == state.Base + offset;
}

// Writing: forward over bytes written later.
OPJ_OFF_T SkipWrite(OPJ_OFF_T count, void* userData) {
    TState& state = StateOf(userData);
    // The target is set to -1 when the sum would overflow, so SeekTo rejects it. Success requires
    // the stream to land exactly on the target, and the distance moved is returned.
    const int64_t here = Position(state);
    if (here < 0) return -1;
    const int64_t target = count > std::numeric_limits<int64_t>::max() - here ? -1 : here + count;
    if (!SeekTo(state, target)) return -1;
    return target - here;
}

// Reading: never past the end.
OPJ_OFF_T SkipRead(OPJ_OFF_T count, void* userData) {
    TState& state = StateOf(userData);
    // A skip beyond Length is shortened rather than failed. Example: Length 102, Position 100 and
    // count 10 give target 102, returning 2.
    const int64_t here = state.Position;
    const int64_t target = count > state.Length - here ? state.Length : here + count;
    if (!SeekRead(state, target)) return -1;
    return target - here;
}

OPJ_BOOL SeekReadBytes(OPJ_OFF_T offset, void* userData) {
    return SeekRead(StateOf(userData), offset) ? OPJ_TRUE : OPJ_FALSE;
}

OPJ_BOOL SeekBytes(OPJ_OFF_T offset, void* userData) {
    return SeekTo(StateOf(userData), offset) ? OPJ_TRUE : OPJ_FALSE;
}

// Whether the data end with FF D9; the position is put back at base.
bool EndsWithEndMarker(TStream& stream, int64_t base, int64_t length) {
    // A failed seek or read counts as no marker, so a tail is then added. The stream is put back
    // at base in every case.
    uint8_t last[2] = {};
    const bool read =
        length >= 2 &&
        stream.Seek(base + length - 2, TSeekOrigin::soBeginning) == base + length - 2 &&
        stream.ReadExact(last, 2);
    stream.Seek(base, TSeekOrigin::soBeginning);
    return read && last[0] == kEndOfCodeStream[0] && last[1] == kEndOfCodeStream[1];
}

} // namespace

TJ2kStreamAdapter::TJ2kStreamAdapter(TStream& stream, TDirection direction) {
    const bool reading = direction == TDirection::Read;
    fState.Stream = &stream;
    // A stream that cannot report its position leaves the handle null, which Handle() reports.
    fState.Base = stream.Position();
    if (fState.Base < 0) return;
    fHandle = opj_stream_create(kBufferSize, reading ? OPJ_STREAM_READ : OPJ_STREAM_WRITE);
    if (fHandle == nullptr) return;
    opj_stream_set_user_data(fHandle, &fState, nullptr);
    if (reading) {
        // The data length is taken first. EndsWithEndMarker then seeks near the end and returns to
        // Base, so reading starts at OpenJPEG's 0.
        fState.DataLength = BytesLeft(stream);
        // OpenJPEG 2.5.0, decoding leniently, reads outside its buffers when
        // a code stream stops inside a tile-part and no end marker follows:
        // one is supplied after the data then (it changes nothing else).
        fState.TailLength = EndsWithEndMarker(stream, fState.Base, fState.DataLength) ? 0 : 2;
        fState.Length = fState.DataLength + fState.TailLength;
        // The length given to OpenJPEG includes the tail, matching what ReadBytes and SeekRead
        // serve.
        opj_stream_set_user_data_length(fHandle, static_cast<OPJ_UINT64>(fState.Length));
        opj_stream_set_read_function(fHandle, ReadBytes);
        opj_stream_set_skip_function(fHandle, SkipRead);
        opj_stream_set_seek_function(fHandle, SeekReadBytes);
    } else {
        opj_stream_set_seek_function(fHandle, SeekBytes);
        opj_stream_set_write_function(fHandle, WriteBytes);
        opj_stream_set_skip_function(fHandle, SkipWrite);
    }
}

TJ2kStreamAdapter::~TJ2kStreamAdapter() {
    // Only the OpenJPEG stream is released; the adapter keeps just a pointer to the TStream.
    if (fHandle != nullptr) opj_stream_destroy(fHandle);
}

} // namespace vellinor
