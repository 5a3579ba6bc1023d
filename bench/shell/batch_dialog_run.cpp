// The batch dialog's run, timed as the user starts it: the photos named on
// the command line are listed in the dialog (thumbnails read), written into
// OUT_DIR by their own names and formats with the default mark, and the
// seconds from "Start" to the end of the run are printed.
//   batch_dialog_run OUT_DIR PHOTO...

#include "io/FormatRegistry.h"
#include "shell/TFormBatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: batch_dialog_run OUT_DIR PHOTO...\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vellinor::InitializeImageIO();
    const QString settings = QDir(QString::fromLocal8Bit(argv[1])).filePath("../batch-bench.ini");
    vellinor::TFormBatch batch(settings.toStdString(), [] { return vellinor::TStampSettings{}; });
    bool failed = false;
    batch.ReportError = [&](const QString& message) {
        std::fprintf(stderr, "batch_dialog_run: %s\n", qPrintable(message));
        failed = true;
    };
    QStringList photos;
    for (int i = 2; i < argc; ++i)
        photos << QString::fromLocal8Bit(argv[i]);
    batch.AddPaths(photos);
    batch.OutputFolder->setText(QString::fromLocal8Bit(argv[1]));
    batch.NamePattern->setCurrentText(QStringLiteral("{name}"));
    batch.Format->setCurrentIndex(0);
    batch.KeepQuality->setChecked(true);
    batch.show();
    // The user looks at the list before starting.
    if (!QTest::qWaitFor([&] { return !batch.ThumbnailsPending(); }, 600000)) return 1;
    QApplication::processEvents();

    QEventLoop loop;
    QObject::connect(&batch, &vellinor::TFormBatch::Finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!batch.Start() || failed) return 1;
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    size_t written = 0;
    for (const vellinor::TBatchOutcome& outcome : batch.LastOutcomes())
        written += outcome.Written();
    std::printf("%.6f\n", seconds);
    if (written != batch.LastFiles().size()) {
        std::fprintf(stderr, "batch_dialog_run: %zu of %zu written\n", written,
                     batch.LastFiles().size());
        return 1;
    }
    return 0;
}
