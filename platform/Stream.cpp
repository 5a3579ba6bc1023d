/*
 * Implements the stream kinds behind a common Read, Write, Seek and Size interface: a growable
 * memory buffer, a fixed span of caller memory, and a POSIX file descriptor. The memory kinds
 * share SeekTarget for position arithmetic. TStream supplies Size by seeking and CopyFrom by
 * looping Read and Write, so a kind that overrides only Read, Write and Seek still has both.
 */
#include "platform/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vellinor {

int64_t TStream::Size() {
    // The position is restored after measuring, so Size can be called mid-read; it relies on Seek
    // returning the new position.
    const int64_t here = Position();
    const int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

bool TStream::SetSize(int64_t) {
    return false;
}

// A negative count copies until source.Read returns nothing; chunks are 64 KiB, and the first
// short write stops the copy, which returns the bytes actually written.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    std::vector<uint8_t> buffer(1 << 16);
    int64_t copied = 0;
    while (count < 0 || copied < count) {
        int64_t want = static_cast<int64_t>(buffer.size());
        if (count >= 0) want = std::min(want, count - copied);
        const int64_t got = source.Read(buffer.data(), want);
        if (got <= 0) break;
        const int64_t put = Write(buffer.data(), got);
        copied += put;
        if (put < got) break;
    }
    return copied;
}

namespace {

// Position arithmetic shared by the memory kinds; -1 for a position before 0.
int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning:
        base = 0;
        break;
    case TSeekOrigin::soCurrent:
        base = position;
        break;
    case TSeekOrigin::soEnd:
        base = size;
        break;
    }
    // Guards base + offset against overflow; that and a negative target both give -1, and Seek
    // then leaves the position as it was.
    if (offset > 0 && base > INT64_MAX - offset) return -1;
    const int64_t target = base + offset;
    return target < 0 ? -1 : target;
}

} // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // A position past the end, reached by seeking, reads nothing.
    if (count <= 0 || fPosition >= Size()) return 0;
    const int64_t n = std::min(count, Size() - fPosition);
    std::memcpy(buffer, fData.data() + fPosition, static_cast<size_t>(n));
    fPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const int64_t end = fPosition + count;
    // Writing past the end grows the buffer; a gap left by seeking beyond the end is filled with
    // zeros by resize.
    if (end > Size()) {
        if (end > static_cast<int64_t>(fData.capacity())) {
            // Capacity at least doubles, so a run of small writes costs amortized constant time
            // per byte.
            fData.reserve(std::max<size_t>(static_cast<size_t>(end), fData.capacity() * 2));
        }
        fData.resize(static_cast<size_t>(end));
    }
    std::memcpy(fData.data() + fPosition, buffer, static_cast<size_t>(count));
    fPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t target = SeekTarget(fPosition, Size(), offset, origin);
    if (target < 0) return -1;
    fPosition = target;
    return fPosition;
}

bool TMemoryStream::SetSize(int64_t size) {
    if (size < 0) return false;
    fData.resize(static_cast<size_t>(size));
    // Shrinking pulls the position back to the new end.
    fPosition = std::min(fPosition, size);
    return true;
}

void TMemoryStream::Reserve(int64_t bytes) {
    // Room is reserved for bytes beyond the current size, not beyond the capacity.
    if (bytes > 0) fData.reserve(fData.size() + static_cast<size_t>(bytes));
}

int64_t TSpanStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || fPosition >= Size()) return 0;
    const int64_t n = std::min(count, Size() - fPosition);
    std::memcpy(buffer, fData.data() + fPosition, static_cast<size_t>(n));
    fPosition += n;
    return n;
}

int64_t TSpanStream::Write(const void* buffer, int64_t count) {
    // The span never grows: a write at or past its end gives 0, and one running over is cut at the
    // end.
    if (!fWritable || count <= 0 || fPosition >= Size()) return 0;
    const int64_t n = std::min(count, Size() - fPosition);
    std::memcpy(fData.data() + fPosition, buffer, static_cast<size_t>(n));
    fPosition += n;
    return n;
}

int64_t TSpanStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t target = SeekTarget(fPosition, Size(), offset, origin);
    if (target < 0) return -1;
    fPosition = target;
    return fPosition;
}

std::string FullFileName(const std::string& fileName) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(fileName, ec);
    // Used for error messages; on failure the name is returned as given.
    return ec ? fileName : absolute.lexically_normal().string();
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fFileName(fileName) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case TFileMode::fmOpenRead:
        // A FIFO would block the open until someone writes to it.
        flags |= O_RDONLY | O_NONBLOCK;
        break;
    case TFileMode::fmOpenWrite:
        flags |= O_WRONLY;
        break;
    case TFileMode::fmOpenReadWrite:
        flags |= O_RDWR;
        break;
    case TFileMode::fmCreate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    // The 0666 mode only matters with O_CREAT, and the process umask narrows it.
    fHandle = ::open(fileName.c_str(), flags, 0666);
    if (fHandle >= 0 && mode != TFileMode::fmCreate) {
        struct stat info {};
        const bool known = fstat(fHandle, &info) == 0;
        bool irregular = false;
        if (known && S_ISDIR(info.st_mode)) {
            ::close(fHandle);
            fHandle = -1;
            // errno is set so the common error path below gives the directory as the reason.
            errno = EISDIR;
        } else if (known && mode == TFileMode::fmOpenRead && !S_ISREG(info.st_mode)) {
            // A pipe, socket or device gives no size and may never end.
            ::close(fHandle);
            fHandle = -1;
            irregular = true;
        } else if (mode == TFileMode::fmOpenRead) {
            // A regular file gets blocking reads again.
            fcntl(fHandle, F_SETFL, fcntl(fHandle, F_GETFL) & ~O_NONBLOCK);
        }
        if (irregular)
            throw EFOpenError("Cannot open file \"" + FullFileName(fileName) +
                              "\". It is not a regular file (a pipe, socket or device)");
    }
    if (fHandle < 0) {
        // The reason is taken before FullFileName, whose filesystem calls could change errno.
        const std::string reason = std::strerror(errno);
        const std::string name = FullFileName(fileName);
        if (mode == TFileMode::fmCreate) {
            throw EFCreateError("Cannot create file \"" + name + "\". " + reason);
        }
        throw EFOpenError("Cannot open file \"" + name + "\". " + reason);
    }
}

TFileStream::~TFileStream() {
    if (fHandle >= 0) ::close(fHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    int64_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < count) {
        // Loops until count bytes arrive and retries interrupted calls; end of file or an error
        // returns the bytes read so far.
        const ssize_t n = ::read(fHandle, out + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    int64_t total = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (total < count) {
        const ssize_t n = ::write(fHandle, in + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
    if (origin == TSeekOrigin::soEnd) whence = SEEK_END;
    // lseek's result is passed on as is: the new position, or -1 on failure.
    return ::lseek(fHandle, offset, whence);
}

int64_t TFileStream::Size() {
    struct stat info {};
    // A failed fstat reads as size 0.
    if (fstat(fHandle, &info) != 0) return 0;
    return info.st_size;
}

bool TFileStream::SetSize(int64_t size) {
    // ftruncate extends with zeros or cuts, and the position is not moved.
    return size >= 0 && ::ftruncate(fHandle, size) == 0;
}

} // namespace vellinor
