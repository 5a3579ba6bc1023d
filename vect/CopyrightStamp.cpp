// The steps of object-mode stamping in their designed order, each announced
// in the status bar. The mark's size and place come from its geometry; a
// tiled mark becomes one object that blends its tiles, and a logo a picture
// object beside the text.

#include "vect/CopyrightStamp.h"

#include "platform/Brush.h"
#include "platform/Pen.h"
#include "proc/SoftShadow.h"
#include "vect/MarkLogo.h"
#include "vect/REzoreZuDidu.h"
#include "vect/TiledMark.h"
#include "view/MarkGeometry.h"
#include "view/MarkText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vellinor {

namespace {

// The length of the file-name part of a path, in bytes of its 8-bit text.
int FileNameBytes(const std::string& path) {
    // Counts the bytes of the last path component only, so "/photos/a.jpg" gives 5 for "a.jpg";
    // StampAsObject takes this many pixels off a classic box's width.
    return static_cast<int>(std::filesystem::path(path).filename().string().size());
}

int Round(double v) {
    // The clamp to ±1e9 keeps std::lround inside int range for huge or infinite inputs; halves
    // round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9)));
}

// A contrasting stroke: black around light text, white around dark.
TColor OutlineColorFor(TColor text) {
    // Red is the low byte; the integer weights give a 0..255 brightness. Yellow (255,255,0) gives
    // 225, so it gets a black stroke; blue (0,0,255) gives 29, so it gets a white one.
    const int r = text & 0xFF, g = (text >> 8) & 0xFF, b = (text >> 16) & 0xFF;
    return (299 * r + 587 * g + 114 * b) / 1000 >= 128 ? clBlack : clWhite;
}

// Everything the text object needs, worked out before the steps run.
struct TTextPlan {
    std::string Text;
    std::vector<std::string> Lines;
    TMarkGeometry Geometry;
    std::shared_ptr<TIEBitmap> Logo;
    // Set by PlanText only for a level, single-line, logo-free mark anchored in column 0.
    bool ClassicBox = false; // the box keeps the program's classic width rule
    bool FontFromBox = true; // the cell height follows the box
};

// Size 0 leaves the height to the text box. Italic is always added. Orientation is in tenths of a
// degree, so an angle of 30 becomes 300.
TFont MarkFont(const TStampSettings& settings) {
    TFont font = settings.Font;
    font.Name = settings.Mark.FontFace.empty() ? "Times New Roman" : settings.Mark.FontFace;
    font.SetSize(0);
    font.Color = settings.TextColor;
    font.Style = font.Style + fsItalic;
    font.Orientation = Round(settings.Mark.Angle * 10);
    return font;
}

// The plan for one stamping; false (with the reason told) when the logo
// cannot be read.
bool PlanText(REzoreZuDidu& view, const TStampSettings& settings, TStampFeedback& feedback,
              TTextPlan& plan) {
    // The logo is loaded before anything else, so an unreadable logo refuses the stamp before any
    // geometry is worked out; with no logo, LogoAspect stays 0.
    const int width = view.CurrentBitmap().Width(), height = view.CurrentBitmap().Height();
    const TMarkDesign& d = settings.Mark;
    double logoAspect = 0;
    if (!d.LogoPath.empty()) {
        std::string why;
        plan.Logo = LoadMarkLogo(d.LogoPath, why);
        if (!plan.Logo) {
            feedback.Refuse(why);
            return false;
        }
        // The height is floored at 1 to avoid a division by zero; a 200×100 logo gives an aspect
        // of 2.0.
        logoAspect = double(plan.Logo->Width()) / std::max(1, plan.Logo->Height());
    }
    plan.Text = MarkTextOf(view, settings);
    plan.Lines = MarkLines(plan.Text);
    TMarkGeometryInput in =
        MarkGeometryInputOf(settings, width, height, true, MarkFont(settings), plan.Lines);
    in.LogoAspect = logoAspect;
    plan.Geometry = ComputeMarkGeometry(in);
    // Only an untiled mark must pass the fit check; a tiled mark is never refused here.
    if (!d.Tile && !AcceptMarkFit(plan.Geometry, settings, feedback)) return false;
    if (const std::string fallback = FontFallbackWarning(MarkFont(settings).Name);
        !fallback.empty())
        feedback.Warn(fallback);
    // A level mark takes its font height from its box; a turned mark gets an explicit line height
    // later, in StampAsObject.
    const bool level = IsLevel(d.Angle);
    plan.FontFromBox = level;
    plan.ClassicBox = level && plan.Lines.size() == 1 && !plan.Logo &&
                      AnchorColumn(EffectiveAnchor(d, settings.CopyrightInMargin)) == 0;
    return true;
}

// Works on the template shape (-1). A classic box is one line tall and spans the picture less both
// margins (1000 wide with MarginX 20 gives 960); any other box keeps its computed size, at least
// 1×1.
void PlaceTemplate(REzoreZuDidu& view, const TTextPlan& plan, int width) {
    const TRect& box = plan.Geometry.TextBox;
    view.SetShapeLeft(-1, box.Left);
    view.SetShapeTop(-1, box.Top);
    if (plan.ClassicBox) {
        view.SetShapeHeight(-1, plan.Geometry.LineHeight);
        view.SetShapeWidth(-1, width - 2 * plan.Geometry.MarginX);
    } else {
        view.SetShapeWidth(-1, std::max<int>(1, box.Width()));
        view.SetShapeHeight(-1, std::max<int>(1, box.Height()));
    }
    view.SetShapeFitToText(-1, 1);
}

// The look the template and the selected objects take from the settings.
void ApplyMarkLook(TVectShape& s, const TStampSettings& settings) {
    const TMarkDesign& d = settings.Mark;
    // Opacity is a percentage scaled to 0..255, so 50 gives 127.5, which rounds to 128. Align 2
    // centres the lines. The soft shadow is switched off whenever an outline is drawn.
    s.Opacity = std::clamp(Round(255.0 * d.Opacity / 100), 0, 255);
    s.TextAlign = d.CenterLines ? 2 : 0;
    s.TextOutline = d.Outline ? 1 : 0;
    s.OutlineColor = OutlineColorFor(settings.TextColor);
    TIEVSoftShadow& shadow = s.ShadowSettings();
    shadow.Enabled = settings.AddSoftShadow && !d.Outline ? 1 : 0;
}

// The tiled mark: the text object drawn once over black and once over white
// in a view of its own, then spread over the canvas by one object.
std::shared_ptr<TMarkPatch> RenderPatch(const TVectShape& text, const TLogFontA& font,
                                        const TRect& box, bool antialias, int& pad) {
    // The pad leaves room for a shadow, or else for height/24 (at least 1), plus 2. A 48-pixel box
    // with no shadow gets a pad of 4, so the patch is 8 pixels wider and taller than the box.
    const TIEVSoftShadow shadow = text.Shadow ? *text.Shadow : TIEVSoftShadow{};
    pad = 2 + (shadow.Enabled != 0 ? SoftShadowMargin(shadow.OffsetX, shadow.OffsetY, shadow.Radius)
                                   : std::max(1, int(box.Height()) / 24));
    auto patch = std::make_shared<TMarkPatch>();
    patch->Width = int(box.Width()) + 2 * pad;
    patch->Height = int(box.Height()) + 2 * pad;
    const size_t bytes = size_t(patch->Width) * size_t(patch->Height) * 3;
    std::vector<uint8_t> overWhite;
    // The text is drawn over black, which gives its premultiplied colour, and over white. The
    // second pass must run after the first, because Through is the white result minus the black
    // one, per byte, floored at 0, and that is how much ground shows through. A failed Setup
    // returns null, and the caller then adds no tile object.
    for (const bool white : {false, true}) {
        REzoreZuDidu scratch;
        TIEBitmap& ground = scratch.CurrentBitmap();
        if (!ground.Setup(patch->Width, patch->Height, ie24RGB)) return nullptr;
        ground.FillAll(static_cast<double>(white ? clWhite : clBlack));
        scratch.SetSupersampleShapes(shadow.Enabled != 0 ? 1 : 0);
        TVectShape& t = scratch.Shape(-1);
        t = CopyShapeForAdd(text);
        t.Font = std::make_unique<TLogFontA>(font);
        t.Left = pad;
        t.Top = pad;
        t.Right = pad + int(box.Width()) - 1;
        t.Bottom = pad + int(box.Height()) - 1;
        scratch.AddShape();
        scratch.MergeShapes(antialias);
        // Each pass copies the scratch picture row by row into its own buffer.
        std::vector<uint8_t>& into = white ? overWhite : patch->Premultiplied;
        into.resize(bytes);
        const size_t rowBytes = size_t(patch->Width) * 3;
        for (int y = 0; y < patch->Height; ++y)
            std::copy_n(ground.Row(y), rowBytes, into.data() + size_t(y) * rowBytes);
    }
    patch->Through.resize(bytes);
    for (size_t i = 0; i < bytes; ++i)
        patch->Through[i] =
            static_cast<uint8_t>(std::max(0, int(overWhite[i]) - int(patch->Premultiplied[i])));
    return patch;
}

void AddTiledMark(REzoreZuDidu& view, const TStampSettings& settings, const TTextPlan& plan) {
    // The tiles copy the template's current look and font; an empty font is used when the template
    // has none.
    const TVectShape& text = view.Shape(-1);
    TLogFontA font = text.Font ? *text.Font : TLogFontA{};
    const TRect& box = plan.Geometry.TextBox;
    int pad = 0;
    std::shared_ptr<TMarkPatch> patch = RenderPatch(text, font, box, settings.AntialiasText, pad);
    if (!patch) return;
    const int canvasW = view.CurrentBitmap().Width(), canvasH = view.CurrentBitmap().Height();
    // The spacing is a percentage of the picture's shorter side, at least 1: a side of 800 at 5%
    // gives 40.
    const int spacing =
        std::max(1, Round(plan.Geometry.ShorterSide * settings.Mark.SpacingPercent / 100));
    const TTileGrid grid = CoverWithTiles(int(box.Width()), int(box.Height()), pad, spacing);
    // A single custom object covers the whole canvas and blends every tile itself. The resizable
    // flag is cleared, and opacity and shadow are fixed here, because the tiles draw what the
    // patch already holds.
    const int hobj = view.AddShape();
    TVectShape& s = view.Shape(hobj);
    s.Kind = vkCustom;
    s.Custom = std::make_unique<TTiledMarkShape>(std::move(patch), grid, canvasW, canvasH);
    s.Left = 0;
    s.Top = 0;
    s.Right = canvasW - 1;
    s.Bottom = canvasH - 1;
    s.Opacity = 255;
    s.ShadowSettings().Enabled = 0;
    s.Flags = static_cast<uint8_t>(s.Flags & ~vfResizable);
}

// The shape edges are inclusive while the box's Right/Bottom are exclusive, hence the -1. The tag
// lets MergeCopyright and PlaceMarkAt find the logo later.
void AddLogo(REzoreZuDidu& view, const TStampSettings& settings, const TTextPlan& plan) {
    const TRect& box = plan.Geometry.LogoBox;
    const int hobj = view.AddShape();
    TVectShape& s = view.Shape(hobj);
    s.Kind = vkPicture;
    s.Text.reset();
    s.Left = box.Left;
    s.Top = box.Top;
    s.Right = box.Right - 1;
    s.Bottom = box.Bottom - 1;
    s.KeepAspect = 1;
    s.Opacity = std::clamp(Round(255.0 * settings.Mark.Opacity / 100), 0, 255);
    s.ShadowSettings().Enabled = 0;
    s.TextOutline = 0;
    s.Tag = kMarkLogoTag;
    view.SetShapeBitmap(hobj, *plan.Logo);
}

} // namespace

