/*
 * Loads pictures into a target bitmap and saves them from it. The target is either the object's
 * own bitmap or an attached view's IO bitmap. Codecs are found by format id, and plug-in readers
 * and writers by extension. Every read or write raises AbortFlag first and lowers it only after
 * StartProgress, so a codec reports failure by raising it through TIOProgressRec. TFinally makes
 * sure NotifyFinished runs on every exit, including exceptions. In asynchronous mode with a view,
 * LoadFile, LoadFileByFormat and SaveFile repeat themselves on a worker thread, and notifications
 * from workers are posted to the view instead of being called directly.
 */
#include "io/TIEImageIO.h"

#include "image/TIEMask.h"
#include "io/FormatDetection.h"
#include "io/IOGuards.h"
#include "io/PixelPreparation.h"
#include "io/ReplacingFile.h"
#include "platform/BufferedStream.h"
#include "platform/PlatformBitmap.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace vellinor {

namespace {

// Each byte is cast to unsigned char before std::tolower, because a negative char value is not a
// valid argument to it.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsUrl(const std::string& name) {
    const std::string lower = Lower(name.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://") ||
           lower.starts_with("ftp://");
}

// Runs `finish` when the scope is left, also by an exception.
template <typename F>
class TFinally {
public:
    explicit TFinally(F f) : fF(std::move(f)) {}
    // The action runs from the destructor. Copying is deleted so that one action cannot run twice.
    ~TFinally() { fF(); }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F fF;
};

} // namespace

TIEImageIO::TIEImageIO() {
    // Setup runs first. A new object then has its own empty bitmap and a parameter record tied to
    // this object.
    InitializeImageIO();
    fOwnBitmap = std::make_unique<TIEBitmap>();
    fParams = std::make_unique<TIOParamsVals>(this);
}

TIEImageIO::~TIEImageIO() {
    // Workers run members of this object, so every one is joined before the members are destroyed.
    WaitThreads();
}

// --- Target -------------------------------------------------------------------

void TIEImageIO::SetAttachedView(TIEViewLink* view) {
    if (view == fView) return;
    // With a view attached, IEBitmap returns the view's IO bitmap and the object's own bitmap is
    // dropped. Detaching creates a new own bitmap, which wraps the remembered platform bitmap when
    // there is one.
    fView = view;
    if (fView != nullptr) {
        fOwnBitmap.reset();
    } else {
        fOwnBitmap = std::make_unique<TIEBitmap>();
        if (fVclTarget != nullptr) fOwnBitmap->WrapVclBitmap(fVclTarget, false);
    }
}

void TIEImageIO::SetAttachedBitmap(TPlatformBitmap* bitmap) {
    // The platform bitmap is remembered even while a view is attached, and it becomes the target
    // only once no view is set. Each call without a view replaces the own bitmap, so the picture
    // it held is lost.
    fVclTarget = bitmap;
    if (fView != nullptr) return;
    fOwnBitmap = std::make_unique<TIEBitmap>();
    if (bitmap != nullptr) fOwnBitmap->WrapVclBitmap(bitmap, false);
}

TIEBitmap* TIEImageIO::IEBitmap() {
    if (fView != nullptr) return &fView->IOBitmap();
    return fOwnBitmap.get();
}

TColor TIEImageIO::Background() const {
    // With a view, the background is read from and written to the view, so the field only matters
    // without one.
    return fView != nullptr ? fView->IOBackground() : fBackground;
}

void TIEImageIO::SetBackground(TColor color) {
    if (fView != nullptr) {
        fView->IOSetBackground(color);
    } else {
        fBackground = color;
    }
}

bool TIEImageIO::VclFaceSize(int& width, int& height) const {
    // With no platform bitmap it returns false, and width and height are left untouched.
    if (fVclTarget == nullptr) return false;
    width = fVclTarget->Width();
    height = fVclTarget->Height();
    return true;
}

// --- Notifications ------------------------------------------------------------------

void TIEImageIO::NotifyProgress(void*, int percent) {
    // The sender argument is ignored, and callbacks always receive this object. On a worker with a
    // view, the percentage is posted to the view instead of calling OnProgress from that thread.
    if (!OnProgress) return;
    if (fView != nullptr && OnWorkerThread()) {
        fView->IOPostMessage(iemProgress, percent);
    } else {
        OnProgress(*this, percent);
    }
}

