// The batch dialog: its controls, the photo list with thumbnails, the mark's
// preview and the output plan; the run is in TFormBatchRun.cpp.

#include "shell/TFormBatch.h"

#include "io/FormatRegistry.h"
#include "io/TIOParamsFields.h"
#include "io/TIOParamsVals.h"
#include "platform/SettingsFile.h"
#include "shell/InterfaceTexts.h"
#include "shell/QtPictures.h"
#include "shell/SavePictureDialog.h"
#include "shell/TFileListBox.h"
#include "shell/WidgetNames.h"
#include "view/MarkPresets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace vellinor {

namespace {

// Used both as the icon size of FileList and as the bounds thumbnails are loaded at.
constexpr int kThumbnailSide = 64;
// The fixed size of the Preview label and also the bounds its photo is loaded at.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 220;

// The settings file: what the last batch used.
constexpr const char* kBatchSection = "Batch";
// Keys under kBatchSection; ReadSettings reads them at construction and WriteSettings stores them.
constexpr const char* kKeyOutputFolder = "Output Folder";
constexpr const char* kKeyNamePattern = "Name Pattern";
constexpr const char* kKeyFormat = "Format";
constexpr const char* kKeyKeepQuality = "Keep Quality";

// The offered name patterns, passed unchanged to BatchOutputPath; the first is the default when
// the settings file has none.
constexpr const char* kPatterns[] = {"{name}-marked", "{name}", "{date}-{name}"};

QString T(const char* utf8) {
    return UiText(utf8);
}

// Splits the file-list mask into patterns for QDir name filters, QDir::match and the open-file
// dialog.
QStringList PictureFilters() {
    return FileListMask().split(QLatin1Char(';'));
}

bool IsPictureName(const QString& name) {
    // QDir::match tests the name against each pattern without regard to case, so "A.JPG" passes
    // "*.jpg".
    return QDir::match(PictureFilters(), name);
}

// Whether an item's thumbnail came (false when its file cannot be read).
constexpr int kThumbnailRole = Qt::UserRole + 1;

// Qt::UserRole holds the absolute path. ItemOf and the thumbnail callbacks find rows by this path,
// not by their text.
QString PathOf(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toString();
}

} // namespace

// Estimates the time left from the average time per finished file, giving -1 when nothing is done
// yet. For example, 4 of 10 done after 20 s gives 20 × 6 / 4 = 30 s. If done exceeds total, the
// answer is 0.
double BatchSecondsLeft(size_t done, size_t total, double elapsed) {
    if (done == 0) return -1;
    return elapsed * double(total - std::min(done, total)) / double(done);
}

TFormBatch::TFormBatch(std::string settingsPath, std::function<TStampSettings()> windowMark,
                       QWidget* parent)
    : QDialog(parent), fSettingsPath(std::move(settingsPath)), fWindowMark(std::move(windowMark)) {
    setObjectName(QStringLiteral("FormBatch"));
    setWindowTitle(T(texts::kBatchCaption));
    // Needed for dragEnterEvent and dropEvent to be called at all.
    setAcceptDrops(true);
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    columns->addWidget(BuildInput(), 1);
    auto* right = new QVBoxLayout;
    right->addWidget(BuildMark());
    right->addWidget(BuildOutput());
    columns->addLayout(right);
    outer->addLayout(columns, 1);
    outer->addWidget(BuildRun());

    // A single-shot 150 ms timer that MarkChanged restarts, so a burst of mark edits draws the
    // preview once, 150 ms after the last edit.
    fPreviewTimer = new QTimer(this);
    fPreviewTimer->setSingleShot(true);
    fPreviewTimer->setInterval(150);
    connect(fPreviewTimer, &QTimer::timeout, this, [this] { UpdatePreview(); });
    RefreshMarkSources();
    ReadSettings();
    // Started last: the worker's queued callbacks touch FileList and Preview, which must exist
    // before it can serve a request.
    fThumbnailer = std::thread([this] { ThumbnailLoop(); });
}

