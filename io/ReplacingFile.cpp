/*
 * Writes a save into a temporary file created beside the target, and Commit renames it over the
 * target. Until then, the temporary file is recorded in the registry of io/TemporaryFiles.h.
 * Discard deletes the temporary file, and the destructor calls it when Commit never ran. When no
 * temporary file can be created, the bytes are collected in a memory stream and Commit writes them
 * over the target itself. Both ways refuse a folder as the target, as well as an existing file
 * that cannot be written.
 */
#include "io/ReplacingFile.h"

#include "io/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vellinor {

namespace {

// The message uses the name as the caller gave it, not the path a link resolved to.
[[noreturn]] void ThrowCreateError(const std::string& target, int error) {
    throw EFCreateError("Cannot create file \"" + FullFileName(target) + "\". " +
                        std::strerror(error));
}

// Creates a new, empty file beside target; returns its name, or "" with errno set.
std::string CreateTemporaryBeside(const std::string& target) {
    // The counter is shared by every object and thread, so saves in one process never build the
    // same name. For example, "photo.png" in process 4321 gives ".photo.png.4321.0.tmp".
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path path(target);
    const std::filesystem::path folder = path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string leaf = "." + path.filename().string() + "." + std::to_string(::getpid()) +
                                 "." + std::to_string(counter++) + ".tmp";
        const std::string name = (folder / leaf).string();
        // O_EXCL makes creation fail when the name already exists, so an existing file is never
        // reused. Only EEXIST moves on to the next counter value, and at most 100 names are tried.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

} // namespace

TReplacingFile::TReplacingFile(const std::string& target) : fTarget(target) {
    // A link is followed: the file it names is replaced, the link stays.
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        const auto resolved = std::filesystem::weakly_canonical(target, error);
        // If resolving the link fails, the link's own path stays the target.
        if (!error) fTarget = resolved.string();
    }
    struct stat info {};
    const bool exists = ::stat(fTarget.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) ThrowCreateError(target, EISDIR);
    // The checks run on the resolved target, while the error names the path the caller passed.
    if (exists && ::access(fTarget.c_str(), W_OK) != 0) ThrowCreateError(target, errno);
    fTempName = CreateTemporaryBeside(fTarget);
    if (!fTempName.empty()) {
        fTempSlot = RememberTemporaryFile(fTempName);
        // The new file takes the old file's permission bits, so the file that replaces it keeps
        // the same permissions.
        if (exists) ::chmod(fTempName.c_str(), info.st_mode & 07777);
        fStream = std::make_unique<TFileStream>(fTempName, TFileMode::fmOpenReadWrite);
        return;
    }
    // No temporary file here (a folder without write access, a name too long
    // for the extra suffix): keep the bytes in memory when the target itself
    // can be written.
    if (!exists) {
        // Creating and then removing the missing target proves it could be created, before any
        // bytes are kept in memory for it.
        const int fd = ::open(fTarget.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) ThrowCreateError(target, errno);
        ::close(fd);
        ::unlink(fTarget.c_str());
    }
    fStream = std::make_unique<TMemoryStream>();
}

TReplacingFile::~TReplacingFile() {
    if (!fDone) Discard();
}

void TReplacingFile::Discard() {
    fDone = true;
    fStream.reset();
    if (!fTempName.empty()) ::unlink(fTempName.c_str());
    ForgetTemporaryFile(fTempSlot);
}

bool TReplacingFile::Commit() {
    if (fDone) return false;
    if (!fTempName.empty()) {
        fStream.reset(); // closes the file
        fDone = true;
        // A rename within one folder replaces the target in a single step. If it fails, the
        // temporary file is removed and the target is left as it was.
        const bool renamed = std::rename(fTempName.c_str(), fTarget.c_str()) == 0;
        if (!renamed) ::unlink(fTempName.c_str());
        ForgetTemporaryFile(fTempSlot);
        return renamed;
    }
    auto* memory = static_cast<TMemoryStream*>(fStream.get());
    // fDone is set before writing, so the destructor does not act again. Write errors come back as
    // false instead of an exception.
    fDone = true;
    try {
        TFileStream out(fTarget, TFileMode::fmCreate);
        const auto& bytes = memory->Data();
        return out.WriteExact(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const EStreamError&) {
        return false;
    }
}

} // namespace vellinor