void TIEImageIO::NotifyFinished() {
    // 100 percent is always reported first, even after a failure, and only then OnFinishWork,
    // which is posted the same way when called on a worker.
    NotifyProgress(this, 100);
    if (!OnFinishWork) return;
    if (fView != nullptr && OnWorkerThread()) {
        fView->IOPostMessage(iemFinished, 0);
    } else {
        OnFinishWork(*this);
    }
}

void TIEImageIO::UpdateViewResolution(int dpiX, int dpiY) {
    if (fView != nullptr) fView->IOSetResolution(dpiX, dpiY);
}

void TIEImageIO::RefreshTarget() {
    // The platform bitmap is marked modified even when a view is the target. A worker posts a
    // refresh message, while the calling thread refreshes the view at once.
    if (fVclTarget != nullptr) fVclTarget->Modified = true;
    if (fView == nullptr) return;
    if (OnWorkerThread()) {
        fView->IOPostMessage(iemRefresh, 0);
    } else {
        fView->IORefresh();
    }
}

TIOProgressRec TIEImageIO::StartProgress() {
    // This clears the reason and the warning but leaves AbortFlag alone. The returned record
    // points into this object, so whatever a codec reports through it lands in AbortFlag,
    // AbortReason and Warning, and the record must not outlive this object.
    AbortReason.clear();
    Warning.clear();
    TIOProgressRec progress;
    progress.AbortFlagRef = &AbortFlag;
    progress.ReasonRef = &AbortReason;
    progress.WarningRef = &Warning;
    progress.Sender = this;
    progress.ProgressProc = [this](void* sender, int percent) { NotifyProgress(sender, percent); };
    return progress;
}

// --- Loading --------------------------------------------------------------------

void TIEImageIO::LoadFile(const std::string& fileName) {
    // Without a target, nothing is reported, not even the finish notification.
    if (IEBitmap() == nullptr) return;
    AbortReason.clear();
    Warning.clear();
    if (fileName.empty()) {
        AbortFlag = true;
        AbortReason = "no file name";
        NotifyFinished();
        return;
    }
    // The name is copied into the closure. The repeated call gets past this point because it then
    // runs on a worker.
    if (StartedOnWorker([this, fileName] { LoadFile(fileName); })) return;
    // Neither a network client nor a video decoder exists here.
    const std::string ext = LowerExtension(fileName);
    if (IsUrl(fileName) || ext == ".avi") {
        AbortFlag = true;
        AbortReason = IsUrl(fileName) ? "addresses are not read" : "videos are not read";
        NotifyFinished();
        return;
    }
    // The extension decides between a built-in codec (LoadFileByFormat) and a registered plug-in
    // reader (LoadRegistered).
    const TIEFileFormatInfo* info = FindFormatByExtension(ext);
    if (info == nullptr) {
        AbortFlag = true;
        AbortReason = ext.empty() ? "the name has no extension that tells its format"
                                  : "no reader for " + ext + " files";
        NotifyFinished();
        return;
    }
    if (info->IsBuiltIn) {
        LoadFileByFormat(fileName, info->FormatId);
    } else {
        LoadRegistered(fileName, *info);
    }
}

void TIEImageIO::LoadFileDetect(const std::string& fileName) {
    // The file's content decides first. The extension is used only when detection fails or finds a
    // format the registry does not list.
    const TIOFormatId format = DetectFileFormat(fileName, false);
    if (format != iofUnknown && FindFormatById(format) != nullptr) {
        LoadFileByFormat(fileName, format);
    } else {
        LoadFile(fileName);
    }
}

void TIEImageIO::LoadFileByFormat(const std::string& fileName, TIOFormatId format) {
    if (StartedOnWorker([this, fileName, format] { LoadFileByFormat(fileName, format); })) return;
    ReadFileWith(fileName, format, TReadKind::Load);
}

void TIEImageIO::ReadFileParams(const std::string& fileName) {
    ReadFileParamsByFormat(fileName, DetectFileFormat(fileName, true));
}

