#pragma once
// The data of one folder-tree node: an item that keeps its absolute list as
// well as its relative one. The node itself belongs to the tree widget; the
// item knows it through the small TShellFolderNode interface, so this layer
// stays free of widgets.

#include "shell/ShellDataItem.h"

// What a tree node offers the item it carries. User-interface thread only.
class TShellFolderNode
{
public:
    virtual ~TShellFolderNode() = default;
    // Whether the node shows an expand button.
    virtual void SetHasChildren(bool hasChildren) = 0;
    // Overlay drawn over the node's icon (OverlayIndexOf: -1 none).
    virtual void SetOverlayIndex(int overlay) = 0;
    // The node's position among all nodes of its tree, -1 when unknown.
    virtual int AbsoluteIndex() const = 0;
};

class TShellFolderItem : public TShellDataItem
{
public:
    // Takes ownership of both lists. For the desktop node both are the empty
    // list. folder, when given, is the containing folder (shared).
    TShellFolderItem(TShellFolderNode *owner, PItemIDList part, PItemIDList root, PShellFolder folder = {});

    TShellFolderNode *Owner() const { return FOwner; }
    // Stores the node and gives it its has-children mark (iaHasSubFolder)
    // and overlay. Uses what PrefetchNodeAttributes found when it ran;
    // otherwise asks the folder, which may read the disk.
    void SetOwner(TShellFolderNode *owner);

    // Asks the folder for the node's attributes (whether the folder has
    // sub-folders, share and link) and the caption, and keeps them for
    // SetOwner. Reads the disk: call it on a worker before the item is
    // handed to the interface thread.
    void PrefetchNodeAttributes();
    // Takes the prefetched answers of another item of the same entry (a
    // fresher listing of it).
    void TakeNodeAttributes(const TShellFolderItem &fresher);
    bool NodeAttributesKnown() const { return FNodeAttributesKnown; }
    // The attributes a node shows (iaHasSubFolder, iaShare, iaLink) and
    // whether it may be renamed, as prefetched or last asked.
    static constexpr quint32 NodeAttributeMask = iaHasSubFolder | iaShare | iaLink | iaCanRename;
    quint32 NodeAttributes() const { return FNodeAttributes; }

    // Replaces the caption shown (a volume's label after a medium came) and
    // forgets the icons, which are looked up again.
    void SetCaption(const QString &caption);
    void ResetImages();

    int GetIndex() const override { return FOwner ? FOwner->AbsoluteIndex() : -1; }
    int GetLevel() const override;
    PCItemIDList GetParentItemID() const override;
    PCItemIDList GetRootItemID() const override { return FRootItemID; }
    bool IsValid() const override { return FPartItemID && FRootItemID; }

protected:
    void ResetCache() override;

private:
    TShellFolderNode *FOwner = nullptr;
    quint32 FNodeAttributes = 0;
    bool FNodeAttributesKnown = false;
};
