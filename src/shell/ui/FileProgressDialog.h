#pragma once
// The progress window of a running file operation: what it does, the entry
// it works on, items and bytes done, the time left, and a cancel button.
// It follows the job by polling its progress (the job never waits for the
// window). Shown by RunFileJob only when the operation lasts more than a
// moment.
//
// Threads: user-interface thread only.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TFileJob;

class TfrmFileProgress : public QDialog
{
    Q_OBJECT
public:
    TfrmFileProgress(TFileJob *job, const QString &caption, QWidget *parent = nullptr);

    // Reads the job's progress into the labels (also called by the timer).
    void UpdateProgress();
    // "約 2 分" style texts of a number of seconds; the size text of bytes.
    static QString RemainingText(qint64 seconds);
    static QString SizeText(qint64 bytes);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CancelJob();

    QPointer<TFileJob> FJob;
    QLabel *lblAction;
    QLabel *lblCurrent;
    QLabel *lblItems;
    QLabel *lblRemaining;
    QProgressBar *barProgress;
    QPushButton *btnCancel;
    QTimer *FTimer;
    QElapsedTimer FClock;
};
