// The batch engine; see BatchStamp.h. A file is stamped as a user does it in
// the window: load, "Add Copyright", "Merge" in object mode, save.

#include "vect/BatchStamp.h"

#include "io/LoadForCommand.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "io/WriterNotes.h"
#include "vect/CopyrightStamp.h"
#include "vect/REzoreZuDidu.h"
#include "vect/StampKeepingBlocks.h"
#include "view/MarkText.h"
#include "view/PhotoSafeSave.h"
#include "view/UprightPicture.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vellinor {

namespace {

TBatchOutcome Failed(std::string why) {
    return {TBatchOutcome::TState::Failed, std::move(why)};
}

TBatchOutcome Written(std::string way) {
    return {TBatchOutcome::TState::Written, std::move(way)};
}

// The whole picture decoded, stamped and saved.
TBatchOutcome StampWholePicture(const TBatchFile& file, const TBatchSettings& batch) {
    REzoreZuDidu view;
    TIEImageIO& io = *view.AttachedIO();
    if (const std::string why = LoadForCommand(io, file.Input, batch.AllowPartial); !why.empty())
        return Failed("cannot read it: " + why);
    if (view.IsEmptyImage()) return Failed("the picture is empty");
    // Stamped as viewers show it, saved as it was stored.
    const TPhotoSource source = CapturePhotoSource(
        io, file.Input,
        SavedFormatOf(file.Output) == iofJPEG && !batch.Reencode ? TKeepDecoded::Copy
                                                                 : TKeepDecoded::No);
    WidenForMark(io, file.Output);
    view.Update();
    for (const auto& [field, value] : batch.Params)
        SetParamByName(io.Params(), field, value);

    TStampSettings settings = batch.Settings;
    settings.FilePath = file.Input;
    // A mark placed by hand is an object that was moved; direct drawing
    // has none to move.
    if (file.MarkAt) settings.UseObjects = true;
    TQuietStampFeedback quiet;
    if (!StampCopyright(view, settings, quiet))
        return Failed(quiet.Reason.empty() ? "cannot stamp it" : quiet.Reason);
    if (file.MarkAt) PlaceMarkAt(view, file.MarkAt->first, file.MarkAt->second);
    std::string notes;
    for (const std::string& warning : quiet.Warnings)
        notes += (notes.empty() ? "" : ", ") + warning;
    if (settings.UseObjects) MergeCopyright(view, settings.AntialiasText);

    TPhotoSaveOptions save;
    save.Reencode = batch.Reencode || !io.Params().JpegKeepBlocks;
    for (const auto& [field, value] : batch.Params)
        save.NoteSetting(field);
    UseSourceQuality(io, file.Output, source, save);
    // A depth the user set is honoured; the source's is deepened when needed.
    const bool depthSet = std::any_of(batch.Params.begin(), batch.Params.end(), [](const auto& p) {
        return p.first == "BitsPerSample" || p.first == "SamplesPerPixel";
    });
    const std::string deepened = depthSet ? "" : DeepenForStampedColours(io, file.Output);
    const TParamSnapshot asked = SnapshotParams(io.Params());
    const TPhotoSaveOutcome saved = SavePhoto(io, file.Output, source, save);
    if (!saved.Written) return Failed("cannot write " + file.Output + ": " + saved.Problem);
    TBatchOutcome written = Written(saved.Way);
    for (const std::string& note : {deepened, notes})
        if (!note.empty()) written.Text += (written.Text.empty() ? "" : ", ") + note;
    std::string changes;
    for (const std::string& change : ChangedSettings(asked, io.Params()))
        changes += (changes.empty() ? "written with " : ", ") + change;
    if (!changes.empty()) written.Text += (written.Text.empty() ? "" : ", ") + changes;
    return written;
}

// File after file, a batch asks for and frees the same large buffers. glibc
// keeps them for reuse instead of handing them back to the kernel, which
// would fault and zero their pages in again for the next file.
void KeepFreedBuffersForReuse() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
    });
#endif
}

