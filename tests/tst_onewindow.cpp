// One window a folder, with the program itself: two starts at the same moment, another
// folder, a start after a crash; and a start from another runtime folder, as another user or
// as root in a user's folder, which cannot reach the window that has the folder and must
// neither open a second one nor touch the folder's files.

#include "CatalogFixtures.h"
#include "ProcessState.h"
#include "Users.h"
#include "WindowSupport.h"
#include "ui/FolderLock.h"
#include "ui/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// count records named prefix1, prefix2, ...
QByteArray records(int count, const QByteArray &prefix)
{
    QByteArray lines;
    for (int i = 1; i <= count; ++i)
        lines += record(i, prefix + QByteArray::number(i));
    return lines;
}

// A folder that holds both catalogs.
bool makeCatalogFolder(const QString &folder)
{
    return QDir().mkpath(folder) &&
           writeBytes(folder + QStringLiteral("/KGroups.txt"), records(2, "Group")) &&
           writeBytes(folder + QStringLiteral("/KApps.txt"), records(3, "App"));
}

// How long a start may take on a busy machine; the waits end as soon as it has ended.
constexpr int StartTimeoutMs = 60000;

// Who a start runs as: the test's own user, or nobody (which only root can become).
enum class As { Self, Nobody };

// Starts of the program as a file manager makes them, in a folder, on the offscreen platform,
// with a runtime folder of the test's own unless told another.
class Starts
{
public:
    ~Starts()
    {
        for (const auto &process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    QProcess *start(const QString &folder, const QString &runtime = {}, As as = As::Self)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           runtime.isEmpty() ? m_runtime.path() : runtime);
        if (as == As::Nobody) {
            // Nobody's home is the runtime folder given, which is nobody's.
            environment.insert(QStringLiteral("HOME"), runtime);
            process->setChildProcessModifier([] {
                if (!dropToNobody())
                    ::_exit(126);
            });
        }
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        process->start(QStringLiteral(ZARIMBO_PROGRAM), {});
        process->waitForStarted(StartTimeoutMs);
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    // True when the start ended, at once, with status 0: another start has the folder.
    static bool handedOver(QProcess *process)
    {
        // A process that has ended already is not waited for.
        return (process->state() == QProcess::NotRunning ||
                process->waitForFinished(StartTimeoutMs)) &&
               process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }

    QString runtime() const { return m_runtime.path(); }

private:
    QTemporaryDir m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Waits until the start has come up and waits for the user, in its window or in a box: its
// event loop sleeps with nothing left to do (a window wakes now and then to look at its
// frame, so once is enough). False when it ended instead.
bool waitsForUser(QProcess *process)
{
    QElapsedTimer waited;
    waited.start();
    while (process->state() == QProcess::Running && waited.elapsed() < StartTimeoutMs) {
        if (waitsForEvents(process->processId()))
            return true;
        process->waitForFinished(10);
    }
    return false;
}

QString whyNot(QProcess *process)
{
    return QStringLiteral("state %1, status %2: %3")
        .arg(process->state())
        .arg(process->exitCode())
        .arg(QString::fromLocal8Bit(process->readAllStandardError()));
}

// The names of the files in a folder that any process opens from now on.
class OpensIn
{
public:
    explicit OpensIn(const QString &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpensIn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpensIn(const OpensIn &) = delete;
    OpensIn &operator=(const OpensIn &) = delete;

    bool isValid() const { return m_watch >= 0; }

    // Every name opened until now, in turn; the folder's own opening names none.
    QStringList names()
    {
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    m_names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return m_names;
    }

private:
    int m_fd;
    int m_watch = -1;
    QStringList m_names;
};

// A folder of the test's that only owner may enter: a runtime folder or a home.
QString privateFolder(const QString &path, As owner)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return {};
    if (owner == As::Nobody && ::chown(QFile::encodeName(path).constData(), Nobody, Nobody) != 0)
        return {};
    return path;
}

bool giveToNobody(const QString &folder)
{
    for (const QString &name :
         {QString(), QStringLiteral("/KGroups.txt"), QStringLiteral("/KApps.txt")})
        if (::chown(QFile::encodeName(folder + name).constData(), Nobody, Nobody) != 0)
            return false;
    return true;
}

// What main does with the claim: true when this start ends, the box shown where it was out
// of reach of the folder's window.
bool startEnds(SingleInstance &instance)
{
    const SingleInstance::Claim claim = instance.claimFolder();
    if (claim == SingleInstance::Claim::HeldElsewhere)
        ShowFolderHeldElsewhere();
    return claim != SingleInstance::Claim::Ours;
}

} // namespace

class TestOneWindow : public QObject
{
    Q_OBJECT

private slots:
    void oneProgramAFolder();
    void outOfReach_data();
    void outOfReach();
    void outOfReachBox_data();
    void outOfReachBox();
    void windowEnding();
};

// One window a folder: of two starts at the same moment one ends with status 0 and the other
// keeps the folder; a start in another folder keeps its own; a start killed without closing
// its socket leaves nothing that stops the next.
void TestOneWindow::oneProgramAFolder()
{
    QTemporaryDir folders;
    for (const char *name : {"one", "two"}) {
        const QString folder = folders.filePath(QLatin1String(name));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(writeBytes(folder + QStringLiteral("/KGroups.txt"), records(2, "Group")));
        QVERIFY(writeBytes(folder + QStringLiteral("/KApps.txt"), records(3, "App")));
    }
    const QString one = folders.filePath(QStringLiteral("one"));
    const QString two = folders.filePath(QStringLiteral("two"));
    Starts starts;

    // Two starts at the same moment, in one folder: the one that keeps running.
    const auto keeperOf = [&starts](const QString &folder) -> QProcess * {
        QProcess *a = starts.start(folder);
        QProcess *b = starts.start(folder);
        QElapsedTimer timer;
        timer.start();
        while (a->state() != QProcess::NotRunning && b->state() != QProcess::NotRunning &&
               timer.elapsed() < StartTimeoutMs)
            QTest::qWait(20);
        QProcess *ended = a->state() == QProcess::NotRunning ? a : b;
        QProcess *kept = ended == a ? b : a;
        if (!Starts::handedOver(ended)) {
            qWarning("neither start ended with status 0: %d, %s", ended->exitCode(),
                     ended->readAllStandardError().constData());
            return nullptr;
        }
        return kept->state() == QProcess::Running ? kept : nullptr;
    };

    QProcess *kept = keeperOf(one);
    QVERIFY(kept);
    // The one kept has the folder: a third start ends too.
    QVERIFY(Starts::handedOver(starts.start(one)));
    QCOMPARE(kept->state(), QProcess::Running);

    // Another folder has its own.
    QProcess *other = keeperOf(two);
    QVERIFY(other);
    QCOMPARE(kept->state(), QProcess::Running);

    // Killed, the first leaves its socket behind; the next start takes the folder over.
    kept->kill();
    QVERIFY(kept->waitForFinished(StartTimeoutMs));
    QProcess *next = keeperOf(one);
    QVERIFY(next);
    QVERIFY(Starts::handedOver(starts.start(one)));
    QCOMPARE(next->state(), QProcess::Running);
    QCOMPARE(other->state(), QProcess::Running);
}

// A window that a later start cannot reach still has the folder: the later start opens no
// window and reads none of the folder's files, which would be a second window saving over
// the first's work, and its box waits for the user. Once the first has ended, by a kill too,
// the folder is free for the next start there, and the start after that hands over to it.
void TestOneWindow::outOfReach_data()
{
    QTest::addColumn<As>("first");
    QTest::addColumn<As>("later");
    QTest::addColumn<As>("folderOwner");

    QTest::newRow("another runtime folder") << As::Self << As::Self << As::Self;
    QTest::newRow("root in a user's folder") << As::Nobody << As::Self << As::Nobody;
    QTest::newRow("a user in a folder root has open") << As::Self << As::Nobody << As::Self;
}

void TestOneWindow::outOfReach()
{
    QFETCH(As, first);
    QFETCH(As, later);
    QFETCH(As, folderOwner);
    const bool needsRoot = first == As::Nobody || later == As::Nobody;
    if (needsRoot && ::geteuid() != 0)
        QSKIP("another user's start needs root");

    // Nobody passes through the test's folder to the catalogs, which all may read.
    QTemporaryDir base;
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
    const QString folder = base.filePath(QStringLiteral("catalogs"));
    QVERIFY(makeCatalogFolder(folder));
    if (folderOwner == As::Nobody)
        QVERIFY(giveToNobody(folder));
    const QString firstRuntime = privateFolder(base.filePath(QStringLiteral("run-1")), first);
    const QString laterRuntime = privateFolder(base.filePath(QStringLiteral("run-2")), later);
    QVERIFY(!firstRuntime.isEmpty() && !laterRuntime.isEmpty());

    Starts starts;
    QProcess *window = starts.start(folder, firstRuntime, first);
    QVERIFY2(waitsForUser(window), qPrintable(whyNot(window)));
    OpensIn opens(folder);
    QVERIFY(opens.isValid());

    QProcess *refused = starts.start(folder, laterRuntime, later);
    QVERIFY2(waitsForUser(refused), qPrintable(whyNot(refused)));
    QCOMPARE(opens.names(), QStringList());
    QCOMPARE(window->state(), QProcess::Running);

    window->kill();
    QVERIFY(window->waitForFinished(StartTimeoutMs));
    QProcess *next = starts.start(folder, laterRuntime, later);
    // Its window reads the catalogs, then waits for the user.
    QTRY_VERIFY2_WITH_TIMEOUT(opens.names().contains(QStringLiteral("KApps.txt")),
                              qPrintable(whyNot(next)), StartTimeoutMs);
    QVERIFY2(waitsForUser(next), qPrintable(whyNot(next)));
    QVERIFY(Starts::handedOver(starts.start(folder, laterRuntime, later)));
    QCOMPARE(next->state(), QProcess::Running);
    QCOMPARE(refused->state(), QProcess::Running);
}

// The box of a start whose folder another runtime folder's window has: which folder, as it
// is named, and what to do; OK, Enter and Esc close it, and the start ends.
void TestOneWindow::outOfReachBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("closeWith");

