#pragma once
// "オプション": the options dialog. Eleven pages edit the settings record,
// the tab-colour list, the tool text (Tools.ini), the ten user menus and
// the mouse-gesture bindings.
//
// Edits live in the controls until OK or Apply. Apply stores the controls
// into the record and runs OnApply (the main window applies the record to
// its controls); nothing is written to a file. OK also writes the changed
// user menu (after asking), mouseg.ini and Tools.ini, then stores the
// controls. Cancel leaves the files alone; values an earlier Apply stored
// stay in the record. The tab-colour list is a copy (m_recTab) that the
// main window takes back after OK.
//
// Every control is named as in the rest of the program (chkTreeHotTrack,
// cmbListViewMClick, ...) and its caption is its accessible name.
//
// User-interface thread only.

#include "base/TypeIni.h"
#include "util/RecordListX.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TfrmSetTabColor;
class TMouseGesturePage;

class TfrmOption : public QDialog
{
    Q_OBJECT
public:
    // roots: the main menu's top items (the command lists, the user-menu
    // tree and the gesture page are built from them); baseDir: where
    // Tools.ini, the user menus and mouseg.ini live (ends with "/");
    // settings: the record edited in place by OK and Apply.
    TfrmOption(const QList<QAction *> &roots, const QString &baseDir, TTypeIni *settings, QWidget *parent = nullptr);
    ~TfrmOption() override;

    // The page titles in order.
    static QStringList PageTitles();

    // Run by Apply after the controls were stored.
    std::function<void()> OnApply;

    // Replaces the file and folder choosers (tests). `folder` false: a
    // program file; the result is empty when cancelled.
    using TPathChooser = std::function<QString(QWidget *parent, const QString &start, bool folder)>;
    static void SetPathChooser(TPathChooser chooser);
    // Replaces running TfrmSetTabColor for a tab-colour entry (tests):
    // returns whether the user confirmed.
    std::function<bool(TfrmSetTabColor &)> ExecTabColor;

    void LoadControls();  // record -> controls
    void StoreControls(); // controls -> record

    // Button handlers, public for keyboard-free tests.
    void btnOKClick();
    void btnTekiyoClick();
    void btnCancelClick();

    bool ToolsEdited() const { return m_bToolsEdited; }
    // A user menu was written (by 保存 or by the question on OK).
    bool UserMenuSaved() const { return m_bUserMenuSaved; }
    QString UserMenuFile(int number) const;
    void SelectMenu(int number); // cmbSelectMenu + load

    TRecordListX m_recTab;        // the tab colours, handed back after OK
    QStringList m_sNameList;      // command names behind tvMenu's nodes
    bool m_bIsChangeMenu = false; // the shown user menu was edited

    QTabWidget *PageControl = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnTekiyo = nullptr;

