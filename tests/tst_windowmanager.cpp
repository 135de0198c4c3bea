// The program under a real X server with a window manager (Xvfb and openbox, started here
// on a display nobody uses): where its frame lands on a small screen, and one window a
// folder. The offscreen platform of the other window tests has no frame and no other
// program's windows. Skips, saying why, when the X tools are not installed.

#include "CatalogFixtures.h"
#include "TestSupport.h"
#include "XSession.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Program = QStringLiteral(ZARIMBO_PROGRAM);
using XTest::waitFor;
using XTest::WaitMs;

// The X session, with what these tests read of the window manager's windows.
class XSession : public XTest::XSession
{
public:
    // The numbers of a property, in order.
    QList<int> numbers(const QString &text) const
    {
        QList<int> values;
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals < 0)
            return values;
        for (const QString &part : text.mid(equals + 1).split(QLatin1Char(','))) {
            bool ok = false;
            const int value = part.trimmed().toInt(&ok, 0);
            if (ok)
                values << value;
        }
        return values;
    }

    // The top-level windows the window manager manages, as hexadecimal ids.
    QStringList clients() const
    {
        QStringList ids;
        const QString list = root(QStringLiteral("_NET_CLIENT_LIST"));
        static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
        for (const QRegularExpressionMatch &match : id.globalMatch(list))
            ids << match.captured();
        return ids;
    }
    // The caption, from its UTF-8 bytes: xprop prints a text as the locale's characters, or
    // as octal escapes where the locale cannot show them, but bytes in one way everywhere.
    QString captionOf(const QString &window) const
    {
        const QString name = QStringLiteral("_NET_WM_NAME");
        QByteArray bytes;
        for (const int byte : numbers(
                 tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("-f"),
                                                name, QStringLiteral("8x"), name})))
            bytes += char(byte);
        return QString::fromUtf8(bytes);
    }
    qint64 pidOf(const QString &window) const
    {
        const QList<int> values = numbers(property(window, QStringLiteral("_NET_WM_PID")));
        return values.isEmpty() ? -1 : values.first();
    }
    // The managed windows of a process.
    QStringList windowsOf(qint64 pid) const
    {
        QStringList found;
        for (const QString &window : clients())
            if (pidOf(window) == pid)
                found << window;
        return found;
    }
    QString activeWindow() const
    {
        static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
        return id.match(root(QStringLiteral("_NET_ACTIVE_WINDOW"))).captured();
    }
};

// A folder with both catalogs.
std::unique_ptr<QTemporaryDir> catalogFolder(const QString &name)
{
    auto base = std::make_unique<QTemporaryDir>();
    if (!QDir(base->path()).mkdir(name))
        return nullptr;
    const QString folder = base->path() + QLatin1Char('/') + name;
    if (!writeBytes(folder + QStringLiteral("/KGroups.txt"), record(1, "Games")) ||
        !writeBytes(folder + QStringLiteral("/KApps.txt"), record(11, "Chess")))
        return nullptr;
    return base;
}

} // namespace

class TestWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void frameOnTheScreen_data();
    void frameOnTheScreen();
    void oneWindowAFolder();
    void farCornerWithinReach();

private:
    // Starts the program in folder; it is ended when the test ends.
    QProcess *start(const QString &folder, const QString &scale = QString())
    {
        auto *process = new QProcess(this);
        QProcessEnvironment env = m_x->environment();
        if (!scale.isEmpty())
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(folder);
        process->start(Program, {});
        m_started << process;
        return process;
    }
    // The one managed window of a running process, once it is shown; empty if none came.
    QString windowOf(QProcess *process)
    {
        QStringList windows;
        waitFor([&] {
            windows = m_x->windowsOf(process->processId());
            return !windows.isEmpty();
        });
        return windows.size() == 1 ? windows.first() : QString();
    }

    std::unique_ptr<XSession> m_x;
    QList<QProcess *> m_started;
};

