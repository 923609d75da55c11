/*
 * Formats the status texts and runs a status bar whose panels are QLabels added left to right, the
 * last one with stretch 1. A progress bar is made on request as a child of panel 0 and laid over
 * that panel again whenever the bar resizes, its font changes or a panel width is set. ShowHint
 * hides the panels, remembering their minimum widths, and shows one stretching hint label instead;
 * an empty hint restores the widths and deletes that label. Left double clicks and right or middle
 * button releases are passed on as signals.
 */
#include "shell/ui/ShellStatusBar.h"

#include "util/FormatFloat.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include <cfenv>
#include <cmath>

QString ObjectCountText(int count)
{
    return QStringLiteral("%1 個のオブジェクト").arg(count);
}

QString SelectedCountText(int count)
{
    return QStringLiteral("%1 個のオブジェクトを選択").arg(count);
}

// The total is rounded to whole kibibytes before its unit is chosen, the free space is not: 12800
// bytes gives 12.5, which rounds to even as 12, below 1024, so the KB pattern is used. The
// rounding mode set here stays in force for the thread after return.
QString FolderSizeText(qint64 totalBytes, qint64 freeBytes)
{
    // Rounded to the nearest kibibyte, halves to even.
    std::fesetround(FE_TONEAREST);
    const double total = std::nearbyint(double(totalBytes) / 1024.0);
    const double free = double(freeBytes) / 1024.0;
    QString totalText;
    if (total < 1024) totalText = FormatFloat(QStringLiteral("#,##0\"KB\""), total);
    else if (total >= 1048576) totalText = FormatFloat(QStringLiteral("###.##\"GB\""), total / 1048576);
    else totalText = FormatFloat(QStringLiteral("#,##0.00\"MB\""), total / 1024);
    QString freeText;
    // Free space uses strict comparisons, unlike the total: exactly 1024 KiB free still shows in
    // KB.
    if (free > 1048576) freeText = FormatFloat(QStringLiteral("#,##0.00\"GB\""), free / 1048576);
    else if (free > 1024) freeText = FormatFloat(QStringLiteral("#,##0.00\"MB\""), free / 1024);
    else freeText = FormatFloat(QStringLiteral("#,##0\"KB\""), free);
    return QStringLiteral("%1 （空ディスク領域 ： %2）").arg(totalText, freeText);
}

// Example: 1536 bytes is below 16384, so 1536 / 1024 = 1.5 goes through the two-decimal KB
// pattern; 20000 bytes falls to the one-decimal KB pattern; from 1 GiB on the GB pattern is used.
QString SelectionSizeText(qint64 bytes)
{
    const double s = double(bytes);
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral("バイト");
    if (bytes < 16384) return FormatFloat(QStringLiteral("###.##\"KB\""), s / 1024);
    if (bytes < 131072) return FormatFloat(QStringLiteral("###.#\"KB\""), s / 1024);
    if (bytes < 1048576) return FormatFloat(QStringLiteral("#,###\"KB\""), s / 1024);
    if (bytes < 1073741824) return FormatFloat(QStringLiteral("#,###.##\"MB\""), s / 1048576);
    return FormatFloat(QStringLiteral("###.##\"GB\""), s / 1073741824);
}

TShellStatusBar::TShellStatusBar(QWidget *owner, QWidget *parent) : QStatusBar(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("ShellStatusBar"));
    setSizeGripEnabled(true);
    UpdateHeight();
}

void TShellStatusBar::SetPanelCount(int count)
{
    // Negative counts become zero; surplus labels are deleted from the end and new ones are
    // appended.
    count = qMax(0, count);
    while (FPanels.size() > count) delete FPanels.takeLast();
    while (FPanels.size() < count) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(FPanels.size()));
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setMinimumWidth(0);
        label->setFrameShape(QFrame::NoFrame);
        label->setContentsMargins(4, 0, 4, 0);
        addWidget(label, 0);
        FPanels.append(label);
    }
    // Every panel is removed and added again in order, because addWidget appends and fixes the
    // stretch when adding; this is how the old last panel loses its stretch when panels are added.
    for (int i = 0; i < FPanels.size(); ++i) {
        // The last panel takes the rest of the bar.
        removeWidget(FPanels[i]);
        addWidget(FPanels[i], i == FPanels.size() - 1 ? 1 : 0);
        FPanels[i]->show();
    }
}