void TIEImageIO::ReadFileParamsByFormat(const std::string& fileName, TIOFormatId format) {
    // Unlike loading, this always runs on the calling thread. For these reads, ReadWithCodec sets
    // neither FileName nor FileFormat and refreshes nothing.
    ReadFileWith(fileName, format, TReadKind::ParamsOnly);
}

void TIEImageIO::ReadFileWith(const std::string& fileName, TIOFormatId format, TReadKind kind) {
    // AbortFlag is raised before anything else, so a missing target or an exception while opening
    // the file leaves the read marked as failed.
    AbortFlag = true;
    TFinally finished([this] { NotifyFinished(); });
    if (IEBitmap() == nullptr) return;
    fParams->ResetInfo();
    TFileStream file(fileName, TFileMode::fmOpenRead);
    // The buffered reader wraps file, which is declared first so that it outlives the reader.
    TBufferedReadStream stream(file);
    ReadWithCodec(stream, format, kind, fileName);
}

void TIEImageIO::LoadStreamDetect(TStream& stream) {
    LoadStreamByFormat(stream, DetectStreamFormat(stream));
}

void TIEImageIO::LoadStreamByFormat(TStream& stream, TIOFormatId format) {
    ReadStream(stream, format, TReadKind::Load, {});
}

void TIEImageIO::ReadStreamParams(TStream& stream) {
    ReadStreamParamsByFormat(stream, DetectStreamFormat(stream));
}

void TIEImageIO::ReadStreamParamsByFormat(TStream& stream, TIOFormatId format) {
    ReadStream(stream, format, TReadKind::ParamsOnly, {});
}

void TIEImageIO::LoadBuffer(std::span<const uint8_t> buffer, TIOFormatId format) {
    TSpanStream stream(buffer);
    // iofUnknown lets the buffer's content choose the reader.
    if (format == iofUnknown) {
        LoadStreamDetect(stream);
    } else {
        LoadStreamByFormat(stream, format);
    }
}

namespace {

// A file that gives no resolution of its own takes its EXIF's, else
// DefaultResolution, marked as unknown so that it is not written as the
// file's.
void SettleResolution(TIOParamsVals& params) {
    // Values below 2 count as unset. For example, a file giving 300 by 300 keeps its own
    // resolution and is not flagged as unknown.
    if (params.ResolutionX() >= 2 && params.ResolutionY() >= 2) return;
    // Usable EXIF values replace both axes together, so X 72 with Y 0 and EXIF 300 by 300 gives
    // 300 by 300, and the resolution is not flagged as unknown.
    if (params.HasExif && params.ExifResolutionX >= 2 && params.ExifResolutionY >= 2) {
        params.SetResolutionX(params.ExifResolutionX);
        params.SetResolutionY(params.ExifResolutionY);
        return;
    }
    // Without usable EXIF, only the missing axes take DefaultResolution, yet the whole resolution
    // is flagged as unknown: X 96 with Y 0 gives 96 by DefaultResolution.
    if (params.ResolutionX() < 2) params.SetResolutionX(DefaultResolution);
    if (params.ResolutionY() < 2) params.SetResolutionY(DefaultResolution);
    params.ResolutionUnknown = true;
}

} // namespace

void TIEImageIO::ReadStream(TStream& stream, TIOFormatId format, TReadKind kind,
                            const std::string& fileName) {
    AbortFlag = true;
    // This is the same guard as for file reads. Stream and buffer reads have no file name and
    // never move to a worker.
    TFinally finished([this] { NotifyFinished(); });
    if (IEBitmap() == nullptr) return;
    fParams->ResetInfo();
    ReadWithCodec(stream, format, kind, fileName);
}

