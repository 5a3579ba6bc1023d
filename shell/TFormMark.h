#pragma once
// TFormMark: the side dialog of the main window's "More..." button. It holds
// the mark's controls beyond the copyright group (size rule, place, margin,
// opacity, angle, tiling, logo, outline, line alignment, font face), the
// preset list and a live preview of the mark on the current picture. It only
// shows and reports; the main window applies what changes.

#include "view/MarkDesign.h"

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vellinor {

class TFormMark : public QDialog {
    Q_OBJECT
public:
    explicit TFormMark(QWidget* parent = nullptr);

    // The controls show design; no change is reported.
    void ShowDesign(const TMarkDesign& design);
    // What the controls hold.
    TMarkDesign Design() const;
    void SetPresetNames(const std::vector<std::string>& names);
    void SetPreview(const QImage& preview);
    // Angle, tiling, logo and outline draw objects: off while the window
    // draws directly.
    void SetObjectMode(bool objects);

    // --- Controls ---
    QDoubleSpinBox* SizePercent; // its minimum, 0, reads "default"
    QCheckBox* FixedPixels;
    QSpinBox* SizePixels;   // 0 reads "default"
    QComboBox* Position;    // item 0: the classic place, then the nine
    QDoubleSpinBox* Margin; // its minimum, -1, reads "default"
    QSpinBox* Opacity;
    QDoubleSpinBox* Angle;
    QCheckBox* Tile;
    QDoubleSpinBox* Spacing;
    QLineEdit* LogoPath;
    QPushButton* LogoBrowse;
    QDoubleSpinBox* LogoSize;
    QCheckBox* LogoOnly;
    QCheckBox* Outline;
    QCheckBox* CenterLines;
    QFontComboBox* FontFace;
    QComboBox* Presets; // item 0 is empty: no preset chosen
    QPushButton* SavePreset;
    QLabel* Preview;

signals:
    // A control changed; placement: the size, place or margin did.
    void DesignChanged(bool placement);
    void PresetChosen(const QString& name);
    void SavePresetClicked();

private:
    void Report(bool placement);
    bool fShowing = false;
    // The face as chosen (the list shows the family the face resolves to).
    std::string fFace;
};

} // namespace vellinor
