// The stamp command: one worker per core takes the next file, loads it into
// a view of its own, stamps it through the window's stamping routines and
// saves it. Workers share nothing but the read-only options; a line on
// standard error reports each file as it is done.

#include "cli/StampCommand.h"

#include "cli/LoadForCommand.h"
#include "cli/StampKeepingBlocks.h"
#include "cli/StampOptions.h"
#include "cli/WriterNotes.h"
#include "io/FormatRegistry.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "platform/SettingsFile.h"
#include "vect/CopyrightStamp.h"
#include "vect/REzoreZuDidu.h"
#include "view/MarkPresets.h"
#include "view/PhotoSafeSave.h"
#include "view/UprightPicture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace vellinor {

namespace {

struct TStampOutcome {
    bool Written = false;
    std::string Problem;
};

TStampOutcome Failed(std::string problem) {
    return {false, std::move(problem)};
}

// Quiet, but keeps why a stamping was refused.
class TRefusalFeedback : public TStampFeedback {
public:
    void Refuse(const std::string& reason) override { Reason = reason; }
    std::string Reason;
};

// --save-preset: false (with a line on standard error) when it cannot be written.
bool SavePreset(const TStampOptions& options) {
    try {
        TSettingsFile file(options.SettingsPath);
        SaveMarkPreset(file, options.SavePreset, options.Settings);
    } catch (const ESettingsWriteError& e) {
        std::fprintf(stderr, "vellinor-cli stamp: cannot save the preset: %s\n", e.what());
        return false;
    }
    std::fprintf(stderr, "preset %s saved in %s\n", options.SavePreset.c_str(),
                 options.SettingsPath.c_str());
    return true;
}

// Load, "Add Copyright", "Merge" (object mode), save: what a user does in
// the window, with the window's code.
TStampOutcome StampFile(const TStampFile& file, const TStampOptions& options) {
    if (const TBlocksKeptOutcome kept = StampKeepingBlocks(file, options); kept.Taken)
        return {kept.Written, kept.Text};
    REzoreZuDidu view;
    TIEImageIO& io = *view.AttachedIO();
    if (const std::string why = LoadForCommand(io, file.Input, options.AllowPartial); !why.empty())
        return Failed("cannot read it: " + why);
    if (view.IsEmptyImage()) return Failed("the picture is empty");
    // Stamped as viewers show it, saved as it was stored.
    const TPhotoSource source = CapturePhotoSource(
        io, file.Input,
        SavedFormatOf(file.Output) == iofJPEG && !options.Reencode ? TKeepDecoded::Copy
                                                                   : TKeepDecoded::No);
    view.Update();
    for (const auto& [field, value] : options.Params)
        SetParamByName(io.Params(), field, value);

    TStampSettings settings = options.Settings;
    settings.FilePath = file.Input;
    TRefusalFeedback quiet;
    if (!StampCopyright(view, settings, quiet))
        return Failed(quiet.Reason.empty() ? "cannot stamp it" : quiet.Reason);
    if (settings.UseObjects) MergeCopyright(view, settings.AntialiasText);

    TPhotoSaveOptions save;
    save.Reencode = options.Reencode || !io.Params().JpegKeepBlocks;
    for (const auto& [field, value] : options.Params)
        save.NoteSetting(field);
    UseSourceQuality(io, file.Output, source, save);
    const TParamSnapshot asked = SnapshotParams(io.Params());
    const TPhotoSaveOutcome saved = SavePhoto(io, file.Output, source, save);
    if (!saved.Written) return Failed("cannot write " + file.Output + ": " + saved.Problem);
    TStampOutcome written{true, saved.Way};
    std::string changes;
    for (const std::string& change : ChangedSettings(asked, io.Params()))
        changes += (changes.empty() ? "written with " : ", ") + change;
    if (!changes.empty()) written.Problem += (written.Problem.empty() ? "" : ", ") + changes;
    return written;
}

TStampOutcome GuardedStampFile(const TStampFile& file, const TStampOptions& options) {
    try {
        return StampFile(file, options);
    } catch (const std::exception& e) {
        return Failed(e.what());
    } catch (...) {
        return Failed("unexpected failure");
    }
}

class TProgressLines {
public:
    explicit TProgressLines(size_t total) : fTotal(total) {}
    void Report(const TStampFile& file, const TStampOutcome& outcome, double seconds) {
        const std::lock_guard guard(fLock);
        ++fDone;
        if (outcome.Written) {
            std::fprintf(stderr, "[%zu/%zu] %s -> %s (%.2f s)%s%s\n", fDone, fTotal,
                         file.Input.c_str(), file.Output.c_str(), seconds,
                         outcome.Problem.empty() ? "" : ", ", outcome.Problem.c_str());
        } else {
            std::fprintf(stderr, "[%zu/%zu] %s: FAILED, %s\n", fDone, fTotal, file.Input.c_str(),
                         outcome.Problem.c_str());
        }
    }

private:
    std::mutex fLock;
    size_t fTotal;
    size_t fDone = 0;
};

int WorkerCount(const TStampOptions& options) {
    int workers = options.Workers;
    if (workers <= 0) workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::min<int>(workers, static_cast<int>(options.Files.size()));
}

// Runs every file; returns the outcomes in the order of the files.
std::vector<TStampOutcome> StampAll(const TStampOptions& options) {
    std::vector<TStampOutcome> outcomes(options.Files.size());
    TProgressLines progress(options.Files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < options.Files.size(); i = next++) {
            const auto start = std::chrono::steady_clock::now();
            outcomes[i] = GuardedStampFile(options.Files[i], options);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            progress.Report(options.Files[i], outcomes[i], took.count());
        }
    };
    std::vector<std::thread> workers;
    for (int w = 1; w < WorkerCount(options); ++w)
        workers.emplace_back(work);
    work();
    for (std::thread& t : workers)
        t.join();
    return outcomes;
}

bool MakeOutputFolders(const TStampOptions& options) {
    for (const TStampFile& file : options.Files) {
        const std::filesystem::path folder = std::filesystem::path(file.Output).parent_path();
        std::error_code error;
        if (!folder.empty()) std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "vellinor-cli: cannot create %s: %s\n", folder.c_str(),
                         error.message().c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int StampFiles(const TStampOptions& options) {
    InitializeImageIO();
    if (!options.SavePreset.empty() && !SavePreset(options)) return 1;
    if (options.Files.empty()) return 0;
    if (!MakeOutputFolders(options)) return 1;
    const std::vector<TStampOutcome> outcomes = StampAll(options);
    std::vector<std::string> failed;
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (!outcomes[i].Written) failed.push_back(options.Files[i].Input);
    if (failed.empty()) return 0;
    std::string names;
    for (const std::string& name : failed)
        names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "vellinor-cli: %zu of %zu files failed: %s\n", failed.size(),
                 outcomes.size(), names.c_str());
    return 1;
}

int RunStampCommand(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s", kStampHelp);
        return 0;
    }
    // The codec tables are built here, before any worker reads them.
    InitializeImageIO();
    std::string error;
    const std::optional<TStampOptions> options = ParseStampOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "vellinor-cli stamp: %s\n%s\n", error.c_str(), kStampUsage);
        return 2;
    }
    return StampFiles(*options);
}

} // namespace vellinor
