#pragma once
// TFormBatch: the main window's "Batch Stamp..." dialog. It lists a folder's
// photos (ticked, with thumbnails, filtered by extension), takes the mark
// from the main window or a preset and previews it on the selected photo,
// keeps the placements the user made by hand in the main window, plans the
// outputs (folder, name pattern, format with its options page, JPEG quality
// kept) and runs them through the batch engine on worker threads, with
// progress, cancel and a report. The window stays responsive throughout.

#include "vect/BatchStamp.h"
#include "vect/MarkPreview.h"

#include <QDialog>
#include <QMap>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vellinor {

class TFormBatch : public QDialog {
    Q_OBJECT
public:
    using TMarkAt = std::pair<double, double>;

    // settingsPath: where presets are read and the batch settings kept;
    // windowMark: what the main window's mark controls hold now.
    TFormBatch(std::string settingsPath, std::function<TStampSettings()> windowMark,
               QWidget* parent = nullptr);
    // A running batch is cancelled and its files in progress finish first.
    ~TFormBatch() override;

    // --- Input ---
    // The folder's pictures replace the list, all ticked.
    void SetFolder(const QString& folder);
    // Files (pictures only) and folders (their pictures) join the list, ticked.
    void AddPaths(const QStringList& paths);
    // Every listed file, and the ones the batch will stamp (ticked and
    // shown by the filter).
    QStringList ListedFiles() const;
    QStringList TickedFiles() const;
    void SetTicked(const QString& file, bool ticked);
    // Thumbnails still to be read.
    bool ThumbnailsPending();
    // The file whose preview is shown; selects it in the list.
    QString SelectedFile() const;
    void SelectFile(const QString& file);

    // --- The mark ---
    // The main window's settings, or the chosen preset's.
    TStampSettings MarkSettings() const;
    // The preset list as the settings file has it now (the choice stays).
    void RefreshMarkSources();
    // A placement by hand: the mark's top-left corner as fractions of the
    // upright photo.
    void SetOverride(const QString& file, double fx, double fy);
    std::optional<TMarkAt> OverrideOf(const QString& file) const;
    // The preview follows a change of the mark (soon, not at every call).
    void MarkChanged();
    // The preview now, once the selected photo has been read (that happens
    // on the reading thread: a large photo keeps nothing waiting).
    void UpdatePreview();
    // The selected photo has been read for the preview.
    bool PreviewRead() const;

    // --- Output and run ---
    // The batch as it would run now; an empty list with why when it cannot.
    std::vector<TBatchFile> PlannedFiles(QString& why) const;
    TBatchSettings PlannedSettings() const;
    // Starts the batch (after the checks and questions); false when it did not start.
    bool Start();
    // No file starts after this; the files in progress finish.
    void Cancel();
    bool Running() const { return fRunner.joinable(); }
    // The outcome of each planned file of the last run, in order.
    const std::vector<TBatchFile>& LastFiles() const { return fFiles; }
    const std::vector<TBatchOutcome>& LastOutcomes() const { return fOutcomes; }

    // Tests put their own in: a question (true: go on), a failure to show,
    // the folder and file choosers, and opening the output folder.
    std::function<bool(const QString& question)> Confirm;
    std::function<void(const QString& message)> ReportError;
    std::function<QStringList()> AskFiles;
    std::function<QString(const QString& start)> AskFolder;
    std::function<bool(const QUrl& folder)> OpenFolder;

    // --- Controls ---
    QComboBox* Filter;
    QListWidget* FileList;
    QPushButton* AddFiles;
    QPushButton* AddFolder;
    QComboBox* MarkSource; // item 0: the main window's settings; then the presets
    QLabel* Preview;
    QLabel* AdjustHint;
    QLineEdit* OutputFolder;
    QPushButton* BrowseOutput;
    QComboBox* NamePattern;
    QComboBox* Format; // item 0: same as source; then the save dialog's rows
    QPushButton* FormatOptions;
    QCheckBox* KeepQuality;
    QProgressBar* Progress;
    QLabel* ProgressText;
    QPushButton* StartButton;
    QPushButton* CancelButton;
    QListWidget* Report;
    QLabel* ReportSummary;
    QPushButton* ShowInFolder;
    QPushButton* CloseButton;

signals:
    // The user double-clicked a photo: the main window opens it with the mark
    // as an object, to be placed by hand.
    void AdjustPhoto(const QString& file);
    // Each file done, as the progress bar shows it.
    void FileDone(int done, int total);
    void Finished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void reject() override;

private:
    QWidget* BuildInput();
    QWidget* BuildMark();
    QWidget* BuildOutput();
    QWidget* BuildRun();
    void ApplyFilter();
    void RebuildFilter();
    void AddFile(const QString& file);
    QListWidgetItem* ItemOf(const QString& file) const;
    void ShowItemText(QListWidgetItem* item);
    // The extension outputs get ("" for the source's own).
    std::string OutputExtension(const std::string& input) const;
    void FormatChanged();
    void ShowFormatOptions();
    void BrowseForOutput();
    void ReadSettings();
    void WriteSettings();
    bool ConfirmReplacingInputs(const std::vector<TBatchFile>& files, bool& mayReplace);

    // Thumbnails and the preview's photo are read on a thread of their own:
    // the preview first, the thumbnails in the order asked.
    struct TReadRequest {
        QString File;
        bool ForPreview = false;
    };
    void QueueThumbnail(const QString& file);
    void QueuePreviewPhoto(const QString& file);
    void ThumbnailLoop();
    void StopThumbnails();
    void ReadThumbnail(const QString& file);
    void ReadPreviewPhoto(const QString& file);

    // The run (TFormBatchRun.cpp).
    void SetRunning(bool running);
    void FileStartedOnWorker(size_t index);
    void FileDoneOnWorker(size_t index, const TBatchOutcome& outcome);
    void ShowFileDone(size_t index, const TBatchOutcome& outcome);
    void ShowCurrentFile(size_t index);
    void RunFinished();
    void ShowProgressText();
    void ShowReportLine(size_t index, const TBatchOutcome& outcome);

    std::string fSettingsPath;
    std::function<TStampSettings()> fWindowMark;
    QMap<QString, TMarkAt> fOverrides;
    // The selected photo as read for its preview (null until it is), and
    // the one asked for.
    std::shared_ptr<TPreviewPhoto> fPreviewPhoto;
    QString fPreviewReason;
    QString fPreviewAsked;
    QTimer* fPreviewTimer = nullptr;
    // Writer fields the format's options page set, for its format.
    std::vector<std::pair<std::string, std::string>> fFormatParams;

    std::thread fThumbnailer;
    std::mutex fThumbnailLock;
    std::condition_variable fThumbnailWake;
    std::deque<TReadRequest> fThumbnailQueue;
    bool fThumbnailReading = false;
    bool fThumbnailsStop = false;

    std::unique_ptr<TBatchStamper> fStamper;
    std::thread fRunner;
    std::vector<TBatchFile> fFiles;
    std::vector<TBatchOutcome> fOutcomes;
    size_t fDone = 0;
    size_t fWritten = 0;
    QString fCurrent;
    std::chrono::steady_clock::time_point fStarted;
};

// Seconds a batch still needs when done of total files took elapsed
// seconds; negative while none is done.
double BatchSecondsLeft(size_t done, size_t total, double elapsed);

} // namespace vellinor