void TestWindowManager::initTestCase()
{
    for (const char *tool : {"Xvfb", "openbox", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (Debian packages xvfb, openbox, "
                                            "x11-utils)")
                                 .arg(QLatin1String(tool))));
    QVERIFY2(QFileInfo(Program).isExecutable(),
             qPrintable(Program + QStringLiteral(" is not built")));
    m_x = std::make_unique<XSession>();
    QVERIFY2(m_x->start(), qPrintable(m_x->problem));
}

void TestWindowManager::cleanup()
{
    for (QProcess *process : std::as_const(m_started)) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
        delete process;
    }
    m_started.clear();
}

void TestWindowManager::frameOnTheScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("slack"); // device pixels lost to rounding at a fractional scale

    QTest::newRow("scale 1: at its place") << QStringLiteral("1") << true << 0;
    // 806x722 pixels: with its frame, the window just fits the screen's height.
    QTest::newRow("scale 1.5: just fits") << QStringLiteral("1.5") << true << 1;
    // 1074x962 pixels would not fit a 1024x768 screen: the window takes the size that does,
    // and scrolls. A border of one pixel is half a pixel of the window's own: its place and
    // size may round to one.
    QTest::newRow("scale 2: made to fit") << QStringLiteral("2") << true << 1;
}

// The title bar, and the whole frame when it fits, on the screen's available area, once the
// window manager has framed the window.
void TestWindowManager::frameOnTheScreen()
{
    QFETCH(QString, scale);
    QFETCH(bool, fits);
    QFETCH(int, slack);

    const auto folder = catalogFolder(QStringLiteral("Меню"));
    QVERIFY(folder);
    QProcess *program = start(folder->path() + QStringLiteral("/Меню"), scale);
    const QString window = windowOf(program);
    QVERIFY2(!window.isEmpty(), "the program showed no window, or more than one");

    const QList<int> area = m_x->numbers(m_x->root(QStringLiteral("_NET_WORKAREA")));
    QVERIFY(area.size() >= 4);
    const QRect available(area[0], area[1], area[2], area[3]);
    QString seen;
    const bool placed = waitFor([&] {
        const QList<int> extents =
            m_x->numbers(m_x->property(window, QStringLiteral("_NET_FRAME_EXTENTS")));
        if (extents.size() != 4)
            return false;
        const QRect client = m_x->clientArea(window);
        const QRect frame = client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
        const QRect titleBar(frame.topLeft(), QSize(frame.width(), extents[2]));
        const QRect room = available.adjusted(-slack, -slack, slack, slack);
        seen = QStringLiteral("frame %1 (extents %2) on %3")
                   .arg(QDebug::toString(frame), QDebug::toString(extents),
                        QDebug::toString(available));
        if (fits)
            return room.contains(frame);
        // At the area's top-left corner, the title bar's left end and its top on it.
        const QPoint off = frame.topLeft() - available.topLeft();
        return off.x() >= 0 && off.x() <= slack && off.y() >= 0 && off.y() <= slack &&
               room.contains(titleBar.topLeft()) && titleBar.bottom() <= available.bottom();
    });
    QVERIFY2(placed, qPrintable(seen));
    QCOMPARE(program->state(), QProcess::Running);
}