TFormBatch::~TFormBatch() {
    // A running batch is asked to stop and its thread joined before the thumbnail thread is
    // stopped, so neither outlives the members it uses.
    if (fStamper) fStamper->Cancel();
    if (fRunner.joinable()) fRunner.join();
    StopThumbnails();
}

// --- Building -------------------------------------------------------------------------

QWidget* TFormBatch::BuildInput() {
    auto* group = Named(new QGroupBox(T(texts::kBatchInput)), "InputGroup");
    auto* layout = new QVBoxLayout(group);
    Filter = Named(new QComboBox, "Filter");
    // A new choice of extension only hides or shows rows; RebuildFilter blocks this signal while
    // it refills the box.
    connect(Filter, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    layout->addWidget(Filter);
    FileList = Named(new QListWidget, "FileList");
    FileList->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    FileList->setMinimumWidth(260);
    FileList->setUniformItemSizes(true);
    // Selecting a photo draws at once, without the debounce timer.
    connect(FileList, &QListWidget::currentItemChanged, this, [this] { UpdatePreview(); });
    connect(FileList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { emit AdjustPhoto(PathOf(item)); });
    layout->addWidget(FileList, 1);
    auto* buttons = new QHBoxLayout;
    AddFiles = Named(new QPushButton(T(texts::kBatchAddFiles)), "AddFiles");
    AddFolder = Named(new QPushButton(T(texts::kBatchAddFolder)), "AddFolder");
    connect(AddFiles, &QPushButton::clicked, this, [this] {
        // When set, the AskFiles hook replaces the file dialog. A cancelled dialog gives an empty
        // list, and AddPaths then only rebuilds the filter.
        const QStringList files =
            AskFiles ? AskFiles()
                     : QFileDialog::getOpenFileNames(
                           this, T(texts::kBatchAddFiles), QString(),
                           QStringLiteral("(%1)").arg(PictureFilters().join(QLatin1Char(' '))));
        AddPaths(files);
    });
    connect(AddFolder, &QPushButton::clicked, this, [this] {
        const QString folder =
            AskFolder ? AskFolder(QString())
                      : QFileDialog::getExistingDirectory(this, T(texts::kBatchAddFolder));
        // An empty folder means the choice was cancelled.
        if (!folder.isEmpty()) AddPaths({folder});
    });
    buttons->addWidget(AddFiles);
    buttons->addWidget(AddFolder);
    layout->addLayout(buttons);
    return group;
}

QWidget* TFormBatch::BuildMark() {
    auto* group = Named(new QGroupBox(T(texts::kBatchMark)), "MarkGroup");
    auto* layout = new QVBoxLayout(group);
    MarkSource = Named(new QComboBox, "MarkSource");
    connect(MarkSource, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    layout->addWidget(MarkSource);
    Preview = Named(new QLabel, "Preview");
    Preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(Preview);
    AdjustHint = Named(new QLabel(T(texts::kBatchAdjustHint)), "AdjustHint");
    AdjustHint->setWordWrap(true);
    layout->addWidget(AdjustHint);
    return group;
}

QWidget* TFormBatch::BuildOutput() {
    auto* group = Named(new QGroupBox(T(texts::kBatchOutput)), "OutputGroup");
    auto* form = new QFormLayout(group);
    OutputFolder = Named(new QLineEdit, "OutputFolder");
    BrowseOutput = Named(new QPushButton(T(texts::kBatchBrowse)), "BrowseOutput");
    connect(BrowseOutput, &QPushButton::clicked, this, [this] { BrowseForOutput(); });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(OutputFolder, 1);
    folderRow->addWidget(BrowseOutput);
    form->addRow(T(texts::kBatchFolder), folderRow);

    NamePattern = Named(new QComboBox, "NamePattern");
    NamePattern->setEditable(true);
    for (const char* pattern : kPatterns)
        NamePattern->addItem(QString::fromLatin1(pattern));
    form->addRow(T(texts::kBatchPattern), NamePattern);

    Format = Named(new QComboBox, "Format");
    // Row 0 has empty data, which OutputExtension reads as keeping each photo's own format. The
    // following rows are filter rows 1 to FilterRowCount with their extensions, so a Format index
    // equals its filter row.
    Format->addItem(T(texts::kBatchSameFormat), QString());
    for (int row = 1; row <= FilterRowCount(); ++row)
        Format->addItem(ShortNameOfFilterRow(row), ExtensionOfFilterRow(row));
    FormatOptions = Named(new QPushButton(T(texts::kBatchOptions)), "FormatOptions");
    connect(Format, &QComboBox::currentIndexChanged, this, [this] { FormatChanged(); });
    connect(FormatOptions, &QPushButton::clicked, this, [this] { ShowFormatOptions(); });
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(Format, 1);
    formatRow->addWidget(FormatOptions);
    form->addRow(T(texts::kBatchFormat), formatRow);
    KeepQuality = Named(new QCheckBox(T(texts::kBatchKeepQuality)), "KeepQuality");
    // Only a starting value; ReadSettings later sets it from the settings file (checked when
    // absent).
    KeepQuality->setChecked(true);
    form->addRow(KeepQuality);
    // Runs once for row 0, leaving FormatOptions disabled until a format is chosen.
    FormatChanged();
    return group;
}

QWidget* TFormBatch::BuildRun() {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* progressRow = new QHBoxLayout;
    Progress = Named(new QProgressBar, "Progress");
    // A range of 0 to 1 at 0 draws an empty bar before any run; the "%v / %m" text stays hidden
    // until then.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Progress->setFormat(QStringLiteral("%v / %m"));
    Progress->setTextVisible(false); // until a run counts its files
    StartButton = Named(new QPushButton(T(texts::kBatchStart)), "StartButton");
    CancelButton = Named(new QPushButton(T(texts::kCancel)), "CancelButton");
    // Enabled only while a run is going, which is driven from the run code.
    CancelButton->setEnabled(false);
    connect(StartButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(StartButton);
    progressRow->addWidget(CancelButton);
    layout->addLayout(progressRow);
    ProgressText = Named(new QLabel, "ProgressText");
    layout->addWidget(ProgressText);

    auto* report = Named(new QGroupBox(T(texts::kBatchReport)), "ReportGroup");
    auto* reportLayout = new QVBoxLayout(report);
    Report = Named(new QListWidget, "Report");
    Report->setMinimumHeight(90);
    reportLayout->addWidget(Report);
    auto* reportRow = new QHBoxLayout;
    ReportSummary = Named(new QLabel, "ReportSummary");
    ShowInFolder = Named(new QPushButton(T(texts::kBatchShowFolder)), "ShowInFolder");
    ShowInFolder->setEnabled(false);
    connect(ShowInFolder, &QPushButton::clicked, this, [this] {
        // QDir resolves a relative folder against the current directory; nothing opens unless the
        // OpenFolder hook is set.
        const QUrl folder = QUrl::fromLocalFile(QDir(OutputFolder->text()).absolutePath());
        if (OpenFolder) OpenFolder(folder);
    });
    CloseButton = Named(new QPushButton(T(texts::kClose)), "CloseButton");
    connect(CloseButton, &QPushButton::clicked, this, [this] { reject(); });
    reportRow->addWidget(ReportSummary, 1);
    reportRow->addWidget(ShowInFolder);
    reportRow->addWidget(CloseButton);
    reportLayout->addLayout(reportRow);
    layout->addWidget(report);
    return area;
}

// --- Input ---------------------------------------------------------------------------

void TFormBatch::SetFolder(const QString& folder) {
    // Replaces the list instead of adding to it; AddPaths then refills the filter and selects the
    // first photo.
    FileList->clear();
    AddPaths({folder});
}

// Adds folders one level deep (files only, no hidden ones, by name) and single files whose names
// match the picture patterns; anything else is skipped. The filter is rebuilt once at the end
// instead of per file.
void TFormBatch::AddPaths(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QDir dir(info.absoluteFilePath());
            dir.setNameFilters(PictureFilters());
            dir.setFilter(QDir::Files);
            dir.setSorting(QDir::Name);
            for (const QFileInfo& file : dir.entryInfoList())
                AddFile(file.absoluteFilePath());
        } else if (info.isFile() && IsPictureName(info.fileName())) {
            AddFile(info.absoluteFilePath());
        }
    }
    RebuildFilter();
    // Selecting the first row when nothing is current lets the preview show a photo right after
    // adding.
    if (FileList->currentItem() == nullptr && FileList->count() > 0) FileList->setCurrentRow(0);
}

void TFormBatch::AddFile(const QString& file) {
    // A path already listed is ignored; ItemOf scans every row, so each add costs one pass over
    // the list.
    if (ItemOf(file) != nullptr) return;
    auto* item = new QListWidgetItem(FileList);
    item->setData(Qt::UserRole, file);
    // Each new row is ticked; TickedFiles later reads these states.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    item->setToolTip(file);
    // A blank of the thumbnail's size until it comes: the rows do not jump.
    static const QIcon blank = [] {
        QPixmap empty(kThumbnailSide, kThumbnailSide);
        empty.fill(Qt::transparent);
        return QIcon(empty);
    }();
    item->setIcon(blank);
    ShowItemText(item);
    // Queued after the row exists, so the thumbnail's callback can find it by path.
    QueueThumbnail(file);
}

QListWidgetItem* TFormBatch::ItemOf(const QString& file) const {
    for (int i = 0; i < FileList->count(); ++i)
        if (PathOf(FileList->item(i)) == file) return FileList->item(i);
    return nullptr;
}

void TFormBatch::ShowItemText(QListWidgetItem* item) {
    const QString path = PathOf(item);
    QString text = QFileInfo(path).fileName();
    // A photo with its own mark position shows a suffix after its file name.
    if (fOverrides.contains(path)) text += QLatin1Char(' ') + T(texts::kBatchPlacedByHand);
    item->setText(text);
}

QStringList TFormBatch::ListedFiles() const {
    QStringList files;
    for (int i = 0; i < FileList->count(); ++i)
        files << PathOf(FileList->item(i));
    return files;
}

QStringList TFormBatch::TickedFiles() const {
    QStringList files;
    for (int i = 0; i < FileList->count(); ++i) {
        const QListWidgetItem* item = FileList->item(i);
        // Rows hidden by the extension filter are left out even when ticked, so the run handles
        // only what the list shows.
        if (!item->isHidden() && item->checkState() == Qt::Checked) files << PathOf(item);
    }
    return files;
}

void TFormBatch::SetTicked(const QString& file, bool ticked) {
    if (QListWidgetItem* item = ItemOf(file))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QString TFormBatch::SelectedFile() const {
    const QListWidgetItem* item = FileList->currentItem();
    return item == nullptr ? QString() : PathOf(item);
}

void TFormBatch::SelectFile(const QString& file) {
    if (QListWidgetItem* item = ItemOf(file)) FileList->setCurrentItem(item);
}

void TFormBatch::RebuildFilter() {
    // The extension shown before the rebuild is kept when a listed file still has it; otherwise
    // "All pictures" (row 0) is chosen.
    const QString chosen = Filter->currentData().toString();
    std::set<QString> extensions;
    for (const QString& file : ListedFiles())
        extensions.insert(QFileInfo(file).suffix().toLower());
    // Blocks currentIndexChanged during clear and refill; ApplyFilter is then run once explicitly.
    const QSignalBlocker quiet(Filter);
    Filter->clear();
    Filter->addItem(T(texts::kBatchAllPictures), QString());
    for (const QString& extension : extensions)
        Filter->addItem(QStringLiteral("*.") + extension, extension);
    Filter->setCurrentIndex(std::max(0, Filter->findData(chosen)));
    ApplyFilter();
}

void TFormBatch::ApplyFilter() {
    const QString extension = Filter->currentData().toString();
    for (int i = 0; i < FileList->count(); ++i) {
        QListWidgetItem* item = FileList->item(i);
        // Empty data (row 0) shows every row.
        item->setHidden(!extension.isEmpty() &&
                        QFileInfo(PathOf(item)).suffix().toLower() != extension);
    }
}

void TFormBatch::dragEnterEvent(QDragEnterEvent* event) {
    // Drops are refused while a batch runs.
    if (event->mimeData()->hasUrls() && !Running()) event->acceptProposedAction();
}

void TFormBatch::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    AddPaths(paths);
    event->acceptProposedAction();
}

// --- Thumbnails ------------------------------------------------------------------------

void TFormBatch::QueueThumbnail(const QString& file) {
    {
        // Thumbnails go to the back of the queue and are served in order behind any preview
        // request.
        const std::lock_guard guard(fThumbnailLock);
        fThumbnailQueue.push_back({file, false});
    }
    fThumbnailWake.notify_one();
}

void TFormBatch::QueuePreviewPhoto(const QString& file) {
    {
        const std::lock_guard guard(fThumbnailLock);
        // Only the last photo selected is still wanted.
        std::erase_if(fThumbnailQueue, [](const TReadRequest& r) { return r.ForPreview; });
        // Placed at the front so the preview is read before any waiting thumbnails.
        fThumbnailQueue.push_front({file, true});
    }
    fThumbnailWake.notify_one();
}

void TFormBatch::ThumbnailLoop() {
    for (;;) {
        TReadRequest request;
        {
            std::unique_lock lock(fThumbnailLock);
            // Sleeps until stopped or given work. Stop is checked first, so requests still queued
            // at stop are dropped.
            fThumbnailWake.wait(lock,
                                [this] { return fThumbnailsStop || !fThumbnailQueue.empty(); });
            if (fThumbnailsStop) return;
            request = fThumbnailQueue.front();
            fThumbnailQueue.pop_front();
            // Set under the same lock as the pop, so ThumbnailsPending never sees an empty queue
            // while a read is still going.
            fThumbnailReading = true;
        }
        // The read runs outside the lock, so the dialog can queue more requests meanwhile.
        if (request.ForPreview) {
            ReadPreviewPhoto(request.File);
        } else {
            ReadThumbnail(request.File);
        }
        const std::lock_guard guard(fThumbnailLock);
        fThumbnailReading = false;
    }
}

void TFormBatch::ReadThumbnail(const QString& file) {
    TPreviewPhoto photo;
    const std::string why =
        LoadPreviewPhoto(file.toStdString(), kThumbnailSide, kThumbnailSide, photo);
    // Converted to QImage on this worker thread; the QPixmap is made in the callback, because
    // pixmaps belong to the GUI thread. A failed load leaves a null image and a non-empty reason.
    QImage image = why.empty() ? QImageOf(photo.Picture) : QImage();
    const QString reason = QString::fromStdString(why);
    // Shown on the dialog's thread; dropped when the dialog is gone.
    QMetaObject::invokeMethod(
        this,
        [this, file, image, reason] {
            QListWidgetItem* item = ItemOf(file);
            // The row may have gone (SetFolder clears the list) since the request was queued.
            if (item == nullptr) return;
            if (!image.isNull()) item->setIcon(QIcon(QPixmap::fromImage(image)));
            // True only when an icon arrived; a failed read keeps the blank icon and adds the
            // reason to the tooltip.
            item->setData(kThumbnailRole, !image.isNull());
            if (!reason.isEmpty()) item->setToolTip(file + QStringLiteral("\n") + reason);
        },
        Qt::QueuedConnection);
}

void TFormBatch::ReadPreviewPhoto(const QString& file) {
    // Shared so the queued callback keeps the photo alive after this function returns.
    auto photo = std::make_shared<TPreviewPhoto>();
    const QString reason = QString::fromStdString(
        LoadPreviewPhoto(file.toStdString(), kPreviewWidth, kPreviewHeight, *photo));
    QMetaObject::invokeMethod(
        this,
        [this, photo, reason] {
            // A result for any photo but the last one asked for is discarded, so an older read
            // cannot replace a newer preview.
            if (QString::fromStdString(photo->Path) != fPreviewAsked) return;
            fPreviewPhoto = photo;
            fPreviewReason = reason;
            UpdatePreview();
        },
        Qt::QueuedConnection);
}

// Counts preview requests and the read in progress as well as queued thumbnails.
bool TFormBatch::ThumbnailsPending() {
    const std::lock_guard guard(fThumbnailLock);
    return fThumbnailReading || !fThumbnailQueue.empty();
}

void TFormBatch::StopThumbnails() {
    {
        const std::lock_guard guard(fThumbnailLock);
        // The flag is set under the lock so the worker cannot miss it between its check and its
        // wait.
        fThumbnailsStop = true;
    }
    fThumbnailWake.notify_one();
    if (fThumbnailer.joinable()) fThumbnailer.join();
}

// --- The mark and its preview -------------------------------------------------------------

void TFormBatch::RefreshMarkSources() {
    // The chosen preset is remembered by name (row 0 is the window's mark). It is chosen again by
    // text after re-listing, falling back to row 0 when it is gone.
    const QString chosen = MarkSource->currentIndex() > 0 ? MarkSource->currentText() : QString();
    // No preview draw while the list is half rebuilt.
    const QSignalBlocker quiet(MarkSource);
    MarkSource->clear();
    MarkSource->addItem(T(texts::kBatchWindowMark));
    for (const std::string& name : MarkPresetNames(TSettingsFile(fSettingsPath)))
        MarkSource->addItem(QString::fromStdString(name));
    MarkSource->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, MarkSource->findText(chosen)));
}

