/*
 * Shows a Qt save dialog built from the registry's save-filter rows and answers questions about
 * those rows. Rows are numbered from 1, and 0 means none. The filter string alternates caption and
 * pattern, separated by '|', and QtNameFilters turns it into Qt name filters. Execute remembers
 * the folder and filter row between accepted runs. SuggestSaveOf proposes a folder, row and
 * "-marked" file name for a source picture.
 */
#include "shell/SavePictureDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <vector>

namespace vellinor {

namespace {

class TQtSavePictureDialog : public TSavePictureDialog {
public:
    bool Execute(QWidget* parent) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QStringList filters = QtNameFilters(SavePictureFilter());
        dialog.setNameFilters(filters);
        // A positive SuggestedRow and a non-empty SuggestedFolder override what the last accepted
        // run remembered. An out-of-range row selects an empty filter name.
        const int row = SuggestedRow > 0 ? SuggestedRow : fFilterIndex;
        const QString folder = !SuggestedFolder.isEmpty() ? SuggestedFolder : fFolder;
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        dialog.selectNameFilter(filters.value(row - 1));
        // A name typed without extension gets the chosen filter's.
        auto suffixOfFilter = [&dialog, filters](const QString& filter) {
            // indexOf + 1 turns the filter back into its row. A filter not in the list gives row 0
            // and an empty extension. In that case the suffix is kSavePictureDefaultExt without
            // its first character.
            const QString ext = ExtensionOfFilterRow(int(filters.indexOf(filter)) + 1);
            dialog.setDefaultSuffix(
                ext.isEmpty() ? QString::fromLatin1(kSavePictureDefaultExt).mid(1) : ext);
        };
        suffixOfFilter(filters.value(row - 1));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixOfFilter);
        dialog.selectFile(SuggestedName);
        // No places bar.
        if (auto* places = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) places->hide();
        // On cancel, the remembered name, folder and row stay as they were.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        fFileName = dialog.selectedFiles().first();
        fFilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        fFolder = dialog.directory().absolutePath();
        return true;
    }
    QString FileName() const override { return fFileName; }
    int FilterIndex() const override { return fFilterIndex; }

private:
    QString fFileName;
    QString fFolder;
    int fFilterIndex = 1;
};

} // namespace

std::unique_ptr<TSavePictureDialog> CreateSavePictureDialog() {
    return std::make_unique<TQtSavePictureDialog>();
}

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Reads the parts in pairs, and a trailing odd part is dropped. "PNG|*.png" becomes "PNG
    // (*.png)". A caption that already contains "(" is kept as it is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        const QString& pattern = parts[i + 1];
        // A name that shows its pattern already keeps it.
        filters << (name.contains(QLatin1Char('(')) ? name : name + " (" + pattern + ")");
    }
    return filters;
}

namespace {

// The rows of the registry, read once: the registry is complete before any
// window exists.
const std::vector<TSaveFilterRow>& Rows() {
    static const std::vector<TSaveFilterRow> rows = SaveFilterRows();
    return rows;
}

// Converts a 1-based row to its entry, or nullptr when the row is out of range.
const TSaveFilterRow* RowAt(int row) {
    if (row < 1 || row > int(Rows().size())) return nullptr;
    return &Rows()[size_t(row - 1)];
}

constexpr TIOFormatId kFallbackFormat = iofPNG;

} // namespace

QString SavePictureFilter() {
    QStringList parts;
    for (const TSaveFilterRow& row : Rows())
        parts << QString::fromStdString(row.Caption) << QString::fromStdString(row.Pattern);
    return parts.join(QLatin1Char('|'));
}

int FilterRowCount() {
    return int(Rows().size());
}

TIOPreviewsPages OptionsPageOfFilterRow(int row) {
    const TSaveFilterRow* entry = RowAt(row);
    return entry != nullptr ? entry->OptionsPage : 0;
}

// Takes the extension without its dot and compares it in lower case with each row's Named list.
// The first matching row wins, and 0 means no row names it.
int FilterRowOfExtension(const QString& extension) {
    const std::string lower = extension.toLower().toStdString();
    for (size_t i = 0; i < Rows().size(); ++i)
        for (const std::string& named : Rows()[i].Named)
            if (named == lower) return int(i) + 1;
    return 0;
}

QString ExtensionOfFilterRow(int row) {
    const TSaveFilterRow* entry = RowAt(row);
    return entry != nullptr ? QString::fromStdString(entry->Written) : QString();
}

QString ShortNameOfFilterRow(int row) {
    const TSaveFilterRow* entry = RowAt(row);
    return entry != nullptr ? QString::fromStdString(entry->ShortName) : QString();
}

// An empty source returns the default suggestion. An unknown extension takes the last row whose
// format is PNG, together with that row's written extension. If there is no such row, Row stays 0
// and the name ends in a bare dot.
TSaveSuggestion SuggestSaveOf(const QString& source) {
    const QFileInfo file(source);
    TSaveSuggestion suggestion;
    if (source.isEmpty()) return suggestion;
    suggestion.Folder = file.absolutePath();
    suggestion.Row = FilterRowOfExtension(file.suffix());
    // Its own extension when a row writes it (photo.jpeg stays .jpeg), else PNG.
    QString ext = file.suffix();
    if (suggestion.Row == 0) {
        for (size_t i = 0; i < Rows().size(); ++i)
            if (Rows()[i].FormatId == kFallbackFormat) suggestion.Row = int(i) + 1;
        ext = ExtensionOfFilterRow(suggestion.Row);
    }
    // completeBaseName keeps every part but the last suffix: "a.b.jpg" gives "a.b-marked.jpg".
    suggestion.Name = file.completeBaseName() + QStringLiteral("-marked.") + ext;
    return suggestion;
}

} // namespace vellinor