// Steps common to file and stream reads, after ResetInfo; AbortFlag is true
// on entry. NotifyFinished is the caller's.
void TIEImageIO::ReadWithCodec(TStream& stream, TIOFormatId format, TReadKind kind,
                               const std::string& fileName) {
    TIEBitmap& bitmap = *IEBitmap();
    const TIECodec* codec = FindCodec(format);
    TIOProgressRec progress = StartProgress();
    // AbortFlag is lowered only now, after StartProgress, so from here on a raised flag means the
    // codec or one of the checks below failed.
    AbortFlag = false;
    // The previous picture's alpha plane is dropped before loading, so a codec that gives no alpha
    // plane does not inherit the old one.
    if (kind == TReadKind::Load) bitmap.DropAlphaPlane(false);

    if (codec == nullptr || !codec->Read) {
        progress.Fail(codec == nullptr ? "the format is not known"
                                       : codec->Description + " files are not read here");
    } else if (StreamHeaders && fileName.empty() && codec->StreamHeaderMagic != nullptr) {
        uint8_t header[12] = {};
        if (!stream.ReadExact(header, 12) ||
            std::memcmp(header, codec->StreamHeaderMagic, 4) != 0) {
            progress.Fail("the stream header is missing");
        }
    }
    if (!AbortFlag) {
        TIEReadOptions options;
        // A parameters-only read is passed to the codec as a preview. StreamSize counts only what
        // remains after any header.
        options.Preview = kind == TReadKind::ParamsOnly;
        options.StreamSize = BytesLeft(stream);
        options.FileName = fileName;
        options.Background = Background();
        codec->Read(stream, bitmap, *fParams, progress, options);
        // A file that names no frame or no pixels holds nothing to show.
        if (!AbortFlag && kind == TReadKind::Load &&
            (bitmap.IsVoid() || bitmap.Width() <= 0 || bitmap.Height() <= 0)) {
            progress.Fail("the file holds no picture (no frame, or a size of 0)");
        }
        // A failure without a reason takes the warning as its reason, or else names the format's
        // description.
        if (AbortFlag && AbortReason.empty()) {
            AbortReason =
                !Warning.empty() ? Warning : "not a readable " + codec->Description + " file";
        }
        const TIEMask* mask = options.AlphaMask.get();
        // The codec's mask is copied only when it is not empty, has the bitmap's size and the
        // bitmap has an alpha plane. This happens whether or not the read raised AbortFlag.
        if (kind == TReadKind::Load && mask != nullptr && !mask->IsEmpty() &&
            mask->Width() == bitmap.Width() && mask->Height() == bitmap.Height()) {
            if (TIEBitmap* alpha = bitmap.AlphaPlane()) {
                alpha->CopyFromMask(mask);
                alpha->RecheckOpaque();
            }
        }
    }
    // The resolution is settled even after a failed or parameters-only read. FileName, FileFormat
    // and the refresh happen for every load, failed ones included.
    SettleResolution(*fParams);
    if (kind == TReadKind::ParamsOnly) return;
    if (AutoAdjustDPI) AdjustResolution(bitmap, *fParams, FilteredAdjustDPI);
    fParams->FileName = fileName;
    fParams->FileFormat = format;
    // A codec can opt out of pushing its resolution to the view. When no codec was found, the
    // resolution is pushed anyway.
    if (codec == nullptr || codec->UpdatesViewResolution) {
        UpdateViewResolution(fParams->ResolutionX(), fParams->ResolutionY());
    }
    RefreshTarget();
}

void TIEImageIO::LoadRegistered(const std::string& fileName, const TIEFileFormatInfo& info) {
    // Name and format are cleared and then set to this file before the plug-in reads, so the
    // plug-in sees them. They stay set even when its read fails.
    fParams->FileName.clear();
    fParams->FileFormat = iofUnknown;
    fParams->ResetInfo();
    AbortFlag = true;
    TFinally finished([this] { NotifyFinished(); });
    if (!info.ReadProc) return;
    TIEBitmap& bitmap = *IEBitmap();
    TFileStream file(fileName, TFileMode::fmOpenRead);
    TBufferedReadStream stream(file);
    TIOProgressRec progress = StartProgress();
    AbortFlag = false;
    bitmap.DropAlphaPlane(false);
    fParams->FileName = fileName;
    fParams->FileFormat = info.FormatId;
    // Any exception from the plug-in counts as a failure. AbortReason keeps whatever the plug-in
    // reported through progress.
    try {
        TIEReadOptions options;
        options.StreamSize = BytesLeft(stream);
        options.FileName = fileName;
        options.Background = Background();
        info.ReadProc(stream, bitmap, *fParams, progress, options);
    } catch (...) {
        // Plug-ins are not trusted to keep the convention.
        AbortFlag = true;
    }
    // A failed plug-in read returns before the resolution step and the refresh, unlike a built-in
    // read.
    if (AbortFlag) return;
    SettleResolution(*fParams);
    if (AutoAdjustDPI) AdjustResolution(bitmap, *fParams, FilteredAdjustDPI);
    UpdateViewResolution(fParams->ResolutionX(), fParams->ResolutionY());
    RefreshTarget();
}