QString TShellStatusBar::PanelText(int index) const
{
    return index >= 0 && index < FPanels.size() ? FPanels[index]->text() : QString();
}

void TShellStatusBar::SetPanelText(int index, const QString &text)
{
    if (index < 0 || index >= FPanels.size()) return;
    FPanels[index]->setText(text);
    FPanels[index]->setAccessibleName(text);
}

int TShellStatusBar::PanelWidth(int index) const
{
    return index >= 0 && index < FPanels.size() ? FPanels[index]->minimumWidth() : 0;
}

void TShellStatusBar::SetPanelWidth(int index, int width)
{
    if (index < 0 || index >= FPanels.size()) return;
    FPanels[index]->setMinimumWidth(qMax(0, width));
    // Only the last panel keeps a mere minimum, so it can still take the rest of the bar; the
    // others get a fixed width.
    if (index < FPanels.size() - 1) FPanels[index]->setFixedWidth(qMax(0, width));
    PlaceProgressBar();
}

QProgressBar *TShellStatusBar::ProgressBar()
{
    if (FProgressBar) return FProgressBar;
    // The count only grows here; a larger count already set stays.
    if (FPanels.size() < 2) SetPanelCount(2);
    FProgressBar = new QProgressBar(FPanels[0]);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setTextVisible(false);
    FProgressBar->hide();
    PlaceProgressBar();
    return FProgressBar;
}

void TShellStatusBar::PlaceProgressBar()
{
    if (!FProgressBar || FPanels.isEmpty()) return;
    // Inset one pixel at the left and two at the top; width and height shrink by two, never below
    // zero.
    FProgressBar->setGeometry(1, 2, qMax(0, FPanels[0]->width() - 2), qMax(0, FPanels[0]->height() - 2));
}

void TShellStatusBar::ShowHint(const QString &hint)
{
    if (FPanels.isEmpty()) return;
    if (!hint.isEmpty()) {
        // Widths are saved only when a hint first appears, so a second hint does not record the
        // hidden panels' widths over them.
        if (!FHintShowing) {
            FPanelWidths.clear();
            for (QLabel *p : FPanels) {
                FPanelWidths.append(p->minimumWidth());
                p->hide();
            }
        }
        if (!FHintPanel) {
            FHintPanel = new QLabel(this);
            FHintPanel->setObjectName(QStringLiteral("HintPanel"));
            FHintPanel->setFrameShape(QFrame::NoFrame);
            addWidget(FHintPanel, 1);
        }
        FHintPanel->setText(hint);
        // The hint is at least as wide as the owner or the bar, whichever is narrower; without an
        // owner it has no minimum.
        FHintPanel->setMinimumWidth(FOwner ? qMin(FOwner->width(), width()) : 0);
        FHintPanel->show();
        FHintShowing = true;
    } else if (FHintShowing) {
        for (int i = 0; i < FPanels.size(); ++i) {
            FPanels[i]->setMinimumWidth(FPanelWidths.value(i));
            FPanels[i]->show();
        }
        if (FHintPanel) {
            removeWidget(FHintPanel);
            delete FHintPanel;
            FHintPanel = nullptr;
        }
        FHintShowing = false;
    }
}

void TShellStatusBar::UpdateHeight()
{
    // A point size above 9 gives the font's line height plus six pixels; 9 or below, or a font
    // sized in pixels (pointSizeF is then -1), gives 23.
    const int h = font().pointSizeF() > 9 ? QFontMetrics(font()).height() + 6 : 23;
    setMinimumHeight(h);
    PlaceProgressBar();
}

void TShellStatusBar::changeEvent(QEvent *event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::FontChange) UpdateHeight();
}

void TShellStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    PlaceProgressBar();
}

void TShellStatusBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    QStatusBar::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) Q_EMIT doubleClicked();
}

void TShellStatusBar::mouseReleaseEvent(QMouseEvent *event)
{
    QStatusBar::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton)
        Q_EMIT buttonReleased(event->button());
}
