// Program entry: the application object, its title, the main window, the
// message loop. No command line is read.

#include "io/TemporaryFiles.h"
#include "shell/InterfaceTexts.h"
#include "platform/SettingsLocation.h"
#include "shell/UnitFormMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A save cut short by a signal leaves no temporary file behind.
    vellinor::RemoveTemporaryFilesOnSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(vellinor::kProgramName));
    vellinor::TFormMain form(vellinor::DefaultSettingsFilePath());
    form.show();
    return QApplication::exec();
}
