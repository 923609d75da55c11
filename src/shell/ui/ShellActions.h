#pragma once
// The actions the main window's menus and toolbars use for the file list:
// the file commands (TShellFileAction and its sort family) and the view and
// selection commands (TListViewAction). Each action carries its caption and
// its hints (tool tip | status-bar text) and keeps its enabled or checked
// state by its rule; Update() applies the rule, and every action re-applies
// it when the focus moves, the clipboard changes, or its control's
// selection or folder changes. Whoever opens a menu that shows actions calls
// UpdateShellActions on the menu's owner first.
//
// Control: the control the action works on; when unset, the file list that
// has the focus (or contains it), else the first visible file list of the
// action's window.
//
// Threads: user-interface thread only.

#include "shell/ShellFileList.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellPopupMenu.h"

#include <QAction>
#include <QPointer>

class TShellListViewEx;

// Common base: the control, the target and the update triggers.
class TShellActionBase : public QAction
{
    Q_OBJECT
public:
    explicit TShellActionBase(QObject *parent = nullptr);

    QWidget *Control() const { return FControl; }
    void SetControl(QWidget *control);
    // The control the action works on now (nullptr when none).
    QWidget *Target() const;
    // Re-applies the enabled or checked rule against the target.
    void Update();
    // Runs the action on its target (what triggering does).
    void Execute();

protected:
    // Sets the "short|long" hint pair.
    void SetHints(const QString &hints);
    // Whether the widget is a control of the action's class.
    virtual bool HandlesTarget(QWidget *target) const = 0;
    virtual void UpdateTarget(QWidget *target) = 0;
    virtual void ExecuteTarget(QWidget *target) = 0;

private:
    void Watch(QWidget *control);
    QPointer<QWidget> FControl;
    QPointer<QWidget> FWatched; // the list whose signals trigger updates
};

// Works on a TShellListViewEx only.
class TShellFileAction : public TShellActionBase
{
    Q_OBJECT
public:
    using TShellActionBase::TShellActionBase;

protected:
    bool HandlesTarget(QWidget *target) const override;
    static TShellListViewEx *List(QWidget *target);
};

// The standard command actions: enabled by their rule, run
// TShellListViewEx::InvokeCommand.
class TShellFileCommandAction : public TShellFileAction
{
    Q_OBJECT
public:
    TShellFileCommandAction(TShInvokeCommand command, const QString &caption, const QString &hints,
                            QObject *parent = nullptr);
    TShInvokeCommand Command() const { return FCommand; }

protected:
    void UpdateTarget(QWidget *target) override;
    void ExecuteTarget(QWidget *target) override;

private:
    TShInvokeCommand FCommand;
};

class TShellFileCut : public TShellFileCommandAction
{
    Q_OBJECT
public:
    explicit TShellFileCut(QObject *parent = nullptr);
};
class TShellFileCopy : public TShellFileCommandAction
{
    Q_OBJECT
public:
    explicit TShellFileCopy(QObject *parent = nullptr);
};
class TShellFilePaste : public TShellFileCommandAction
{
    Q_OBJECT
public:
    explicit TShellFilePaste(QObject *parent = nullptr);
};
class TShellFileDelete : public TShellFileCommandAction
{
    Q_OBJECT
public:
    explicit TShellFileDelete(QObject *parent = nullptr);
};
class TShellFileProperty : public TShellFileCommandAction
{
    Q_OBJECT
public:
    explicit TShellFileProperty(QObject *parent = nullptr);
};

// Sorts the list by a column, ascending.
class TShellFileSortAction : public TShellFileAction
{
    Q_OBJECT
public:
    TShellFileSortAction(THeaderCaption column, const QString &caption, const QString &hints,
                         QObject *parent = nullptr);
    THeaderCaption Column() const { return FColumn; }

protected:
    void UpdateTarget(QWidget *target) override;
    void ExecuteTarget(QWidget *target) override;

private:
    THeaderCaption FColumn;
};

class TShellFileSortByName : public TShellFileSortAction
{
    Q_OBJECT
public:
    explicit TShellFileSortByName(QObject *parent = nullptr);
};
class TShellFileSortBySize : public TShellFileSortAction
{
    Q_OBJECT
public:
    explicit TShellFileSortBySize(QObject *parent = nullptr);
};
class TShellFileSortByType : public TShellFileSortAction
{
    Q_OBJECT
public:
    explicit TShellFileSortByType(QObject *parent = nullptr);
};
class TShellFileSortByLastWrite : public TShellFileSortAction
{
    Q_OBJECT
public:
    explicit TShellFileSortByLastWrite(QObject *parent = nullptr);
};

// Works on any list view: the file list, or another item view (whose
// selection it can change but which has no view styles).
class TListViewAction : public TShellActionBase
{
    Q_OBJECT
public:
    using TShellActionBase::TShellActionBase;

protected:
    bool HandlesTarget(QWidget *target) const override;
    // Enabled whenever a list is there to act on.
    void UpdateTarget(QWidget *) override { setEnabled(true); }
};

// Shows the list in one view style; checked while it does.
class TViewStyleAction : public TListViewAction
{
    Q_OBJECT
public:
    TViewStyleAction(TViewStyle style, const QString &caption, const QString &hints, QObject *parent = nullptr);
    TViewStyle Style() const { return FStyle; }

protected:
    void UpdateTarget(QWidget *target) override;
    void ExecuteTarget(QWidget *target) override;

private:
    TViewStyle FStyle;
};

class TLargeIcon : public TViewStyleAction
{
    Q_OBJECT
public:
    explicit TLargeIcon(QObject *parent = nullptr);
};
class TIconSmall : public TViewStyleAction
{
    Q_OBJECT
public:
    explicit TIconSmall(QObject *parent = nullptr);
};
class TListIcon : public TViewStyleAction
{
    Q_OBJECT
public:
    explicit TListIcon(QObject *parent = nullptr);
};
class TReportIcon : public TViewStyleAction
{
    Q_OBJECT
public:
    explicit TReportIcon(QObject *parent = nullptr);
};

// The next style: icons, small icons, list, details, icons again.
class TSwitchViewStyle : public TListViewAction
{
    Q_OBJECT
public:
    explicit TSwitchViewStyle(QObject *parent = nullptr);

protected:
    void ExecuteTarget(QWidget *target) override;
};

class TSelectAllItem : public TListViewAction
{
    Q_OBJECT
public:
    explicit TSelectAllItem(QObject *parent = nullptr);

protected:
    void ExecuteTarget(QWidget *target) override;
};

class TReverseSelectedItem : public TListViewAction
{
    Q_OBJECT
public:
    explicit TReverseSelectedItem(QObject *parent = nullptr);

protected:
    void ExecuteTarget(QWidget *target) override;
};

// Creates the action the main window names `name` ("ShellFileCut1",
// "LargeIcon1", ...): the class is the name without its trailing digit and
// a leading "T". nullptr for an unknown name.
TShellActionBase *CreateShellAction(const QString &name, QObject *parent);

// Re-applies the rules of the actions that are children of `owner`.
void UpdateShellActions(QObject *owner);
