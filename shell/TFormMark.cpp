// The mark's side dialog: its controls in a form layout, each reporting a
// change at once.

#include "shell/TFormMark.h"

#include "shell/InterfaceTexts.h"
#include "shell/WidgetNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vellinor {

namespace {

QString T(const char* utf8) {
    return UiText(utf8);
}

// Builds the named double spin box used for the size, margin, spacing and logo size percentages,
// with the given range and step and two decimals.
QDoubleSpinBox* PercentBox(double low, double high, double step, const char* name) {
    auto* box = Named(new QDoubleSpinBox, name);
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setDecimals(2);
    return box;
}

} // namespace

TFormMark::TFormMark(QWidget* parent) : QDialog(parent) {
    setWindowTitle(T(texts::kMarkCaption));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);

    SizePercent = PercentBox(0, 50, 0.5, "SizePercent");
    // Qt shows the special text while the value sits at the minimum, so 0 % reads as the classic
    // size.
    SizePercent->setSpecialValueText(T(texts::kMarkSizeClassic));
    FixedPixels = Named(new QCheckBox(T(texts::kMarkFixedPixels)), "FixedPixels");
    SizePixels = Named(new QSpinBox, "SizePixels");
    SizePixels->setRange(0, 10000);
    // The same holds for pixels: 0 reads as the classic size.
    SizePixels->setSpecialValueText(T(texts::kMarkSizeClassic));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(SizePercent);
    sizeRow->addWidget(FixedPixels);
    sizeRow->addWidget(SizePixels);
    form->addRow(T(texts::kMarkSize), sizeRow);

    Position = Named(new QComboBox, "Position");
    // Item 0 is the classic place, so item i stands for anchor i − 1; ShowDesign and Design both
    // rely on this offset.
    Position->addItem(T(texts::kMarkPlaceClassic));
    for (const char* place : texts::kMarkPlaces)
        Position->addItem(T(place));
    form->addRow(T(texts::kMarkPlace), Position);
    // Minimum -1 stands for no margin: it shows the classic text, and Design leaves MarginPercent
    // unset for any value below 0.
    Margin = PercentBox(-1, 40, 0.5, "Margin");
    Margin->setSpecialValueText(T(texts::kMarkSizeClassic));
    form->addRow(T(texts::kMarkMargin), Margin);

    Opacity = Named(new QSpinBox, "Opacity");
    Opacity->setRange(0, 100);
    form->addRow(T(texts::kMarkOpacity), Opacity);
    Angle = Named(new QDoubleSpinBox, "Angle");
    Angle->setRange(-360, 360);
    Angle->setDecimals(1);
    Angle->setSingleStep(5);
    form->addRow(T(texts::kMarkAngle), Angle);

    FontFace = Named(new QFontComboBox, "FontFace");
    form->addRow(T(texts::kMarkFont), FontFace);
    Outline = Named(new QCheckBox(T(texts::kMarkOutline)), "Outline");
    CenterLines = Named(new QCheckBox(T(texts::kMarkCenterLines)), "CenterLines");
    form->addRow(Outline);
    form->addRow(CenterLines);

    Tile = Named(new QCheckBox(T(texts::kMarkTile)), "Tile");
    form->addRow(Tile);
    Spacing = PercentBox(0, 200, 1, "Spacing");
    form->addRow(T(texts::kMarkSpacing), Spacing);

    LogoPath = Named(new QLineEdit, "LogoPath");
    LogoBrowse = Named(new QPushButton(T(texts::kMarkLogoBrowse)), "LogoBrowse");
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(LogoPath, 1);
    logoRow->addWidget(LogoBrowse);
    form->addRow(T(texts::kMarkLogo), logoRow);
    LogoSize = PercentBox(0.5, 100, 1, "LogoSize");
    form->addRow(T(texts::kMarkLogoSize), LogoSize);
    LogoOnly = Named(new QCheckBox(T(texts::kMarkLogoOnly)), "LogoOnly");
    form->addRow(LogoOnly);

    Presets = Named(new QComboBox, "Presets");
    SavePreset = Named(new QPushButton(T(texts::kMarkSavePreset)), "SavePreset");
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(Presets, 1);
    presetRow->addWidget(SavePreset);
    form->addRow(T(texts::kMarkPresets), presetRow);

    auto* note =
        new QLabel(T(texts::kMarkNextStamp) + QLatin1Char('\n') + T(texts::kMarkLinesHint));
    note->setWordWrap(true);
    outer->addWidget(note);
    Preview = Named(new QLabel, "Preview");
    Preview->setMinimumSize(320, 220);
    Preview->setAlignment(Qt::AlignCenter);
    outer->addWidget(Preview, 1);

    // Filled before any connect, so the initial values report nothing.
    ShowDesign(TMarkDesign{});

    // Size, fixed pixels, pixels, place, margin and angle report as placement changes; every other
    // control reports as a look change.
    const auto placement = [this] { Report(true); };
    const auto look = [this] { Report(false); };
    connect(SizePercent, &QDoubleSpinBox::valueChanged, this, placement);
    connect(FixedPixels, &QCheckBox::toggled, this, placement);
    connect(SizePixels, &QSpinBox::valueChanged, this, placement);
    connect(Position, &QComboBox::currentIndexChanged, this, placement);
    connect(Margin, &QDoubleSpinBox::valueChanged, this, placement);
    connect(Angle, &QDoubleSpinBox::valueChanged, this, placement);
    connect(CenterLines, &QCheckBox::toggled, this, look);
    connect(Opacity, &QSpinBox::valueChanged, this, look);
    connect(Outline, &QCheckBox::toggled, this, look);
    connect(FontFace, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        // Only a user's choice overwrites fFace. During ShowDesign it keeps the design's own face,
        // which the combo may show under the family it resolves to.
        if (fShowing) return;
        fFace = font.family().toStdString();
        Report(false);
    });
    connect(Tile, &QCheckBox::toggled, this, look);
    connect(Spacing, &QDoubleSpinBox::valueChanged, this, look);
    connect(LogoPath, &QLineEdit::textChanged, this, look);
    connect(LogoSize, &QDoubleSpinBox::valueChanged, this, look);
    connect(LogoOnly, &QCheckBox::toggled, this, look);
    connect(LogoBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, T(texts::kMarkLogo));
        // A cancelled dialog gives an empty name and leaves the path alone; setting the text
        // reports a look change through textChanged.
        if (!file.isEmpty()) LogoPath->setText(file);
    });
    connect(Presets, &QComboBox::textActivated, this, [this](const QString& name) {
        // textActivated comes only from the user, and the empty item 0, meaning no preset, is
        // never sent.
        if (!name.isEmpty()) emit PresetChosen(name);
    });
    connect(SavePreset, &QPushButton::clicked, this, [this] { emit SavePresetClicked(); });
}