// --- Saving -------------------------------------------------------------------------

TIOFormatId TIEImageIO::SaveFormatOfExtension(const std::string& extension) {
    return vellinor::SaveFormatOfExtension(extension);
}

void TIEImageIO::SaveFile(const std::string& fileName) {
    if (fileName.empty()) return;
    if (StartedOnWorker([this, fileName] { SaveFile(fileName); })) return;
    const std::string ext = LowerExtension(fileName);
    // Built-in writers found by extension come first. A plug-in writer is used only for an
    // extension no built-in writer claims, and it is always passed true for only24Or1.
    if (const TIOFormatId format = SaveFormatOfExtension(ext); format != iofUnknown) {
        SaveFileByFormat(fileName, format);
        return;
    }
    const TIEFileFormatInfo* info = FindFormatByExtension(ext);
    if (info != nullptr && !info->IsBuiltIn && info->WriteProc) {
        SaveWith(fileName, info->FormatId, info->WriteProc, true);
        return;
    }
    // On this path no file is created or touched.
    AbortFlag = true;
    AbortReason = ext.empty() ? "the name has no extension that tells the format"
                              : "no writer for " + ext + " files";
    Warning.clear();
}

void TIEImageIO::SaveFileByFormat(const std::string& fileName, TIOFormatId format) {
    const TIECodec* codec = FindCodec(format);
    if (codec == nullptr || !codec->Write) {
        // A format whose writer is not built: no file is created.
        AbortFlag = true;
        AbortReason = codec == nullptr ? "the format is not known"
                                       : codec->Description + " files are not written here";
        Warning.clear();
        NotifyFinished();
        return;
    }
    SaveWith(fileName, format, codec->Write, codec->WriterTakesOnly24Or1);
}

namespace {

// A writer's exception (the JPEG glue's, the PNG writer's) becomes a failed
// save with its message: callers need not know which codec throws.
void WriteCatching(TIOProgressRec& progress, const std::function<void()>& write) {
    try {
        write();
    } catch (const std::exception& e) {
        progress.Fail(e.what());
    }
}

} // namespace

// The picture a writer that keeps no transparency should write: when it has
// transparent pixels, a copy in `flattened` laid onto white; else itself.
TIEBitmap& TIEImageIO::WithoutHiddenColours(const TIECodec* codec, TIEBitmap& bitmap,
                                            TIEBitmap& flattened, TIOProgressRec& progress) {
    // The picture is flattened only when the codec says its writer drops alpha with the current
    // parameters and the picture really has transparent pixels.
    if (codec == nullptr || !codec->WriterDropsAlpha || !codec->WriterDropsAlpha(*fParams) ||
        !bitmap.HasTransparentPixels())
        return bitmap;
    flattened.CopyFrom(bitmap);
    flattened.ConvertTo(ie24RGB);
    // If conversion did not give 24-bit RGB with the alpha plane still attached, the unflattened
    // picture is written.
    if (flattened.PixelFormat() != ie24RGB || !flattened.HasAlphaPlane()) return bitmap;
    flattened.DropAlphaPlane(true, clWhite);
    progress.Warn("transparent pixels written flattened onto white (" + codec->Description +
                  " keeps no transparency with these settings)");
    return flattened;
}

