#pragma once
// A read-only report list with grid lines and full-row selection, as the
// key dialog and the gesture page use: column 0 holds the row's number
// ("001"), a column of width 0 is hidden (it carries the command name), and
// a click on a column header sorts by the click rule of those lists.
//
// User-interface thread only.

#include <QTableWidget>

class TReportList : public QTableWidget
{
    Q_OBJECT
public:
    // widths: one per header; 0 hides the column.
    TReportList(const QStringList &headers, const QList<int> &widths, QWidget *parent = nullptr);

    // Replaces every row; each holds one text per column.
    void SetRows(const QList<QStringList> &rows);
    QStringList Row(int row) const;
    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString &text);
    int SelectedRow() const; // -1 when none
    void SelectRow(int row); // selects and scrolls to it

    // Column click rule: a second click on the same column reverses the
    // order. *state is 0 (unsorted) or ±(column + 1); ±1 sorts by the row
    // number, other columns by the locale's case-sensitive text comparison.
    void ColumnClick(int column, int *state);

    // The first row whose non-empty text in `column` a later row repeats
    // exactly; -1 when none.
    int DuplicateRow(int column) const;

    // "%3.3d"
    static QString NumberText(int number);
};
