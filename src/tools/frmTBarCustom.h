#pragma once
// The dialog "ツールバーのカスタマイズ": the main menu as a tree on the left,
// the custom toolbar's rows on the right (caption, hidden command name),
// buttons to add, insert a separator, delete and move rows, and the switch
// "カスタムツールバーを使用する". OK writes "ToolBar.ini".
//
// User-interface thread only.

#include "tools/CustomToolBar.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmTBarCustom : public QDialog
{
    Q_OBJECT
public:
    // menuBar: the main menu the tree shows; toolBarFile: "ToolBar.ini".
    TfrmTBarCustom(const QMenuBar *menuBar, const QString &toolBarFile, bool customToolBar, QWidget *parent = nullptr);

    // The check box's state (CustomToolBar after OK).
    bool CustomToolBar() const;
    // The rows as they stand.
    QList<TToolBarRow> Rows() const;

    QTreeWidget *Tree = nullptr;
    QTreeWidget *ListView = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnInsertSep = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnUP = nullptr;
    QPushButton *btnDown = nullptr;
    QCheckBox *chkCustomToolBar = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *mnuFileReName = nullptr;
    QAction *mnuFileClose = nullptr;
    QAction *mnuEditUp = nullptr;
    QAction *mnuEditDown = nullptr;
    QAction *mnuEditClear = nullptr;
    QAction *mnuSettingOpt = nullptr;

    void btnAddClick();
    void btnInsertSepClick();
    void btnDeleteClick();
    void MoveSelected(int step); // -1 up, +1 down
    void mnuEditClearClick();
    void btnOKClick();

private:
    void FillTree(const QList<QAction *> &items, QTreeWidgetItem *parent);
    QTreeWidgetItem *MakeRow(const QString &caption, const QString &name);
    QString FToolBarFile;
};
