// What a newcomer did with the real program under a real X server (Xvfb and openbox, on a
// display nobody uses), with the mouse of the X server itself (xdotool): the platform's own
// drag loop, which the offscreen window tests stand in for. Skips, saying why, when the X
// tools are not installed.

#include "SampleCatalog.h"
#include "TestSupport.h"
#include "XSession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Program = QStringLiteral(ZARIMBO_PROGRAM);
using XTest::waitFor;
using XTest::WaitMs;
using XTest::XSession;

// A process that is ended when the test is, passed or failed.
class EndedWithTheTest : public QProcess
{
public:
    ~EndedWithTheTest() override
    {
        kill();
        waitForFinished(WaitMs);
    }
};

QString at(QPoint point)
{
    return QString::number(point.x()) + QLatin1Char(' ') + QString::number(point.y());
}

// A menu whose first group holds the first three applications; it reads back whole.
QByteArray menuOfFirstGroup(std::initializer_list<int> apps)
{
    QByteArray items;
    for (int app : apps)
        items += AppIds[app].toLatin1() + ';';
    return "[2a58c0d6-05c6-45aa-8938-63059d41a4e9]\r\nItems = " + GroupIds[0].toLatin1() + ';' +
           GroupIds[1].toLatin1() + ';' + GroupIds[2].toLatin1() + ";\r\n[" +
           GroupIds[0].toLatin1() + "]\r\nItems = " + items + "\r\n[" + GroupIds[1].toLatin1() +
           "]\r\nItems = \r\n[" + GroupIds[2].toLatin1() + "]\r\nItems = \r\n";
}

} // namespace

class StrangerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entryDraggedWithinItsGroupIsBuilt();
    void redoKeyInTheTypeInDialog_data();
    void redoKeyInTheTypeInDialog();

private:
    // The program started in folder, and its main window, once it is active.
    QString startIn(QProcess &program, const QTemporaryDir &folder);
    bool marked(const QString &window) const;

    std::unique_ptr<XSession> m_x;
};

void StrangerTest::initTestCase()
{
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    m_x = std::make_unique<XSession>();
    QVERIFY2(m_x->start(), "Xvfb or openbox did not come up");
}

// The entry dragged with the mouse from the top of its group to below the rows moves there in
// what the build writes, not only in the list on the screen.
void StrangerTest::entryDraggedWithinItsGroupIsBuilt()
{
    QTemporaryDir folder;
    const QString menu = folder.filePath(QStringLiteral("UserMenuTree.txt"));
    QVERIFY(writeBytes(folder.filePath(QStringLiteral("KGroups.txt")), SampleGroups));
    QVERIFY(writeBytes(folder.filePath(QStringLiteral("KApps.txt")), SampleApps));
    QVERIFY(writeBytes(menu, menuOfFirstGroup({0, 1, 2})));

    EndedWithTheTest program;
    const QString window = startIn(program, folder);
    QVERIFY(!window.isEmpty());

    // The group's entries (Apps) lie at 384, 128 in the window, 145 × 281; rows are some
    // 13 pixels high. Pressed on the first row, let go well below the third.
    const QPoint corner = m_x->clientArea(window).topLeft();
    const QPoint first = corner + QPoint(384 + 30, 128 + 7);
    const QPoint below = corner + QPoint(384 + 30, 128 + 240);
    // A drag let go before the list has answered the platform's question where it may drop
    // is no drop: on a busy machine the drag is made again, with a longer rest before it is
    // let go, until the caption's mark says that the window has work to save.
    QElapsedTimer timer;
    timer.start();
    for (int attempt = 1; !marked(window) && timer.elapsed() < WaitMs; ++attempt) {
        QStringList drag = {QStringLiteral("mousemove"), at(first), QStringLiteral("mousedown"),
                            QStringLiteral("1")};
        for (int step = 1; step <= 10; ++step)
            drag << QStringLiteral("mousemove") << at(first + (below - first) * step / 10)
                 << QStringLiteral("sleep") << QStringLiteral("0.02");
        drag << QStringLiteral("sleep") << QString::number(0.1 * attempt)
             << QStringLiteral("mousemove") << at(below + QPoint(1, 0)) << QStringLiteral("mouseup")
             << QStringLiteral("1");
        m_x->tool(QStringLiteral("xdotool"), drag.join(QLatin1Char(' ')).split(QLatin1Char(' ')));
        QElapsedTimer answer;
        answer.start();
        while (!marked(window) && answer.elapsed() < 1000 * attempt)
            QTest::qWait(50);
    }
    QVERIFY2(marked(window), "the entry dragged is not moved in the groups");
    m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+b")});

    // The build is over once its reminder is up.
    QVERIFY(waitFor([&] { return !m_x->windows(QStringLiteral("^Zarimbo$")).isEmpty(); }));
    QCOMPARE(readBytes(menu), menuOfFirstGroup({1, 2, 0}));
}

QString StrangerTest::startIn(QProcess &program, const QTemporaryDir &folder)
{
    QProcessEnvironment env = m_x->environment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.start(Program, {});
    QStringList found;
    if (!waitFor([&] { return !(found = m_x->windows(QStringLiteral("^Zarimbo by"))).isEmpty(); }))
        return {};
    const QString window = found.first();
    if (!waitFor([&] {
            return m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})
                       .trimmed() == window;
        }))
        return {};
    return window;
}

// The caption's mark: the window has work to save.
bool StrangerTest::marked(const QString &window) const
{
    return m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window})
        .trimmed()
        .endsWith(QLatin1Char('*'));
}

void StrangerTest::redoKeyInTheTypeInDialog_data()
{
    QTest::addColumn<QString>("redo");
    // The window's boxes take both redo keys, whichever the desktop's own is; the dialog's
    // fields take the same.
    QTest::newRow("Ctrl+Shift+Z") << QStringLiteral("ctrl+shift+z");
    QTest::newRow("Ctrl+Y") << QStringLiteral("ctrl+y");
}

// An Id typed into the type-in dialog, taken back with Ctrl+Z and brought again with the
// redo key, is there for Enter: the record is appended, and the caption says so.
void StrangerTest::redoKeyInTheTypeInDialog()
{
    QFETCH(QString, redo);

    QTemporaryDir folder;
    QVERIFY(writeBytes(folder.filePath(QStringLiteral("KGroups.txt")), SampleGroups));
    QVERIFY(writeBytes(folder.filePath(QStringLiteral("KApps.txt")), SampleApps));
    EndedWithTheTest program;
    const QString window = startIn(program, folder);
    QVERIFY(!window.isEmpty());

    // The pool has the focus at start: Insert opens the dialog, titled "… — Zarimbo".
    m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Insert")});
    QVERIFY(waitFor([&] { return !m_x->windows(QStringLiteral(". Zarimbo$")).isEmpty(); }));
    m_x->tool(QStringLiteral("xdotool"),
              {QStringLiteral("type"), QStringLiteral("6f7a8b9c-0d1e-4f2a-8b3c-5d6e7f8a9b0c")});
    m_x->tool(QStringLiteral("xdotool"),
              {QStringLiteral("key"), QStringLiteral("ctrl+z"), redo, QStringLiteral("Return")});
    QVERIFY2(waitFor([&] { return marked(window); }), "the record is not appended");
}

QTEST_GUILESS_MAIN(StrangerTest)
#include "tst_stranger.moc"
