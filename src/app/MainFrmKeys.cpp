// Key bindings and mouse gestures of the main window: applying, parking,
// suspending and re-arming the bindings, the key dialog, the gesture
// recognizer and its handlers.

#include "app/MainFrm.h"

#include "app/MainMenu.h"
#include "custom/CommandSet.h"
#include "custom/ReportList.h"
#include "custom/TTKMouseGestures.h"
#include "custom/frmEditShortCut.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/DebugTrace.h"
#include "util/IniFile.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// Controls whose typing must not run commands: the address box, the find
// box and the copy-destination list.
const char *const kEditBoxes[] = {"cmbDrive", "cmbFind", "lstFCADir"};

} // namespace

// ---------------------------------------------------------------------------
// Key bindings

QList<QAction *> TMainForm::MenuCommands() const
{
    return CommandItems(menuBar());
}

void TMainForm::s_LoadShortCut(const QString &fileName)
{
    ApplyShortCutFile(TMemIniFile(fileName), MenuCommands());
}

void TMainForm::s_StoreShortCut(QAction *root)
{
    StoreShortCut(root ? CommandItems(QList<QAction *>{root}) : MenuCommands());
}

void TMainForm::s_SuspendShortCut()
{
    if (!m_bCreate || !m_bIsShortCutOn) return;
    m_bIsShortCutOn = false;
    SuspendShortCut(MenuCommands());
}

void TMainForm::s_CheckShortCut()
{
    if (!m_bCreate || m_bIsShortCutOn || InPlaceEditActive() || ShortCutEditBoxHasFocus()) return;
    RestoreShortCut(MenuCommands());
    m_bIsShortCutOn = true;
    DebugTrace(QStringLiteral("s_CheckShortCut"));
}

void TMainForm::ApplyShortCuts()
{
    if (m_TypeIni.ShortCut) s_LoadShortCut(m_sBaseDir + QLatin1String(kShortCutFile));
    s_StoreShortCut();
    m_bIsShortCutOn = true;
    // Commands built at run time may sit in hidden menus or share a key.
    ExposeHiddenItemKeys(this, MenuCommands());
    InstallFirstCommandWins(this, [this] { return MenuCommands(); });
}

int TMainForm::BoundShortCut(const QAction *command) const
{
    // While suspended the items hold no key; the parked value is the binding.
    return (m_bCreate && !m_bIsShortCutOn) ? ItemTag(command) : ItemShortCut(command);
}

bool TMainForm::ShortCutEditBoxHasFocus() const
{
    for (QWidget *w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        for (const char *name : kEditBoxes) {
            if (w->objectName() == QLatin1String(name)) return isAncestorOf(w);
        }
    }
    return false;
}

bool TMainForm::InPlaceEditActive() const
{
    // The file list, the tree and the pane lists rename in place: their
    // editor is a child of the view's viewport and has the focus.
    if (ShellTreeViewEx && ShellTreeViewEx->IsEditing()) return true;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus)) return false;
    for (QWidget *w = focus->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(w->parentWidget()); view && w == view->viewport())
            return true;
    }
    return false;
}

void TMainForm::KeyFocusChanged(QWidget *, QWidget *now)
{
    if (!m_bCreate || m_bDestroy) return;
    // Focus entering an edit box or an in-place editor suspends; focus
    // anywhere else re-arms (s_CheckShortCut keeps them off while either
    // is still active).
    if (now && isAncestorOf(now) && (ShortCutEditBoxHasFocus() || InPlaceEditActive())) s_SuspendShortCut();
    else s_CheckShortCut();
}

void TMainForm::mnuSettingKeyClick()
{
    s_CheckShortCut();
    TfrmEditShortCut dialog(
        this, MenuCommands(), [this](const QAction *c) { return BoundShortCut(c); }, m_sBaseDir, m_TypeIni.ShortCut);
    if (dialog.exec() != QDialog::Accepted) return;
    m_TypeIni.ShortCut = dialog.ShortCutOn();
    // Switching the option off keeps the keys as they are until the next start.
    ApplyShortCuts();
}

// ---------------------------------------------------------------------------
// Mouse gestures

void TMainForm::MouseGestureLoad(const QString &fileName)
{
    mgList->ClearGesture();
    for (const TGestureLine &line : ReadMouseGestureFile(fileName)) {
        if (QAction *item = FindCommand(line.name)) mgList->AddGesture(line.gesture, item);
    }
}

void TMainForm::MouseGestureStart()
{
    MouseGestureLoad(m_sBaseDir + QLatin1String(kMouseGestureFile));
    QStringList classes{QString::fromLatin1(metaObject()->className())};
    for (const QWidget *w : findChildren<QWidget *>()) {
        const QString name = QString::fromLatin1(w->metaObject()->className());
        if (!classes.contains(name)) classes << name;
    }
    mgList->GestureComponents = classes;
    mgList->StartHook();
}

void TMainForm::ApplyMouseGestureOption(bool wasOn)
{
    const bool on = m_TypeIni.bIsMouseG_ON;
    mgList->SetEnabled(on);
    if (wasOn && on) MouseGestureLoad(m_sBaseDir + QLatin1String(kMouseGestureFile));
    else if (wasOn) mgList->ClearGesture();
    else if (on) MouseGestureStart();
}

void TMainForm::mgListGestureStart(bool &cancel)
{
    // A right-drag that starts on a file item is the item's own (its menu,
    // its drag), never a gesture.
    QAbstractItemView *list = ShellListViewEx->ItemView();
    const QPoint local = list->viewport()->mapFromGlobal(mgList->GesturePoint());
    if (!list->viewport()->rect().contains(local)) return;
    const QModelIndex index = list->indexAt(local);
    if (index.isValid() && list->visualRect(index.siblingAtColumn(0)).contains(local)) cancel = true;
}

void TMainForm::mgListGestureProgress(const QString &gesture, const QString &caption)
{
    ShellStatusBar->SetPanelText(0, caption.isEmpty() ? gesture : gesture + QLatin1Char(':') + caption);
}

void TMainForm::mgListGestureExec()
{
    // The release that ended the stroke never reaches the list and the
    // list's context menu was held back by the recognizer, so nothing more
    // is needed here.
}

void TMainForm::mgListGestureEnd() {}

// ---------------------------------------------------------------------------
// Creation

void TMainForm::CreateKeysAndGestures()
{
    mgList = new TTTKMouseGestures(this);
    mgList->setObjectName(QStringLiteral("mgList"));
    mgList->GestureWindow = this;
    mgList->OnGestureStart = [this](TTTKMouseGestures *, bool &cancel) { mgListGestureStart(cancel); };
    mgList->OnGestureProgress = [this](TTTKMouseGestures *, const QString &gesture, const QString &caption) {
        mgListGestureProgress(gesture, caption);
    };
    mgList->OnGestureExec = [this](TTTKMouseGestures *) { mgListGestureExec(); };
    mgList->OnGestureEnd = [this](TTTKMouseGestures *) { mgListGestureEnd(); };
}

void TMainForm::StartKeysAndGestures()
{
    if (mgList->Enabled()) MouseGestureStart();
    ApplyShortCuts();
    connect(qApp, &QApplication::focusChanged, this, &TMainForm::KeyFocusChanged);
    if (ShellTreeViewEx) {
        connect(ShellTreeViewEx, &TShellTreeViewEx::editingChanged, this, [this](bool editing) {
            if (editing) s_SuspendShortCut();
            else s_CheckShortCut();
        });
    }
}
