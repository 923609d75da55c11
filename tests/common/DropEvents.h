#pragma once
// Simulated drags for the widget tests: a drag that enters, moves and drops
// at a point, and an answer to the pop-up menu a drop opens.

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

// The next pop-up menu: its item texts go to *texts; the item whose text
// starts with choice is chosen (the menu is closed when there is none).
inline void AnswerNextMenu(const QString &choice, QStringList *texts)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, choice, texts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) return;
        timer->stop();
        timer->deleteLater();
        QAction *pick = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator()) continue;
            texts->append(a->text());
            if (!pick && a->text().startsWith(choice) && !choice.isEmpty()) pick = a;
        }
        if (!pick) {
            menu->close();
            return;
        }
        menu->setActiveAction(pick);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start(10);
}

// A drag move and a drop at a point of a widget; the drop's acceptance.
inline bool DropAt(QWidget *w, QPoint at, const QMimeData *data, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, keys);
    QApplication::sendEvent(w, &enter);
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, keys);
    QApplication::sendEvent(w, &move);
    QDropEvent drop(QPointF(at), offered, data, Qt::NoButton, keys);
    QApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}
