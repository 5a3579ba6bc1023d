/*
 * Lists one folder's files that match a mask, each row showing the file name and storing the
 * absolute path in Qt::UserRole. The fFilling flag is raised around every change made by code, so
 * only a selection the user makes raises Change. Refresh chains Clear, SetDirectory and
 * ShowSelected, and saves the name and scroll position first because Clear wipes them.
 */
#include "shell/TFileListBox.h"

#include "io/WindowFormats.h"

#include <QDir>
#include <QFileIconProvider>
#include <QScrollBar>

namespace vellinor {

// Converts the registry's pattern text to the QString each box keeps as its fMask.
QString FileListMask() {
    return QString::fromStdString(OpenMaskPatterns());
}

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // currentRowChanged also fires for rows set by code and gives -1 when the list empties; both
    // cases are filtered out here.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!fFilling && row >= 0) emit Change();
    });
}

void TFileListBox::Clear() {
    fFilling = true;
    clear();
    fFilling = false;
    fDirectory.clear();
}

void TFileListBox::SetDirectory(const QString& folder) {
    Clear();
    fDirectory = folder;
    // An empty folder leaves the list empty and remembers the empty folder.
    if (folder.isEmpty()) return;
    // Without QDir::CaseSensitive the name filters ignore case.
    const QStringList patterns = fMask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QFileInfoList files =
        QDir(folder).entryInfoList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Shared by every box and created on the first SetDirectory.
    static QFileIconProvider icons;
    fFilling = true;
    for (const QFileInfo& file : files) {
        auto* item = new QListWidgetItem(icons.icon(file), file.fileName(), this);
        item->setData(Qt::UserRole, file.absoluteFilePath());
    }
    // Leaves no row current after filling, so FileName is empty until something is selected.
    setCurrentRow(-1);
    fFilling = false;
}

QString TFileListBox::FileName() const {
    const QListWidgetItem* item = currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool TFileListBox::SelectFile(const QString& name) {
    for (int row = 0; row < count(); ++row) {
        // Compares the shown name exactly, case included; the first matching row is selected,
        // which raises Change when fFilling is down.
        if (item(row)->text() == name) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void TFileListBox::ShowSelected(const QString& name) {
    fFilling = true;
    // Deselects first so that an absent name leaves nothing marked instead of the old row.
    setCurrentRow(-1);
    SelectFile(name);
    fFilling = false;
}

void TFileListBox::Refresh() {
    const QListWidgetItem* selected = currentItem();
    const QString name = selected ? selected->text() : QString();
    const int scrolled = verticalScrollBar()->value();
    const QString folder = fDirectory; // SetDirectory starts by forgetting it
    SetDirectory(folder);
    ShowSelected(name);
    // QScrollBar clamps the value, so a list that shrank scrolls to its end.
    verticalScrollBar()->setValue(scrolled);
}

} // namespace vellinor