TStampSettings TFormBatch::MarkSettings() const {
    // Without a window-mark callback, default stamp settings are used.
    const TStampSettings window = fWindowMark ? fWindowMark() : TStampSettings{};
    if (MarkSource->currentIndex() <= 0) return window;
    // The window's mark is the base the preset is loaded over, and it is used as it is when the
    // preset cannot be loaded.
    return LoadMarkPreset(TSettingsFile(fSettingsPath), MarkSource->currentText().toStdString(),
                          window)
        .value_or(window);
}

void TFormBatch::SetOverride(const QString& file, double fx, double fy) {
    // Overrides are kept per path, and a later call replaces the earlier position. The preview is
    // redrawn only when this is the selected photo.
    fOverrides[file] = {fx, fy};
    if (QListWidgetItem* item = ItemOf(file)) ShowItemText(item);
    if (file == SelectedFile()) MarkChanged();
}

std::optional<TFormBatch::TMarkAt> TFormBatch::OverrideOf(const QString& file) const {
    const auto found = fOverrides.constFind(file);
    if (found == fOverrides.constEnd()) return std::nullopt;
    return *found;
}

void TFormBatch::MarkChanged() {
    fPreviewTimer->start();
}

bool TFormBatch::PreviewRead() const {
    return fPreviewPhoto && QString::fromStdString(fPreviewPhoto->Path) == SelectedFile();
}