bool StampCopyright(REzoreZuDidu& view, TStampSettings& settings, TStampFeedback& feedback) {
    // Returns false with no feedback when the file is missing or the view holds no picture;
    // UseObjects picks direct drawing or objects.
    if (!StampFileExists(settings.FilePath) || view.IsEmptyImage()) return false;
    if (!settings.UseObjects) return StampDirect(view, settings, feedback);
    return StampAsObject(view, settings, feedback);
}

bool StampAsObject(REzoreZuDidu& view, TStampSettings& settings, TStampFeedback& feedback) {
    TTextPlan plan;
    // Planning runs before the busy scope and the status steps, so a refused plan leaves the
    // status bar untouched.
    if (!PlanText(view, settings, feedback, plan)) return false;
    const TStampBusyScope busy(feedback);
    auto status = [&](const char* text) { feedback.SetStatus(kStatusActivityPanel, text); };

    const int width = view.CurrentBitmap().Width();
    StampFirstSteps(view, settings, feedback);
    feedback.ShowProgress(true);
    status(stamptexts::kAddingCopyright);
    // The fallback line is written back into settings and shown to the user, so the window's text
    // field matches what is stamped.
    if (settings.CopyrightText.empty()) {
        settings.CopyrightText = stamptexts::kObjectFallbackLine;
        feedback.SetCopyrightText(settings.CopyrightText);
    }

    // Objects can be selected, moved and resized; dragged by any point.
    view.SetShapeInteract(view.GetShapeInteract() | oiSelect);
    view.MoveByCenterGrip = 0;
    view.SetShapeKind(-1, vkText);
    feedback.ChooseTextMode();

    PlaceTemplate(view, plan, width);
    view.SetShapeText(-1, plan.Text);

    status(stamptexts::kSettingObject);
    view.SetShapeOpacity(-1, 255);
    view.SetShapePenColor(-1, settings.TextColor);
    view.SetShapeFillColor(-1, settings.TextColor);
    view.SetShapeFillStyle(-1, bsClear);
    view.SetShapePenStyle(-1, psClear);

    status(stamptexts::kSettingText);
    // No size: the text's height follows its box (a turned text keeps its own).
    const TFont font = MarkFont(settings);
    settings.Font.Name = font.Name;
    settings.Font.SetSize(0);
    settings.Font.Color = settings.TextColor;
    settings.Font.Style = font.Style;
    settings.Font.Orientation = font.Orientation;
    TFont objectFont = settings.Font;
    // Only a turned mark gets an explicit height; a level one keeps height 0 and follows its box.
    if (!plan.FontFromBox) objectFont.Height = plan.Geometry.LineHeight;
    view.SetShapeFont(-1, objectFont);

    status(stamptexts::kSettingFont);
    const bool shadow = settings.AddSoftShadow && !settings.Mark.Outline;
    if (shadow) view.SetSupersampleShapes(1);
    ApplyMarkLook(view.Shape(-1), settings);
    // This overrides PlaceTemplate's width: a 1000-pixel picture of "a.jpg" gets a 995-pixel box.
    if (plan.ClassicBox)
        view.SetShapeWidth(-1, view.CurrentBitmap().Width() - FileNameBytes(settings.FilePath));

    status(stamptexts::kAddingObject);
    // An empty text box adds no text object. A tiled mark replaces the template's own object with
    // the single tiled one. A logo is added after either.
    const bool hasText = !plan.Geometry.TextBox.IsEmpty();
    if (hasText && settings.Mark.Tile)
        AddTiledMark(view, settings, plan);
    else if (hasText)
        view.AddShape();
    if (plan.Logo) AddLogo(view, settings, plan);

    StampLastSteps(view, feedback);
    return true;
}

