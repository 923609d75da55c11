#pragma once
// The status bar of the file list and the texts the main window shows in it:
// panel 0 the object counts, panel 1 the sizes.
//
// Threads: user-interface thread only.

#include <QList>
#include <QStatusBar>

class QLabel;
class QProgressBar;

// "%d 個のオブジェクト" and "%d 個のオブジェクトを選択".
QString ObjectCountText(int count);
QString SelectedCountText(int count);
// The folder's size and the free space of its volume, both in bytes:
// "12KB （空ディスク領域 ： 3.50GB）".
QString FolderSizeText(qint64 totalBytes, qint64 freeBytes);
// The size of the selection: "1023バイト", "1KB", "1.5MB", ...
QString SelectionSizeText(qint64 bytes);

class TShellStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    // owner: the control whose width a long hint takes.
    explicit TShellStatusBar(QWidget *owner, QWidget *parent = nullptr);

    // Panels: text labels, left to right; the last one stretches.
    int PanelCount() const { return int(FPanels.size()); }
    void SetPanelCount(int count);
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);

    // Made on first request: at least two panels and a hidden progress bar
    // inside panel 0.
    QProgressBar *ProgressBar();
    // Shows a long hint over the panels; an empty text gives them back.
    void ShowHint(const QString &hint);
    bool HintShowing() const { return FHintShowing; }

Q_SIGNALS:
    // Mouse commands: a double click, a right or a middle button release.
    void doubleClicked();
    void buttonReleased(Qt::MouseButton button);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void UpdateHeight();
    void PlaceProgressBar();

    QWidget *FOwner;
    QList<QLabel *> FPanels;
    QList<int> FPanelWidths; // saved while a hint shows
    bool FHintShowing = false;
    QProgressBar *FProgressBar = nullptr;
    QLabel *FHintPanel = nullptr;
};