// Stopping the timer drops a pending debounced draw, since this call draws now. There are four
// outcomes: no selection clears the label, an unread photo is requested once, a failed read shows
// its reason, and otherwise the photo is stamped.
void TFormBatch::UpdatePreview() {
    fPreviewTimer->stop();
    const QString file = SelectedFile();
    if (file.isEmpty()) {
        Preview->clear();
        return;
    }
    if (!PreviewRead()) {
        // fPreviewAsked stops repeated calls from queuing the same photo again. For example,
        // selecting A and then B sets it to B, so A's result is discarded when it arrives.
        if (fPreviewAsked != file) {
            fPreviewAsked = file;
            QueuePreviewPhoto(file);
        }
        return; // the last preview stays until this photo is read
    }
    if (!fPreviewReason.isEmpty()) {
        Preview->setText(fPreviewReason);
        return;
    }
    TIEBitmap stamped;
    // Stamps into a fresh bitmap each time, so fPreviewPhoto stays unmarked and every mark change
    // is drawn from the clean photo.
    StampPreviewPhoto(*fPreviewPhoto, MarkSettings(), OverrideOf(file), stamped);
    Preview->setPixmap(QPixmap::fromImage(QImageOf(stamped)));
}

// --- Output ----------------------------------------------------------------------------

