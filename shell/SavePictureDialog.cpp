#include "shell/SavePictureDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <initializer_list>

namespace vellinor {

namespace {

class TQtSavePictureDialog : public TSavePictureDialog {
public:
    bool Execute(QWidget* parent) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QStringList filters = QtNameFilters(QString::fromLatin1(kSavePictureFilter));
        dialog.setNameFilters(filters);
        const int row = SuggestedRow > 0 ? SuggestedRow : fFilterIndex;
        const QString folder = !SuggestedFolder.isEmpty() ? SuggestedFolder : fFolder;
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        dialog.selectNameFilter(filters.value(row - 1));
        // A name typed without extension gets the chosen filter's.
        auto suffixOfFilter = [&dialog, filters](const QString& filter) {
            const QString ext = ExtensionOfFilterRow(int(filters.indexOf(filter)) + 1);
            dialog.setDefaultSuffix(
                ext.isEmpty() ? QString::fromLatin1(kSavePictureDefaultExt).mid(1) : ext);
        };
        suffixOfFilter(filters.value(row - 1));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixOfFilter);
        dialog.selectFile(SuggestedName);
        // No places bar.
        if (auto* places = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) places->hide();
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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        const QString& pattern = parts[i + 1];
        // A name that shows its pattern already keeps it.
        filters << (name.contains(QLatin1Char('(')) ? name : name + " (" + pattern + ")");
    }
    return filters;
}

TIOPreviewsPages OptionsPageOfFilterRow(int row) {
    static constexpr TIOPreviewsPages kPages[] = {ppgGif, ppgJpeg, ppgBmp,     ppgPcx,
                                                  ppgPng, ppgTiff, ppgJpeg2000};
    if (row < 1 || row > int(std::size(kPages))) return 0;
    return kPages[row - 1];
}

namespace {

struct TRowExtensions {
    int Row;
    const char* Written; // what the row's files are called
    std::initializer_list<const char*> Read;
};

const TRowExtensions kRowExtensions[] = {
    {1, "gif", {"gif"}},
    {2, "jpg", {"jpg", "jpeg", "jpe", "jfif"}},
    {3, "bmp", {"bmp", "dib"}},
    {4, "pcx", {"pcx"}},
    {5, "png", {"png"}},
    {6, "tif", {"tif", "tiff"}},
    {7, "jp2", {"jp2", "j2k", "jpc", "j2c"}},
};

constexpr int kPngRow = 5;

} // namespace

int FilterRowOfExtension(const QString& extension) {
    const QString lower = extension.toLower();
    for (const TRowExtensions& row : kRowExtensions)
        for (const char* ext : row.Read)
            if (lower == QLatin1String(ext)) return row.Row;
    return 0;
}

QString ExtensionOfFilterRow(int row) {
    for (const TRowExtensions& entry : kRowExtensions)
        if (entry.Row == row) return QString::fromLatin1(entry.Written);
    return {};
}

TSaveSuggestion SuggestSaveOf(const QString& source) {
    const QFileInfo file(source);
    TSaveSuggestion suggestion;
    if (source.isEmpty()) return suggestion;
    suggestion.Folder = file.absolutePath();
    suggestion.Row = FilterRowOfExtension(file.suffix());
    // Its own extension when a row writes it (photo.jpeg stays .jpeg), else PNG.
    QString ext = file.suffix();
    if (suggestion.Row == 0) {
        suggestion.Row = kPngRow;
        ext = ExtensionOfFilterRow(kPngRow);
    }
    suggestion.Name = file.completeBaseName() + QStringLiteral("-marked.") + ext;
    return suggestion;
}

} // namespace vellinor