void ApplyTextSettings(REzoreZuDidu& view, const TStampSettings& settings) {
    // One refresh for all the fields of all the objects (each keystroke runs this).
    const REzoreZuDidu::TRefreshHold oneRefresh(view);
    const TIEBitmap& picture = view.CurrentBitmap();
    const std::string text =
        FillMarkVariables(settings.CopyrightText, view.AttachedIO(), settings.FilePath,
                          picture.Width(), picture.Height());
    // The template (-1) is always updated; a selected object is skipped unless it is text.
    auto apply = [&](int hobj) {
        TVectShape& s = view.Shape(hobj);
        if (hobj >= 0 && s.Kind != vkText) return;
        // A turned or sized text keeps its height; a level one follows its box.
        const int32_t height = s.Font ? s.Font->lfHeight : 0;
        view.SetShapeText(hobj, text);
        TFont font = settings.Font;
        font.Orientation = Round(settings.Mark.Angle * 10);
        view.SetShapeFont(hobj, font);
        if (height != 0 && s.Font) s.Font->lfHeight = height;
        view.SetShapePenColor(hobj, settings.TextColor);
        ApplyMarkLook(s, settings);
        // Supersampling is switched on as soon as any shadow is enabled, and is never switched off
        // here.
        if (s.Shadow->Enabled != 0 && view.SupersampleShapes() == 0) view.SetSupersampleShapes(1);
    };
    apply(-1);
    for (int i = 0; i < view.SelectedCount(); ++i)
        apply(view.SelectedShape(i));
    // The setters of the selected objects asked for the refresh that shows
    // the shadow switch too.
}

