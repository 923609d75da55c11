/*
 * Builds the search window and drives one TFileSearch from it. Start, Enter in either field, or
 * StartSearch begin a walk and a 25 ms timer. The timer calls TakeResults, which moves the
 * worker's hits into lstResult and updates the status line until the worker is no longer running.
 * StopSearch cancels and takes what has arrived. Activating a row or pressing the open button
 * splits the stored full path and passes folder and name to OnOpen. Closing the window cancels the
 * walk.
 */
#include "search/FileSearchWindow.h"

#include "base/MsgBox.h"
#include "util/PathText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kPollMs = 25;
}

TFileSearchWindow::TFileSearchWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FileSearchWindow"));
    setWindowTitle(QStringLiteral("ファイルの検索"));
    // The window deletes itself on close, and its destructor cancels the walk.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 440);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cmbName = new QComboBox(this);
    cmbName->setObjectName(QStringLiteral("cmbName"));
    cmbName->setEditable(true);
    cmbName->setInsertPolicy(QComboBox::InsertAtTop);
    cmbName->setAccessibleName(QStringLiteral("名前"));
    edtFolder = new QLineEdit(this);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    edtFolder->setAccessibleName(QStringLiteral("場所"));
    form->addRow(QStringLiteral("名前(&N):"), cmbName);
    form->addRow(QStringLiteral("場所(&L):"), edtFolder);
    layout->addLayout(form);
    chkOtherFs = new QCheckBox(QStringLiteral("他のファイルシステムも検索する(&O)"), this);
    chkOtherFs->setObjectName(QStringLiteral("chkOtherFs"));
    layout->addWidget(chkOtherFs);
    auto *buttons = new QHBoxLayout;
    btnStart = new QPushButton(QStringLiteral("検索開始(&S)"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setDefault(true);
    btnStop = new QPushButton(QStringLiteral("中止(&C)"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    btnOpen = new QPushButton(QStringLiteral("タブで開く(&T)"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addStretch(1);
    buttons->addWidget(btnOpen);
    layout->addLayout(buttons);
    lstResult = new QTreeWidget(this);
    lstResult->setObjectName(QStringLiteral("lstResult"));
    lstResult->setAccessibleName(QStringLiteral("検索結果"));
    lstResult->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("フォルダ")});
    lstResult->setRootIsDecorated(false);
    lstResult->setUniformRowHeights(true);
    lstResult->header()->resizeSection(0, 220);
    layout->addWidget(lstResult, 1);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(lblStatus);

    FPoll = new QTimer(this);
    FPoll->setInterval(kPollMs);
    connect(FPoll, &QTimer::timeout, this, &TFileSearchWindow::TakeResults);
    // The click handler is the only place that reports a worker that failed to start.
    connect(btnStart, &QPushButton::clicked, this, [this] {
        if (!StartSearch())
            MsgBox(this, QMessageBox::Warning, QStringLiteral("ファイル検索ダイアログの起動に失敗しました"));
    });
    connect(btnStop, &QPushButton::clicked, this, &TFileSearchWindow::StopSearch);
    connect(btnOpen, &QPushButton::clicked, this, &TFileSearchWindow::OpenCurrent);
    connect(lstResult, &QTreeWidget::itemActivated, this, &TFileSearchWindow::OpenCurrent);
    // Enter in the name or folder field goes through the same click, including the failure
    // message.
    connect(cmbName->lineEdit(), &QLineEdit::returnPressed, btnStart, &QPushButton::click);
    connect(edtFolder, &QLineEdit::returnPressed, btnStart, &QPushButton::click);
    cmbName->setFocus();
}

TFileSearchWindow::~TFileSearchWindow()
{
    FSearch.Cancel();
}

void TFileSearchWindow::SetFolder(const QString &folder)
{
    edtFolder->setText(folder);
}

bool TFileSearchWindow::StartSearch()
{
    // A running walk is cancelled, and its remaining hits are drained before the list is cleared,
    // so none of them leak into the new results.
    StopSearch();
    TakeResults();
    lstResult->clear();
    TSearchOptions options;
    options.crossFileSystems = chkOtherFs->isChecked();
    QString folder = edtFolder->text().trimmed();
    // "~" alone and "~/..." are expanded to the home folder; a form such as "~user" is passed
    // through unchanged.
    if (folder.startsWith(QLatin1String("~/")) || folder == QLatin1String("~"))
        folder = QDir::homePath() + folder.mid(1);
    if (!FSearch.Start(EncodeFileName(folder), cmbName->currentText(), options)) return false;
    lblStatus->setText(QStringLiteral("検索しています..."));
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    FPoll->start();
    return true;
}

void TFileSearchWindow::StopSearch()
{
    // Does nothing once the worker has finished, so the finished status line is not overwritten.
    if (!FSearch.IsRunning()) return;
    FSearch.Cancel();
    FPoll->stop();
    TakeResults();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    // The count is of rows shown; hits the cancelled worker adds later are never taken, because
    // TakeResults returns early after a cancel.
    lblStatus->setText(QStringLiteral("中止しました。%1 個見つかりました").arg(lstResult->topLevelItemCount()));
}

bool TFileSearchWindow::IsSearching() const
{
    // A cancelled worker that is still unwinding counts as not searching.
    return FSearch.IsRunning() && !FSearch.WasCancelled();
}

int TFileSearchWindow::ResultCount() const
{
    return lstResult->topLevelItemCount();
}

QString TFileSearchWindow::ResultPath(int row) const
{
    QTreeWidgetItem *item = lstResult->topLevelItem(row);
    // Returns the full path kept in column 0's user data; a row out of range gives an empty
    // string.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void TFileSearchWindow::TakeResults()
{
    const QList<TSearchHit> hits = FSearch.Take();
    if (!hits.isEmpty()) {
        QList<QTreeWidgetItem *> items;
        items.reserve(hits.size());
        for (const TSearchHit &hit : hits) {
            const QString path = DecodeFileName(hit.path);
            // Splitting at the last slash turns "/etc/hosts" into name "hosts" and folder "/etc";
            // "/hosts" has its slash at 0, so the folder is "/".
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            auto *item =
                new QTreeWidgetItem({path.mid(slash + 1), slash <= 0 ? QStringLiteral("/") : path.left(slash)});
            item->setData(0, Qt::UserRole, path);
            item->setIcon(0, style()->standardIcon(hit.folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
            items.append(item);
        }
        // All rows of one poll are added in a single call.
        lstResult->addTopLevelItems(items);
    }
    // After a cancel, or when called with the timer stopped (from StartSearch or StopSearch), only
    // rows are added and the status and buttons are left as they are.
    if (FSearch.WasCancelled() || !FPoll->isActive()) return;
    if (FSearch.IsRunning()) {
        lblStatus->setText(QStringLiteral("検索しています... %1 個").arg(lstResult->topLevelItemCount()));
        return;
    }
    // Finished: the last hits were taken above, as the worker flushes
    // before it says it is done.
    const QList<TSearchHit> late = FSearch.Take();
    if (!late.isEmpty()) {
        FPoll->start();
        return;
    }
    FPoll->stop();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    // The worker could not open the start folder as a folder, so the typed folder text is reported
    // instead of a count.
    if (!FSearch.RootOpened()) lblStatus->setText(QStringLiteral("フォルダが見つかりません。：") + edtFolder->text());
    else lblStatus->setText(QStringLiteral("%1 個見つかりました").arg(lstResult->topLevelItemCount()));
}

void TFileSearchWindow::OpenCurrent()
{
    QTreeWidgetItem *item = lstResult->currentItem();
    // Without a current row or an OnOpen handler, activation does nothing.
    if (!item || !OnOpen) return;
    const QString path = item->data(0, Qt::UserRole).toString();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    OnOpen(slash <= 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1));
}

void TFileSearchWindow::closeEvent(QCloseEvent *event)
{
    // Only flags the worker to stop; the window does not wait for it.
    FSearch.Cancel();
    QWidget::closeEvent(event);
}
