#pragma once
// The key dialog "キー割り当て変更": one row per command with its key text,
// an editor for the selected row (modifier check boxes and a list of key
// names), key capture, column sorting, saving and loading key files, and
// the duplicate check on OK, which writes ShortCut.ini.
//
// The dialog reads the commands it is given and never changes them; the
// main window applies ShortCut.ini after OK.
//
// User-interface thread only.

#include "custom/ShortCutKey.h"

#include <QDialog>
#include <QList>
#include <functional>

class QAction;
class QCheckBox;
class QListWidget;
class QMenuBar;
class QPushButton;
class TReportList;

class TfrmEditShortCut : public QDialog
{
    Q_OBJECT
public:
    // commands: the command set in menu order; shortCutOf: a command's
    // current binding; baseDir: where ShortCut.ini lives (ends with "/");
    // shortCutOn: the option "ShortCut".
    TfrmEditShortCut(QWidget *parent, const QList<QAction *> &commands, std::function<int(const QAction *)> shortCutOf,
                     const QString &baseDir, bool shortCutOn);
    ~TfrmEditShortCut() override;

    // The option "ShortCut" as the dialog leaves it (valid after OK).
    bool ShortCutOn() const;

    // Columns of ListViewKey.
    enum { colNumber, colCaption, colKey, colName, ColumnCount };

    TReportList *ListViewKey = nullptr;
    QCheckBox *chkShift = nullptr;
    QCheckBox *chkCtrl = nullptr;
    QCheckBox *chkAlt = nullptr;
    QListWidget *lstShortCut = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnClear = nullptr;
    QCheckBox *chkShortCut = nullptr;
    QCheckBox *chkInput = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QMenuBar *MainMenu = nullptr;
    QAction *mnuFileSave = nullptr;
    QAction *mnuFileLoad = nullptr;
    QAction *mnuFileExit = nullptr;
    QAction *mnuEditClear = nullptr;
    QAction *mnuEditReLoad = nullptr;
    QAction *mnuEditQuick = nullptr;

    // Row access: number, caption, key text, name of row r as shown.
    int RowCount() const;
    QString RowText(int row, int column) const;
    void SetRowKey(int row, const QString &keyText);
    int SelectedRow() const; // -1 when none
    void SelectRow(int row);

    // Column click (counted from 0), and the sort state it keeps for the
    // rest of the run: 0 unsorted, ±(column + 1), negative descending.
    void ColumnClick(int column);
    static int SortState();
    static void ResetSortState(); // for tests

    // The first row whose key text another later row repeats; -1 when none.
    int DuplicateRow() const;

    // Saves the rows (re-sorted by descending number) into section
    // "ShortCut" of a key file; false when it cannot be written.
    bool SaveRowsToFile(const QString &path);
    // Reads every row's key text from a key file (empty when missing).
    void LoadRowsFromFile(const QString &path);
    // A chosen save name with the extension of the filter (1-based) added
    // when it has none.
    static QString SaveFileNameFor(const QString &chosen, int filterIndex);

    // File choices; tests replace them. Return false when cancelled.
    std::function<bool(QString *path, int *filterIndex)> ChooseSaveFile;
    std::function<bool(QString *path)> ChooseOpenFile;

public Q_SLOTS:
    void btnOKClick();
    void btnEditClick();
    void btnClearClick();
    void mnuFileSaveClick();
    void mnuFileLoadClick();
    void mnuEditClearClick();
    void mnuEditReLoadClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void FillRows();
    void LoadRowIntoEditor();
    void s_Quick();
    void SelectKeyName(const QString &name);
    bool HandleKeyRelease(QKeyEvent *event);

    QList<QAction *> m_commands;
    std::function<int(const QAction *)> m_shortCutOf;
    QString m_baseDir;
    bool m_loading = false;
};
