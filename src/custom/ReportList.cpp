/*
 * A QTableWidget set up as a read-only list with single, full-row selection, whose cells hold only
 * plain texts. Callers pass whole rows as string lists and read texts back by row and column.
 * Sorting on a header click reads every row out, sorts the copies and writes them back with
 * SetRows. The cell items are therefore rebuilt rather than moved, and the selection is restored
 * by matching the selected row's texts.
 */
#include "custom/ReportList.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

TReportList::TReportList(const QStringList &headers, const QList<int> &widths, QWidget *parent)
    : QTableWidget(0, int(headers.size()), parent)
{
    setHorizontalHeaderLabels(headers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    // The row height follows the font, with a 6-pixel margin.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    int total = 0;
    // Columns beyond the shorter of the widths and headers keep Qt's default width. A width of 0
    // or less hides its column. Every width is added to total, so a hidden column adds its value
    // (0 in the usual case) to the minimum width.
    for (int c = 0; c < widths.size() && c < headers.size(); ++c) {
        total += widths[c];
        if (widths[c] > 0) setColumnWidth(c, widths[c]);
        else setColumnHidden(c, true);
    }
    // Every visible column fits without scrolling sideways.
    setMinimumWidth(total + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * frameWidth() + 4);
}

void TReportList::SetRows(const QList<QStringList> &rows)
{
    clearSelection();
    setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // value(c) gives an empty text for a missing entry, so a short row leaves its later cells
        // empty. Entries beyond columnCount are ignored.
        for (int c = 0; c < columnCount(); ++c) SetText(r, c, rows[r].value(c));
    }
}

QStringList TReportList::Row(int row) const
{
    QStringList texts;
    for (int c = 0; c < columnCount(); ++c) texts << Text(row, c);
    return texts;
}

QString TReportList::Text(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void TReportList::SetText(int row, int column, const QString &text)
{
    // Rows out of range are ignored. A cell's item is created on its first write.
    if (row < 0 || row >= rowCount()) return;
    QTableWidgetItem *it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, column, it);
    }
    it->setText(text);
}

int TReportList::SelectedRow() const
{
    const QList<QTableWidgetItem *> selected = selectedItems();
    // With whole-row selection, the first selected item always belongs to the one selected row.
    return selected.isEmpty() ? -1 : selected.constFirst()->row();
}

void TReportList::SelectRow(int row)
{
    if (row < 0 || row >= rowCount()) return;
    selectRow(row);
    int column = 0;
    while (column < columnCount() - 1 && isColumnHidden(column)) ++column;
    setCurrentCell(row, column);
    scrollToItem(item(row, column));
}

void TReportList::ColumnClick(int column, int *state)
{
    *state = std::abs(*state) == column + 1 ? -*state : column + 1;
    const int s = *state;
    const int selected = SelectedRow();
    QList<QStringList> rows;
    for (int r = 0; r < rowCount(); ++r) rows << Row(r);
    const QStringList selectedRow = selected >= 0 ? rows[selected] : QStringList();
    const int by = std::abs(s) - 1;
    // stable_sort keeps equal rows in their previous order. Column 0 compares its texts as
    // integers, so "010" sorts after "009". A negative state negates the result to give the
    // descending order.
    std::stable_sort(rows.begin(), rows.end(), [s, by](const QStringList &a, const QStringList &b) {
        int result = 0;
        if (by == 0) {
            const int na = a.value(0).toInt(), nb = b.value(0).toInt();
            result = na < nb ? -1 : (na > nb ? 1 : 0);
        } else {
            result = QString::localeAwareCompare(a.value(by), b.value(by));
        }
        return (s < 0 ? -result : result) < 0;
    });
    SetRows(rows);
    // The old selection is found again by its full texts. If two rows are identical, the first
    // match is selected. If no row matches, indexOf gives -1 and SelectRow ignores it.
    if (selected >= 0) SelectRow(int(rows.indexOf(selectedRow)));
}

int TReportList::DuplicateRow(int column) const
{
    for (int i = 0; i < rowCount(); ++i) {
        const QString text = Text(i, column);
        if (text.isEmpty()) continue;
        for (int j = i + 1; j < rowCount(); ++j) {
            // The comparison is exact and case-sensitive. Every pair of rows is compared, so the
            // cost grows with the square of the row count.
            if (Text(j, column) == text) return i;
        }
    }
    return -1;
}

QString TReportList::NumberText(int number)
{
    // For example, 7 gives "007". A width of 3 is only a minimum, so 1234 stays "1234".
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}
