// A save interrupted by a signal leaves no temporary file: the process that
// is ending removes what it was writing.

#include "io/TemporaryFiles.h"

#include "io/ReplacingFile.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// Removes any folder left by an earlier run of the same process id before creating it, so counts
// start at zero.
fs::path FreshFolder(const char* name) {
    const fs::path folder =
        fs::temp_directory_path() / ("vellinor-temp-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

size_t FilesIn(const fs::path& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

TEST(TemporaryFiles, ASignalDuringASaveRemovesTheTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const fs::path folder = FreshFolder("signal");
        // Forking lets the signal end only the child. The parent checks that the child died by
        // that very signal and that its folder is empty.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RemoveTemporaryFilesOnSignals();
            TReplacingFile file((folder / "photo.jpg").string());
            file.Stream().WriteExact("half a picture", 14);
            // The handler must remove the temporary file and then let the signal end the process;
            // a handler that returned would reach _exit and fail WIFSIGNALED.
            std::raise(signal);
            // _exit skips gtest's exit handlers in the child.
            _exit(0); // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(FilesIn(folder), 0u) << "no temporary file and no target";
        fs::remove_all(folder);
    }
}

TEST(TemporaryFiles, OnlyFilesStillBeingWrittenAreRemoved) {
    const fs::path folder = FreshFolder("registry");
    {
        TReplacingFile done((folder / "done.png").string());
        done.Stream().WriteExact("whole", 5);
        ASSERT_TRUE(done.Commit());
    }
    TReplacingFile open((folder / "open.png").string());
    // The committed target plus the temporary file still being written by open.
    EXPECT_EQ(FilesIn(folder), 2u);
    // Removes only files still registered as being written, so done.png survives.
    RemoveTemporaryFilesNow();
    EXPECT_EQ(FilesIn(folder), 1u);
    EXPECT_TRUE(fs::exists(folder / "done.png"));

    // A 5000-character name cannot be remembered, and -1 reports it.
    const int slot = RememberTemporaryFile(std::string(5000, 'x'));
    EXPECT_EQ(slot, -1) << "a name too long to keep";
    fs::remove_all(folder);
}

} // namespace
} // namespace vellinor
