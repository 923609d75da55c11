// The options command: runs the options dialog and carries its result into
// the running program. Also the About box.

#include "app/MainFrm.h"

#include "about/AboutBox.h"

#include "options/frmOption.h"
#include "tabs/TabStrip.h"

#include "shell/ui/ShellListViewEx.h"

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>

namespace {

// Watches the application's mouse releases for the middle button over the
// file list (any of its views); the release bubbles up through the view's
// widgets, so each is taken once.
class TListMiddleClick : public QObject
{
public:
    TListMiddleClick(QObject *parent, QWidget *list, std::function<void()> run)
        : QObject(parent), FList(list), FRun(std::move(run))
    {
        setObjectName(QStringLiteral("ListMiddleClick"));
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease || !watched->isWidgetType()) return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *w = static_cast<QWidget *>(watched);
        if (mouse->button() != Qt::MiddleButton || (w != FList && !FList->isAncestorOf(w))) return false;
        if (mouse == FLast && mouse->timestamp() == FLastTime) return false;
        FLast = mouse;
        FLastTime = mouse->timestamp();
        FRun();
        return false;
    }

private:
    QWidget *FList;
    std::function<void()> FRun;
    const QMouseEvent *FLast = nullptr;
    quint64 FLastTime = 0;
};

} // namespace

void TMainForm::InstallListMiddleClick()
{
    if (!ShellListViewEx || findChild<QObject *>(QStringLiteral("ListMiddleClick"), Qt::FindDirectChildrenOnly)) return;
    new TListMiddleClick(this, ShellListViewEx, [this] { s_RunStatusCommand(m_TypeIni.ListViewMClick); });
}

void TMainForm::mnuSettingOptionClick()
{
    const bool launchVisible = m_TypeIni.LaunchVisible;
    const QString launchDir = m_TypeIni.LaunchDir;
    bool gestureOn = m_TypeIni.bIsMouseG_ON; // the state the recognizer was last given

    TfrmOption dialog(menuBar()->actions(), m_sBaseDir, &m_TypeIni, this);
    dialog.m_recTab = m_recTabColor;
    // Apply: the record reaches the controls now; the file waits for OK.
    dialog.OnApply = [this, &gestureOn] {
        ApplyOptions();
        ApplyMouseGestureOption(gestureOn);
        gestureOn = m_TypeIni.bIsMouseG_ON;
        UpdateStripHeight();
        TabControlEx->update();
    };
    if (dialog.exec() == QDialog::Accepted) {
        m_recTabColor = dialog.m_recTab;
        SaveOptions();
        ApplyOptions();
        if (m_TypeIni.LaunchVisible != launchVisible || m_TypeIni.LaunchDir != launchDir) {
            if (LauncherRefresh) LauncherRefresh();
        }
        if (dialog.ToolsEdited()) {
            if (ToolsReload) ToolsReload();
            // The rebuilt tool items take their keys from ShortCut.ini.
            ApplyShortCuts();
        }
        if (dialog.UserMenuSaved() && UserMenusReload) UserMenusReload();
        ApplyMouseGestureOption(gestureOn);
        UpdateStripHeight();
        TabControlEx->update();
    } else if (dialog.UserMenuSaved() && UserMenusReload) {
        UserMenusReload(); // 保存 wrote the file before the dialog was cancelled
    }
    // The drop targets follow TabDnD (0: the strip takes no files).
    s_SetTabDropMode();
}

void TMainForm::mnuFileAboutClick()
{
    TAboutBox box(this);
    box.exec();
}
