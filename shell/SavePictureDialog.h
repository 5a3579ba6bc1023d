#pragma once
// SavePictureDialog1: where "SaveAs..." asks for the file name and the filter
// row. The main window talks to it through this interface, so tests can stand
// in for the modal dialog; the program uses the Qt file dialog.

#include "io/IOFormats.h"
#include "io/WindowFormats.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace vellinor {

// "Name|pattern|Name|pattern...": one row per format the registry lists for
// the save dialog (io/WindowFormats.h), in its order.
QString SavePictureFilter();
inline constexpr const char* kSavePictureDefaultExt = ".gif";

class TSavePictureDialog {
public:
    virtual ~TSavePictureDialog() = default;
    // Where the next Execute starts: a folder, a suggested name and a
    // filter row (counted from 1).
    void Suggest(const QString& folder, const QString& name, int row) {
        SuggestedFolder = folder;
        SuggestedName = name;
        SuggestedRow = row;
    }
    // Shows the dialog at the suggestion; false when cancelled.
    virtual bool Execute(QWidget* parent) = 0;
    // The chosen file (a default extension added when the name had none).
    virtual QString FileName() const = 0;
    // The selected filter row, counted from 1.
    virtual int FilterIndex() const = 0;

    QString SuggestedFolder;
    QString SuggestedName;
    int SuggestedRow = 0;
};

// The Qt file dialog with SavePictureFilter() and kSavePictureDefaultExt. It
// remembers its folder from one use to the next.
std::unique_ptr<TSavePictureDialog> CreateSavePictureDialog();

// "Name|pattern|Name|pattern..." as Qt name filters ("Name (pattern)"), one
// per row, in order.
QStringList QtNameFilters(const QString& filter);

// The options page of a filter row (1 GIF ... 7 JP2, then the formats
// codecs added); 0 for any other row.
TIOPreviewsPages OptionsPageOfFilterRow(int row);

// The filter row that writes files with this extension (without the dot,
// any case: "JPEG" gives 2); 0 when no row does.
int FilterRowOfExtension(const QString& extension);
// The extension a row's files get ("jpg" for 2); empty for any other row.
QString ExtensionOfFilterRow(int row);
// The format list's name of a row ("JPEG 2000" for 7); empty for any other row.
QString ShortNameOfFilterRow(int row);
// The number of rows.
int FilterRowCount();

// What the dialog suggests for saving a picture loaded from `source`: its
// folder, "<name>-marked.<ext>" and its own format's row (PNG for a format
// that is read but not written).
struct TSaveSuggestion {
    QString Folder;
    QString Name;
    int Row = 0;
};
TSaveSuggestion SuggestSaveOf(const QString& source);

} // namespace vellinor
