#pragma once
// The stamping workflow's shared routines: the frame step and direct-drawing
// mode (object mode, which needs the vector layer, is vect/CopyrightStamp.h). The main window's
// handlers and `vellinor-cli stamp` call the same code with the settings the window's controls
// hold.

#include "platform/Color.h"
#include "platform/Font.h"
#include "view/MarkDesign.h"

#include <string>
#include <vector>

namespace vellinor {

class DOrevaDeVeri;

// What the window's stamping controls hold (initial values as designed).
struct TStampSettings {
    // The file the picture was loaded from; nothing is stamped without one.
    std::string FilePath;
    std::string CopyrightText;     // CopyrightEdit
    TColor TextColor = 0x0000FFFF; // ColorBoxTextColor: yellow
    bool AddFrame = false;         // CheckBoxAddFrame
    bool CopyrightInMargin = true; // CheckBoxCopyrightInMargin
    bool UseObjects = true;        // CheckBoxUseObjects
    bool AddSoftShadow = true;     // CheckBoxAddSoftShadow
    bool AntialiasText = true;     // CheckBoxAntialiasText
    TFont Font;                    // the font FontDialog holds
    TMarkDesign Mark;              // size, place, opacity, angle, tiling, logo
    // A mark that does not fit the picture at a legible size is refused
    // instead of stamped cut off (with a warning).
    bool StrictFit = false;
};

// How a stamping routine shows its progress; the window implements it, the
// command line ignores most of it.
class TStampFeedback {
public:
    virtual ~TStampFeedback() = default;
    // Hourglass cursor on (true) or back to the default (false).
    virtual void SetBusy(bool busy) {}
    // Status panel text, the status bar repainted at once.
    virtual void SetStatus(int panel, const std::string& text) {}
    virtual void ShowProgress(bool visible) {}
    // The copyright box receives this line (its change handler runs).
    virtual void SetCopyrightText(const std::string& text) {}
    // The selection group's "Text" item is chosen (object mode, after the
    // vector layer is set up for selecting).
    virtual void ChooseTextMode() {}
    // The stamping could not be done, for this reason (a logo that cannot be
    // read); nothing was changed.
    virtual void Refuse(const std::string& reason) {}
    // The stamping was done, but not as well as asked (a mark cut off at the
    // picture's edge).
    virtual void Warn(const std::string& warning) {}
};

// No window to show anything in: the reason of a refusal and the warnings
// are kept.
class TQuietStampFeedback : public TStampFeedback {
public:
    void Refuse(const std::string& reason) override { Reason = reason; }
    void Warn(const std::string& warning) override { Warnings.push_back(warning); }
    std::string Reason;
    std::vector<std::string> Warnings;
};

// "the font "X" is not installed: "Y" was used", or "" when the face (or
// its look-alike stand-in) is there.
std::string FontFallbackWarning(const std::string& face);

// Why a mark of this geometry is refused or warned about: it does not fit
// the picture even at the smallest legible size; "" when it fits.
struct TMarkGeometry;
std::string MarkFitProblem(const TMarkGeometry& geometry);

// Tells feedback that the mark does not fit: refused (false) under
// StrictFit, else a warning (true). True when it fits.
bool AcceptMarkFit(const TMarkGeometry& geometry, const TStampSettings& settings,
                   TStampFeedback& feedback);

// Hourglass while a routine runs, the default cursor however it ends.
class TStampBusyScope {
public:
    explicit TStampBusyScope(TStampFeedback& feedback) : fFeedback(feedback) {
        fFeedback.SetBusy(true);
    }
    ~TStampBusyScope() { fFeedback.SetBusy(false); }
    TStampBusyScope(const TStampBusyScope&) = delete;
    TStampBusyScope& operator=(const TStampBusyScope&) = delete;

private:
    TStampFeedback& fFeedback;
};

// A file exists at the path (nothing is stamped without one).
bool StampFileExists(const std::string& path);

// What the frame adds on every side of a picture of at least 400 pixels on
// its shorter side; smaller pictures get a fifth of that side (at least the
// 12 pixels of the black and white band).
inline constexpr int kFrameBorder = 80;
int FrameBorderOf(int width, int height);
// The same, known from the framed picture's size.
int FrameBorderOfFramed(int framedWidth, int framedHeight);

// Status panels the routines write.
constexpr int kStatusActivityPanel = 1;
constexpr int kStatusSizePanel = 2;

// Status texts and the fallback lines of the two modes.
namespace stamptexts {
inline constexpr const char* kDrawing = "正在绘制...";
inline constexpr const char* kResizing = "调整图像的大小...";
inline constexpr const char* kAddingLayer = "添加图层...";
inline constexpr const char* kAddingCopyright = "添加版权信息...";
inline constexpr const char* kSettingObject = "设置对象...";
inline constexpr const char* kSettingText = "设置文本...";
inline constexpr const char* kSettingFont = "设置对象字体...";
inline constexpr const char* kAddingObject = "添加新对象...";
inline constexpr const char* kObjectFallbackLine = "Copyright \u00A9 2010, Osterlind";
inline constexpr const char* kMergingLayer = "合并图层 2...";
inline constexpr const char* kDirectFallbackLine = "版权所有 \u00A9 2010, Osterlind";
} // namespace stamptexts

// Width and height joined by " x ", as status panel 2 shows them.
std::string SizeText(int width, int height);

// The frame step: the canvas grows by 80 pixels on every side (the view's
// background colour, picture centred), then the black band between white
// lines is drawn around the picture. width and height: the size before.
void DrawFrame(DOrevaDeVeri& view, int width, int height);

// The first steps of both modes: status panel 2 shows the picture's size,
// panel 1 "正在绘制...", then the frame step when settings.AddFrame asks for it
// (announced with "调整图像的大小...").
void StampFirstSteps(DOrevaDeVeri& view, const TStampSettings& settings, TStampFeedback& feedback);

// The last steps of both modes: the progress bar hidden, the view refreshed,
// panel 1 emptied, panel 2 the size now, panel 1 emptied again.
void StampLastSteps(DOrevaDeVeri& view, TStampFeedback& feedback);

// Direct-drawing mode: the copyright line is drawn into a new layer whose
// white is made transparent, and the layer is merged into the picture at
// once. False (and nothing done) without a file at settings.FilePath or with
// an empty view.
bool StampDirect(DOrevaDeVeri& view, const TStampSettings& settings, TStampFeedback& feedback);

} // namespace vellinor