// Every report passes here, so fShowing silences all controls while the dialog fills itself.
void TFormMark::Report(bool placement) {
    if (!fShowing) emit DesignChanged(placement);
}

void TFormMark::ShowDesign(const TMarkDesign& d) {
    // Guards the whole fill, since each setter below can fire its control's signal.
    fShowing = true;
    SizePercent->setValue(d.SizePercent);
    FixedPixels->setChecked(d.SizeRule == TMarkSizeRule::FixedPixels);
    SizePixels->setValue(d.SizePixels);
    // An unset anchor shows item 0; anchor a shows item a + 1.
    Position->setCurrentIndex(d.Anchor ? 1 + static_cast<int>(*d.Anchor) : 0);
    // An unset margin shows -1, the minimum, which reads as default.
    Margin->setValue(d.MarginPercent ? *d.MarginPercent : -1);
    Opacity->setValue(d.Opacity);
    Angle->setValue(d.Angle);
    Tile->setChecked(d.Tile);
    Spacing->setValue(d.SpacingPercent);
    LogoPath->setText(QString::fromStdString(d.LogoPath));
    LogoSize->setValue(d.LogoSizePercent);
    LogoOnly->setChecked(d.LogoOnly);
    Outline->setChecked(d.Outline);
    CenterLines->setChecked(d.CenterLines);
    fFace = d.FontFace;
    FontFace->setCurrentFont(QFont(QString::fromStdString(d.FontFace)));
    fShowing = false;
}

TMarkDesign TFormMark::Design() const {
    TMarkDesign d;
    // SizePercent and SizePixels are both kept whatever the rule, so switching the rule loses
    // neither value.
    d.SizeRule = FixedPixels->isChecked() ? TMarkSizeRule::FixedPixels : TMarkSizeRule::Relative;
    d.SizePercent = SizePercent->value();
    d.SizePixels = SizePixels->value();
    // Reverses ShowDesign's mapping: item 0 leaves Anchor unset, and a margin below 0 leaves
    // MarginPercent unset.
    if (Position->currentIndex() > 0)
        d.Anchor = static_cast<TMarkAnchor>(Position->currentIndex() - 1);
    if (Margin->value() >= 0) d.MarginPercent = Margin->value();
    d.Opacity = Opacity->value();
    d.Angle = Angle->value();
    d.Tile = Tile->isChecked();
    d.SpacingPercent = Spacing->value();
    d.LogoPath = LogoPath->text().toStdString();
    d.LogoSizePercent = LogoSize->value();
    d.LogoOnly = LogoOnly->isChecked();
    d.Outline = Outline->isChecked();
    d.CenterLines = CenterLines->isChecked();
    d.FontFace = fFace;
    return d;
}

void TFormMark::SetPresetNames(const std::vector<std::string>& names) {
    fShowing = true;
    // The chosen name is kept across the refill; if it is no longer listed, the combo stays on the
    // empty item 0 added first.
    const QString current = Presets->currentText();
    Presets->clear();
    Presets->addItem(QString());
    for (const std::string& name : names)
        Presets->addItem(QString::fromStdString(name));
    Presets->setCurrentText(current);
    fShowing = false;
}

void TFormMark::SetObjectMode(bool objects) {
    // Only these eight controls change. Size, place, margin, opacity, font, centre lines and
    // presets stay enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{Angle, Tile, Spacing, LogoPath, LogoBrowse,
                                                      LogoSize, LogoOnly, Outline})
        w->setEnabled(objects);
}

void TFormMark::SetPreview(const QImage& preview) {
    // Converted to a pixmap on each call and shown at its own size, centred by the label.
    Preview->setPixmap(QPixmap::fromImage(preview));
}

} // namespace vellinor
