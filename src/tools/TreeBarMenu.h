#pragma once
// The pop-up menu mnuPopTreeTab of the side pane's button bar (tBarTree):
// one check item per button; opening it checks the items whose button is
// visible, choosing one shows or hides its button, and a bar left without
// a visible button is hidden.
//
// User-interface thread only.

#include <QList>

class QAction;
class QMenu;
class QToolBar;

// buttons: tBtnTree, tBtnFav, tBtnTab, tBtnHist, tBtnClose, tBtnFCA,
// tBtnFilter, tBtnViewPain (in this order; missing ones are skipped).
QMenu *InstallTreeBarMenu(QToolBar *tBarTree, const QList<QAction *> &buttons);
