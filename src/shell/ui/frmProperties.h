#pragma once
// The properties window of one or more entries: name, type, location, size
// (folders summed on a worker thread while the window is open), link
// target, times, owner and the permission bits, which can be changed where
// the user may (one entry of the user's own, or any entry for root).
//
// Threads: user-interface thread only; the size sum runs on its own thread
// and reports back through the window's TOwnerLink.

#include <QByteArray>
#include <QDialog>
#include <QList>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QThread;
class TOwnerLink;

class TfrmProperties : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProperties(const QList<QByteArray> &paths, QWidget *parent = nullptr);
    ~TfrmProperties() override;

    // Shows the window for the paths (not modal; it deletes itself on close).
    static TfrmProperties *ShowFor(const QList<QByteArray> &paths, QWidget *parent = nullptr);

    // Writes the permission boxes to the entry; false (with a message) on failure.
    bool ApplyPermissions();
    // The text of the size row ("1.5 KB (1,536 バイト)").
    static QString SizeWithBytes(qint64 bytes);
    QString SizeText() const;
    bool Summing() const { return FSumming; }

private:
    void StartSum();
    void SumProgress(qint64 files, qint64 folders, qint64 bytes, bool done);

    QList<QByteArray> FPaths;
    QLabel *lblSize = nullptr;
    QLabel *lblContents = nullptr;
    QList<QCheckBox *> FModeBoxes; // owner rwx, group rwx, others rwx
    unsigned FMode = 0;
    bool FCanChange = false;
    bool FSumming = false;
    std::atomic_bool FStop{false};
    QThread *FWorker = nullptr;
    std::shared_ptr<TOwnerLink> FLink; // the size sum's way back
};
