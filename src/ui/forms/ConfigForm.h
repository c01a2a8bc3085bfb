#pragma once

#include "BaseForm.h"

#include <QPointer>

class TAppConfigMgr;

class QButtonGroup;
class QCheckBox;
class QSpinBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class THotKeyEdit;

// The settings window. It edits the settings object's values: they are
// loaded when it is made, and stored only on OK (by ShowConfigDialog);
// saving them and applying them to the main window is the caller's work.
// Meanwhile the window transparency is shown live on the owner window, and
// restored exactly when the window closes any other way than with OK.
class TConfigForm : public TBaseForm {
    Q_OBJECT
public:
    enum TPage { cpGeneral, cpClipboard, cpHotKey, cpInsertText, cpUpgrade, cpPageCount };

    // Owner is the window whose transparency is previewed (may be null).
    explicit TConfigForm(QWidget *owner = nullptr);
    // Gives the owner its transparency back unless the window was closed
    // with OK.
    ~TConfigForm() override;

    void AdjustLayout() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Shows page PageIndex (an index out of range leaves the page as it is)
    // and puts the focus on its first control. Ctrl+Tab and Ctrl+Shift+Tab
    // show the next and the previous page this way.
    void SelectPage(int pageIndex);
    // The controls from the settings; backs up the owner's transparency the
    // first time.
    void LoadSettings();
    // The controls into the settings.
    void StoreSettings();

    // The text a snippet item is listed with: one line, trimmed.
    static QString SnippetListText(const QString &item);

    // What the desktop decides about some settings, told beside them: what
    // it bound to the show/hide hotkey (or why none works), and why hot
    // corners do nothing there. Empty notes show nothing. The main window
    // sets them before a settings window is made.
    struct TDesktopNotes {
        QString HotKey;
        QString HotCorners;
    };
    static void SetDesktopNotes(const TDesktopNotes &notes);

    // Pages.
    QTabWidget *PageControl = nullptr;
    // "常规"
    QCheckBox *RunOnStartupCheckBox = nullptr;
    QCheckBox *MinOnCloseCheckBox = nullptr;
    QCheckBox *ScreenSnapCheckBox = nullptr;
    QLabel *ThemeLabel = nullptr;
    QComboBox *ThemeComboBox = nullptr;
    QComboBox *ReminderDisplayComboBox = nullptr;  // index: TReminderDisplay
    QComboBox *LanguageComboBox = nullptr;  // item data: the "Language" setting
    QLineEdit *DataDirectoryEdit = nullptr;  // empty: the program's own folder
    QPushButton *DataDirectoryBrowseButton = nullptr;
    QCheckBox *KeepHistoryCheckBox = nullptr;
    QSpinBox *HistoryDaysSpinBox = nullptr;
    QCheckBox *WindowTransparentCheckBox = nullptr;
    QSlider *WindowOpacityTrackBar = nullptr;
    QLabel *WindowOpacityLabel = nullptr;
    QButtonGroup *DblClickTitleActionGroup = nullptr;
    QCheckBox *HotCornerAutoShowCheckBox = nullptr;
    QCheckBox *HotCornerAutoHideCheckBox = nullptr;
    QCheckBox *HotCornerTopLeftCheckBox = nullptr;
    QCheckBox *HotCornerTopRightCheckBox = nullptr;
    QCheckBox *HotCornerBottomLeftCheckBox = nullptr;
    QCheckBox *HotCornerBottomRightCheckBox = nullptr;
    QLabel *HotCornersNoteLabel = nullptr;
    // "剪贴板"
    QCheckBox *ClipStackTripleCopyCheckBox = nullptr;
    QLineEdit *ClipStackPageTitleEdit = nullptr;
    QLineEdit *ClipStackMaxItemsEdit = nullptr;
    QButtonGroup *QuickCopyModeGroup = nullptr;
    // "快捷键"
    THotKeyEdit *HotKeyBaseEdit = nullptr;
    QListWidget *HotKeyModifierList = nullptr;
    QLabel *HotKeyNoteLabel = nullptr;
    // "插入文本"
    QLineEdit *InsLineEdit = nullptr;
    QLineEdit *InsDateEdit = nullptr;
    QLineEdit *InsLineDateEdit = nullptr;
    QListWidget *InsCustomListBox = nullptr;
    QPushButton *InsCustomAddButton = nullptr;
    QPushButton *InsCustomModifyButton = nullptr;
    QPushButton *InsCustomDeleteButton = nullptr;
    // "软件升级"
    QComboBox *CheckUpgradeIntervalComboBox = nullptr;
    QPushButton *CheckUpgradeNowButton = nullptr;

    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // The owner's transparency before the window touched it.
    bool OldAlphaBlend() const { return FOldAlphaBlend; }
    int OldAlphaBlendValue() const { return FOldAlphaBlendValue; }

    void InsCustomAddButtonClick();
    // Also the list's double-click.
    void InsCustomModifyButtonClick();
    void InsCustomDeleteButtonClick();
    void CheckUpgradeNowButtonClick();
    // Lets the user pick the data folder; the chosen one goes into the field.
    void DataDirectoryBrowseButtonClick();
    void OkButtonClick();

private:
    // What becomes of the pages when the data folder changes.
    enum TDataMove {
        dmAsked,  // nothing asked: the old folder holds no pages, or is the new one
        dmMove,   // the pages and the bin move at the next start
        dmKeep,   // they stay; the new folder is used as it is
    };

    // False, after telling the user, when the folder typed is new and cannot
    // hold the pages, or its name cannot be stored (a line break).
    bool DataDirectoryAcceptable(const TAppConfigMgr &c);
    // For a new data folder while the old one holds pages: asks whether they
    // move there (an empty folder) or says that the pages already there are
    // used (another machine's synced folder). False when the user goes back
    // to the window.
    bool ChooseDataMove(const TAppConfigMgr &c);
    // The data folder of the field, when it changed and can hold the pages,
    // with the move chosen for them; an unusable one is refused with a
    // message and the old one stays.
    void StoreDataDirectory(TAppConfigMgr &c);
    QWidget *CreateGeneralPage();
    QWidget *CreateClipboardPage();
    QWidget *CreateHotKeyPage();
    QWidget *CreateInsertTextPage();
    QWidget *CreateUpgradePage();
    QButtonGroup *CreateRadioGroup(QGroupBox *box, const QStringList &captions, int columns);
    // Check box or slider changed: enables the slider and its label, shows
    // the percentage and previews it on the owner.
    void UpdateTransparencyPreview();
    void SetOwnerAlpha(bool alphaBlend, int alphaBlendValue);
    int S(int pixelsAt96Dpi) const { return Scaled(this, pixelsAt96Dpi); }

    class TSnippetDelegate;

    QPointer<QWidget> FPreviewWindow;
    bool FOldAlphaBlend = false;
    quint8 FOldAlphaBlendValue = 255;
    bool FHasTransparencyBackup = false;
    QList<QGridLayout *> FLabelGrids;
    TDataMove FDataMove = dmAsked;
    // The field's text the move was chosen for; null: none chosen yet.
    QString FDataMoveChosenFor;
};

// Makes the settings window over owner, shows page PageIndex modally and,
// on OK, stores its values into the settings. True when OK was pressed.
bool ShowConfigDialog(QWidget *owner, int pageIndex);
