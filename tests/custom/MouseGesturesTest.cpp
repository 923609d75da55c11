#include "custom/TTKMouseGestures.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "util/TextFile.h"

namespace {

// A recognizer on a clock the test moves by hand.
struct Recognizer
{
    quint32 now = 1000;
    QObject window; // stands for the widget a gesture begins on
    TTTKMouseGestures mg;
    Recognizer()
    {
        mg.TickCount = [this] { return now; };
    }

    // Begins at the origin, moves through the points (a number alone is a
    // pause in milliseconds) and returns the string taken at the end.
    QString Stroke(std::initializer_list<QPoint> points)
    {
        mg.BeginGesture(QPoint(0, 0), &window);
        for (const QPoint &p : points) mg.TrackMove(p);
        return mg.EndGesture();
    }
    void Pause(quint32 ms)
    {
        now += ms;
        mg.StopTick();
    }
};

} // namespace

TEST(MouseGestureSteps, StrokesBecomeArrows)
{
    struct Case
    {
        const char *what;
        std::vector<QPoint> moves;
        const char *gesture;
    };
    const Case cases[] = {
        {"right 100 in one move", {{100, 0}}, "→"},
        {"right 100 in steps of 10",
         {{10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}, {90, 0}, {100, 0}},
         "→"},
        {"45 right and 45 down at once", {{45, 45}}, "→"},
        {"a diagonal is read horizontally", {{30, 30}, {60, 60}, {90, 90}, {120, 120}}, "→"},
        {"down then right", {{0, 50}, {50, 50}}, "↓→"},
        {"left then up", {{-40, 0}, {-40, -40}}, "←↑"},
        {"right then back left", {{40, 0}, {0, 0}}, "→←"},
        {"up, down, up", {{0, -40}, {0, 0}, {0, -40}}, "↑↓↑"},
        {"shorter than one step", {{39, 0}, {0, 39}, {-39, 0}, {0, -39}}, ""},
        {"no movement", {}, ""},
    };
    for (const Case &c : cases) {
        Recognizer r;
        r.mg.BeginGesture(QPoint(0, 0), &r.window);
        for (const QPoint &p : c.moves) r.mg.TrackMove(p);
        EXPECT_EQ(r.mg.EndGesture(), QString::fromUtf8(c.gesture)) << c.what;
        EXPECT_FALSE(r.mg.GestureMode());
    }
}

TEST(MouseGestureSteps, APauseLetsTheSameDirectionRepeat)
{
    Recognizer r;
    r.mg.BeginGesture(QPoint(0, 0), &r.window);
    r.mg.TrackMove(QPoint(50, 0));
    r.Pause(799);
    r.mg.TrackMove(QPoint(100, 0));
    EXPECT_EQ(r.mg.GestureString(), "→"); // too short a pause
    r.Pause(800);                         // 800 ms after the last step
    EXPECT_FALSE(r.mg.GestureStopMode());
    r.mg.TrackMove(QPoint(150, 0));
    EXPECT_EQ(r.mg.GestureString(), "→→");
    EXPECT_TRUE(r.mg.GestureStopMode());
    // A custom length and pause.
    r.mg.EndGesture();
    r.mg.SetGestureLength(10);
    r.mg.SetGestureStopRecognitionLength(100);
    r.mg.BeginGesture(QPoint(0, 0), &r.window);
    r.mg.TrackMove(QPoint(0, 10));
    r.Pause(100);
    r.mg.TrackMove(QPoint(0, 20));
    EXPECT_EQ(r.mg.EndGesture(), "↓↓");
}

TEST(MouseGestureSteps, BindingsCaptionsAndExecution)
{
    Recognizer r;
    QAction close("タブを閉じる(&C)"), refresh("最新の状態に更新(&R)"), disabled("無効");
    disabled.setEnabled(false);
    int closes = 0, refreshes = 0, disables = 0;
    QObject::connect(&close, &QAction::triggered, [&] { ++closes; });
    QObject::connect(&refresh, &QAction::triggered, [&] { ++refreshes; });
    QObject::connect(&disabled, &QAction::triggered, [&] { ++disables; });
    r.mg.AddGesture("↓→", &close);
    r.mg.AddGesture("↓→", &refresh); // a hand-edited duplicate: the first wins
    r.mg.AddGesture("↑", &disabled);
    auto *gone = new QAction("gone");
    r.mg.AddGesture("←", gone);
    delete gone;

    QStringList progress;
    int ends = 0, execs = 0;
    r.mg.OnGestureProgress = [&](TTTKMouseGestures *, const QString &g, const QString &caption) {
        progress << g + ":" + caption;
    };
    r.mg.OnGestureEnd = [&](TTTKMouseGestures *) { ++ends; };
    r.mg.OnGestureExec = [&](TTTKMouseGestures *) { ++execs; };

    EXPECT_EQ(r.Stroke({{0, 50}, {50, 50}}), "↓→");
    EXPECT_EQ(progress, QStringList({"↓:", "↓→:タブを閉じる(&C)"}));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(execs, 1);

    EXPECT_EQ(r.Stroke({{0, -50}}), "↑"); // disabled item: nothing runs
    EXPECT_EQ(r.Stroke({{-50, 0}}), "←"); // item gone
    EXPECT_EQ(r.Stroke({{50, 0}}), "→");  // unbound
    EXPECT_EQ(disables, 0);
    EXPECT_EQ(execs, 1);
    EXPECT_EQ(r.mg.GestureCaption("←"), "");
    EXPECT_EQ(r.mg.GestureCaption("↓→"), "タブを閉じる(&C)");

    // Disabled recognizer: strokes are still read, nothing runs or reports.
    r.mg.SetEnabled(false);
    progress.clear();
    EXPECT_EQ(r.Stroke({{0, 50}, {50, 50}}), "↓→");
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(r.mg.GestureCaption("↓→"), "");
    r.mg.SetEnabled(true);

    r.mg.ClearGesture();
    EXPECT_EQ(r.Stroke({{0, 50}, {50, 50}}), "↓→");
    EXPECT_EQ(closes, 1);
}

