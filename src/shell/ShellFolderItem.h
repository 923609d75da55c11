#pragma once
// The data of one folder-tree node: an item that keeps its absolute list as
// well as its relative one. The node itself belongs to the tree widget,
// which keeps a plain pointer to it in Owner.

#include "shell/ShellDataItem.h"

class TShellFolderItem : public TShellDataItem
{
public:
    // Takes ownership of both lists. For the desktop node both are the empty
    // list.
    TShellFolderItem(void *owner, PItemIDList part, PItemIDList root);

    // The tree node (not owned). Index is the node's position as told by the
    // tree (SetIndex), -1 without a node.
    void *Owner() const { return FOwner; }
    void SetOwner(void *owner) { FOwner = owner; }
    void SetIndex(int index) { FIndex = index; }

    int GetIndex() const override { return FOwner ? FIndex : -1; }
    int GetLevel() const override;
    PCItemIDList GetParentItemID() const override;
    PCItemIDList GetRootItemID() const override { return FRootItemID; }
    bool IsValid() const override { return FPartItemID && FRootItemID; }

protected:
    void ResetCache() override;

private:
    void *FOwner = nullptr;
    int FIndex = -1;
};
