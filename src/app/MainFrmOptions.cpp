// Settings: the option file's settings record and its application to the
// controls.

#include "app/MainFrm.h"
#include "base/MsgBox.h"
#include "base/TypeIni.h"
#include "custom/TTKMouseGestures.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/DebugTrace.h"
#include "util/IniFile.h"
#include "util/uSub.h"

#include <QAction>
#include <QApplication>

void TMainForm::LoadOptions(const TMemIniFile &ini)
{
    // A missing or damaged file reads as far as it goes; the rest keeps its
    // default.
    TOptionControlState controls;
    ReadTypeIni(ini, m_sBaseDir, &m_TypeIni, &controls);

    ShellTreeViewEx->SetIncludeHidden(controls.ShowHiddenItem);
    m_bShowGridLines = controls.ShowGridLines;
    if (QAction *grid = FindCommand(QStringLiteral("mnuShowGrid")); grid && grid->isCheckable())
        grid->setChecked(controls.ShowGridLines);
    SetSidePaneVisible(controls.TabTree);

    if (QAction *standard = FindCommand(QStringLiteral("mnuFav2Standard")); standard && standard->isCheckable())
        standard->setChecked(controls.mnuFavoriteStandard);
    mnuFavTreeDbl->setChecked(controls.mnuFavTreeDbl);
    mnulstCloseDbl->setChecked(controls.mnulstCloseDbl);
    mnulstHistDbl->setChecked(controls.mnulstHistDbl);

    m_iFCAMode = controls.rdoMode != 0 ? 1 : 0;
}

bool TMainForm::SaveOptions()
{
    TMemIniFile ini(IniFileName());
    WriteTypeIni(ini, m_TypeIni);
    if (ini.UpdateFile()) return true;
    // The file is replaced atomically, so a failed write leaves the old file
    // whole; the user is told that the options were not kept.
    QApplication::beep();
    MsgBox(this, QMessageBox::Warning, WriteFailedText(IniFileName()));
    return false;
}

QString TMainForm::WriteFailedText(const QString &fileName)
{
    return fileName + QStringLiteral("\r\nに書き込みできませんでした");
}

void TMainForm::ApplyOptions()
{
    // The record's values reach the controls in a fixed order: toolbar
    // images, launcher, folder tree, file list, tab strip, history limits,
    // tab-copy commands, gestures. Each control takes its values here once it
    // exists; the side pane and the menu marks are set while loading.
    DebugTrace(QStringLiteral("ApplyOptions: HistMax=%1 CloseMax=%2 OldSort=%3")
                   .arg(m_TypeIni.HistMax)
                   .arg(m_TypeIni.CloseMax)
                   .arg(m_TypeIni.ListOldSort));
    ApplyTreeOptions();
    if (mgList) mgList->SetEnabled(m_TypeIni.bIsMouseG_ON);
    // The file list.
    ShellListViewEx->SetOldSort(m_TypeIni.ListOldSort);
    ShellListViewEx->SetHotTrack(m_TypeIni.ListHotTrack);
    ShellListViewEx->SetRowSelect(m_TypeIni.ListRowSelect);
    ShellListViewEx->SetGridLines(m_bShowGridLines);
    ShellListViewEx->Repaint(); // the attribute colours
    ApplyTabOptions();
}