    // 1 ツリー・リスト
    QCheckBox *chkTreeHotTrack = nullptr;
    QCheckBox *chkTreeAutoExpand = nullptr;
    QSpinBox *spedTreeChangeDelay = nullptr;
    QCheckBox *chkListHotTrack = nullptr;
    QCheckBox *chkListRowSelect = nullptr;
    QCheckBox *chkHandPoint = nullptr;
    QCheckBox *chkhtUnderlineHot = nullptr;
    QCheckBox *chkhtUnderlineCold = nullptr;
    QCheckBox *chkListOldSort = nullptr;
    QComboBox *cmbPageActiveTab = nullptr;
    // 2 色設定
    QLabel *lblActiveTab = nullptr;
    QLabel *lblUnActiveTab = nullptr;
    QCheckBox *chkActivetabBold = nullptr;
    QCheckBox *chkActiveTabItalic = nullptr;
    QCheckBox *chkActivetabUnderline = nullptr;
    QCheckBox *chkUnActivetabBold = nullptr;
    QCheckBox *chkUnActiveTabItalic = nullptr;
    QCheckBox *chkUnActivetabUnderline = nullptr;
    QPushButton *btnChangeActFontColor = nullptr;
    QPushButton *btnChangeUnActFontColor = nullptr;
    QPushButton *btnChangeActBackColor = nullptr;
    QPushButton *btnChangeUnActBackColor = nullptr;
    QPushButton *btnActDefault = nullptr;
    QPushButton *btnUnActDefault = nullptr;
    QCheckBox *chkTabOwnerDraw = nullptr;
    QPushButton *btnHiddenFile = nullptr;
    QPushButton *btnReadOnlyFile = nullptr;
    QPushButton *btnSystemFile = nullptr;
    QLabel *lblHiddenFile = nullptr;
    QLabel *lblReadOnlyFile = nullptr;
    QLabel *lblSystemFile = nullptr;
    // 3 タブ表示
    QCheckBox *chkTabWidthEnabled = nullptr;
    QSpinBox *spedTabWidth = nullptr;
    QSpinBox *spedPageCaptionSize = nullptr;
    QCheckBox *chkTabCaption = nullptr;
    QComboBox *cmbPageCaptionFixType = nullptr;
    QComboBox *cmbStyle = nullptr;
    QComboBox *cmbTabPosition = nullptr;
    QComboBox *cmbTabInsertPos = nullptr;
    QCheckBox *chkTabMultiLine = nullptr;
    QCheckBox *chkOpenNewTabDup = nullptr;
    QCheckBox *chkChangeOpenTab = nullptr;
    // 4 操作
    QComboBox *cmbListDblClick = nullptr;
    QComboBox *cmbListMouseRUp = nullptr;
    QComboBox *cmbListMouseMUp = nullptr;
    QComboBox *cmbTabDnD = nullptr;
    QCheckBox *chkTabWheel = nullptr;
    QComboBox *cmbListViewMClick = nullptr;
    QComboBox *cmbListViewDblClick = nullptr;
    QComboBox *cmbStatusWClick = nullptr;
    QComboBox *cmbStatusRClick = nullptr;
    QComboBox *cmbStatusMClick = nullptr;
    // The hidden twins: the command names at the same positions.
    QComboBox *cmbListViewMClickM = nullptr;
    QComboBox *cmbStatusWClickM = nullptr;
    QComboBox *cmbStatusRClickM = nullptr;
    QComboBox *cmbStatusMClickM = nullptr;
    // 5 タブ色
    QTreeWidget *lvTabColor = nullptr;
    QPushButton *btnUpTab = nullptr;
    QPushButton *btnDownTab = nullptr;
    QPushButton *btnChangeTab = nullptr;
    QPushButton *btnDelTab = nullptr;
    // 6 起動・終了
    QCheckBox *optStartLogList = nullptr;
    QCheckBox *chkCheckDir = nullptr;
    QCheckBox *chkSortDirlist = nullptr;
    QLineEdit *edtText = nullptr;
    QLineEdit *edtBinary = nullptr;
    QLineEdit *edtUnPack = nullptr;
    QPushButton *btnText = nullptr; // the "..." buttons, tags 1 to 3
    QPushButton *btnBinary = nullptr;
    QPushButton *btnUnPack = nullptr;
    // 7 ツールバー
    QCheckBox *chkChangeIcon = nullptr;
    QLineEdit *edtIconDir = nullptr;
    QPushButton *Button1 = nullptr;
    QLineEdit *edtCustomImgDir = nullptr;
    QPushButton *Button2 = nullptr;
    // 8 外部ツール２
    QPlainTextEdit *memTools = nullptr;
    QLineEdit *edtToolName = nullptr;
    QLineEdit *edtToolFileName = nullptr;
    QPushButton *btnLoadTool = nullptr;
    QPushButton *btnAddTools = nullptr;
    QLabel *lblTools = nullptr;
    // 9 その他
    QCheckBox *chkLaunchVisible = nullptr;
    QLineEdit *edtLaunchDir = nullptr;
    QPushButton *btnLaunch = nullptr;
    QCheckBox *chkFavTreeAddPopUp = nullptr;
    QSpinBox *sedtCloseMax = nullptr;
    QSpinBox *sedtHistMax = nullptr;
    // 10 ユーザーメニュー
    QComboBox *cmbSelectMenu = nullptr;
    QTreeWidget *tvMenu = nullptr;
    QTreeWidget *ListView = nullptr;
    QMenu *pmnuListView = nullptr;
    QAction *pmnuRename = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnInsertSep = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnUP = nullptr;
    QPushButton *btnDown = nullptr;
    QPushButton *btnSave = nullptr;
    // 11 マウスジェスチャ
    TMouseGesturePage *GesturePage = nullptr;

    // User-menu editing steps (the buttons run them).
    void btnAddClick();
    void btnInsertSepClick();
    void btnDeleteClick();
    void btnUPClick();
    void btnDownClick();
    bool btnSaveClick(); // asks first; true when written
    // Tab-colour steps on the focused row.
    void btnUpTabClick();
    void btnDownTabClick();
    void btnChangeTabClick();
    void btnDelTabClick();
    void RefillTabColors(int focus = -1);
    // Browse buttons: tag 1..4 program files, the folder ones by their edit.
    void BrowseProgram(int tag);
    void BrowseFolder(QLineEdit *edit);
    void btnAddToolsClick();

    // The rows of the shown user menu: {command name, caption}.
    QList<QPair<QString, QString>> MenuRows() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *BuildTreeListPage();
    QWidget *BuildColorPage();
    QWidget *BuildTabPage();
    QWidget *BuildOperationPage();
    QWidget *BuildTabColorPage();
    QWidget *BuildStartPage();
    QWidget *BuildToolBarPage();
    QWidget *BuildToolsPage();
    QWidget *BuildOtherPage();
    QWidget *BuildUserMenuPage();
    void FillCommandLists();
    void FillMenuTree();
    void LoadUserMenu(int number);
    bool WriteUserMenu(int number);
    bool WriteTools();
    void UpdatePreviews();
    void ChooseColor(TColor *color);
    void MoveSelectedRows(int step);

    // The controls that edit one field each, for loading and storing.
    std::vector<std::pair<QCheckBox *, bool TTypeIni::*>> m_checks;
    std::vector<std::pair<QComboBox *, int TTypeIni::*>> m_choices;
    std::vector<std::pair<QSpinBox *, int TTypeIni::*>> m_spins;
    std::vector<std::pair<QLineEdit *, QString TTypeIni::*>> m_edits;
    std::vector<std::pair<QComboBox *, QString TTypeIni::*>> m_commands; // the twin lists

    TTypeIni *FSettings;
    QString m_sBaseDir;
    QList<QAction *> m_roots;
    int m_iShownMenu = 0;
    bool m_bToolsEdited = false;
    bool m_bUserMenuSaved = false;
    // Colours of the previews.
    TColor m_ActiveTab = 0, m_ActiveTabStr = 0, m_UnActiveTab = 0, m_UnActiveTabStr = 0;
    TColor m_HiddenFile = 0, m_ReadOnlyFile = 0, m_SystemFile = 0;
};
