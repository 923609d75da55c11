#pragma once
// The narrow way tests reach into the main window: the few pieces of state
// a test sets or reads that the window does not offer to other parts.
// Everything else goes through the parts' own interfaces (TabSet(),
// Navigator(), Tabs(), the controls).

#include "app/MainFrm.h"

struct TMainFormTestAccess
{
    // The paths handed over before the first show (opened by it).
    static const QStringList &HandedOverPaths(const TMainForm &form) { return form.m_HandedOverPaths; }
    // The context menu of a tab and the point its commands act on.
    static QMenu *TabPopupMenu(const TMainForm &form) { return form.TabPopupMenu; }
    static void SetTabMenuPoint(TMainForm &form, QPoint point) { form.m_Pos = point; }
    // The tab options of the settings record applied to the strip and the pane.
    static void ApplyTabOptions(TMainForm &form) { form.ApplyTabOptions(); }
};