std::string TFormBatch::OutputExtension(const std::string& input) const {
    // A chosen format's data is its extension without the dot, for example "jpg" becomes ".jpg".
    const QString chosen = Format->currentData().toString();
    if (!chosen.isEmpty()) return "." + chosen.toStdString();
    // Read but not written (icons, DICOM, metafiles): PNG keeps every pixel.
    const std::string own =
        QFileInfo(QString::fromStdString(input)).suffix().toLower().toStdString();
    // For "photo.JPG", ".jpg" is kept when WritesExtension accepts it; otherwise the output is
    // ".png".
    return WritesExtension("." + own) ? "." + own : ".png";
}

void TFormBatch::FormatChanged() {
    FormatOptions->setEnabled(Format->currentIndex() > 0);
    // Stored options belong to the previous format, so they are dropped when the format changes.
    fFormatParams.clear();
}

void TFormBatch::ShowFormatOptions() {
    // A Format index equals its filter row, so row 0 ("same format") gets page 0 and no dialog.
    const TIOPreviewsPages page = OptionsPageOfFilterRow(Format->currentIndex());
    if (page == 0) return;
    // The page previews its format on the selected photo.
    TIEImageIO io;
    const QString file = SelectedFile();
    if (!file.isEmpty()) {
        io.Params().JpegScale = 4;
        io.LoadFile(file.toStdString());
    }
    // With no selected photo or a failed load, a blank 64 × 64 bitmap gives the page something to
    // show.
    if (io.IEBitmap()->IsVoid()) io.IEBitmap()->Setup(64, 64, ie24RGB);
    // The photo's own parameters are captured before the stored options are applied. Anything that
    // still differs from them after the page counts as chosen, so an option set back to the
    // photo's value is forgotten.
    const std::vector<std::pair<std::string, std::string>> before = ListParams(io.Params());
    for (const auto& [field, value] : fFormatParams)
        SetParamByName(io.Params(), field, value);
    // JpegKeepBlocks lives in the KeepQuality box: it is handed to the page, read back after the
    // page is accepted, and never stored in fFormatParams.
    io.Params().JpegKeepBlocks = KeepQuality->isChecked();
    // A cancelled page changes neither the box nor the stored options.
    if (!io.DoPreviews(page)) return;
    KeepQuality->setChecked(io.Params().JpegKeepBlocks);
    fFormatParams.clear();
    // Each changed field is tried on fresh parameters, and only fields SetParamChecked accepts
    // (empty message) are kept, so PlannedSettings carries only settable fields.
    TIEImageIO scratch;
    for (const auto& [field, value] : ListParams(io.Params())) {
        const std::string& name = field;
        const auto old = std::find_if(before.begin(), before.end(),
                                      [&](const auto& entry) { return entry.first == name; });
        if (field == "JpegKeepBlocks" || (old != before.end() && old->second == value)) continue;
        // Only what a batch can set again.
        if (SetParamChecked(scratch.Params(), field, value).empty())
            fFormatParams.emplace_back(field, value);
    }
}

