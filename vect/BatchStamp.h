#pragma once
// Stamping many photos: the batch engine that `vellinor-cli stamp` and the
// window's batch share. Each file is loaded into a view of its own, stamped
// with the window's stamping routines (only the mark's rows decoded where a
// JPEG keeps its blocks) and saved through a replacing file, so a failed or
// cancelled file leaves no partial output. One worker per core takes the
// next file; a cancel lets the files in progress finish and starts no other.

#include "view/Stamping.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellinor {

struct TBatchFile {
    std::string Input;
    std::string Output;
    // Where the user placed this photo's mark: its top-left corner as
    // fractions of the upright picture's width and height.
    std::optional<std::pair<double, double>> MarkAt = std::nullopt;
};

// What every file of a batch is stamped and saved with.
struct TBatchSettings {
    // What the window's controls hold (the file path is set per file).
    TStampSettings Settings;
    // Writer parameters, applied after loading (Field, value).
    std::vector<std::pair<std::string, std::string>> Params;
    int Workers = 0; // 0: one per core
    // Stamp what a file that ends early held, instead of refusing it.
    bool AllowPartial = false;
    // A full encode even where a JPEG's untouched blocks could be kept.
    bool Reencode = false;
};

struct TBatchOutcome {
    enum class TState { NotRun, Written, Failed };
    TState State = TState::NotRun;
    // How the file was written ("blocks kept (...)", "re-encoded at q92",
    // writer notes), or why it failed.
    std::string Text;
    double Seconds = 0;
    bool Written() const { return State == TState::Written; }
};

// The output of input in folder by a name pattern: "{name}" is the input's
// name without its extension, and the mark's variables ({date}, {camera},
// ...) are filled from the photo; the extension is the input's, or
// extension (".png") when given. A slash a variable brings is written "_".
std::string BatchOutputPath(const std::string& input, const std::string& folder,
                            const std::string& pattern, const std::string& extension);

// Why the planned batch cannot run: an output that would replace an input
// (unless the user allowed that), or two inputs written to one output; ""
// when neither. Checked before any work, so that nothing is half done.
std::string BatchCollision(const std::vector<TBatchFile>& files, bool mayReplaceInputs = false);

// Makes the folders the outputs go into; why one cannot be made, or "".
std::string MakeOutputFolders(const std::vector<TBatchFile>& files);

// One file, as the batch stamps it.
TBatchOutcome StampBatchFile(const TBatchFile& file, const TBatchSettings& settings);

class TBatchStamper {
public:
    // Called on the worker that did the file, as each file is done.
    using TFileDone = std::function<void(size_t index, const TBatchOutcome& outcome)>;
    // Called on the worker that takes the file, as it starts.
    std::function<void(size_t index)> OnFileStarted;

    // Stamps the files (the codec tables must be built: InitializeImageIO);
    // the outcomes in the order of the files. Files a cancel kept from
    // starting stay NotRun.
    std::vector<TBatchOutcome> Run(const std::vector<TBatchFile>& files,
                                   const TBatchSettings& settings, const TFileDone& done = {});
    // From any thread: no file starts after this.
    void Cancel() { fCancelled = true; }
    bool Cancelled() const { return fCancelled; }

private:
    std::atomic<bool> fCancelled{false};
};

} // namespace vellinor