void PlaceSelectedMarks(REzoreZuDidu& view, const TStampSettings& settings) {
    const TIEBitmap& picture = view.CurrentBitmap();
    // Marks are placed inside the frame's inner area; with a frame, the picture is reduced by the
    // border on each side, and each dimension is kept at least 1.
    const int border =
        settings.AddFrame ? FrameBorderOfFramed(picture.Width(), picture.Height()) : 0;
    const int width = std::max(1, picture.Width() - 2 * border);
    const int height = std::max(1, picture.Height() - 2 * border);
    std::vector<int> targets = {-1};
    for (int i = 0; i < view.SelectedCount(); ++i)
        targets.push_back(view.SelectedShape(i));
    for (const int hobj : targets) {
        TVectShape& s = view.Shape(hobj);
        if (s.Kind != vkText || !s.Text) continue;
        TStampSettings one = settings;
        // The logo is dropped from this copy, so each text is placed as if it stood alone.
        one.Mark.LogoPath.clear();
        const std::vector<std::string> lines = MarkLines(*s.Text);
        TMarkGeometryInput in =
            MarkGeometryInputOf(one, width, height, true, MarkFont(settings), lines);
        const TMarkGeometry g = ComputeMarkGeometry(in);
        const TRect& box = g.TextBox;
        if (box.IsEmpty()) continue;
        s.Left = box.Left;
        s.Top = box.Top;
        s.Right = box.Right - 1;
        s.Bottom = box.Bottom - 1;
        // A level mark goes back to following its box (height 0); a turned mark gets the computed
        // line height.
        if (s.Font) s.Font->lfHeight = IsLevel(settings.Mark.Angle) ? 0 : g.LineHeight;
    }
    if (view.SelectedCount() > 0) view.UpdateOverImage();
}