void TFormBatch::BrowseForOutput() {
    const QString folder =
        AskFolder
            ? AskFolder(OutputFolder->text())
            : QFileDialog::getExistingDirectory(this, T(texts::kBatchFolder), OutputFolder->text());
    // Cancelling returns an empty folder and leaves the text as it was.
    if (!folder.isEmpty()) OutputFolder->setText(folder);
}

std::vector<TBatchFile> TFormBatch::PlannedFiles(QString& why) const {
    why.clear();
    const QStringList inputs = TickedFiles();
    // The comma operator sets why and returns an empty plan; no ticked file and no output folder
    // are the two reasons checked.
    if (inputs.isEmpty()) return why = T(texts::kBatchNoFiles), std::vector<TBatchFile>{};
    const QString folder = OutputFolder->text().trimmed();
    if (folder.isEmpty()) return why = T(texts::kBatchNoFolder), std::vector<TBatchFile>{};
    // A blank pattern falls back to "{name}", which keeps each photo's name.
    const std::string pattern = NamePattern->currentText().trimmed().isEmpty()
                                    ? std::string("{name}")
                                    : NamePattern->currentText().trimmed().toStdString();
    std::vector<TBatchFile> files;
    for (const QString& input : inputs) {
        const std::string path = input.toStdString();
        // One entry per ticked photo, in list order: input path, output path under the folder made
        // absolute, and the photo's override if any.
        files.push_back({path,
                         BatchOutputPath(path, QDir(folder).absolutePath().toStdString(), pattern,
                                         OutputExtension(path)),
                         OverrideOf(input)});
    }
    return files;
}

