#pragma once
// The filter list of the side pane (lstFilter, "フィルター"): conditions and
// folder paths the user keeps. A click applies the selected entry through
// OnApply; the pop-up menu mnuPoplstFilter adds, deletes, saves, loads and
// clears entries. filter.txt is read at creation and written by Save.
//
// Threads: user-interface thread only.

#include <QStringList>
#include <QWidget>

#include <functional>

class QListWidget;
class QMenu;
class QAction;

// The name a filter list is saved under: ".txt" added when it has no
// extension.
QString FilterFileNameWithExtension(const QString &chosen);

class TFilterListPane : public QWidget
{
    Q_OBJECT
public:
    // baseDir: where filter.txt lives and the file dialogs start.
    TFilterListPane(const QString &baseDir, QWidget *parent = nullptr);

    QListWidget *lstFilter = nullptr;
    QMenu *mnuPoplstFilter = nullptr;
    QAction *mnuFilterAdd = nullptr;
    QAction *mnuFilterDelete = nullptr;
    QAction *mnuFilterSave = nullptr;
    QAction *mnuFilterLoad = nullptr;
    QAction *mnuFilterAddLoad = nullptr;
    QAction *mnuFilterClear = nullptr;

    QStringList Entries() const;
    void SetEntries(const QStringList &entries);
    // The first selected entry's row, -1 for none.
    int SelectedRow() const;

    // mnuFilterAdd with the answer given: inserted before the selected entry,
    // else appended.
    void AddEntry(const QString &entry);
    void DeleteSelected();
    // filter.txt in the base folder; false when it could not be written.
    bool SaveFilterFile() const;
    QString FilterFile() const;

    // A click on an entry (the entry's text).
    std::function<void(const QString &entry)> OnApply;
    // The text the add prompt starts with (the clipboard's by default).
    std::function<QString()> PromptText;

private:
    void BuildMenu();
    void AskAndAdd();
    QString m_sBaseDir;
};
