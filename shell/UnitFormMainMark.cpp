// The main window's mark controls beyond the copyright group: the side
// dialog, its presets in the settings file, the last used mark, and the
// live preview of the mark on a reduced copy of the picture.

#include "image/TIEBitmap.h"
#include "platform/SettingsFile.h"
#include "shell/InterfaceTexts.h"
#include "shell/QtPictures.h"
#include "shell/TColorBox.h"
#include "shell/TFormBatch.h"
#include "shell/TFormMark.h"
#include "shell/UnitFormMain.h"
#include "vect/CopyrightStamp.h"
#include "vect/MarkPreview.h"
#include "view/MarkPresets.h"
#include "view/MarkText.h"

#include <QCheckBox>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <algorithm>

namespace vellinor {

namespace {

// The bounds handed to ReducedCopy when it makes the small copy of the picture that the side
// dialog shows as its preview.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 220;

} // namespace

// The side dialog is built and wired only on the first click and reused after that. Every click
// reloads the preset names from the settings file and the object mode from the check box. The
// dialog is placed only while it is hidden, so a position the user chose is kept. The preview
// comes last because UpdateMarkPreview does nothing while the dialog is not visible.
void TFormMain::ButtonMoreClick() {
    if (FormMark == nullptr) {
        FormMark = new TFormMark(this);
        FormMark->setObjectName(QStringLiteral("FormMark"));
        FormMark->ShowDesign(fMark);
        connect(FormMark, &TFormMark::DesignChanged, this,
                [this](bool placement) { MarkDesignChanged(placement); });
        connect(FormMark, &TFormMark::PresetChosen, this,
                [this](const QString& name) { ChooseMarkPreset(name); });
        connect(FormMark, &TFormMark::SavePresetClicked, this, [this] {
            // The AskPresetName hook is used when it is set, and the input dialog otherwise; an
            // empty name, which is also what a cancelled input dialog returns, saves nothing.
            const QString name =
                AskPresetName ? AskPresetName()
                              : QInputDialog::getText(FormMark, UiText(texts::kMarkSavePreset),
                                                      UiText(texts::kMarkPresetName));
            if (!name.isEmpty()) SaveMarkPresetAs(name);
        });
    }
    FormMark->SetPresetNames(MarkPresetNames(TSettingsFile(fSettingsPath)));
    FormMark->SetObjectMode(CheckBoxUseObjects->isChecked());
    if (!FormMark->isVisible()) {
        // Over the right of the picture, inside the window.
        FormMark->adjustSize();
        const QRect frame = geometry();
        // For a window spanning 100 to 899 and a dialog 300 wide, left is 899 - 300 - 24 = 575; a
        // dialog 900 wide would give -25, so std::max keeps it at 100.
        FormMark->move(std::max(frame.left(), frame.right() - FormMark->width() - 24),
                       frame.top() + 40);
    }
    FormMark->show();
    FormMark->raise();
    UpdateMarkPreview();
}

// The order matters: the dialog's design is copied into fMark, the text settings go onto the
// picture's marks, and the selected marks are placed again only when placement is true. The
// preview and the batch window are told last.
void TFormMain::MarkDesignChanged(bool placement) {
    if (FormMark != nullptr) fMark = FormMark->Design();
    FontDialog.Name = fMark.FontFace;
    const TStampSettings settings = StampSettings();
    vellinor::ApplyTextSettings(ImageVect(), settings);
    if (placement) PlaceSelectedMarks(ImageVect(), settings);
    UpdateMarkPreview();
    if (FormBatch != nullptr) FormBatch->MarkChanged();
}

// Fills the controls and fMark but leaves the picture alone; callers that want the marks redrawn
// call MarkDesignChanged themselves, as ChooseMarkPreset does. Line breaks in the text are escaped
// so they fit in the one-line edit.
void TFormMain::ShowMarkSettings(const TStampSettings& s) {
    CopyrightEdit->setText(QString::fromStdString(EscapeLineBreaks(s.CopyrightText)));
    ColorBoxTextColor->SetSelected(s.TextColor);
    CheckBoxAddFrame->setChecked(s.AddFrame);
    CheckBoxCopyrightInMargin->setChecked(s.CopyrightInMargin);
    CheckBoxUseObjects->setChecked(s.UseObjects);
    CheckBoxAddSoftShadow->setChecked(s.AddSoftShadow);
    CheckBoxAntialiasText->setChecked(s.AntialiasText);
    FontDialog.Style = s.Font.Style;
    fMark = s.Mark;
    FontDialog.Name = fMark.FontFace;
    if (FormMark != nullptr) FormMark->ShowDesign(fMark);
}

// Returns false and changes nothing when LoadMarkPreset finds no preset; the current settings are
// what it gets to start from.
bool TFormMain::ChooseMarkPreset(const QString& name) {
    const std::optional<TStampSettings> preset =
        LoadMarkPreset(TSettingsFile(fSettingsPath), name.toStdString(), StampSettings());
    if (!preset) return false;
    ShowMarkSettings(*preset);
    MarkDesignChanged(true);
    return true;
}

bool TFormMain::SaveMarkPresetAs(const QString& name) {
    try {
        TSettingsFile ini(fSettingsPath);
        // The same file object is used for the save and for the names list, so the list shows the
        // new name.
        if (!SaveMarkPreset(ini, name.toStdString(), StampSettings())) return false;
        if (FormMark != nullptr) FormMark->SetPresetNames(MarkPresetNames(ini));
    } catch (const ESettingsWriteError& error) {
        // A write error is passed to ReportError when that hook is set, and the method returns
        // false either way.
        if (ReportError) ReportError(QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

void TFormMain::ReadLastMark(const TSettingsFile& ini) {
    TStampSettings last = StampSettings();
    // When the section is missing the controls keep what they show.
    if (!ReadMarkSettings(ini, kLastMarkSection, last)) return;
    // The text has its own key; the rest of the mark comes back.
    last.CopyrightText = UnescapeLineBreaks(CopyrightEdit->text().toStdString());
    ShowMarkSettings(last);
}

void TFormMain::WriteLastMark(TSettingsFile& ini) {
    WriteMarkSettings(ini, kLastMarkSection, StampSettings());
}

// Nothing happens while the dialog is missing or hidden. An empty picture clears the preview, and
// a failed reduction keeps the old one. The mark text is taken from the full view, and the full
// picture's size goes to StampPreview along with the reduced copy.
void TFormMain::UpdateMarkPreview() {
    if (FormMark == nullptr || !FormMark->isVisible()) return;
    REzoreZuDidu& view = ImageVect();
    if (view.IsEmptyImage()) {
        FormMark->SetPreview(QImage());
        return;
    }
    REzoreZuDidu preview;
    TIEBitmap& picture = view.CurrentBitmap();
    if (!ReducedCopy(picture, kPreviewWidth, kPreviewHeight, preview.CurrentBitmap())) return;
    TStampSettings settings = StampSettings();
    settings.CopyrightText = MarkTextOf(view, settings);
    StampPreview(preview, settings, picture.Width(), picture.Height());
    FormMark->SetPreview(QImageOf(preview.CurrentBitmap()));
}

} // namespace vellinor
