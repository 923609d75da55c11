/*
 * Builds the application's main menu from two static tables: kMainMenu lists every item depth
 * first, and kSharedActions lists actions that several places can show. The constructor first
 * creates every shared action, disabled. It then walks kMainMenu in order, finding each row's
 * parent by name among the menus created so far, so a parent row must come before its children.
 * Each item gets its default key, then either mirrors a shared action, is connected to a
 * no-argument slot of the handler object found by name, or stays disabled. The name hashes filled
 * along the way serve the lookups, and SetHandler can attach a handler to a command later.
 */
#include "app/MainMenu.h"

#include "custom/ShortCutKey.h"
#include "shell/ui/ShellActions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>

namespace {

using F = TMenuItemDef;
// Single-letter aliases keep the table's flag column narrow. Flags combine with |, as in M | H for
// the hidden top-level menu.
constexpr unsigned M = F::SubMenu;
constexpr unsigned H = F::Hidden;
constexpr unsigned C = F::Checkable;

// The separator row: no name, caption "-".
#define SEP(parent)                                                                                                    \
    {                                                                                                                  \
        "", "-", parent, "", "", "", F::None                                                                           \
    }

// Row order matters: a sub-menu row must come before any row naming it as parent, or the
// constructor's assertion fails. A non-empty shared-action column wins over the handler column.
// Several rows share one handler (mnuHdnTabNext and mnuTabNext both run mnuTabNextClick), which
// gives one command a second key. A row with neither column, like mnuDmy, becomes a disabled item.
// Rows under mnuHidden are added to the window, so their keys work even though the menu is never
// shown.
const std::vector<TMenuItemDef> kMainMenu = {
    // name, caption, parent, default key, handler, shared action, flags
    {"mnuFile", "ファイル(&F)", "", "", "", "", M},
    {"mnuFileCreate", "新規作成(&N)", "mnuFile", "", "", "", M},
    {"mnuFileCreateDir", "フォルダ(&D)", "mnuFileCreate", "", "mnuFileCreateDirClick", "", 0},
    {"mnuFileCreateText", "新規テキストファイル(&F)", "mnuFileCreate", "", "mnuFileCreateTextClick", "", 0},
    SEP("mnuFileCreate"),
    {"mnuFileCreateDir2", "階層フォルダ(&K)", "mnuFileCreate", "", "mnuFileCreateDir2Click", "", 0},
    {"mnuFileLog", "ログ(&L)", "mnuFile", "", "", "", M},
    {"mnuFileLogLoad", "ログから読込(&L)", "mnuFileLog", "", "mnuFileLogLoadClick", "", 0},
    {"mnuFileLogSave", "ログにタブの状態を保存(&S)", "mnuFileLog", "", "mnuFileLogSaveClick", "", 0},
    SEP("mnuFileLog"),
    {"mnuFileLogLoadList", "リストファイルから読込(&R)", "mnuFileLog", "", "mnuFileLogLoadListClick", "", 0},
    {"mnuFileLogListSave", "リストファイルにタブの状態を保存(&W)", "mnuFileLog", "", "mnuFileLogListSaveClick", "", 0},
    {"mnuFileAttribute", "属性の変更(&A)...", "mnuFile", "", "mnuFileAttributeClick", "", 0},
    {"mnuFileChgName", "名前の変更(&M)...", "mnuFile", "F2", "mnuFileChgNameClick", "", 0},
    {"mnuFileChgName2", "名前の一括変更(&B)...", "mnuFile", "", "mnuFileChgName2Click", "", 0},
    SEP("mnuFile"),
    {"mnuFileProperty", "プロパティ(&R)", "mnuFile", "Alt+Enter", "mnuFilePropertyClick", "", 0},
    {"mnuFileClipPath", "パスをコピー(&P)", "mnuFile", "", "mnuFileClipPathClick", "", 0},
    {"mnuFileClipFile", "ファイル名をコピー(&C)", "mnuFile", "", "mnuFileClipFileClick", "", 0},
    {"mnuFileOpen", "外部ツールで開く(&G)", "mnuFile", "", "", "", M},
    {"mnuFileOpenTextEditer", "テキストエディタで開く(&T)", "mnuFileOpen", "", "mnuFileOpenTextEditerClick", "", 0},
    {"mnuFileOpenBinEditer", "バイナリエディタで開く(&B)", "mnuFileOpen", "", "mnuFileOpenBinEditerClick", "", 0},
    {"mnuFileUnPack", "解凍(&U)", "mnuFileOpen", "", "mnuFileUnPackClick", "", 0},
    {"mnuFileNewWindow", "新しいウィンドウを開く(&O)", "mnuFile", "", "mnuFileNewWindowClick", "", 0},
    SEP("mnuFile"),
    {"mnuFileAbout", "バージョン情報(&V)", "mnuFile", "", "mnuFileAboutClick", "", 0},
    {"mnuFileExit", "終了(&X)", "mnuFile", "", "mnuFileExitClick", "", 0},

    {"mnuEdit", "編集(&E)", "", "", "", "", M},
    {"mnuEditCut", "切り取り(&T)", "mnuEdit", "Ctrl+X", "", "ShellFileCut1", 0},
    {"mnuEditCopy", "コピー(&C)", "mnuEdit", "Ctrl+C", "", "ShellFileCopy1", 0},
    {"mnuEditPaste", "貼り付け(&P)", "mnuEdit", "Ctrl+V", "mnuEditPasteClick", "", 0},
    {"mnuEditUndo", "元に戻す(&U)", "mnuEdit", "Ctrl+Z", "mnuEditUndoClick", "", 0},
    SEP("mnuEdit"),
    {"mnuEditDelete", "削除(&D)", "mnuEdit", "Del", "mnuEditDeleteClick", "", 0},
    SEP("mnuEdit"),
    {"mnuEditSelectAll", "すべて選択(&A)", "mnuEdit", "Ctrl+A", "", "SelectAllItem1", 0},
    {"mnuEditChangeSel", "選択の切り替え(&I)", "mnuEdit", "", "", "ReverseSelectedItem1", 0},

    {"mnuShow", "表示(&V)", "", "", "", "", M},
    {"mnuShowLargeIcon", "大きいアイコン(&G)", "mnuShow", "", "", "LargeIcon1", 0},
    {"mnuShowSmallIcon", "小さいアイコン(&M)", "mnuShow", "", "", "IconSmall1", 0},
    {"mnuShowList", "一覧(&L)", "mnuShow", "", "", "ListIcon1", 0},
    {"mnuShowDetail", "詳細(&D)", "mnuShow", "", "", "ReportIcon1", 0},
    SEP("mnuShow"),
    {"mnuShowHidden", "隠しフォルダを表示(&H)", "mnuShow", "", "mnuShowHiddenClick", "", C},
    {"mnuShowGrid", "グリッドラインを表示(&N)", "mnuShow", "", "mnuShowGridClick", "", C},
    {"mnuShowTreeVisible", "ツリーの表示(&V)", "mnuShow", "Ctrl+0", "mnuShowTreeVisibleClick", "", C},
    {"mnuShowtBarTree", "ツリータブバーの表示(&W)", "mnuShow", "", "mnuShowtBarTreeClick", "", C},
    {"mnuShowSort", "ソート順(&S)", "mnuShow", "", "", "", M},
    {"mnuSortByName", "名前順(&N)", "mnuShowSort", "", "mnuSortByNameClick", "", C},
    {"mnuSortBySize", "サイズ順(&Z)", "mnuShowSort", "", "mnuSortBySizeClick", "", C},
    {"mnuSortByType", "種類順(&T)", "mnuShowSort", "", "mnuSortByTypeClick", "", C},
    {"mnuSortByDate", "日付順(&D)", "mnuShowSort", "", "mnuSortByDateClick", "", C},
    SEP("mnuShowSort"),
    {"mnuSortCheck", "昇順(C)", "mnuShowSort", "", "mnuSortCheckClick", "", C},
    {"mnuShowRefresh", "最新の状態に更新(&R)", "mnuShow", "F5", "mnuShowRefreshClick", "", 0},
    {"mnuShowFileSearch", "ファイルの検索(&F)", "mnuShow", "F3", "mnuShowFileSearchClick", "", 0},
    {"mnuShowDispFind", "検索バーを表示(&D)", "mnuShow", "", "mnuShowDispFindClick", "", C},
    {"mnuShowDispDirSelect", "サブフォルダ選択を表示(&Z)", "mnuShow", "", "mnuShowDispDirSelectClick", "", 0},
    SEP("mnuShow"),
    {"mnuShowToolBar", "ツールバー(&T)", "mnuShow", "", "", "", M},
    {"mnuShowToolBarAddress", "アドレスバーの表示(&A)", "mnuShowToolBar", "", "mnuShowToolBarAddressClick", "", C},
    SEP("mnuShowToolBar"),
    {"mnuShowToolBarMoji", "ツールバー文字列の表示(&S)", "mnuShowToolBar", "", "mnuShowToolBarMojiClick", "", C},
    {"mnuShowToolBarImage", "ツールバー画像の表示(&I)", "mnuShowToolBar", "", "mnuShowToolBarImageClick", "", C},
    SEP("mnuShowToolBar"),
    {"mnuShowtBarCustomMoji", "カスタムツールバー文字列の表示(&B)", "mnuShowToolBar", "", "mnuShowtBarCustomMojiClick",
     "", C},
    {"mnuShowtBarCustomImage", "カスタムツールバー画像の表示(&C)", "mnuShowToolBar", "", "mnuShowtBarCustomImageClick",
     "", C},
    SEP("mnuShowToolBar"),
    {"mnuShowDriveBar", "ドライブバーの表示(&D)", "mnuShowToolBar", "", "mnuShowDriveBarClick", "", C},
    {"mnuShowRefreshDriveBar", "ドライブバーを最新の状態に更新(&R)", "mnuShowToolBar", "",
     "mnuShowRefreshDriveBarClick", "", 0},
    SEP("mnuShowToolBar"),
    {"mnuShowLinkBar", "リンクバーの表示(&L)", "mnuShowToolBar", "", "mnuShowLinkBarClick", "", C},
    {"mnuShowSub", "ツリータブの切り替え(&K)", "mnuShow", "", "", "", M},
    {"mnuShowTree", "ツリーを表示(&T)", "mnuShowSub", "Ctrl+1", "tBtnTreeClick", "", 0},
    {"mnuShowFav", "お気に入りを表示(&F)", "mnuShowSub", "Ctrl+2", "tBtnFavClick", "", 0},
    {"mnuShowTab", "タブ一覧を表示(&E)", "mnuShowSub", "Ctrl+3", "tbtnTabClick", "", 0},
    {"mnuShowHist", "移動履歴を表示(&C)", "mnuShowSub", "Ctrl+4", "tbtnHistClick", "", 0},
    {"mnuShowClose", "閉じた履歴(&M)", "mnuShowSub", "Ctrl+5", "tbtnCloseClick", "", 0},
    {"mnuShowFca", "ファイルコピー補助(&A)", "mnuShowSub", "Ctrl+6", "tbtnFCAClick", "", 0},
    {"mnuShowFilter", "フィルタを表示(&B)", "mnuShowSub", "Ctrl+7", "tbtnFilterClick", "", 0},

    {"mnuSetting", "設定(&S)", "", "", "", "", M},
    {"mnuSettingSave", "表示状態の保存(&S)", "mnuSetting", "", "mnuSettingSaveClick", "", 0},
    {"mnuSettingLoad", "表示状態の読込(&L)", "mnuSetting", "", "mnuSettingLoadClick", "", 0},
    SEP("mnuSetting"),
    {"mnuSettingKey", "キー割り当ての変更(&K)...", "mnuSetting", "Ctrl+K", "mnuSettingKeyClick", "", 0},
    {"mnuSettingToolBar", "カスタムツールバーの変更(&T)...", "mnuSetting", "", "mnuSettingToolBarClick", "", 0},
    {"mnuSettingOption", "オプション(&O)...", "mnuSetting", "Ctrl+O", "mnuSettingOptionClick", "", 0},

    {"mnuFav2", "お気に入り(&O)", "", "", "", "", M},
    {"mnuFav2Add", "お気に入りに追加(&A)...", "mnuFav2", "Ctrl+D", "mnuFav2AddClick", "", 0},
    {"mnuFav2Edit", "お気に入りを編集(&E)...", "mnuFav2", "Ctrl+B", "mnuFav2EditClick", "", 0},
    {"mnuFav2refresh", "お気に入りを更新(&R)", "mnuFav2", "", "mnuFav2refreshClick", "", H},
    {"mnuFav2Standard", "お気に入りは同じタブで開く(&F)", "mnuFav2", "", "mnuFav2StandardClick", "", C},
    SEP("mnuFav2"),
    {"mnuFavDrive", "ドライブ(&D)", "mnuFav2", "", "", "", M},
    {"mnuFavSpFolder", "特殊なフォルダ(&S)", "mnuFav2", "", "", "", M},
    {"mnuSpFolderBrellin", "起動フォルダ", "mnuFavSpFolder", "", "mnuSpFolderBrellinClick", "", 0},
    {"mnuSpFolderWindows", "Windows フォルダ", "mnuFavSpFolder", "", "mnuSpFolderWindowsClick", "", 0},
    {"mnuSpFolderSystem", "System フォルダ", "mnuFavSpFolder", "", "mnuSpFolderSystemClick", "", 0},
    {"mnuSpFolderTemp", "Temp フォルダ", "mnuFavSpFolder", "", "mnuSpFolderTempClick", "", 0},
    {"mnuSpFolderQuick", "Quick Launch", "mnuFavSpFolder", "", "mnuSpFolderQuickClick", "", 0},
    SEP("mnuFav2"),

    {"mnuLaunch", "ランチャー(&L)", "", "", "", "", M},
    {"mnuLaunchRefresh", "ランチャーの更新(&R)", "mnuLaunch", "", "mnuLaunchRefreshClick", "", 0},
    {"mnuLauncDir", "ランチャー用フォルダを開く(&O)", "mnuLaunch", "", "mnuLauncDirClick", "", 0},
    SEP("mnuLaunch"),

    {"mnuDir", "フォルダリスト(&R)", "", "", "", "", M},
    {"mnuDmy", "", "mnuDir", "", "", "", 0},

    {"mnuTab", "タブ(&T)", "", "", "", "", M},
    {"mnuTabNew", "新規タブ(&N)", "mnuTab", "Ctrl+N", "mnuTabNewClick", "", 0},
    {"mnuTabSelNew", "選択個所を新しいタブで開く(&N)", "mnuTab", "", "mnuTabSelNewClick", "", 0},
    {"mnuTabNew2", "アクティブタブのコピー(&O)", "mnuTab", "Shift+Ctrl+N", "mnuTabNew2Click", "", 0},
    {"mnuTabNewClip", "クリップボードから開く(&C)", "mnuTab", "Alt+N", "mnuTabNewClipClick", "", 0},
    {"mnuTabNext", "次のタブ(&R)", "mnuTab", "Ctrl+Tab", "mnuTabNextClick", "", 0},
    {"mnuTabPrevious", "前のタブ(&L)", "mnuTab", "Shift+Ctrl+Tab", "mnuTabPreviousClick", "", 0},
    {"mnuTabUnActiveClose", "アクティブタブ以外は閉じる(&A)", "mnuTab", "Shift+Ctrl+Q", "mnuTabUnActiveCloseClick", "",
     0},
    {"mnuTabClose", "タブを閉じる(&C)", "mnuTab", "Ctrl+W", "mnuTabCloseClick", "", 0},
    SEP("mnuTab"),
    {"mnuTabSort", "タブをソート(&S)", "mnuTab", "", "mnuTabSortClick", "", 0},
    {"mnuTabLeft", "アクティブタブを←に移動(&W)", "mnuTab", "Shift+Ctrl+Left", "mnuTabLeftClick", "", 0},
    {"mnuTabRight", "アクティブタブを→に移動(&T)", "mnuTab", "Shift+Ctrl+Right", "mnuTabRightClick", "", 0},
    SEP("mnuTab"),
    {"mnuTabOpenExplorer", "エクスプローラで開く(&E)", "mnuTab", "Ctrl+E", "mnuTabOpenExplorerClick", "", 0},
    {"mnuTabLastCloseDir", "最後に閉じたフォルダ(&B)", "mnuTab", "Ctrl+L", "mnuTabLastCloseDirClick", "", 0},
    {"mnuTabSetColor", "タブの色設定(&A)", "mnuTab", "", "mnuTabSetColorClick", "", 0},

    {"mnuHidden", "隠しメニュー(&H)", "", "", "", "", M | H},
    {"mnuHdnTabNext", "次のタブ", "mnuHidden", "Ctrl+Right", "mnuTabNextClick", "", 0},
    {"mnuHdnTabPrevious", "前のタブ", "mnuHidden", "Ctrl+Left", "mnuTabPreviousClick", "", 0},
    {"mnuHdnFileSearch", "ファイルの検索", "mnuHidden", "Ctrl+F", "mnuShowFileSearchClick", "", 0},
    {"mnuHdnTabUndo", "戻る", "mnuHidden", "Alt+Left", "mnuHdnTabUndoClick", "", 0},
    {"mnuHdnTabRedo", "進む", "mnuHidden", "Alt+Right", "mnuHdnTabRedoClick", "", 0},
    {"mnuHdnSetFocus", "アドレスバーにフォーカスをセット", "mnuHidden", "Alt+D", "mnuHdnSetFocusClick", "", 0},
    {"mnuHdnDelete", "ごみ箱に入れずに削除", "mnuHidden", "Shift+Del", "mnuHdnDeleteClick", "", 0},
    {"mnuHdnUpDir", "一つ上のフォルダ", "mnuHidden", "BkSp", "mnuHdnUpDirClick", "", 0},
    {"mnuHdnRootDir", "ルートフォルダ", "mnuHidden", "Alt+Home", "mnuHdnRootDirClick", "", 0},
    {"mnuHdnPreFolder", "兄フォルダに移動", "mnuHidden", "", "mnuHdnPreFolderClick", "", 0},
    {"mnuHdnNextFolder", "弟フォルダに移動", "mnuHidden", "", "mnuHdnNextFolderClick", "", 0},
    {"mnuHdnChangeDrive", "ドライブ選択メニュー表示", "mnuHidden", "", "mnuHdnChangeDriveClick", "", 0},
    {"mnuHdnChangeDir", "フォルダ階層メニュー表示", "mnuHidden", "", "mnuHdnChangeDirClick", "", 0},
    {"mnuHdnChangeTab", "タブ選択メニュー表示", "mnuHidden", "", "mnuHdnChangeTabClick", "", 0},
    {"mnuHdnFav", "お気に入り選択メニュー表示", "mnuHidden", "", "mnuHdnFavClick", "", 0},
    {"mnuHdnMove", "移動先を指定して移動", "mnuHidden", "", "mnuHdnMoveClick", "", 0},
    {"mnuHdnCopy", "コピー先を指定してコピー", "mnuHidden", "", "mnuHdnCopyClick", "", 0},
    {"mnuHdnExecute", "複数ファイル実行", "mnuHidden", "", "mnuHdnExecuteClick", "", 0},
    {"mnuHdnMenu", "ユーザーメニュー(&U)", "mnuHidden", "", "", "", M},
    {"mnuHdnRPopup", "未選択ポップアップメニュー表示", "mnuHidden", "", "mnuHdnRPopupClick", "", 0},

    {"mnuTab2", "タブ移動(&W)", "", "", "", "", M},
};

#undef SEP

// The constructor creates each entry once, before any menu item, so every name in kMainMenu's
// shared-action column must appear here. Entries that no menu row names are still created and can
// be reached through TMainMenu::FindAction.
const std::vector<TSharedActionDef> kSharedActions = {
    {"ShellFileCut1", "切り取り(&T)"},
    {"ShellFileCopy1", "コピー(&C)"},
    {"ShellFilePaste1", "貼り付け(&P)"},
    {"ShellFileDelete1", "削除(&D)"},
    {"ShellFileProperty1", "プロパティ(&R)"},
    {"ShellFileSortByName1", "名前順(&N)"},
    {"ShellFileSortBySize1", "サイズ順(&Z)"},
    {"ShellFileSortByType1", "種類順(&N)"},
    {"ShellFileSortByLastWrite1", "日付順(&D)"},
    {"SelectAllItem1", "すべて選択(&A)"},
    {"ReverseSelectedItem1", "選択の切り替え(&I)"},
    {"LargeIcon1", "大きいアイコン(&G)"},
    {"IconSmall1", "小さいアイコン(&M)"},
    {"ListIcon1", "一覧(&L)"},
    {"ReportIcon1", "詳細(&D)"},
    {"SwitchViewStyle1", "表示"},
};

// Mirrors a shared action in a menu item: caption, enabled and check state
// follow the action; choosing the item runs the action.
void LinkToSharedAction(QAction *item, QAction *shared)
{
    // Copies the shared action's whole visible state onto the item. It is captured by value in the
    // connections below, so it outlives this function.
    auto sync = [item, shared] {
        item->setText(shared->text());
        item->setEnabled(shared->isEnabled());
        item->setCheckable(shared->isCheckable());
        item->setChecked(shared->isChecked());
        item->setIcon(shared->icon());
        item->setToolTip(shared->toolTip());
        item->setStatusTip(shared->statusTip());
    };
    // The first copy makes the item match the action before any change signal arrives.
    sync();
    QObject::connect(shared, &QAction::changed, item, sync);
    // toggled is connected as well, so a check-state change on the shared action reaches the item
    // too.
    QObject::connect(shared, &QAction::toggled, item, sync);
    // Qt flips a checkable item's own check state before it emits triggered. Syncing after the
    // shared trigger puts the item back in line with the action. Example: both start unchecked; a
    // click checks the item, trigger() checks the shared action, and sync copies that checked
    // state. The connection's context is the shared action, so it ends when that action is
    // destroyed.
    QObject::connect(item, &QAction::triggered, shared, [shared, item, sync] {
        shared->trigger();
        sync();
    });
}

} // namespace