TBatchSettings TFormBatch::PlannedSettings() const {
    TBatchSettings settings;
    settings.Settings = MarkSettings();
    settings.Params = fFormatParams;
    // Reencode is the opposite of KeepQuality.
    settings.Reencode = !KeepQuality->isChecked();
    return settings;
}

// --- Remembered settings --------------------------------------------------------------------

void TFormBatch::ReadSettings() {
    // Missing keys fall back to an empty folder, the first pattern, row 0 ("same format") and
    // KeepQuality checked.
    const TSettingsFile ini(fSettingsPath);
    OutputFolder->setText(
        QString::fromStdString(ini.ReadString(kBatchSection, kKeyOutputFolder, "")));
    const QString pattern =
        QString::fromStdString(ini.ReadString(kBatchSection, kKeyNamePattern, kPatterns[0]));
    // The pattern box is editable, so a remembered custom pattern shows even though it is not one
    // of the listed rows.
    NamePattern->setCurrentText(pattern);
    const int format =
        Format->findData(QString::fromStdString(ini.ReadString(kBatchSection, kKeyFormat, "")));
    // An unknown extension gives -1 from findData and falls back to row 0. Changing the index runs
    // FormatChanged, which clears fFormatParams.
    Format->setCurrentIndex(std::max(0, format));
    KeepQuality->setChecked(ini.ReadInteger(kBatchSection, kKeyKeepQuality, 1) != 0);
}

void TFormBatch::WriteSettings() {
    try {
        TSettingsFile ini(fSettingsPath);
        ini.WriteString(kBatchSection, kKeyOutputFolder, OutputFolder->text().toStdString());
        ini.WriteString(kBatchSection, kKeyNamePattern, NamePattern->currentText().toStdString());
        // The format is stored as its extension data, an empty string for "same format", which
        // ReadSettings finds again with findData.
        ini.WriteString(kBatchSection, kKeyFormat, Format->currentData().toString().toStdString());
        ini.WriteInteger(kBatchSection, kKeyKeepQuality, KeepQuality->isChecked() ? 1 : 0);
    } catch (const ESettingsWriteError& error) {
        // A failed write is reported through the ReportError hook when set and otherwise ignored,
        // so closing the dialog never fails on it.
        if (ReportError) ReportError(QString::fromStdString(error.what()));
    }
}

} // namespace vellinor