int WorkerCount(const TBatchSettings& settings, size_t files) {
    int workers = settings.Workers;
    if (workers <= 0) workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::min<int>(workers, static_cast<int>(files));
}

// The same file, whether or not it exists yet.
std::string Identity(const std::string& path) {
    // The non-throwing forms: an empty or odd name is compared as written.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    const std::filesystem::path p = std::filesystem::weakly_canonical(absolute, error);
    return error ? path : p.string();
}

// Text that goes into a pattern as it is: its braces doubled.
std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '{' || c == '}') out += c;
    }
    return out;
}

} // namespace

std::string BatchOutputPath(const std::string& input, const std::string& folder,
                            const std::string& pattern, const std::string& extension) {
    const std::filesystem::path source(input);
    std::string text = pattern;
    for (size_t at = text.find("{name}"); at != std::string::npos; at = text.find("{name}", at)) {
        const std::string stem = Literal(source.stem().string());
        text.replace(at, 6, stem);
        at += stem.size();
    }
    // The photo's facts only where the pattern asks for them; a file that
    // cannot be read gets them empty (its stamping will say why it failed).
    TIEImageIO io;
    bool read = false;
    if (text.find('{') != std::string::npos) {
        try {
            io.ReadFileParams(input);
            read = !io.AbortFlag;
        } catch (const std::exception&) {
            read = false;
        }
    }
    std::string name =
        FillMarkVariables(text, read ? &io : nullptr, input, read ? io.Params().Width : 0,
                          read ? io.Params().Height : 0);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty()) name = source.stem().string();
    const std::string suffix = extension.empty() ? source.extension().string() : extension;
    return (std::filesystem::path(folder) / (name + suffix)).string();
}

std::string BatchCollision(const std::vector<TBatchFile>& files, bool mayReplaceInputs) {
    std::set<std::string> inputs, outputs;
    for (const TBatchFile& file : files)
        inputs.insert(Identity(file.Input));
    for (const TBatchFile& file : files) {
        const std::string identity = Identity(file.Output);
        // A file replacing its own input is written whole before the
        // replacement; replacing another input would stamp a stamped photo.
        const bool itsOwnInput = identity == Identity(file.Input);
        if (inputs.count(identity) != 0 && !(mayReplaceInputs && itsOwnInput))
            return file.Output + " would replace an input file";
        if (!outputs.insert(identity).second)
            return "two inputs would both be written to " + file.Output;
    }
    return {};
}

std::string MakeOutputFolders(const std::vector<TBatchFile>& files) {
    for (const TBatchFile& file : files) {
        const std::filesystem::path folder = std::filesystem::path(file.Output).parent_path();
        std::error_code error;
        if (!folder.empty()) std::filesystem::create_directories(folder, error);
        if (error) return "cannot create " + folder.string() + ": " + error.message();
    }
    return {};
}

TBatchOutcome StampBatchFile(const TBatchFile& file, const TBatchSettings& settings) {
    try {
        if (const TBlocksKeptOutcome kept = StampKeepingBlocks(file, settings); kept.Taken)
            return kept.Written ? Written(kept.Text) : Failed(kept.Text);
        return StampWholePicture(file, settings);
    } catch (const std::exception& e) {
        return Failed(e.what());
    } catch (...) {
        return Failed("unexpected failure");
    }
}

std::vector<TBatchOutcome> TBatchStamper::Run(const std::vector<TBatchFile>& files,
                                              const TBatchSettings& settings,
                                              const TFileDone& done) {
    KeepFreedBuffersForReuse();
    std::vector<TBatchOutcome> outcomes(files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size() && !fCancelled; i = next++) {
            if (OnFileStarted) OnFileStarted(i);
            const auto start = std::chrono::steady_clock::now();
            outcomes[i] = StampBatchFile(files[i], settings);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            outcomes[i].Seconds = took.count();
            if (done) done(i, outcomes[i]);
        }
    };
    std::vector<std::thread> workers;
    for (int w = 1; w < WorkerCount(settings, files.size()); ++w)
        workers.emplace_back(work);
    work();
    for (std::thread& t : workers)
        t.join();
    return outcomes;
}

} // namespace vellinor