    QTest::newRow("Enter") << QStringLiteral("catalogs") << int(Qt::Key_Return);
    QTest::newRow("Esc") << QStringLiteral("catalogs") << int(Qt::Key_Escape);
    QTest::newRow("click on OK") << QStringLiteral("catalogs") << int(Qt::LeftButton);
    QTest::newRow("Cyrillic name, emoji, blanks")
        << QStringLiteral("Меню устройства 😀 ") << int(Qt::Key_Return);
}

void TestOneWindow::outOfReachBox()
{
    QFETCH(QString, name);
    QFETCH(int, closeWith);

    QTemporaryDir base;
    const QString folder = base.filePath(name);
    QVERIFY(makeCatalogFolder(folder));
    Starts starts;
    QProcess *window = starts.start(folder);
    QVERIFY2(waitsForUser(window), qPrintable(whyNot(window)));

    // This test's own start, as main makes it, in the folder from another runtime folder.
    QTemporaryDir otherRuntime;
    const QByteArray runtimeWas = qgetenv("XDG_RUNTIME_DIR");
    const QString folderWas = QDir::currentPath();
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(folderWas);
        if (runtimeWas.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeWas);
    });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherRuntime.path()));
    QVERIFY(QDir::setCurrent(folder));
    const QStringList files = directoryListing();

    BoxCloser closer(closeWith);
    SingleInstance instance;
    QVERIFY(startEnds(instance));
    QCOMPARE(closer.boxes.size(), 1);
    const SeenBox &box = closer.boxes.first();
    QCOMPARE(box.text, QStringLiteral("Папка «%1» уже открыта в другом окне Zarimbo.\n"
                                      "То окно запущено другим пользователем или в другом "
                                      "сеансе, и вывести его вперёд отсюда нельзя. Два окна над "
                                      "одной папкой сохраняли бы каждое поверх другого: закройте "
                                      "то окно и запустите Zarimbo снова.")
                           .arg(QDir(folder).canonicalPath()));
    QCOMPARE(box.caption, QStringLiteral("Zarimbo"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonTexts, QStringList{QStringLiteral("OK")});
    QCOMPARE(directoryListing(), files);
    QCOMPARE(QDir(otherRuntime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(window->state(), QProcess::Running);
}

// A window that is ending (its user closed it) takes a request and closes it unanswered, and
// lets the folder go a moment later. A start at that moment opens its own window once the
// folder is free, instead of ending as if the window had come forward.
void TestOneWindow::windowEnding()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("catalogs"));
    QVERIFY(makeCatalogFolder(folder));
    Starts starts;
    struct stat identity;
    QVERIFY(::stat(QFile::encodeName(folder).constData(), &identity) == 0);
    const QByteArray name = QFile::encodeName(starts.runtime()) + "/zarimbo-" +
                            QByteArray::number(::geteuid()) + '-' +
                            QByteArray::number(quint64(identity.st_dev), 16) + '-' +
                            QByteArray::number(quint64(identity.st_ino), 16);

    // The ending window: the folder held, and a socket at its name.
    const QString folderWas = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(folderWas); });
    QVERIFY(QDir::setCurrent(folder));
    auto held = std::make_unique<FolderLock>();
    QVERIFY(held->state() == FolderLock::State::Held);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto closeListening = qScopeGuard([listening] { ::close(listening); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(name.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    QVERIFY(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listening, 4) == 0);
    OpensIn opens(folder);
    QVERIFY(opens.isValid());

    QProcess *next = starts.start(folder);
    pollfd asked{listening, POLLIN, 0};
    QVERIFY2(::poll(&asked, 1, StartTimeoutMs) == 1, qPrintable(whyNot(next)));
    const int request = ::accept(listening, nullptr, nullptr);
    QVERIFY(request >= 0);
    pollfd sent{request, POLLIN, 0};
    QVERIFY(::poll(&sent, 1, StartTimeoutMs) == 1);
    ::close(request);
    held.reset();

    QTRY_VERIFY2_WITH_TIMEOUT(opens.names().contains(QStringLiteral("KApps.txt")),
                              qPrintable(whyNot(next)), StartTimeoutMs);
    QVERIFY2(waitsForUser(next), qPrintable(whyNot(next)));
    QVERIFY(Starts::handedOver(starts.start(folder)));
    QCOMPARE(next->state(), QProcess::Running);
}

QTEST_MAIN(TestOneWindow)
#include "tst_onewindow.moc"
