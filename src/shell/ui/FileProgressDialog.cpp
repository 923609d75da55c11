/*
 * Builds the progress window for a file job and keeps it current by polling. A 200 ms timer calls
 * UpdateProgress, which reads the job's progress snapshot into the labels, the bar and a time-left
 * estimate. The cancel button, Escape and the window's close box all lead to CancelJob, which asks
 * the job to stop and leaves the window open. The job is held through a QPointer, so if the job is
 * destroyed while the window lives, updates and cancelling do nothing.
 */
#include "shell/ui/FileProgressDialog.h"

#include "shell/FileOperation.h"
#include "util/PathText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmFileProgress::TfrmFileProgress(TFileJob *job, const QString &caption, QWidget *parent) : QDialog(parent), FJob(job)
{
    setObjectName(QStringLiteral("frmFileProgress"));
    setWindowTitle(caption);
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    lblAction = new QLabel(caption, this);
    lblCurrent = new QLabel(this);
    lblCurrent->setTextFormat(Qt::PlainText);
    lblCurrent->setWordWrap(true);
    lblItems = new QLabel(this);
    lblRemaining = new QLabel(this);
    barProgress = new QProgressBar(this);
    // The bar counts in thousandths, so the fraction done maps onto it with three digits: 0.4567
    // done gives 456.
    barProgress->setRange(0, 1000);
    barProgress->setAccessibleName(QStringLiteral("進行状況"));
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QLabel *l : {lblAction, lblCurrent, lblItems, lblRemaining}) layout->addWidget(l);
    layout->addWidget(barProgress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmFileProgress::CancelJob);
    FTimer = new QTimer(this);
    FTimer->setInterval(200);
    connect(FTimer, &QTimer::timeout, this, &TfrmFileProgress::UpdateProgress);
    FTimer->start();
    // Elapsed time is counted from the window's construction, and UpdateProgress divides it by the
    // fraction done for the time-left estimate.
    FClock.start();
    // Filled at once so the labels are not blank until the first 200 ms tick.
    UpdateProgress();
}

QString TfrmFileProgress::SizeText(qint64 bytes)
{
    // Negative counts show as zero. The text has one decimal place in the traditional 1024-based
    // format, so 1536 bytes gives 1.5 KB.
    return QLocale::system().formattedDataSize(qMax<qint64>(bytes, 0), 1, QLocale::DataSizeTraditionalFormat);
}

QString TfrmFileProgress::RemainingText(qint64 seconds)
{
    // A negative value means no estimate yet. Under a minute shows at least 1 second. Minutes, and
    // the minutes part of hours, are rounded to nearest: 90 s gives 2 minutes, and 3725 s gives 1
    // hour 2 minutes.
    if (seconds < 0) return QStringLiteral("残り時間を計算しています...");
    if (seconds < 60) return QStringLiteral("残り時間: 約 %1 秒").arg(qMax<qint64>(seconds, 1));
    if (seconds < 3600) return QStringLiteral("残り時間: 約 %1 分").arg((seconds + 30) / 60);
    return QStringLiteral("残り時間: 約 %1 時間 %2 分").arg(seconds / 3600).arg((seconds % 3600 + 30) / 60);
}

void TfrmFileProgress::UpdateProgress()
{
    // With the job destroyed, the QPointer is null and the window keeps its last texts.
    if (!FJob) return;
    const TFileProgress p = FJob->Progress();
    const QString current = DecodeFileName(p.current);
    lblCurrent->setText(current.isEmpty() ? QString() : QStringLiteral("%1").arg(current));
    if (p.counting) // no totals yet: what is done so far
        lblItems->setText(QStringLiteral("%1 個の項目 (%2)").arg(p.itemsDone).arg(SizeText(p.bytesDone)));
    else
        lblItems->setText(p.bytesTotal > 0 ? QStringLiteral("%1 / %2 個の項目 (%3 / %4)")
                                                 .arg(p.itemsDone)
                                                 .arg(p.itemsTotal)
                                                 .arg(SizeText(p.bytesDone), SizeText(p.bytesTotal))
                                           : QStringLiteral("%1 / %2 個の項目").arg(p.itemsDone).arg(p.itemsTotal));
    // Bytes tell the time best; operations without data go by items.
    const double done = p.counting         ? 0.0
                        : p.bytesTotal > 0 ? double(p.bytesDone) / double(p.bytesTotal)
                                           : (p.itemsTotal > 0 ? double(p.itemsDone) / double(p.itemsTotal) : 0.0);
    barProgress->setValue(int(qBound(0.0, done, 1.0) * 1000));
    const qint64 elapsed = FClock.elapsed();
    // Time left is elapsed × (1 − done) / done: 30 s elapsed at 0.25 done gives 30000 × 0.75 /
    // 0.25 / 1000 = 90 s. No estimate is made before 1 % is done and 1 s has passed, so early
    // ratios near zero never divide.
    lblRemaining->setText(done > 0.01 && elapsed > 1000 ? RemainingText(qint64(elapsed * (1 - done) / done / 1000))
                                                        : RemainingText(-1));
    // A job cancelled elsewhere, such as through CancelFileJobs, also greys the button.
    if (FJob->State() == TFileJobState::jsCancelled) btnCancel->setEnabled(false);
}

void TfrmFileProgress::CancelJob()
{
    // This only asks the job to stop. Escape can still reach here after the button is greyed, and
    // then simply calls Cancel again.
    if (FJob) FJob->Cancel();
    btnCancel->setEnabled(false);
    lblAction->setText(QStringLiteral("キャンセルしています..."));
}

void TfrmFileProgress::closeEvent(QCloseEvent *event)
{
    // Closing the window cancels; the window goes when the job has ended.
    CancelJob();
    event->ignore();
}

void TfrmFileProgress::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject and hide the dialog on Escape; here Escape only cancels, like the
    // button.
    if (event->key() == Qt::Key_Escape) {
        CancelJob();
        return;
    }
    QDialog::keyPressEvent(event);
}
