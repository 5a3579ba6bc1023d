// The steps of object-mode stamping in their designed order, each announced
// in the status bar.

#include "vect/CopyrightStamp.h"

#include "platform/Brush.h"
#include "platform/Pen.h"
#include "vect/REzoreZuDidu.h"

#include <filesystem>

namespace vellinor {

namespace {

constexpr int kMargin = 80;

// The length of the file-name part of a path, in bytes of its 8-bit text.
int FileNameBytes(const std::string& path) {
    return static_cast<int>(std::filesystem::path(path).filename().string().size());
}

void PlaceTemplate(REzoreZuDidu& view, bool inMargin, int width) {
    const int height = view.CurrentBitmap().Height();
    if (inMargin) {
        view.SetShapeLeft(-1, kMargin);
        view.SetShapeHeight(-1, 32);
        view.SetShapeWidth(-1, width - 2 * kMargin);
        view.SetShapeTop(-1, height - 60);
    } else {
        view.SetShapeLeft(-1, 110);
        view.SetShapeTop(-1, 110);
        view.SetShapeWidth(-1, width - 2 * kMargin);
        view.SetShapeHeight(-1, 60);
    }
    view.SetShapeFitToText(-1, 1);
}

} // namespace

bool StampCopyright(REzoreZuDidu& view, TStampSettings& settings, TStampFeedback& feedback) {
    if (!StampFileExists(settings.FilePath) || view.IsEmptyImage()) return false;
    if (!settings.UseObjects) return StampDirect(view, settings, feedback);
    StampAsObject(view, settings, feedback);
    return true;
}

void StampAsObject(REzoreZuDidu& view, TStampSettings& settings, TStampFeedback& feedback) {
    const TStampBusyScope busy(feedback);
    auto status = [&](const char* text) { feedback.SetStatus(kStatusActivityPanel, text); };

    const int width = view.CurrentBitmap().Width();
    StampFirstSteps(view, settings, feedback);
    feedback.ShowProgress(true);
    status(stamptexts::kAddingCopyright);
    if (settings.CopyrightText.empty()) {
        settings.CopyrightText = stamptexts::kObjectFallbackLine;
        feedback.SetCopyrightText(settings.CopyrightText);
    }

    // Objects can be selected, moved and resized; dragged by any point.
    view.SetShapeInteract(view.GetShapeInteract() | oiSelect);
    view.MoveByCenterGrip = 0;
    view.SetShapeKind(-1, vkText);
    feedback.ChooseTextMode();

    PlaceTemplate(view, settings.CopyrightInMargin, width);
    view.SetShapeText(-1, settings.CopyrightText);

    status(stamptexts::kSettingObject);
    view.SetShapeOpacity(-1, 255);
    view.SetShapePenColor(-1, settings.TextColor);
    view.SetShapeFillColor(-1, settings.TextColor);
    view.SetShapeFillStyle(-1, bsClear);
    view.SetShapePenStyle(-1, psClear);

    status(stamptexts::kSettingText);
    // No size: the text's height follows its box.
    settings.Font.Name = "Times New Roman";
    settings.Font.SetSize(0);
    settings.Font.Color = settings.TextColor;
    settings.Font.Style = settings.Font.Style + fsItalic;
    view.SetShapeFont(-1, settings.Font);

    status(stamptexts::kSettingFont);
    if (settings.AddSoftShadow) {
        view.SetSupersampleShapes(1);
        view.ShapeShadow(-1).Enabled = 1;
    }
    view.SetShapeWidth(-1, view.CurrentBitmap().Width() - FileNameBytes(settings.FilePath));

    status(stamptexts::kAddingObject);
    view.AddShape();

    StampLastSteps(view, feedback);
}

void ApplyTextSettings(REzoreZuDidu& view, const TStampSettings& settings) {
    auto apply = [&](int hobj) {
        view.SetShapeText(hobj, settings.CopyrightText);
        view.SetShapeFont(hobj, settings.Font);
        view.SetShapePenColor(hobj, settings.TextColor);
        view.ShapeShadow(hobj).Enabled = settings.AddSoftShadow ? 1 : 0;
        if (settings.AddSoftShadow && view.SupersampleShapes() == 0) view.SetSupersampleShapes(1);
    };
    apply(-1);
    for (int i = 0; i < view.SelectedCount(); ++i)
        apply(view.SelectedShape(i));
    // The shadow switch has no setter that would show it.
    if (view.SelectedCount() > 0) view.Update();
}

void MergeCopyright(REzoreZuDidu& view, bool antialias) {
    view.MergeShapes(antialias);
    view.RemoveShape(view.SelectedShape(-1));
}

} // namespace vellinor