std::string MarkTextOf(REzoreZuDidu& view, const TStampSettings& settings) {
    const TIEBitmap& picture = view.CurrentBitmap();
    return MarkTextFor(settings, view.AttachedIO(), picture.Width(), picture.Height());
}

std::string MarkTextFor(const TStampSettings& settings, const TIEImageIO* io, int width,
                        int height) {
    // Unlike StampAsObject, this uses the fallback line without changing settings.
    const std::string text = settings.CopyrightText.empty()
                                 ? std::string(stamptexts::kObjectFallbackLine)
                                 : settings.CopyrightText;
    return FillMarkVariables(text, io, settings.FilePath, width, height);
}

void MergeCopyright(REzoreZuDidu& view, bool antialias) {
    // The shapes are merged into the picture, then the mark object and every logo object are
    // removed. The loop runs backwards so that removals do not shift positions still to be
    // visited.
    view.MergeShapes(antialias);
    view.RemoveShape(view.SelectedShape(-1));
    for (int i = view.ShapeCount() - 1; i >= 0; --i) {
        const int hobj = view.ShapeAt(i);
        if (view.Shape(hobj).Tag == kMarkLogoTag) view.RemoveShape(hobj);
    }
}

void PlaceMarkAt(REzoreZuDidu& view, double fx, double fy) {
    const int mark = view.SelectedShape(-1);
    if (mark < 0) return;
    const TIEBitmap& picture = view.CurrentBitmap();
    const TVectShape& text = view.Shape(mark);
    // The fractions are clamped to 0..1 and scaled to pixels: fx 0.25 on a 1000-wide picture gives
    // 250, and with the mark's Left at 40 that makes dx 210.
    const auto dx =
        static_cast<int>(std::lround(std::clamp(fx, 0.0, 1.0) * picture.Width())) - text.Left;
    const auto dy =
        static_cast<int>(std::lround(std::clamp(fy, 0.0, 1.0) * picture.Height())) - text.Top;
    for (int i = 0; i < view.ShapeCount(); ++i) {
        const int hobj = view.ShapeAt(i);
        const TVectShape& s = view.Shape(hobj);
        // The mark and each tagged logo move by the same offset, so the logo keeps its place
        // beside the text.
        if (hobj != mark && s.Tag != kMarkLogoTag) continue;
        const int left = s.Left, top = s.Top;
        view.SetShapeLeft(hobj, left + dx);
        view.SetShapeTop(hobj, top + dy);
    }
}

} // namespace vellinor