// Returns the static table itself. The reference stays valid for the life of the program.
const std::vector<TMenuItemDef> &MainMenuTable()
{
    return kMainMenu;
}

const std::vector<TSharedActionDef> &SharedActionTable()
{
    return kSharedActions;
}

// Two paths: the "0x" form is read as a hexadecimal key code, and any other text goes through the
// key-binding file's parser. Example: "0x72" gives mid(2) = "72", which parses to 114 and lies
// within 1..255, so it becomes TShortCut(114). "0x100" (256) or "0xZZ" (the parse fails) give an
// empty sequence. The prefix test ignores case, so "0X72" takes the same path.
QKeySequence DefaultKeySequence(const QString &keyText)
{
    // The table may also give a bare virtual-key code ("0x72").
    if (keyText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int vk = keyText.mid(2).toInt(&ok, 16);
        return (ok && vk > 0 && vk <= 0xFF) ? ShortCutToKeySequence(TShortCut(vk)) : QKeySequence();
    }
    return ShortCutToKeySequence(KeyTextToShortCut(keyText));
}

// The menu object is a child of the window, so it is destroyed with the window.
TMainMenu::TMainMenu(QMainWindow *window, QObject *handlers) : QObject(window)
{
    // QMainWindow::menuBar() creates the bar if the window has none yet.
    m_menuBar = window->menuBar();
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));

    // Shared actions must all exist before the item loop, because items link to them by name.
    for (const TSharedActionDef &def : kSharedActions) {
        // The file list's action classes keep their own enabled rules.
        QAction *action = CreateShellAction(QString::fromUtf8(def.name), window);
        // Names that the file-list action classes do not know fall back to a plain action carrying
        // the table's caption.
        if (!action) action = new QAction(QString::fromUtf8(def.caption), window);
        action->setObjectName(QString::fromUtf8(def.name));
        action->setEnabled(false); // until a file list is their target
        // Keyed by objectName, which the line above sets to the table name.
        m_shared.insert(action->objectName(), action);
    }

    const QMetaObject *meta = handlers->metaObject();
    // The triggered(bool) signal as a QMetaMethod, so a slot found by its name string can be
    // connected. A slot that takes no arguments is allowed to receive a signal that has more.
    const QMetaMethod triggered = QMetaMethod::fromSignal(&QAction::triggered);

    for (const TMenuItemDef &def : kMainMenu) {
        const QString parentName = QString::fromUtf8(def.parent);
        // An empty parent means the row belongs on the menu bar itself.
        QMenu *parentMenu = parentName.isEmpty() ? nullptr : m_menus.value(parentName);
        Q_ASSERT(parentName.isEmpty() || parentMenu);

        if (def.IsSeparator()) {
            // A separator row with no parent menu is dropped, since the menu bar gets no
            // separators.
            if (parentMenu) parentMenu->addSeparator();
            continue;
        }

        const QString name = QString::fromUtf8(def.name);
        const QString caption = QString::fromUtf8(def.caption);
        QAction *action = nullptr;
        if (def.flags & TMenuItemDef::SubMenu) {
            // The new menu is owned by its parent menu or, for a top-level row, by the menu bar.
            auto *menu = new QMenu(caption, parentMenu ? static_cast<QWidget *>(parentMenu) : m_menuBar);
            menu->setObjectName(name);
            // A sub-menu is stored through its menuAction, so headers and plain items are handled
            // alike from here on.
            action = menu->menuAction();
            if (parentMenu) parentMenu->addMenu(menu);
            else m_menuBar->addMenu(menu);
            // Registering the menu lets later rows name it as their parent.
            m_menus.insert(name, menu);
        } else {
            // The item is parented to its menu, which owns it.
            action = new QAction(caption, parentMenu);
            parentMenu->addAction(action);
        }
        action->setObjectName(name);
        action->setCheckable(def.flags & TMenuItemDef::Checkable);
        // An empty key text is handed to DefaultKeySequence like any other.
        action->setShortcut(DefaultKeySequence(QString::fromUtf8(def.key)));
        // The raw default-key text is kept on the action, so it can be read back later as the
        // "defaultKey" property.
        action->setProperty("defaultKey", QString::fromUtf8(def.key));
        // A hidden sub-menu hides its header on the menu bar, which is what the next check tests
        // for its child rows.
        if (def.flags & TMenuItemDef::Hidden) action->setVisible(false);

        // A hidden menu is never shown, so its items' keys must belong to the
        // window itself.
        if (parentMenu && !parentMenu->menuAction()->isVisible()) window->addAction(action);

        // Sub-menu headers count as handled from the start, since they only open their menu.
        bool handled = (def.flags & TMenuItemDef::SubMenu);
        // The shared-action column is tested first, so a row that fills both columns is linked
        // only to the action.
        if (def.action[0] != '\0') {
            QAction *shared = m_shared.value(QString::fromUtf8(def.action));
            Q_ASSERT(shared);
            LinkToSharedAction(action, shared);
            // Records which shared action the item mirrors, as the "action" property.
            action->setProperty("action", shared->objectName());
            handled = true;
        } else if (def.handler[0] != '\0') {
            // Only a slot with an empty argument list matches. For example, "mnuFileExitClick" is
            // looked up as "mnuFileExitClick()".
            const int index = meta->indexOfSlot(QByteArray(def.handler) + "()");
            if (index >= 0) {
                QObject::connect(action, triggered, handlers, meta->method(index));
                handled = true;
            }
            // A missing slot leaves the item disabled and unhandled, which SetHandler can later
            // change. Sub-menu headers stay enabled either way.
            if (!(def.flags & TMenuItemDef::SubMenu)) action->setEnabled(index >= 0);
        } else if (!(def.flags & TMenuItemDef::SubMenu)) {
            // A row with neither a handler nor a shared action, such as mnuDmy.
            action->setEnabled(false); // placeholder item
        }

        // Every non-separator row is recorded. Sub-menu headers are included, and m_commands keeps
        // the table order.
        m_byName.insert(name, action);
        m_handled.insert(name, handled);
        m_commands.append(action);
    }
}

// Returns nullptr for an unknown name, because QHash::value returns a default-constructed value.
QAction *TMainMenu::FindCommand(const QString &name) const
{
    return m_byName.value(name);
}

// Returns nullptr unless the name was a sub-menu row.
QMenu *TMainMenu::FindMenu(const QString &name) const
{
    return m_menus.value(name);
}

// Looks only among the shared actions, not among menu items.
QAction *TMainMenu::FindAction(const QString &name) const
{
    return m_shared.value(name);
}

// Returns false for an unknown name or an empty function. Each call adds another connection, and
// connections made earlier, including a slot found by the constructor, stay in place.
bool TMainMenu::SetHandler(const QString &name, std::function<void()> handler)
{
    QAction *action = FindCommand(name);
    if (!action || !handler) return false;
    // The lambda owns the moved function. Its context is this menu object, so the connection ends
    // with the menu.
    QObject::connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    // Enables the item even when the constructor had disabled it for lack of a slot.
    action->setEnabled(true);
    m_handled.insert(name, true);
    return true;
}

// An unknown name gives false.
bool TMainMenu::HasHandler(const QString &name) const
{
    return m_handled.value(name, false);
}
