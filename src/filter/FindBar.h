#pragma once
// The find bar (pnlSearch) under the file list: the condition box cmbFind
// and the mode buttons highlight, show-only, hide and all. It is the file
// list's row filter (TFindFilter): a change of condition, mode or visibility
// re-filters the rows already listed (no listing of the folder again), and
// highlight mode only repaints. Saved conditions live in search.ini.
//
// Threads: user-interface thread only.

#include "filter/FindFilter.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QToolButton;
class TShellListViewEx;
struct TShellListDrawState;

class TFindBar : public QWidget
{
    Q_OBJECT
public:
    // searchIni: the saved conditions' file (read here).
    TFindBar(TShellListViewEx *list, const QString &searchIni, QWidget *parent = nullptr);
    ~TFindBar() override;

    QComboBox *cmbFind = nullptr;
    QToolButton *tbtnHighLight = nullptr;
    QToolButton *tbtnDisp = nullptr;
    QToolButton *tbtnUnDisp = nullptr;
    QToolButton *tbtnDispAll = nullptr;
    QToolButton *tbtnSave = nullptr;
    QToolButton *tBtnFindClose = nullptr;

    TFindFilter &Filter() { return FFilter; }
    TFindMode Mode() const { return FFilter.Mode(); }
    // Presses the mode's button and refreshes.
    void SetMode(TFindMode mode);
    QString Condition() const;
    void SetCondition(const QString &condition);

    bool IsShown() const { return FFilter.BarVisible(); }
    // mnuShowDispFind: hides a shown bar; shows a hidden one with "all"
    // pressed and the condition box focused.
    void Toggle();
    // Shows or hides the bar and refreshes the list.
    void SetShown(bool shown);
    // tbtnSave: the condition is added unless empty or already saved (letter
    // case ignored) and search.ini is rewritten. False when it could not be.
    bool SaveCondition();
    QStringList SavedConditions() const;

    // Applies the state to the file list's rows (and repaints highlights).
    void Refresh();

Q_SIGNALS:
    // The bar was shown or hidden (by any of its ways).
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DrawItem(int row, TShellListDrawState &state);
    void SyncButtons();

    TShellListViewEx *FList;
    QString FSearchIni;
    TFindFilter FFilter;
    QButtonGroup *FGroup = nullptr;
    bool FSyncing = false;
};
