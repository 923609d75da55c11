#pragma once
// The file search window ("ファイルの検索"): a condition with the find bar's
// wildcard rules, the folder to start from (the folder shown), whether to
// enter other file systems, and the results as they are found. A result
// opens in a tab with the file selected (OnOpen). Searching runs on a
// worker (TFileSearch); the window only takes its results.
//
// Threads: user-interface thread only.

#include "search/FileSearch.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

class TFileSearchWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TFileSearchWindow(QWidget *parent = nullptr);
    ~TFileSearchWindow() override;

    QComboBox *cmbName = nullptr;
    QLineEdit *edtFolder = nullptr;
    QCheckBox *chkOtherFs = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *btnOpen = nullptr;
    QTreeWidget *lstResult = nullptr;
    QLabel *lblStatus = nullptr;

    void SetFolder(const QString &folder);
    // Starts a search with the window's fields; false when the worker could
    // not be started.
    bool StartSearch();
    void StopSearch();
    bool IsSearching() const;
    int ResultCount() const;
    QString ResultPath(int row) const;

    // A result to show: its folder in a tab, the entry selected.
    std::function<void(const QString &folder, const QString &name)> OnOpen;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void TakeResults();
    void OpenCurrent();

    TFileSearch FSearch;
    QTimer *FPoll = nullptr;
};