TEST(MouseGestureSteps, StartHandlerAndMissingWindow)
{
    Recognizer r;
    int starts = 0;
    r.mg.OnGestureStart = [&](TTTKMouseGestures *, bool &cancel) {
        ++starts;
        cancel = true;
    };
    EXPECT_EQ(r.Stroke({{100, 0}}), ""); // cancelled: no gesture at all
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(r.mg.Capture());

    // Without a window the start event is not raised; the stroke is read.
    r.mg.BeginGesture(QPoint(0, 0), nullptr);
    r.mg.TrackMove(QPoint(0, 60));
    EXPECT_EQ(r.mg.EndGesture(), "↓");
    EXPECT_EQ(starts, 1);

    // Moves and releases with no gesture in progress do nothing.
    r.mg.TrackMove(QPoint(500, 500));
    EXPECT_EQ(r.mg.EndGesture(), "");
}

TEST(MouseGestureFile, LinesWithExactlyTwoFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mouseg.ini");
    EXPECT_TRUE(ReadMouseGestureFile(path).isEmpty()); // missing
    ASSERT_TRUE(WriteTextFile(path, QStringLiteral("mnuTabClose|↓→\r\nbroken\r\na|b|c\r\n|↑\r\nmnuShowRefresh|←\r\n"
                                                   "mnuTabNew|\r\n\r\n")));
    const QList<TGestureLine> lines = ReadMouseGestureFile(path);
    QStringList got;
    for (const TGestureLine &l : lines) got << l.name + "=" + l.gesture;
    EXPECT_EQ(got, QStringList({"mnuTabClose=↓→", "=↑", "mnuShowRefresh=←"}));

    ASSERT_TRUE(WriteMouseGestureFile(path, {{"mnuTabNew", "↑↓"}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), EncodeTextBytes(QStringLiteral("mnuTabNew|↑↓\r\n")));
}

namespace {

// A widget that counts what reaches it.
class Target : public QWidget
{
public:
    int menus = 0, releases = 0, presses = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *) override { ++menus; }
    void mousePressEvent(QMouseEvent *e) override { presses += e->button() == Qt::RightButton; }
    void mouseReleaseEvent(QMouseEvent *e) override { releases += e->button() == Qt::RightButton; }
};

} // namespace

TEST(MouseGestureHook, ContextMenuWaitsForTheRelease)
{
    QWidget window;
    window.resize(400, 400);
    auto *target = new Target;
    target->setParent(&window);
    target->setGeometry(0, 0, 400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    TTTKMouseGestures mg(&window);
    mg.GestureComponents = {"target-class-unused", QString::fromLatin1(target->metaObject()->className())};
    mg.GestureWindow = &window;
    QAction close("close");
    int closes = 0;
    QObject::connect(&close, &QAction::triggered, [&] { ++closes; });
    mg.AddGesture("↓→", &close);
    mg.StartHook();

    // Events take the way real ones take: through the window.
    QWindow *w = window.windowHandle();
    ASSERT_NE(w, nullptr);

    // A right click without movement: the menu opens after the release.
    QTest::mousePress(w, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(target->menus, 0);
    EXPECT_TRUE(mg.GestureMode());
    QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(100, 100));
    QTest::qWait(50);
    EXPECT_EQ(target->menus, 1);
    EXPECT_EQ(target->releases, 1);
    EXPECT_EQ(closes, 0);

    // A stroke: no menu, the release never reaches the widget, the command runs.
    QTest::mousePress(w, Qt::RightButton, {}, QPoint(100, 100));
    QTest::mouseMove(w, QPoint(100, 150));
    QTest::mouseMove(w, QPoint(150, 150));
    EXPECT_EQ(mg.GestureString(), "↓→");
    QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(150, 150));
    QTest::qWait(50);
    EXPECT_EQ(target->menus, 1);
    EXPECT_EQ(target->releases, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(target->presses, 2);

    // The next plain click behaves normally again.
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(20, 20));
    QTest::qWait(50);
    EXPECT_EQ(target->menus, 2);
    EXPECT_EQ(target->releases, 2);

    // A release lost to another program: the next plain move drops the stroke.
    QTest::mousePress(w, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_TRUE(mg.GestureMode());
    QMouseEvent lostMove(QEvent::MouseMove, QPointF(100, 200), w->mapToGlobal(QPointF(100, 200)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &lostMove);
    EXPECT_FALSE(mg.GestureMode());
    EXPECT_EQ(mg.GestureString(), "");
    QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(100, 200));
    QTest::qWait(50);
    const int menusBefore = target->menus;

    // Over a class that is not allowed no gesture starts.
    mg.GestureComponents = {"QLabel"};
    QTest::mousePress(w, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_FALSE(mg.GestureMode());
    EXPECT_EQ(target->menus, menusBefore + 1);
    QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(100, 100));
}
