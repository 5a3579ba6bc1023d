#pragma once
// TFormMain: the main window. Built with its English design texts; FormCreate
// applies the Chinese texts, reads the settings file and configures the view;
// destruction writes the settings file back.

#include "platform/Font.h"
#include "vect/EditHistory.h"
#include "vect/REzoreZuDidu.h"
#include "view/PhotoSafeSave.h"
#include "view/Stamping.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTextEdit;

namespace vellinor {

class TColorBox;
class TFileListBox;
class TImageViewWidget;
class TSavePictureDialog;
class TShellTreeView;
class TFormMark;
class TFormBatch;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kStatusPanelCount = 6;
    static constexpr int kStatusPanelWidths[kStatusPanelCount] = {200, 150, 150, 100, 100, 50};

    // settingsPath: the settings file to read now and write at destruction.
    explicit TFormMain(std::string settingsPath, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Shows a failure the user must know about (a settings write); tests replace it.
    std::function<void(const QString& message)> ReportError;

    // --- Lifecycle handlers ---
    void FormCreate();
    void FormShow();
    void FormActivate();
    // Runs for every key pressed in the window, whichever control has the focus.
    void FormKeyDown(int key, TShiftState shift);
    void FormDestroy();

    // --- Handlers of the controls ---
    void Button3Click();
    void ButtonAboutClick();
    void ButtonHomePageClick();
    void SelectRadioGroupClick();
    void CheckBoxUseObjectsClick();
    // --- Stamping ---
    void ButtonAddCopyrightClick();
    void ButtonMergeClick();
    // The template and the selected objects follow the text, colour and
    // shadow controls (their change notifications run it).
    void ApplyTextSettings();
    // What the stamping controls hold now, with the current file.
    TStampSettings StampSettings() const;

    // --- The mark's side dialog (UnitFormMainMark.cpp) ---
    // "More...": shows the dialog (made on first use) beside the window.
    void ButtonMoreClick();
    // A control of the dialog changed: the template and the selected objects
    // follow; placement: they are also sized and placed anew.
    void MarkDesignChanged(bool placement);
    // The preset's mark goes into every control and the selected objects;
    // false when the settings file has no such preset.
    bool ChooseMarkPreset(const QString& name);
    // Saves what the controls hold under name; false for an invalid name or
    // a file that cannot be written (told through ReportError).
    bool SaveMarkPresetAs(const QString& name);
    // Asks for a preset's name; tests put their own in.
    std::function<QString()> AskPresetName;
    // The dialog's preview: the mark on a reduced copy of the picture.
    void UpdateMarkPreview();
    const TMarkDesign& MarkDesign() const { return fMark; }
    TFormMark* FormMark = nullptr;
    // The font given to text objects (the font dialog itself is never shown).
    TFont FontDialog;
    // --- The batch dialog (UnitFormMainBatch.cpp) ---
    // "Batch Stamp...": shows the dialog (made on first use) over the folder
    // the list shows.
    void ButtonBatchClick();
    // The dialog's double-click: the photo opens here with the batch's mark
    // as an object; moving it stores the photo's placement in the batch.
    void BatchAdjustPhoto(const QString& file);
    TFormBatch* FormBatch = nullptr;
    void ImageVectZoomIn(double newZoom);
    void ImageVectZoomOut(double newZoom);
    void ImageVectImageChange();
    void ImageVectClick();
    void ImageVectVectorialChanged();
    // Enable rules of the three command buttons.
    void UpdateCommandStates();

    // The language box: the choice is kept in the settings file and the
    // window's texts change at once.
    void LanguageBoxChange();

    // --- Browsing, loading and saving ---
    // A file named on the command line or dropped: its folder is chosen in
    // the tree and the file in the list (which loads it). False when there
    // is no such file.
    bool OpenFile(const QString& path);
    void ShellTreeView1Change();
    void FileListBox1Change();
    void ButtonSaveAsClick();
    void ImageVectProgress(int per);
    // The file last selected in the list (empty before the first).
    const QString& CurrentFile() const { return fCurrentFile; }
    // Asks for the name and row of a save; tests put their own in.
    std::unique_ptr<TSavePictureDialog> SavePictureDialog1;

    // --- Keeping the user's work (UnitFormMainKeep.cpp) ---
    enum class TUnmergedQuestion { Save, Close, Load };
    enum class TUnmergedAnswer {
        MergeThenSave,
        SaveWithoutMark,
        Cancel,
        KeepWorking,
        Close,
        Discard,
        Stay
    };
    // Asked when unmerged objects would be lost; tests put their own answers in.
    std::function<TUnmergedAnswer(TUnmergedQuestion)> AskUnmerged;
    TEditHistory& History() { return *fHistory; }
    void ButtonUndoClick();
    void ButtonRedoClick();
    // Files dropped on the window: the first file is opened; a folder is
    // chosen in the tree.
    bool OpenDropped(const QList<QUrl>& urls);
    // With no file named on the command line: the last folder and file.
    void OpenLastFile();

    const std::string& SettingsPath() const { return fSettingsPath; }
    REzoreZuDidu& ImageVect() { return *fImageVect; }

    // --- Controls (named as designed) ---
    QSplitter* MainSplitter; // the left column beside the picture
    QGroupBox* GroupBox2;    // "Source"
    QSplitter* SourceSplitter;
    TShellTreeView* ShellTreeView1;
    TFileListBox* FileListBox1;
    QGroupBox* GroupBox1; // "Copyright"
    QLabel* CopyrightEditLabel;
    QLineEdit* CopyrightEdit;
    QPushButton* ButtonAddCopyright;
    QPushButton* ButtonMore; // "More..."
    QGroupBox* GroupBox4;    // "General Options"
    QCheckBox* CheckBoxAddFrame;
    QCheckBox* CheckBoxCopyrightInMargin;
    QLabel* Label1; // "Text Color"
    TColorBox* ColorBoxTextColor;
    QGroupBox* GroupBox3; // "Object Options"
    QCheckBox* CheckBoxUseObjects;
    QCheckBox* CheckBoxAddSoftShadow;
    QCheckBox* CheckBoxAntialiasText;
    QPushButton* ButtonMerge;
    QGroupBox* SelectRadioGroup;
    QTextEdit* Memo1;
    QPushButton* ButtonSaveAs;
    TImageViewWidget* ImageVectWidget;
    QProgressBar* ProgressBar;
    QPushButton* Button3; // "Close"
    QPushButton* ButtonUndo;
    QPushButton* ButtonRedo;
    QPushButton* ButtonBatch; // "Batch Stamp..."
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* LanguageBox; // 中文 / English
    QPushButton* ButtonAbout;
    QPushButton* ButtonHomePage;
    QLabel* StatusPanels[kStatusPanelCount];

    // The items of SelectRadioGroup as they are now.
    int SelectRadioGroupItemCount() const;
    QRadioButton* SelectRadioGroupItem(int index) const;
    int SelectRadioGroupItemIndex() const;
    void SetSelectRadioGroupItemIndex(int index);
    void SetSelectRadioGroupItems(const QStringList& items);

    // Lines of the note box.
    QStringList Memo1Lines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildLeftColumn();
    QWidget* BuildCopyrightGroup();
    QWidget* BuildBottomStrip();
    void BuildStatusBar();
    void BuildShortcuts();
    void ApplyShortcutHints();
    void UpdateUndoButtons();
    // Before another picture is loaded: true when no unmerged object is lost
    // (none, or the user chose to discard them).
    bool MayLeaveThePicture();
    TUnmergedAnswer AskInMessageBox(TUnmergedQuestion question);
    // Before a save: false when the user cancelled; merges when asked to.
    bool SettleUnmergedBeforeSave();
    // An in-place edit of a copyright object ended: its text is the copyright text.
    void TextEditEnded(int hobj);
    // The settings this window keeps beyond the mark (folder, file, splitters).
    void ReadPlaces(const class TSettingsFile& ini);
    void WritePlaces(class TSettingsFile& ini);
    // The window lies on the screen it lands on, whatever the saved bounds.
    void KeepOnScreen();
    void ApplyDesignTexts();
    void ApplyInterfaceTexts();
    void ReadSettings();
    // The last used mark (colour, check boxes, the dialog's controls).
    void ReadLastMark(const class TSettingsFile& ini);
    void WriteLastMark(class TSettingsFile& ini);
    // The controls take a mark's settings (text, colour, check boxes, font).
    void ShowMarkSettings(const TStampSettings& settings);
    void ConfigureView();
    void SetMemo1Lines(const QStringList& lines);
    void SetZoomItemCaption();
    bool IsFirstReceiver(QObject* watched, QEvent* event);
    // The guarded parts of loading and saving; failures are told to the user.
    void LoadPicture(const QString& path);
    void SavePicture(const QString& path);
    void ReportFileFailure(const QString& message);
    // Add Copyright and SaveAs follow whether the view holds a picture.
    void UpdateLoadCommandStates();
    int ShapeCount() const { return fImageVect->ShapeCount(); }
    // The picture holds only the mark a batch adjustment put there: it
    // belongs to the batch, and leaving the picture drops it unasked.
    bool OnlyTheBatchMark() const;
    // The batch mark was moved: its place goes to the dialog.
    void BatchMarkMoved();

    std::string fSettingsPath;
    TMarkDesign fMark;
    // What saving needs of the loaded file (its orientation; a JPEG's bytes
    // and its decoded picture, for keeping its blocks).
    TPhotoSource fSource;
    std::unique_ptr<REzoreZuDidu> fImageVect;
    std::unique_ptr<TEditHistory> fHistory;
    // From the settings file, opened when no file is named.
    QString fLastFile;
    QString fLastFolder;
    QString fCurrentFile;
    // The photo a batch adjustment opened, and the objects it added.
    QString fBatchAdjusting;
    std::vector<int> fBatchMarkObjects;
    QButtonGroup* fSelectButtons = nullptr;
    // Key preview: the event and the widget it last reached.
    QEvent* fPreviewedEvent = nullptr;
    QObject* fPreviewedReceiver = nullptr;
};

} // namespace vellinor
