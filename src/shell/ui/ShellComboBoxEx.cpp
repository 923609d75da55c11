#include "shell/ui/ShellComboBoxEx.h"

TShellComboItem::TShellComboItem(TShellComboBoxEx *owner, bool inserted, PItemIDList part, PItemIDList root,
                                 TShellComboItem *parent)
    : TShellDataItem(part), FOwner(owner), FParent(parent), FInserted(inserted), FOwnRootItemID(root)
{
}
TShellComboItem::~TShellComboItem() { FreeItemID(FOwnRootItemID); }
int TShellComboItem::GetLevel() const { return ItemIDLevel(FOwnRootItemID); }
PCItemIDList TShellComboItem::GetParentItemID() const { return TShellDataItem::GetParentItemID(); }

TShellComboList::~TShellComboList() { Clear(); }
TShellComboItem *TShellComboList::ComboItem(int index) const
{
    return index >= 0 && index < Count() ? FItems[size_t(index)] : nullptr;
}
int TShellComboList::IndexOf(const TShellComboItem *item) const { return -1; }
int TShellComboList::FirstChild(int index) const { return -1; }
int TShellComboList::NextSibling(int index) const { return -1; }
int TShellComboList::PrevSibling(int index) const { return -1; }
int TShellComboList::LastChild(int index) const { return -1; }
int TShellComboList::SubtreeEnd(int index) const { return Count(); }
void TShellComboList::Add(TShellComboItem *item) { FItems.push_back(item); }
int TShellComboList::InsertAsLastChild(int parent, TShellComboItem *item) { return -1; }
int TShellComboList::InsertBefore(int index, TShellComboItem *item) { return -1; }
void TShellComboList::Remove(int index) {}
void TShellComboList::RemoveChildren(int index) {}
void TShellComboList::RemoveInserted() {}
void TShellComboList::Clear()
{
    for (auto *item : FItems)
        delete item;
    FItems.clear();
}

TShellComboBoxEx::TShellComboBoxEx(QWidget *parent)
    : QComboBox(parent), FShellComboList(std::make_unique<TShellComboList>(this))
{
}
TShellComboBoxEx::~TShellComboBoxEx() = default;
void TShellComboBoxEx::InitData() {}
PCItemIDList TShellComboBoxEx::NameSpace() const { return nullptr; }
void TShellComboBoxEx::SetNameSpace(PCItemIDList absolute) {}
QString TShellComboBoxEx::Path() const { return {}; }
void TShellComboBoxEx::SetPath(const QString &path) {}
int TShellComboBoxEx::FindOrInsert(PCItemIDList absolute) { return -1; }
void TShellComboBoxEx::LoadSetting(const QString &section) {}
void TShellComboBoxEx::SaveSetting(const QString &section) {}
QString TShellComboBoxEx::OptionFile() const { return FOptionFile; }
int TShellComboBoxEx::RowHeight() const { return 18; }
void TShellComboBoxEx::PickRow(int row) {}
void TShellComboBoxEx::MergeChildren(int parentRow) {}