// A second start in a folder brings the first one's window forward and ends with status 0;
// a start in another folder opens a window of its own. Each caption names its folder.
void TestWindowManager::oneWindowAFolder()
{
    const auto menu = catalogFolder(QStringLiteral("Меню"));
    const auto other = catalogFolder(QStringLiteral("Другое"));
    QVERIFY(menu && other);
    const QString menuFolder = menu->path() + QStringLiteral("/Меню");
    const QString otherFolder = other->path() + QStringLiteral("/Другое");

    QProcess *first = start(menuFolder);
    const QString firstWindow = windowOf(first);
    QVERIFY(!firstWindow.isEmpty());
    QCOMPARE(m_x->captionOf(firstWindow), QStringLiteral("Zarimbo by Orvath — Меню"));

    // Another folder: a window of its own, which the window manager makes the active one.
    QProcess *elsewhere = start(otherFolder);
    const QString otherWindow = windowOf(elsewhere);
    QVERIFY(!otherWindow.isEmpty());
    QVERIFY(otherWindow != firstWindow);
    QCOMPARE(m_x->captionOf(otherWindow), QStringLiteral("Zarimbo by Orvath — Другое"));
    QVERIFY2(waitFor([&] { return m_x->activeWindow() == otherWindow; }),
             qPrintable(m_x->activeWindow()));

    // The same folder again, by another path to it: the start ends at once with status 0,
    // and the first window comes forward.
    QProcess *second = start(menu->path() + QStringLiteral("/./Меню"));
    QVERIFY2(second->waitForFinished(WaitMs), "the second start did not end");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(waitFor([&] { return m_x->activeWindow() == firstWindow; }),
             qPrintable(QStringLiteral("active: ") + m_x->activeWindow()));

    // One window a folder, and both first starts still running.
    QStringList captions;
    for (const QString &window : m_x->clients())
        captions << m_x->captionOf(window);
    captions.sort();
    QCOMPARE(captions, (QStringList{QStringLiteral("Zarimbo by Orvath — Другое"),
                                    QStringLiteral("Zarimbo by Orvath — Меню")}));
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(elsewhere->state(), QProcess::Running);
}

// At twice the scale, on the 1024x768 screen, the mouse reaches the far corner of the
// window's layout: the wheel over its scroll bars takes the view down and to the right, and
// a click near the lower right corner presses Собрать, whose box comes up.
void TestWindowManager::farCornerWithinReach()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed (Debian package xdotool)");
    const auto folder = catalogFolder(QStringLiteral("Меню"));
    QVERIFY(folder);
    QProcess *program = start(folder->path() + QStringLiteral("/Меню"), QStringLiteral("2"));
    const QString window = windowOf(program);
    QVERIFY2(!window.isEmpty(), "the program showed no window, or more than one");
    const QList<int> area = m_x->numbers(m_x->root(QStringLiteral("_NET_WORKAREA")));
    QVERIFY(area.size() >= 4);
    const QRect available(area[0], area[1], area[2], area[3]);
    QRect client;
    QVERIFY2(waitFor([&] {
                 client = m_x->clientArea(window);
                 return m_x->numbers(m_x->property(window, QStringLiteral("_NET_FRAME_EXTENTS")))
                                .size() == 4 &&
                        available.adjusted(-1, -1, 1, 1).contains(client);
             }),
             qPrintable(QDebug::toString(client)));

    const auto xdotool = [this](const QStringList &arguments) {
        m_x->tool(QStringLiteral("xdotool"), arguments);
    };
    const auto wheelDown = [&](const QPoint &at) {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("12"),
                 QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("5")});
    };
    // The bars lie along the right and bottom edges of the client area.
    wheelDown({client.right() - 3, client.center().y()});
    wheelDown({client.center().x(), client.bottom() - 3});
    // Собрать ends 8 pixels (16 at this scale) short of the layout's right and bottom edges,
    // 25 pixels high: 30 pixels in from the client area's corner is on it, with a bar of any
    // width up to 22 along each edge.
    const QPoint onBuild = client.bottomRight() - QPoint(60, 60);
    xdotool(
        {QStringLiteral("mousemove"), QString::number(onBuild.x()), QString::number(onBuild.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY2(waitFor([&] { return m_x->windowsOf(program->processId()).size() == 2; }),
             "no box came up: the click did not reach Собрать");
    QVERIFY(QFileInfo::exists(folder->path() + QStringLiteral("/Меню/UserMenuTree.txt")));
    QCOMPARE(program->state(), QProcess::Running);
}

QTEST_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"
