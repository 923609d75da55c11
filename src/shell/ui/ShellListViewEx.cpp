#include "shell/ui/ShellListViewEx.h"

#include <QItemSelectionModel>
#include <QStackedLayout>

QString AttributeLetters(quint32 attributes)
{
    QString s;
    if (attributes & 0x1) s += u'R';
    if (attributes & 0x2) s += u'H';
    if (attributes & 0x4) s += u'S';
    if (attributes & 0x20) s += u'A';
    if (attributes & 0x2000) s += u'N';
    return s;
}

TShellListViewEx::TShellListViewEx(QWidget *parent) : QWidget(parent)
{
    FShellFileList = new TShellFileList(this, false, this);
}

TShellListViewEx::~TShellListViewEx()
{
    delete FShellFileList;
    FShellFileList = nullptr;
}

PCItemIDList TShellListViewEx::NameSpace() const { return FShellFileList->RootItemID(); }
void TShellListViewEx::SetNameSpace(PCItemIDList absolute) { FShellFileList->Navigate(absolute); }
QString TShellListViewEx::Path() const { return FShellFileList->Path(); }
void TShellListViewEx::SetPath(const QString &path) {}
void TShellListViewEx::RefreshFiles() { FShellFileList->Refill(); }
TShellTreeViewEx *TShellListViewEx::ShellTreeView() const { return FShellTreeView; }
void TShellListViewEx::SetShellTreeView(TShellTreeViewEx *tree) { FShellTreeView = tree; }
void TShellListViewEx::SetIncludeHidden(bool value) { FIncludeHidden = value; }
void TShellListViewEx::SetShVirtuaItems(TShVirtuaItems value) { FShVirtuaItems = value; }
bool TShellListViewEx::OldSort() const { return FShellFileList->OldSort(); }
void TShellListViewEx::SetOldSort(bool value) { FShellFileList->SetOldSort(value); }
void TShellListViewEx::SetViewStyle(TViewStyle style) { FViewStyle = style; }
void TShellListViewEx::SetGridLines(bool value) { FGridLines = value; }
void TShellListViewEx::SetHotTrack(bool value) { FHotTrack = value; }
void TShellListViewEx::SetRowSelect(bool value) { FRowSelect = value; }
void TShellListViewEx::SetAttributesImage(const TAttributesImage &value) { FAttributesImage.Assign(value); }
void TShellListViewEx::SetShellPopupMenu(QMenu *menu) { FShellPopupMenu = menu; }
bool TShellListViewEx::IsBusy() const { return FShellFileList->IsBusy(); }
void TShellListViewEx::CancelRefill() { FShellFileList->CancelRefill(); }
void TShellListViewEx::Sort(THeaderCaption sortType, bool ascending) {}
void TShellListViewEx::ColumnClick(int column) {}
QString TShellListViewEx::HeaderText(int column) const { return HeaderCaptionText(column); }
void TShellListViewEx::AutoFitColumns() {}
void TShellListViewEx::SuspendChangeNotify() { FShellFileList->StopWatchers(); }
void TShellListViewEx::ResumeChangeNotify() { FShellFileList->StartWatchers(); }
void TShellListViewEx::BeginUpDate() { ++FUpdateCount; }
void TShellListViewEx::EndUpDate() { FUpdateCount = qMax(0, FUpdateCount - 1); }
int TShellListViewEx::SelCount() const { return 0; }
void TShellListViewEx::LoadSetting(const QString &section) {}
void TShellListViewEx::SaveSetting(const QString &section) {}
QString TShellListViewEx::OptionFile() const { return FOptionFile; }
int TShellListViewEx::FindCaption(const QString &text, int start, bool partial, bool wrap) const { return -1; }
QStringList TShellListViewEx::RowTexts(int row) const { return {}; }
void TShellListViewEx::ActivateRow(int row, Qt::KeyboardModifiers shift, QPoint at) {}
bool TShellListViewEx::EditFocused() { return false; }
bool TShellListViewEx::RenameRow(int row, const QString &newName) { return false; }
void TShellListViewEx::ShowPopupMenu(QPoint globalPos) {}
QAbstractItemView *TShellListViewEx::ItemView() const { return nullptr; }
void TShellListViewEx::SetRowCount(int count) {}
int TShellListViewEx::FocusedRow() const { return -1; }
void TShellListViewEx::SetFocusedRow(int row) {}
void TShellListViewEx::ScrollToRow(int row) {}
bool TShellListViewEx::IsRowSelected(int row) const { return false; }
void TShellListViewEx::SetRowSelected(int row, bool selected) {}
void TShellListViewEx::SetAllRowsSelected(bool selected) {}
QList<int> TShellListViewEx::SelectedRows(int rowCount) const { return {}; }
void TShellListViewEx::Repaint() {}
int TShellListViewEx::ColumnCount() const { return 0; }
QList<int> TShellListViewEx::ColumnOrder() const { return {}; }
int TShellListViewEx::ColumnWidth(int column) const { return 0; }
int TShellListViewEx::ViewWidth() const { return width(); }
void TShellListViewEx::RebuildColumns(const QList<TListColumn> &columns, const QList<int> &order) {}
void TShellListViewEx::ShFilter(TShellFileItem *item, bool &accept) {}
void TShellListViewEx::ShListChange() {}
void TShellListViewEx::ShFolderGone() {}
void TShellListViewEx::showEvent(QShowEvent *event) { QWidget::showEvent(event); }
void TShellListViewEx::changeEvent(QEvent *event) { QWidget::changeEvent(event); }
