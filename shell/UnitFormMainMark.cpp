// The main window's mark controls beyond the copyright group: the side
// dialog, its presets in the settings file, the last used mark, and the
// live preview of the mark on a reduced copy of the picture.

#include "image/TIEBitmap.h"
#include "platform/SettingsFile.h"
#include "shell/InterfaceTexts.h"
#include "shell/TColorBox.h"
#include "shell/TFormMark.h"
#include "shell/UnitFormMain.h"
#include "vect/CopyrightStamp.h"
#include "view/MarkPresets.h"
#include "view/MarkText.h"

#include <QCheckBox>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace vellinor {

namespace {

constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 220;

// A copy of the picture reduced to fit the preview (nearest pixels).
bool ReducedCopy(TIEBitmap& picture, TIEBitmap& reduced) {
    const double scale = std::min(
        {1.0, double(kPreviewWidth) / picture.Width(), double(kPreviewHeight) / picture.Height()});
    const int w = std::max(1, int(picture.Width() * scale));
    const int h = std::max(1, int(picture.Height() * scale));
    if (!reduced.Setup(w, h, ie24RGB)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reduced.SetRGB(x, y,
                           picture.GetRGB(std::min(picture.Width() - 1, int(x / scale)),
                                          std::min(picture.Height() - 1, int(y / scale))));
    return true;
}

QImage ToImage(TIEBitmap& bitmap) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TRGB c = bitmap.GetRGB(x, y);
            image.setPixel(x, y, qRgb(c.r, c.g, c.b));
        }
    return image;
}

} // namespace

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
        FormMark->move(std::max(frame.left(), frame.right() - FormMark->width() - 24),
                       frame.top() + 40);
    }
    FormMark->show();
    FormMark->raise();
    UpdateMarkPreview();
}

void TFormMain::MarkDesignChanged(bool placement) {
    if (FormMark != nullptr) fMark = FormMark->Design();
    FontDialog.Name = fMark.FontFace;
    const TStampSettings settings = StampSettings();
    vellinor::ApplyTextSettings(ImageVect(), settings);
    if (placement) PlaceSelectedMarks(ImageVect(), settings);
    UpdateMarkPreview();
}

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
        if (!SaveMarkPreset(ini, name.toStdString(), StampSettings())) return false;
        if (FormMark != nullptr) FormMark->SetPresetNames(MarkPresetNames(ini));
    } catch (const ESettingsWriteError& error) {
        if (ReportError) ReportError(QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

void TFormMain::ReadLastMark(const TSettingsFile& ini) {
    TStampSettings last = StampSettings();
    if (!ReadMarkSettings(ini, kLastMarkSection, last)) return;
    // The text has its own key; the rest of the mark comes back.
    last.CopyrightText = UnescapeLineBreaks(CopyrightEdit->text().toStdString());
    ShowMarkSettings(last);
}

void TFormMain::WriteLastMark(TSettingsFile& ini) {
    WriteMarkSettings(ini, kLastMarkSection, StampSettings());
}

void TFormMain::UpdateMarkPreview() {
    if (FormMark == nullptr || !FormMark->isVisible()) return;
    REzoreZuDidu& view = ImageVect();
    if (view.IsEmptyImage()) {
        FormMark->SetPreview(QImage());
        return;
    }
    REzoreZuDidu preview;
    if (!ReducedCopy(view.CurrentBitmap(), preview.CurrentBitmap())) return;
    TStampSettings settings = StampSettings();
    settings.CopyrightText = MarkTextOf(view, settings);
    // Fixed pixels are shown at the reduced size.
    if (settings.Mark.SizeRule == TMarkSizeRule::FixedPixels) {
        const int side =
            std::max(1, std::min(view.CurrentBitmap().Width(), view.CurrentBitmap().Height()));
        const int pixels = settings.Mark.SizePixels > 0 ? settings.Mark.SizePixels
                           : settings.CopyrightInMargin ? 32
                                                        : 60;
        settings.Mark.SizeRule = TMarkSizeRule::Relative;
        settings.Mark.SizePercent = 100.0 * pixels / side;
    }
    TStampFeedback quiet;
    if (StampCopyright(preview, settings, quiet) && settings.UseObjects)
        MergeCopyright(preview, settings.AntialiasText);
    FormMark->SetPreview(ToImage(preview.CurrentBitmap()));
}

} // namespace vellinor
