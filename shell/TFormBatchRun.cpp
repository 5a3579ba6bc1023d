// The batch dialog's run: the checks before it, the engine on a thread of
// its own, progress and time left as each file is done, cancel, and the
// report at the end.

#include "shell/InterfaceTexts.h"
#include "shell/TFormBatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace vellinor {

namespace {

QString T(const char* utf8) {
    return UiText(utf8);
}

// Rounds to whole seconds, then shows "N s" under a minute and minutes with two-digit seconds
// above: 75.4 gives "1 min 15 s", and 59.6 rounds to 60 and gives "1 min 00 s".
QString Duration(double seconds) {
    const int s = int(std::lround(seconds));
    if (s < 60) return QStringLiteral("%1 s").arg(s);
    return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Asks only when at least one input's absolute folder equals the output folder as QDir compares
// them; mayReplace becomes true only after a yes, and a no returns false so Start stops without
// any message.
bool TFormBatch::ConfirmReplacingInputs(const std::vector<TBatchFile>& files, bool& mayReplace) {
    mayReplace = false;
    const QDir output(OutputFolder->text().trimmed());
    const bool sameFolder = std::any_of(files.begin(), files.end(), [&](const TBatchFile& file) {
        return QDir(QFileInfo(QString::fromStdString(file.Input)).absolutePath()) == output;
    });
    if (!sameFolder) return true;
    const QString question = T(texts::kBatchSameFolder);
    // Confirm, when set, takes the place of the message box.
    const bool goOn = Confirm ? Confirm(question)
                              : QMessageBox::question(this, T(texts::kBatchCaption), question) ==
                                    QMessageBox::Yes;
    mayReplace = goOn;
    return goOn;
}

// Every refusal returns false. The order matters: the plan, then the question about replacing
// inputs, then collisions judged with that answer, and output folders are made only when there is
// no collision. Settings are written only once all checks pass.
bool TFormBatch::Start() {
    if (Running()) return false;
    auto refuse = [this](const QString& why) {
        if (ReportError)
            ReportError(why);
        else
            QMessageBox::warning(this, T(texts::kBatchCaption), why);
        return false;
    };
    QString why;
    std::vector<TBatchFile> files = PlannedFiles(why);
    if (files.empty()) return refuse(why);
    bool mayReplace = false;
    if (!ConfirmReplacingInputs(files, mayReplace)) return false;
    // Refused before any work, as the command line does.
    std::string problem = BatchCollision(files, mayReplace);
    if (problem.empty()) problem = MakeOutputFolders(files);
    if (!problem.empty())
        return refuse(T(texts::kBatchCannotRun).arg(QString::fromStdString(problem)));
    WriteSettings();

    fFiles = std::move(files);
    // One default outcome per file, so ShowFileDone can store each result by its index.
    fOutcomes.assign(fFiles.size(), {});
    fDone = fWritten = 0;
    fCurrent.clear();
    Report->clear();
    ReportSummary->clear();
    Progress->setRange(0, int(fFiles.size()));
    Progress->setValue(0);
    Progress->setTextVisible(true);
    SetRunning(true);
    fStarted = std::chrono::steady_clock::now();
    ShowProgressText();

    // The stamper and its start callback exist before the thread does. The settings are copied
    // into the thread, while fFiles is reached through this.
    fStamper = std::make_unique<TBatchStamper>();
    fStamper->OnFileStarted = [this](size_t index) { FileStartedOnWorker(index); };
    const TBatchSettings settings = PlannedSettings();
    fRunner = std::thread([this, settings] {
        fStamper->Run(fFiles, settings, [this](size_t index, const TBatchOutcome& outcome) {
            FileDoneOnWorker(index, outcome);
        });
        // Queued to the dialog's thread, where RunFinished joins this thread once its body
        // returns.
        QMetaObject::invokeMethod(
            this, [this] { RunFinished(); }, Qt::QueuedConnection);
    });
    return true;
}

void TFormBatch::Cancel() {
    if (!Running() || !fStamper) return;
    fStamper->Cancel();
    // A disabled Cancel also tells ShowCurrentFile and ShowFileDone to leave the cancelling text
    // in place.
    CancelButton->setEnabled(false);
    ProgressText->setText(T(texts::kBatchCancelling));
}

void TFormBatch::reject() {
    // Esc and the close box while running cancel; the dialog stays for the report.
    if (Running()) return Cancel();
    QDialog::reject();
}

void TFormBatch::SetRunning(bool running) {
    StartButton->setEnabled(!running);
    CancelButton->setEnabled(running);
    const std::initializer_list<QWidget*> plan = {
        FileList,     Filter,       AddFiles,    AddFolder, MarkSource,
        OutputFolder, BrowseOutput, NamePattern, Format,    KeepQuality};
    for (QWidget* control : plan)
        control->setEnabled(!running);
    // Item 0, same as source, has no options page, so FormatOptions stays off for it. ShowInFolder
    // is on only once something was written.
    FormatOptions->setEnabled(!running && Format->currentIndex() > 0);
    ShowInFolder->setEnabled(!running && fWritten > 0);
}

void TFormBatch::FileStartedOnWorker(size_t index) {
    // Runs on the worker thread; the display is queued to the dialog's thread.
    QMetaObject::invokeMethod(
        this, [this, index] { ShowCurrentFile(index); }, Qt::QueuedConnection);
}

void TFormBatch::FileDoneOnWorker(size_t index, const TBatchOutcome& outcome) {
    // outcome is copied into the lambda, so the worker's reference need not outlive this call.
    QMetaObject::invokeMethod(
        this, [this, index, outcome] { ShowFileDone(index, outcome); }, Qt::QueuedConnection);
}

void TFormBatch::ShowCurrentFile(size_t index) {
    fCurrent = QFileInfo(QString::fromStdString(fFiles[index].Input)).fileName();
    if (CancelButton->isEnabled()) ShowProgressText();
}

void TFormBatch::ShowFileDone(size_t index, const TBatchOutcome& outcome) {
    // Stored by index; fDone counts every finished file, fWritten only those written.
    fOutcomes[index] = outcome;
    ++fDone;
    if (outcome.Written()) ++fWritten;
    Progress->setValue(int(fDone));
    ShowReportLine(index, outcome);
    if (CancelButton->isEnabled()) ShowProgressText();
    emit FileDone(int(fDone), int(fFiles.size()));
}

void TFormBatch::ShowProgressText() {
    QString text = T(texts::kBatchProgress).arg(fDone).arg(fFiles.size());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - fStarted;
    // With 3 of 10 done the text gains the time left and the current file's name. The time left is
    // dropped while BatchSecondsLeft is negative, that is while none is done, and both extras are
    // dropped once all are done.
    const double left = BatchSecondsLeft(fDone, fFiles.size(), elapsed.count());
    if (left >= 0 && fDone < fFiles.size())
        text += QStringLiteral(" · ") + T(texts::kBatchTimeLeft).arg(Duration(left));
    if (!fCurrent.isEmpty() && fDone < fFiles.size())
        text += QStringLiteral(" · ") + T(texts::kBatchCurrent).arg(fCurrent);
    ProgressText->setText(text);
}

void TFormBatch::ShowReportLine(size_t index, const TBatchOutcome& outcome) {
    const TBatchFile& file = fFiles[index];
    // The names; the whole paths in the tooltip.
    const QString path = QString::fromStdString(outcome.Written() ? file.Output : file.Input);
    QString line = (outcome.Written() ? T(texts::kBatchWritten) : T(texts::kBatchFailed)) +
                   QStringLiteral(": ") + QFileInfo(path).fileName();
    if (!outcome.Text.empty())
        line += (outcome.Written() ? QStringLiteral(" (%1)") : QStringLiteral(": %1"))
                    .arg(QString::fromStdString(outcome.Text));
    auto* item = new QListWidgetItem(line, Report);
    item->setToolTip(path);
    // The index ties the line back to fFiles and fOutcomes.
    item->setData(Qt::UserRole, int(index));
    if (!outcome.Written()) item->setForeground(Qt::red);
}

void TFormBatch::RunFinished() {
    // Joined first, so fStamper is no longer in use when it is reset.
    if (fRunner.joinable()) fRunner.join();
    fStamper.reset();
    fCurrent.clear();
    // After a cancel fDone is below the file count, and the rest is reported as not run. fCurrent
    // is cleared above, so the final progress text names no file.
    const size_t failed = fDone - fWritten;
    QString summary = T(texts::kBatchSummary).arg(fWritten).arg(failed);
    if (fDone < fFiles.size())
        summary += QLatin1Char(' ') + T(texts::kBatchNotRun).arg(fFiles.size() - fDone);
    ReportSummary->setText(summary);
    ShowProgressText();
    // Called after fWritten is final, so ShowInFolder reflects this run.
    SetRunning(false);
    emit Finished();
}

} // namespace vellinor
