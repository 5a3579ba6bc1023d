// The stamp command: the options' files go through the batch engine
// (vect/BatchStamp.h); a line on standard error reports each file as it is
// done.

#include "cli/StampCommand.h"

#include "cli/StampOptions.h"
#include "io/FormatRegistry.h"
#include "platform/SettingsFile.h"
#include "vect/BatchStamp.h"
#include "view/MarkPresets.h"

#include <cstdio>
#include <mutex>

namespace vellinor {

namespace {

// --save-preset: false (with a line on standard error) when it cannot be written.
bool SavePreset(const TStampOptions& options) {
    // Only ESettingsWriteError is caught here; any other exception leaves the function.
    try {
        TSettingsFile file(options.SettingsPath);
        SaveMarkPreset(file, options.SavePreset, options.Batch.Settings);
    } catch (const ESettingsWriteError& e) {
        std::fprintf(stderr, "vellinor-cli stamp: cannot save the preset: %s\n", e.what());
        return false;
    }
    std::fprintf(stderr, "preset %s saved in %s\n", options.SavePreset.c_str(),
                 options.SettingsPath.c_str());
    return true;
}

// Report is called from the stamper's completion callback, and RunStampCommand is documented to
// use several workers. The mutex therefore guards both the counter and the fprintf, so lines do
// not interleave. fDone counts files in the order they finish, not in input order.
class TProgressLines {
public:
    explicit TProgressLines(size_t total) : fTotal(total) {}
    void Report(const TBatchFile& file, const TBatchOutcome& outcome) {
        const std::lock_guard guard(fLock);
        ++fDone;
        // A written file's line ends with ", " and the outcome's text only when that text is not
        // empty.
        if (outcome.Written()) {
            std::fprintf(stderr, "[%zu/%zu] %s -> %s (%.2f s)%s%s\n", fDone, fTotal,
                         file.Input.c_str(), file.Output.c_str(), outcome.Seconds,
                         outcome.Text.empty() ? "" : ", ", outcome.Text.c_str());
        } else {
            std::fprintf(stderr, "[%zu/%zu] %s: FAILED, %s\n", fDone, fTotal, file.Input.c_str(),
                         outcome.Text.c_str());
        }
    }

private:
    std::mutex fLock;
    size_t fTotal;
    size_t fDone = 0;
};

// Runs every file, a progress line as each is done.
std::vector<TBatchOutcome> StampAll(const TStampOptions& options) {
    TProgressLines progress(options.Files.size());
    TBatchStamper stamper;
    // The index the callback receives selects the matching entry of options.Files. progress is
    // captured by reference and lives until Run returns.
    return stamper.Run(options.Files, options.Batch, [&](size_t i, const TBatchOutcome& outcome) {
        progress.Report(options.Files[i], outcome);
    });
}

} // namespace

int StampFiles(const TStampOptions& options) {
    // Also reached from RunDemoCommand, which does not go through RunStampCommand.
    InitializeImageIO();
    // The preset is saved before any stamping, and a failed save stops the run with 1 even when
    // files were given. A run that only saves a preset has no files and returns 0 on the next
    // line.
    if (!options.SavePreset.empty() && !SavePreset(options)) return 1;
    if (options.Files.empty()) return 0;
    // An empty string means every output folder exists; otherwise it is the reason one could not
    // be made.
    if (const std::string why = MakeOutputFolders(options.Files); !why.empty()) {
        std::fprintf(stderr, "vellinor-cli: %s\n", why.c_str());
        return 1;
    }
    const std::vector<TBatchOutcome> outcomes = StampAll(options);
    std::vector<std::string> failed;
    // outcomes is aligned with options.Files by index, which is what allows failed inputs to be
    // named.
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (!outcomes[i].Written()) failed.push_back(options.Files[i].Input);
    if (failed.empty()) return 0;
    std::string names;
    for (const std::string& name : failed)
        names += (names.empty() ? "" : ", ") + name;
    // For example: "vellinor-cli: 2 of 5 files failed: a.jpg, c.png".
    std::fprintf(stderr, "vellinor-cli: %zu of %zu files failed: %s\n", failed.size(),
                 outcomes.size(), names.c_str());
    return 1;
}

int RunStampCommand(const std::vector<std::string>& args) {
    // Help is shown only when it is the only argument. Among other words, "--help" reaches the
    // parser and is rejected as an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s", kStampHelp);
        return 0;
    }
    // The codec tables are built here, before any worker reads them.
    InitializeImageIO();
    std::string error;
    const std::optional<TStampOptions> options = ParseStampOptions(args, error);
    if (!options) {
        // Every parse error is reported together with the usage text, and exits with 2 before any
        // file is read or written.
        std::fprintf(stderr, "vellinor-cli stamp: %s\n%s\n", error.c_str(), kStampUsage);
        return 2;
    }
    return StampFiles(*options);
}

} // namespace vellinor