void TIEImageIO::SaveWith(const std::string& fileName, TIOFormatId format,
                          const TIEWriteProc& writer, bool only24Or1) {
    AbortFlag = true;
    TFinally finished([this] { NotifyFinished(); });
    TIEBitmap* bitmap = IEBitmap();
    if (bitmap == nullptr) return;
    if (only24Or1) ConvertForTrueColorWriter(*bitmap);
    // If the destination cannot be created, EFCreateError leaves here with AbortFlag still raised.
    // The finish notification still runs, and no file has been changed.
    TReplacingFile file(fileName);
    TIOProgressRec progress = StartProgress();
    AbortFlag = false;
    TIEBitmap flattened;
    // WithoutHiddenColours runs inside the guard, after StartProgress, so its warning is kept and
    // any exception it throws becomes a failed save.
    WriteCatching(progress, [&] {
        writer(file.Stream(), WithoutHiddenColours(FindCodec(format), *bitmap, flattened, progress),
               *fParams, progress);
    });
    // The name and format are recorded even when the write failed.
    fParams->FileName = fileName;
    fParams->FileFormat = format;
    // Commit runs only after a successful write. Otherwise the TReplacingFile destructor removes
    // the temporary file and the old file stays as it was.
    if (!AbortFlag && !file.Commit()) progress.Fail("the file could not be completed on disk");
    if (AbortFlag && AbortReason.empty()) AbortReason = "the writer failed";
}

void TIEImageIO::SaveStreamByFormat(TStream& stream, TIOFormatId format) {
    AbortFlag = true;
    TFinally finished([this] { NotifyFinished(); });
    TIEBitmap* bitmap = IEBitmap();
    const TIECodec* codec = FindCodec(format);
    // Without a target or a writer, it returns with AbortFlag raised and no new reason given.
    if (bitmap == nullptr || codec == nullptr || !codec->Write) return;
    if (codec->WriterTakesOnly24Or1) ConvertForTrueColorWriter(*bitmap);
    TIOProgressRec progress = StartProgress();
    AbortFlag = false;
    const bool header = StreamHeaders && codec->StreamHeaderMagic != nullptr;
    // The start position is kept because the stream need not begin at 0, and the length is later
    // written relative to it.
    const int64_t headerStart = stream.Position();
    if (header) {
        uint8_t bytes[12] = {};
        // The header is the codec's 4 magic bytes followed by 8 zero bytes; the last 4 of those
        // are filled in once the size is known.
        std::memcpy(bytes, codec->StreamHeaderMagic, 4);
        if (!stream.WriteExact(bytes, 12)) AbortFlag = true;
    }
    TIEBitmap flattened;
    if (!AbortFlag) {
        WriteCatching(progress, [&] {
            codec->Write(stream, WithoutHiddenColours(codec, *bitmap, flattened, progress),
                         *fParams, progress);
        });
    }
    if (header && !AbortFlag) {
        const int64_t end = stream.Position();
        uint8_t length[4];
        // Example: with the header at 100 and the writer ending at 1112, the length 1000 is stored
        // little-endian at 108. The stream must be seekable, and its position goes back to the end
        // afterwards.
        StoreLE32(length, static_cast<uint32_t>(end - headerStart - 12));
        stream.Seek(headerStart + 8, TSeekOrigin::soBeginning);
        if (!stream.WriteExact(length, 4)) AbortFlag = true;
        stream.Seek(end, TSeekOrigin::soBeginning);
    }
}

// --- Options dialog -------------------------------------------------------------------

bool TIEImageIO::DoPreviews(TIOPreviewsPages pages) {
    bool handled = false;
    // A handler that sets handled takes over entirely, and no dialog is built.
    if (OnDoPreviews) OnDoPreviews(*this, handled);
    if (handled) return true;
    TIEBitmap* bitmap = IEBitmap();
    if (bitmap == nullptr) return false;
    ConvertForTrueColorWriter(*bitmap);
    if (pages & ppgCurrent) {
        TIOFormatId current = fParams->FileFormat;
        // J2K files use the JP2 options page.
        if (current == iofJ2K) current = iofJP2;
        pages |= OptionsPageOf(current);
    }
    // If only the ppgCurrent bit is left, for example because the current format has no page, no
    // dialog is shown.
    if ((pages & ~ppgCurrent) == 0) return false;
    const TIEPreviewsDialogFactory& factory = PreviewsDialogFactory();
    // With no dialog factory registered, there is no dialog to show, so it returns false.
    if (!factory) return false;
    TIEPreviewsSetup setup;
    setup.Params = fParams.get();
    setup.Source = bitmap;
    setup.Pages = pages;
    setup.LockPreview = (PreviewsParams & ioppDefaultLockPreview) != 0;
    setup.ShowApplyButton = (PreviewsParams & ioppApplyButton) != 0;
    setup.SimplifiedPages = SimplifiedParamsDialogs;
    setup.Language = MsgLanguage;
    setup.FontName = PreviewFontName;
    setup.FontSize = PreviewFontSize;
    std::unique_ptr<TIEPreviewsDialog> dialog = factory(setup);
    if (!dialog) return false;
    if (OnIOPreview) OnIOPreview(*this, *dialog);
    const bool confirmed = dialog->Execute();
    // Only the ioppDefaultLockPreview bit changes, and only when the dialog reports a lock state.
    if (const std::optional<bool> locked = dialog->LockPreviewState()) {
        PreviewsParams = static_cast<uint8_t>(*locked ? PreviewsParams | ioppDefaultLockPreview
                                                      : PreviewsParams & ~ioppDefaultLockPreview);
    }
    // The dialog is destroyed before the target is refreshed.
    dialog.reset();
    RefreshTarget();
    return confirmed;
}

