// Program entry: the application object, its title and language, the main
// window, the first file named on the command line, the message loop.
//   vellinor [--lang zh|en] [FILE...]
//   vellinor --help | --version

#include "io/TemporaryFiles.h"
#include "platform/SettingsLocation.h"
#include "shell/InterfaceTexts.h"
#include "shell/Language.h"
#include "shell/UnitFormMain.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

namespace {

// Sent to stdout for --help and to stderr after an argument error.
constexpr const char* kUsage = R"(usage: vellinor [--lang zh|en] [FILE...]

Opens the window; the first FILE is shown (its folder chosen in the tree).
  --lang zh|en   the interface language: Chinese (the default) or English; without it,
                 the language chosen in the window (kept in vellinor.ini)
  --help         this text
  --version      the version
The settings file is vellinor.ini beside the program when it exists or that folder is
writable, else $XDG_CONFIG_HOME/vellinor/vellinor.ini (~/.config/vellinor/vellinor.ini).
See vellinor(1) and vellinor-cli(1).
)";

// Error holds only the most recent problem found, and Files keeps the order they were given in.
struct TArguments {
    std::optional<vellinor::TLanguage> Language;
    QStringList Files;
    bool Help = false, Version = false;
    QString Error;
};

// The loop starts at 1 to skip the program name and reads every argument even after an error.
// "--lang" given last, with no value, falls through to the "--" branch as an unknown option. "-h"
// means help, and any other single-dash word counts as a file.
TArguments ParseArguments(const QStringList& args) {
    TArguments parsed;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        QString language;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            parsed.Help = true;
        } else if (a == QLatin1String("--version")) {
            parsed.Version = true;
        } else if (a == QLatin1String("--lang") && i + 1 < args.size()) {
            language = args[++i];
        } else if (a.startsWith(QLatin1String("--lang="))) {
            // "--lang=" is seven characters, so "--lang=en" gives "en"; "--lang=" with nothing
            // after it sets no language and raises no error.
            language = a.mid(7);
        } else if (a.startsWith(QLatin1String("--"))) {
            parsed.Error = QStringLiteral("unknown option ") + a;
        } else {
            parsed.Files << a;
        }
        if (!language.isEmpty()) {
            parsed.Language = vellinor::LanguageOfName(language.toStdString());
            if (!parsed.Language)
                parsed.Error = QStringLiteral("--lang takes zh or en, not ") + language;
        }
    }
    return parsed;
}

} // namespace

// Help and argument errors are handled before --version: help exits 0, and an error prints its
// message plus the usage and exits 2.
int main(int argc, char** argv) {
    // A save cut short by a signal leaves no temporary file behind.
    vellinor::RemoveTemporaryFilesOnSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(vellinor::kProgramName));
    // This comes after the application object exists, because QApplication::arguments reads from
    // it.
    const TArguments args = ParseArguments(QApplication::arguments());
    if (args.Help || !args.Error.isEmpty()) {
        if (!args.Error.isEmpty()) std::fprintf(stderr, "vellinor: %s\n", qPrintable(args.Error));
        std::fputs(kUsage, args.Help ? stdout : stderr);
        return args.Help ? 0 : 2;
    }
    if (args.Version) {
        std::printf("%s %s\n", vellinor::kProgramName, VELLINOR_VERSION);
        return 0;
    }
    const std::string settings = vellinor::DefaultSettingsFilePath();
    // A failed install of the English texts is reported but does not stop the program.
    if (!vellinor::InstallLanguage(vellinor::StartLanguage(args.Language, settings)))
        std::fprintf(stderr, "vellinor: the English texts cannot be loaded; Chinese is shown\n");
    vellinor::TFormMain form(settings);
    form.show();
    // Only the first file is opened; with none given, the last file is reopened.
    if (args.Files.isEmpty())
        form.OpenLastFile();
    else if (!form.OpenFile(args.Files.first()))
        std::fprintf(stderr, "vellinor: cannot open %s\n", qPrintable(args.Files.first()));
    return QApplication::exec();
}