// --- Asynchronous mode ------------------------------------------------------------------

bool TIEImageIO::OnWorkerThread() {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard guard(fWorkersLock);
    // A worker marked Done no longer counts, even before it is joined.
    return std::any_of(fWorkers.begin(), fWorkers.end(),
                       [self](const auto& worker) { return !worker->Done && worker->Id == self; });
}

bool TIEImageIO::StartedOnWorker(std::function<void()> work) {
    // Work stays on this thread without asynchronous mode, without a view, or when already on a
    // worker. The last case keeps the repeated call from starting yet another worker.
    if (!Asynchronous || fView == nullptr || OnWorkerThread()) return false;
    std::lock_guard guard(fWorkersLock);
    // Finished workers are joined here and in WaitThreads.
    for (auto it = fWorkers.begin(); it != fWorkers.end();) {
        // Joining under the lock cannot block for long: Done is set while the worker holds this
        // lock, so once the lock is held here that worker has nothing left to do but exit.
        if ((*it)->Done) {
            (*it)->Thread.join();
            it = fWorkers.erase(it);
        } else {
            ++it;
        }
    }
    auto worker = std::make_unique<TWorker>();
    TWorker* self = worker.get();
    // The worker waits for the lock held here, so its id is recorded before
    // its work asks whether it runs on a worker.
    self->Thread = std::thread([this, self, work = std::move(work)] {
        {
            std::lock_guard inner(fWorkersLock);
            self->Id = std::this_thread::get_id();
        }
        // An exception must not leave a std::thread, since that ends the program. It turns into a
        // raised AbortFlag instead.
        try {
            work();
        } catch (...) {
            AbortFlag = true;
        }
        std::lock_guard inner(fWorkersLock);
        // Done is set under the lock, so OnWorkerThread and RunningThreads see it change all at
        // once.
        self->Done = true;
    });
    fWorkers.push_back(std::move(worker));
    return true;
}

int TIEImageIO::RunningThreads() {
    std::lock_guard guard(fWorkersLock);
    // Finished but unjoined workers are not counted.
    return static_cast<int>(std::count_if(fWorkers.begin(), fWorkers.end(),
                                          [](const auto& worker) { return !worker->Done; }));
}

void TIEImageIO::WaitThreads() {
    // Workers stay listed until joined: a running one must still find itself.
    for (;;) {
        std::vector<TWorker*> pending;
        {
            // The snapshot is taken under the lock, and the joins happen without it: each worker
            // takes fWorkersLock when it starts and when it ends, so joining while holding the
            // lock could block forever.
            std::lock_guard guard(fWorkersLock);
            for (auto& worker : fWorkers)
                pending.push_back(worker.get());
        }
        if (pending.empty()) return;
        for (TWorker* worker : pending)
            if (worker->Thread.joinable()) worker->Thread.join();
        std::lock_guard guard(fWorkersLock);
        // Only joined workers are removed, and the loop repeats until a snapshot finds none, which
        // covers workers added in the meantime.
        std::erase_if(fWorkers, [](const auto& worker) { return !worker->Thread.joinable(); });
    }
}

} // namespace vellinor
