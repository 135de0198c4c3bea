// The save function itself, as qtbase tests QSaveFile: a table of what a save meets beside
// and behind the file (recovery copies, other programs' locks, links, sticky folders, root),
// the start-up recovery of a save cut short, and two loops over every step of each way of
// saving, one making the step fail with an error, one killing the saving process there. Each
// is followed by what the window does next: a start (the recovery, then the pool loaded) and
// a save. Every record, of the new text or of the whole earlier one, must survive, and the
// folder hold nothing else once that save is done.

#include "CatalogFixtures.h"
#include "ChildProcess.h"
#include "InterposedCalls.h"
#include "Messages.h"
#include "Outcome.h"
#include "RecoveryCopies.h"
#include "TestSupport.h"
#include "Users.h"
#include "files/CatalogFiles.h"
#include "files/SafeSave.h"

#include <QDir>
#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <functional>

// Faults of the disk, in this program only: while armed, the next call of those below fails
// with EIO (a failing medium). A file system that refuses to truncate a new file (FAT through
// FUSE), and one without unnamed files, are kept the same way.
namespace {

bool failNext = false;
int failures = 0;
bool refuseTruncate = false;
bool refuseUnnamedFiles = false;
// The recovery copy cannot be removed (a failing medium): its unlink fails with EIO.
bool failCopyRemoval = false;

bool failsNow()
{
    if (!failNext)
        return false;
    failNext = false;
    ++failures;
    errno = EIO;
    return true;
}

NEXT(pwrite, ssize_t (*)(int, const void *, size_t, off_t))
NEXT(pwrite64, ssize_t (*)(int, const void *, size_t, off_t))
NEXT(fsync, int (*)(int))
NEXT(syncfs, int (*)(int))
NEXT(ftruncate, int (*)(int, off_t))
NEXT(ftruncate64, int (*)(int, off_t))
NEXT(renameat, int (*)(int, const char *, int, const char *))
NEXT(renameat2, int (*)(int, const char *, int, const char *, unsigned))
NEXT(linkat, int (*)(int, const char *, int, const char *, int))
NEXT(unlinkat, int (*)(int, const char *, int))
NEXT(openat, int (*)(int, const char *, int, ...))
NEXT(openat64, int (*)(int, const char *, int, ...))

int truncated(int fd, off_t size, int (*next)(int, off_t))
{
    // A file system that takes no truncate at all, as FAT through FUSE for a file just made.
    if (refuseTruncate) {
        errno = EPERM;
        return -1;
    }
    return failsNow() ? -1 : next(fd, size);
}

} // namespace

extern "C" ssize_t pwrite(int fd, const void *data, size_t size, off_t at)
{
    return failsNow() ? -1 : next_pwrite()(fd, data, size, at);
}
extern "C" ssize_t pwrite64(int fd, const void *data, size_t size, off_t at)
{
    return failsNow() ? -1 : next_pwrite64()(fd, data, size, at);
}
extern "C" int fsync(int fd)
{
    return failsNow() ? -1 : next_fsync()(fd);
}
extern "C" int syncfs(int fd)
{
    return failsNow() ? -1 : next_syncfs()(fd);
}
extern "C" int ftruncate(int fd, off_t size)
{
    return truncated(fd, size, next_ftruncate());
}
extern "C" int ftruncate64(int fd, off_t size)
{
    return truncated(fd, size, next_ftruncate64());
}
extern "C" int renameat(int from, const char *old, int to, const char *name)
{
    return failsNow() ? -1 : next_renameat()(from, old, to, name);
}
extern "C" int renameat2(int from, const char *old, int to, const char *name, unsigned flags)
{
    return failsNow() ? -1 : next_renameat2()(from, old, to, name, flags);
}
extern "C" int linkat(int from, const char *old, int to, const char *name, int flags)
{
    return failsNow() ? -1 : next_linkat()(from, old, to, name, flags);
}
extern "C" int unlinkat(int folder, const char *name, int flags)
{
    if (failCopyRemoval && QByteArray(name).endsWith(".zarimbo-earlier")) {
        errno = EIO;
        return -1;
    }
    return failsNow() ? -1 : next_unlinkat()(folder, name, flags);
}
INTERPOSED_OPENAT(openat, refuseUnnamedFiles, failsNow)
INTERPOSED_OPENAT(openat64, refuseUnnamedFiles, failsNow)

namespace {

// Rows that the user nobody saves in root's folder; the save runs in a child that becomes
// nobody.
const char *const AsNobody = "a save of nobody in root's folder needs root";

// Rows whose folder is a medium mounted read-only: the save runs in a child with mounts of its
// own, which vanish with it.
const char *const ReadOnlyMount = "mounting the folder read-only needs root";

bool mountReadOnly(const QString &home)
{
    const QByteArray path = QFile::encodeName(home);
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0 &&
           // The working folder as the new mount shows it.
           ::chdir(path.constData()) == 0;
}

// Another user of the machine, who leaves files and links; no account is needed.
constexpr uid_t Colleague = 4242;

const QString Target = QStringLiteral("KApps.txt");
const QString Copy = QStringLiteral("KApps.txt.zarimbo-earlier");

QByteArray poolOf(const QList<int> &numbers)
{
    QByteArray bytes;
    for (const int n : numbers)
        bytes += record(n, "App" + QByteArray::number(n));
    return bytes;
}

// The pool as it stood, and as the user saves it: two deleted, one added.
const QByteArray Earlier = poolOf({1, 2, 3, 4, 5, 6});
const QByteArray Newer = poolOf({2, 3, 5, 6, 7});

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(encoded(path).constData(), mode) == 0;
}

bool giveTo(const QString &path, uid_t owner)
{
    return ::lchown(encoded(path).constData(), owner, owner) == 0;
}

bool link(const char *target, const QString &path)
{
    return ::symlink(target, encoded(path).constData()) == 0;
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A file another program holds with flock while a row runs.
int heldFd = -1;

bool hold(const QString &path, int how, int openFlags = O_RDONLY)
{
    heldFd = ::open(encoded(path).constData(), openFlags | O_CLOEXEC);
    return heldFd >= 0 && ::flock(heldFd, how) == 0;
}

QByteArray refusal(const QString &cause)
{
    return "EFCreateError: " + messageBytes(QStringLiteral("Cannot create file KApps.txt"), cause);
}

// The save the window makes: the pool written in full.
QByteArray save()
{
    return outcomeOf([] { SafeSave(AppsFileName, bytes(Newer)); });
}

// What a start then loads of the pool: its records as text, one a line.
QByteArray loadedPool()
{
    Catalog catalog;
    FileSession session;
    const QByteArray outcome = outcomeOf([&] { LoadApps(catalog, session); });
    if (outcome != "no error")
        return outcome;
    QByteArray text;
    for (int32_t i = 0; i < catalog.PoolCount; ++i)
        text += QByteArray::fromStdString(catalog.AppPool[i].Id + ';' + catalog.AppPool[i].Name) +
                "\r\n";
    return text;
}

using Prepare = std::function<bool(const QString &home)>;

// The question a start asks about a copy it may not restore by itself, as the window would
// be asked it: how often, the last one, and the answer the user gives.
struct Questions
{
    int count = 0;
    CopyQuestion last;
    CopyAnswer answer = CopyAnswer::Cancel;
};
Questions questions;

CopyAnswer askedAboutCopy(const CopyQuestion &question)
{
    ++questions.count;
    questions.last = question;
    return questions.answer;
}

// The work added by hand since a save was cut short, last week.
const QByteArray Handwork = poolOf({2, 3, 5, 6, 7, 8, 9, 10, 11, 12});

// The copies set aside under a name that says when they were made.
QStringList asideIn(const QString &home)
{
    return QDir(home).entryList({Copy + QStringLiteral("-*")}, QDir::Files | QDir::Hidden);
}

// The ways a save replaces the file, each met at every one of its steps.
enum class Way { NewFileTakesName, NamedNewFileTakesName, InPlace };

bool setUp(Way way, const QString &home)
{
    const QString path = home + QLatin1Char('/') + Target;
    if (!writeBytes(path, Earlier) || !setMode(path, 0640))
        return false;
    return way != Way::InPlace ||
           ::link(encoded(path).constData(),
                  encoded(home + QStringLiteral("/other.txt")).constData()) == 0;
}

int stepsSeen = 0;
int stepToHit = 0;
bool killThere = false;

void atStep()
{
    if (++stepsSeen != stepToHit)
        return;
    if (killThere)
        ::raise(SIGKILL);
    failNext = true;
}

} // namespace

Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(Way)

class TestSafeSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ::umask(022); }
    void cleanup();
    void meets_data();
    void meets();
    void startAfterCutShortSave_data();
    void startAfterCutShortSave();
    void startWithTheFileGone();
    void startWithACopyItMayNotRestore_data();
    void startWithACopyItMayNotRestore();
    void copyThatCannotBeRemoved();
    void saveAfterACopyThatCannotBeRemoved();
    void copyNameTaken_data();
    void copyNameTaken();
    void rootLoadsThroughALink_data();
    void rootLoadsThroughALink();
    void everyStep_data();
    void everyStep();
};

void TestSafeSave::cleanup()
{
    if (heldFd >= 0)
        ::close(heldFd);
    heldFd = -1;
    failNext = refuseTruncate = refuseUnnamedFiles = failCopyRemoval = false;
    questions = Questions();
    SafeSaveStepHook = nullptr;
}

void TestSafeSave::meets_data()
{
    QTest::addColumn<QByteArray>("needsRoot");
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QByteArray>("outcome");
    // What KApps.txt reads afterwards, and what the folder holds.
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("entries");

    const QByteArray any;
    const QByteArray planting = "leaving files of another user needs root";
    const QByteArray asNobody = AsNobody;
    const QStringList alone{Target};
    const QStringList withCopy{Target, Copy};
    const QStringList twoNames{Target, QStringLiteral("other.txt")};
    const auto secondName = [](const QString &home) {
        return ::link(encoded(home + QLatin1Char('/') + Target).constData(),
                      encoded(home + QStringLiteral("/other.txt")).constData()) == 0;
    };
    const auto leaveCopy = [](const QString &home) {
        return writeBytes(home + QLatin1Char('/') + Copy, Earlier);
    };

    QTest::newRow("the file replaced") << any << Prepare([](const QString &) { return true; })
                                       << QByteArray("no error") << Newer << alone;
    QTest::newRow("a new file") << any << Prepare([](const QString &home) {
        return QFile::remove(home + QLatin1Char('/') + Target);
    }) << QByteArray("no error") << Newer
                                << alone;
    // A recovery copy that this save did not make is the earlier text of a save cut short:
    // the save leaves it, and the file, alone.
    QTest::newRow("a recovery copy of a save cut short")
        << any << Prepare(leaveCopy) << refusal(CauseCopyLeft) << Earlier << withCopy;
    QTest::newRow("a recovery copy that a running save holds")
        << any << Prepare([=](const QString &home) {
               return leaveCopy(home) && hold(home + QLatin1Char('/') + Copy, LOCK_EX, O_RDWR);
           })
        << refusal(CauseSavedElsewhere) << Earlier << withCopy;
    QTest::newRow("a recovery copy of another user")
        << planting << Prepare([=](const QString &home) {
               return leaveCopy(home) && giveTo(home + QLatin1Char('/') + Copy, Colleague);
           })
        << refusal(CauseCopyOfOtherUser) << Earlier << withCopy;
    // Another program's flock is honoured whichever way the file would be saved. A reader's
    // shared lock lets the file be replaced, since the reader keeps reading the earlier one,
    // but not be written over.
    QTest::newRow("another program's lock, replaced by a new file")
        << any << Prepare([](const QString &home) {
               return hold(home + QLatin1Char('/') + Target, LOCK_EX, O_RDWR);
           })
        << refusal(CauseInUse) << Earlier << alone;
    QTest::newRow("another program's lock, written in place")
        << any << Prepare([=](const QString &home) {
               return secondName(home) && hold(home + QLatin1Char('/') + Target, LOCK_EX, O_RDWR);
           })
        << refusal(CauseInUse) << Earlier << twoNames;
    QTest::newRow("a reader's shared lock, replaced by a new file")
        << any << Prepare([](const QString &home) {
               return hold(home + QLatin1Char('/') + Target, LOCK_SH);
           })
        << QByteArray("no error") << Newer << alone;
    QTest::newRow("a reader's shared lock, written in place")
        << any << Prepare([=](const QString &home) {
               return secondName(home) && hold(home + QLatin1Char('/') + Target, LOCK_SH);
           })
        << refusal(CauseInUse) << Earlier << twoNames;
    QTest::newRow("a FIFO") << any << Prepare([](const QString &home) {
        const QString path = home + QLatin1Char('/') + Target;
        return QFile::remove(path) && ::mkfifo(encoded(path).constData(), 0644) == 0;
    }) << refusal(CauseNotRegularFile)
                            << QByteArray() << alone;
    QTest::newRow("links round in a loop") << any << Prepare([](const QString &home) {
        const QString path = home + QLatin1Char('/') + Target;
        return QFile::remove(path) && link("KApps.txt", path);
    }) << refusal(CauseLinkLoop) << QByteArray()
                                           << alone;
    QTest::newRow("a link into a missing folder") << any << Prepare([](const QString &home) {
        const QString path = home + QLatin1Char('/') + Target;
        return QFile::remove(path) && link("missing/KApps.txt", path);
    }) << refusal(CauseMissingFolder) << QByteArray()
                                                  << alone;
    // FAT through FUSE refuses to truncate a file just made: a new file is never truncated.
    QTest::newRow("a file system that cannot truncate a new file")
        << any << Prepare([](const QString &) {
               refuseTruncate = true;
               return true;
           })
        << QByteArray("no error") << Newer << alone;
    QTest::newRow("a read-only medium")
        << QByteArray(ReadOnlyMount) << Prepare([](const QString &) { return true; })
        << refusal(CauseReadOnlyMedium) << Earlier << alone;
    // Root in an ordinary user's folder does not follow the user's link to root's own file.
    QTest::newRow("root, an ordinary user's link to root's file")
        << planting << Prepare([](const QString &home) {
               const QString path = home + QLatin1Char('/') + Target;
               return giveTo(home, Colleague) && setMode(home, 0755) &&
                      writeBytes(home + QStringLiteral("/secret"), "secret\r\n") &&
                      setMode(home + QStringLiteral("/secret"), 0600) && QFile::remove(path) &&
                      link("secret", path) && giveTo(path, Colleague);
           })
        << refusal(CauseUnsafeLinkAsRoot) << QByteArray("secret\r\n")
        << QStringList{Target, QStringLiteral("secret")};
    QTest::newRow("root, an ordinary user's link to another user's folder")
        << planting << Prepare([](const QString &home) {
               const QString path = home + QLatin1Char('/') + Target;
               return giveTo(home, Colleague) && setMode(home, 0755) &&
                      QDir(home).mkdir(QStringLiteral("private")) &&
                      setMode(home + QStringLiteral("/private"), 0700) && QFile::remove(path) &&
                      link("private/KApps.txt", path) && giveTo(path, Colleague);
           })
        << refusal(CauseUnsafeLinkAsRoot) << QByteArray()
        << QStringList{Target, QStringLiteral("private")};
    // Root's own file in an ordinary user's folder (a save of an earlier run as root) is
    // saved, unless it has a second name, which may lead to any file of root's.
    QTest::newRow("root, its own file in an ordinary user's folder")
        << planting << Prepare([](const QString &home) {
               return giveTo(home, Colleague) && setMode(home, 0755);
           })
        << QByteArray("no error") << Newer << alone;
    QTest::newRow("root, its own file with a second name in an ordinary user's folder")
        << planting << Prepare([=](const QString &home) {
               return secondName(home) && giveTo(home, Colleague) && setMode(home, 0755);
           })
        << refusal(CauseUnsafeLinkAsRoot) << Earlier << twoNames;
    // Root's folder all may write, with the sticky bit, as /tmp, where the user nobody saves:
    // another user's file there takes nobody's text only when it is the folder owner's.
    QTest::newRow("sticky folder, another user's file, as nobody")
        << asNobody << Prepare([](const QString &home) {
               const QString path = home + QLatin1Char('/') + Target;
               return setMode(home, 01777) && giveTo(path, Colleague) && setMode(path, 0666);
           })
        << refusal(CauseOthersFileShared) << Earlier << alone;
    QTest::newRow("sticky folder, the folder owner's file, as nobody")
        << asNobody << Prepare([](const QString &home) {
               return setMode(home, 01777) && setMode(home + QLatin1Char('/') + Target, 0666);
           })
        << QByteArray("no error") << Newer << alone;
    // Another user's file planted under the copy's name there is no copy of a save: the save
    // in place makes its copy under the second name, and leaves the planted one alone.
    QTest::newRow("sticky folder, a copy another user planted, as nobody")
        << asNobody << Prepare([](const QString &home) {
               const QString copy = home + QLatin1Char('/') + Copy;
               return setMode(home, 01777) && setMode(home + QLatin1Char('/') + Target, 0666) &&
                      writeBytes(copy, "planted\r\n") && giveTo(copy, Colleague);
           })
        << QByteArray("no error") << Newer << withCopy;
}

void TestSafeSave::meets()
{
    QFETCH(QByteArray, needsRoot);
    QFETCH(Prepare, prepare);
    QFETCH(QByteArray, outcome);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, entries);

    if (!needsRoot.isEmpty() && ::geteuid() != 0)
        QSKIP(needsRoot.constData());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.path();
    QVERIFY(writeBytes(home + QLatin1Char('/') + Target, Earlier));
    QVERIFY2(prepare(home), std::strerror(errno));
    const QByteArray before = readBytes(home + QLatin1Char('/') + Copy);

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home));
    QByteArray got;
    if (needsRoot == AsNobody)
        got = reportFromChild(
            [] { return dropToNobody() ? save() : QByteArray("cannot become nobody"); });
    else if (needsRoot == ReadOnlyMount)
        got = reportFromChild(
            [&] { return mountReadOnly(home) ? save() : QByteArray("cannot mount the folder"); });
    else
        got = save();
    QDir::setCurrent(previous);
    refuseTruncate = false;

    QCOMPARE(got, outcome);
    // A link is read through; what is no regular file reads as nothing.
    QCOMPARE(QFileInfo(home + QLatin1Char('/') + Target).isFile()
                 ? readBytes(home + QLatin1Char('/') + Target)
                 : QByteArray(),
             after);
    QCOMPARE(entriesOf(home), entries);
    // A copy that the save did not make stays as it was.
    QCOMPARE(readBytes(home + QLatin1Char('/') + Copy), before);
}

void TestSafeSave::startAfterCutShortSave_data()
{
    QTest::addColumn<QByteArray>("needsRoot");
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("cause");

    const QByteArray any;
    QTest::newRow("put back") << any << Prepare([](const QString &) { return true; })
                              << int(Recovery::PutBack) << QString();
    QTest::newRow("a running save holds the copy") << any << Prepare([](const QString &home) {
        return hold(home + QLatin1Char('/') + Copy, LOCK_EX, O_RDWR);
    }) << int(Recovery::Nothing) << QString();
    QTest::newRow("another program holds the file") << any << Prepare([](const QString &home) {
        return hold(home + QLatin1Char('/') + Target, LOCK_EX, O_RDWR);
    }) << int(Recovery::Kept) << CauseInUse;
    QTest::newRow("another user's copy")
        << QByteArray("leaving another user's copy needs root") << Prepare([](const QString &home) {
               return giveTo(home + QLatin1Char('/') + Copy, Colleague);
           })
        << int(Recovery::Kept) << CauseCopyOfOtherUser;
}

// A save in place of a file with a second name was cut short after writing the start of the
// new text: the file holds a mix, the copy the earlier text. A start puts it back in place.
void TestSafeSave::startAfterCutShortSave()
{
    QFETCH(QByteArray, needsRoot);
    QFETCH(Prepare, prepare);
    QFETCH(int, outcome);
    QFETCH(QString, cause);

    if (!needsRoot.isEmpty() && ::geteuid() != 0)
        QSKIP(needsRoot.constData());
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(Target);
    const QByteArray mixed = Newer + Earlier.mid(Newer.size());
    QVERIFY(writeBytes(path, mixed));
    QVERIFY(::link(encoded(path).constData(), "other.txt") == 0);
    QVERIFY(setMode(path, 0640));
    QVERIFY(writeMarkedCopy(dir.file(Copy), Earlier, path, Newer));
    QVERIFY2(prepare(dir.path()), std::strerror(errno));
    struct stat before
    {};
    QCOMPARE(::stat("KApps.txt", &before), 0);

    const Recovery recovery = RecoverCutShortSave(AppsFileName);
    QCOMPARE(int(recovery.outcome), outcome);
    QCOMPARE(QString::fromStdString(recovery.copyName), Copy);
    QCOMPARE(CauseText(recovery.cause), cp1251Of(cause));
    struct stat now
    {};
    QCOMPARE(::stat("KApps.txt", &now), 0);
    // The file stays what it is: the same file, of two names and its mode.
    QCOMPARE(now.st_ino, before.st_ino);
    QCOMPARE(now.st_nlink, nlink_t(2));
    QCOMPARE(now.st_mode & 07777, mode_t(0640));
    if (outcome == Recovery::PutBack) {
        QCOMPARE(readBytes(path), Earlier);
        QCOMPARE(entriesOf(dir.path()), (QStringList{Target, QStringLiteral("other.txt")}));
    } else {
        QCOMPARE(readBytes(path), mixed);
        QCOMPARE(earlierTextIn(dir.file(Copy)), Earlier);
        // And while the copy is there, a save leaves both alone.
        if (heldFd >= 0)
            ::close(std::exchange(heldFd, -1));
        const QByteArray refused = save();
        QVERIFY2(refused.startsWith("EFCreateError"), refused.constData());
        QCOMPARE(readBytes(path), mixed);
        QCOMPARE(earlierTextIn(dir.file(Copy)), Earlier);
    }
}

// The file itself is gone (removed by hand after the crash): the copy takes its name.
void TestSafeSave::startWithTheFileGone()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(Target), Earlier));
    QVERIFY(writeMarkedCopy(dir.file(Copy), Earlier, dir.file(Target), Newer));
    QVERIFY(QFile::remove(dir.file(Target)));
    const Recovery recovery = RecoverCutShortSave(AppsFileName);
    QCOMPARE(int(recovery.outcome), int(Recovery::PutBack));
    QCOMPARE(readBytes(dir.file(Target)), Earlier);
    QCOMPARE(entriesOf(dir.path()), QStringList{Target});
}

void TestSafeSave::startWithACopyItMayNotRestore_data()
{
    QTest::addColumn<QByteArray>("needsRoot");
    QTest::addColumn<QByteArray>("file"); // null: there is none
    QTest::addColumn<Prepare>("copy");
    QTest::addColumn<int>("doubt");  // -1: no question
    QTest::addColumn<int>("answer"); // -1: no question can be asked
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<QByteArray>("copyAfter"); // null: gone; the earlier text in it otherwise
    QTest::addColumn<bool>("setAside");

    const QByteArray any;
    const QByteArray mixed = Newer + Earlier.mid(Newer.size());
    // The copy the save of Newer over Earlier made and marked, as it left it.
    const Prepare marked = [](const QString &home) {
        return writeMarkedCopy(home + QLatin1Char('/') + Copy, Earlier,
                               home + QLatin1Char('/') + Target, Newer);
    };
    const Prepare unmarked = [](const QString &home) {
        return writeBytes(home + QLatin1Char('/') + Copy, Earlier);
    };
    // A copy marked by a save of another text altogether (another file's, copied here).
    const Prepare foreign = [](const QString &home) {
        return writeMarkedCopy(home + QLatin1Char('/') + Copy, Earlier,
                               home + QLatin1Char('/') + Target, poolOf({20, 21, 22, 23}));
    };
    const Prepare othersMarked = [marked](const QString &home) {
        return marked(home) && giveTo(home + QLatin1Char('/') + Copy, Colleague);
    };
    const int cancel = int(CopyAnswer::Cancel), putBack = int(CopyAnswer::PutBack),
              keepFile = int(CopyAnswer::KeepFile);
    const int changed = int(CopyDoubt::FileChanged);
    const QByteArray gone;

    QTest::newRow("a stale copy, Отмена") << any << Handwork << marked << changed << cancel
                                          << int(Recovery::Left) << Handwork << Earlier << false;
    QTest::newRow("a stale copy, Вернуть прежний текст")
        << any << Handwork << marked << changed << putBack << int(Recovery::PutBack) << Earlier
        << gone << false;
    QTest::newRow("a stale copy, Оставить файл")
        << any << Handwork << marked << changed << keepFile << int(Recovery::SetAside) << Handwork
        << gone << true;
    QTest::newRow("a stale copy, nobody to ask")
        << any << Handwork << marked << -1 << -1 << int(Recovery::Kept) << Handwork << Earlier
        << false;
    QTest::newRow("a copy of an earlier version, unmarked")
        << any << mixed << unmarked << int(CopyDoubt::Unmarked) << cancel << int(Recovery::Left)
        << mixed << Earlier << false;
    QTest::newRow("a foreign copy, marked for another text")
        << any << mixed << foreign << changed << cancel << int(Recovery::Left) << mixed << Earlier
        << false;
    QTest::newRow("an unmarked copy, the file gone")
        << any << QByteArray() << unmarked << int(CopyDoubt::FileGone) << cancel
        << int(Recovery::Left) << QByteArray() << Earlier << false;
    QTest::newRow("another user's marked copy")
        << QByteArray("leaving another user's copy needs root") << mixed << othersMarked
        << int(CopyDoubt::OtherUsers) << cancel << int(Recovery::Left) << mixed << Earlier << false;
    QTest::newRow("the new text whole: only the copy goes")
        << any << Newer << marked << -1 << cancel << int(Recovery::NewWhole) << Newer << gone
        << false;
}

// A copy that a save cut short of this file cannot have left, or one over the new text
// whole: a start restores nothing unasked.
void TestSafeSave::startWithACopyItMayNotRestore()
{
    QFETCH(QByteArray, needsRoot);
    QFETCH(QByteArray, file);
    QFETCH(Prepare, copy);
    QFETCH(int, doubt);
    QFETCH(int, answer);
    QFETCH(int, outcome);
    QFETCH(QByteArray, fileAfter);
    QFETCH(QByteArray, copyAfter);
    QFETCH(bool, setAside);

    if (!needsRoot.isEmpty() && ::geteuid() != 0)
        QSKIP(needsRoot.constData());
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(Target);
    // The copy is marked with the file's stamp as the save found it.
    QVERIFY(writeBytes(path, Earlier));
    QVERIFY2(copy(dir.path()), std::strerror(errno));
    if (file.isNull())
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(writeBytes(path, file));
    questions.answer = CopyAnswer(std::max(answer, 0));

    const Recovery recovery =
        RecoverCutShortSave(AppsFileName, answer < 0 ? AskAboutCopy() : askedAboutCopy);
    QCOMPARE(questions.count, doubt < 0 ? 0 : 1);
    if (doubt >= 0) {
        QCOMPARE(int(questions.last.doubt), doubt);
        QCOMPARE(QString::fromStdString(questions.last.fileName), Target);
        QCOMPARE(QString::fromStdString(questions.last.copyName), Copy);
        QVERIFY(
            QString::fromStdString(questions.last.asideName).startsWith(Copy + QLatin1Char('-')));
    }
    QCOMPARE(int(recovery.outcome), outcome);
    QCOMPARE(QFileInfo::exists(path) ? readBytes(path) : QByteArray(), fileAfter);
    QCOMPARE(QFileInfo::exists(dir.file(Copy)) ? earlierTextIn(dir.file(Copy)) : QByteArray(),
             copyAfter);
    const QStringList aside = asideIn(dir.path());
    QCOMPARE(aside.size(), setAside ? 1 : 0);
    if (setAside) {
        // Kept as the earlier text alone, under the name the question gave.
        QCOMPARE(readBytes(dir.file(aside.first())), Earlier);
        QCOMPARE(QString::fromStdString(recovery.copyName), aside.first());
        QCOMPARE(QString::fromStdString(questions.last.asideName), aside.first());
        // and saves go on.
        QCOMPARE(save(), QByteArray("no error"));
    }
}

// A save in place worked, but its copy could not be removed: the save says so and where the
// copy is, and the next start leaves the new text, removing only the copy.
void TestSafeSave::copyThatCannotBeRemoved()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(setUp(Way::InPlace, dir.path()));
    failCopyRemoval = true;
    const QByteArray outcome = save();
    failCopyRemoval = false;
    QCOMPARE(outcome,
             "Error: " + messageBytes(QStringLiteral("The file is saved, but the copy of its "
                                                     "earlier text could not be removed: ") +
                                          Copy,
                                      CauseDiskFailed));
    QCOMPARE(readBytes(dir.file(Target)), Newer);
    QCOMPARE(earlierTextIn(dir.file(Copy)), Earlier);

    const Recovery recovery = RecoverCutShortSave(AppsFileName, askedAboutCopy);
    QCOMPARE(questions.count, 0);
    QCOMPARE(int(recovery.outcome), int(Recovery::NewWhole));
    QCOMPARE(readBytes(dir.file(Target)), Newer);
    QCOMPARE(entriesOf(dir.path()), (QStringList{Target, QStringLiteral("other.txt")}));
}

// The copy of a save that worked could not be removed; the next save of the same run fails at
// each of its steps in turn. The text the first save wrote is the earlier text now: whatever
// the second leaves, and whatever the next start does, the file never goes back further.
void TestSafeSave::saveAfterACopyThatCannotBeRemoved()
{
    const QByteArray third = poolOf({2, 3, 5, 6, 7, 8});
    int hit = 0;
    for (int step = 1;; ++step) {
        QVERIFY2(step < 200, "the save never ended");
        WorkingDirectory dir;
        QVERIFY(dir.isValid());
        QVERIFY(setUp(Way::InPlace, dir.path()));
        const QString where = QStringLiteral("step %1").arg(step);
        const QByteArray report = reportFromChild([&]() -> QByteArray {
            failCopyRemoval = true;
            const QByteArray first = save();
            failCopyRemoval = false;
            if (!first.startsWith("Error: The file is saved"))
                return "the first save: " + first;
            stepsSeen = 0;
            stepToHit = step;
            killThere = false;
            failures = 0;
            SafeSaveStepHook = atStep;
            const QByteArray second = outcomeOf([&] { SafeSave(AppsFileName, bytes(third)); });
            SafeSaveStepHook = nullptr;
            return stepsSeen < step ? QByteArray("ended") : second;
        });
        if (report == "ended")
            break;
        ++hit;
        QVERIFY2(!report.startsWith("the first save"), report.constData());
        const QByteArray text = readBytes(dir.file(Target));
        const bool inCopy = QFileInfo::exists(dir.file(Copy));
        QVERIFY2(text == Newer || text == third ||
                     (inCopy && earlierTextIn(dir.file(Copy)) == Newer),
                 qPrintable(where + QStringLiteral(": ") + QString::fromLatin1(text)));
        const QByteArray started = reportFromChild([&]() -> QByteArray {
            RecoverCutShortSave(AppsFileName, askedAboutCopy);
            return QByteArray::number(questions.count);
        });
        QVERIFY2(started == "0", qPrintable(where + QStringLiteral(": the start asked")));
        QVERIFY2(readBytes(dir.file(Target)) == Newer || readBytes(dir.file(Target)) == third,
                 qPrintable(where + QStringLiteral(" and a start: ") +
                            QString::fromLatin1(readBytes(dir.file(Target)))));
    }
    qInfo("the second save met a fault at each of its %d steps", hit);
    QVERIFY(hit >= 5);
}

void TestSafeSave::copyNameTaken_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("secondTaken");
    QTest::addColumn<QByteArray>("outcome");

    const QByteArray saved = "no error";
    const QString stands = QStringLiteral("Под именем копии прежнего текста (.zarimbo-earlier) "
                                          "стоит %1, и запасное имя для копии тоже занято.");
    for (const char *kind : {"link", "FIFO", "folder"}) {
        QTest::addRow("a %s, replaced by a new file", kind)
            << QByteArray(kind) << Way::NewFileTakesName << false << saved;
        QTest::addRow("a %s, written in place", kind)
            << QByteArray(kind) << Way::InPlace << false << saved;
    }
    QTest::newRow("a link, and the second name taken, written in place")
        << QByteArray("link") << Way::InPlace << true
        << refusal(stands.arg(QStringLiteral("ссылка")));
    QTest::newRow("a FIFO, and the second name taken, written in place")
        << QByteArray("FIFO") << Way::InPlace << true
        << refusal(stands.arg(QStringLiteral("канал")));
    QTest::newRow("a folder, and the second name taken, written in place")
        << QByteArray("folder") << Way::InPlace << true
        << refusal(stands.arg(QStringLiteral("папка")));
}

// Something that is no copy stands under the recovery copy's name: the save goes round it
// (a new file needs no copy, a save in place takes the second name), leaves it as it is, and
// where it cannot, says what stands there.
void TestSafeSave::copyNameTaken()
{
    QFETCH(QByteArray, kind);
    QFETCH(Way, way);
    QFETCH(bool, secondTaken);
    QFETCH(QByteArray, outcome);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(setUp(way, dir.path()));
    const QByteArray copy = encoded(dir.file(Copy));
    const auto place = [&](const QByteArray &path) {
        if (kind == "link")
            return ::symlink("elsewhere", path.constData()) == 0;
        if (kind == "FIFO")
            return ::mkfifo(path.constData(), 0644) == 0;
        return ::mkdir(path.constData(), 0755) == 0;
    };
    QVERIFY(place(copy));
    const QString second = Copy + QLatin1Char('.') + QString::number(::geteuid());
    if (secondTaken)
        QVERIFY(place(encoded(dir.file(second))));
    struct stat before
    {};
    QCOMPARE(::lstat(copy.constData(), &before), 0);

    QCOMPARE(save(), outcome);
    QCOMPARE(readBytes(dir.file(Target)), outcome == "no error" ? Newer : Earlier);
    QStringList entries{Target, Copy};
    if (way == Way::InPlace)
        entries << QStringLiteral("other.txt");
    if (secondTaken)
        entries << second;
    entries.sort();
    QCOMPARE(entriesOf(dir.path()), entries);
    struct stat after
    {};
    QCOMPARE(::lstat(copy.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // A start leaves it too, and says nothing.
    QCOMPARE(int(RecoverCutShortSave(AppsFileName, askedAboutCopy).outcome),
             int(Recovery::Nothing));
    QCOMPARE(questions.count, 0);
}

void TestSafeSave::rootLoadsThroughALink_data()
{
    QTest::addColumn<uid_t>("folderOwner");
    QTest::addColumn<uid_t>("linkOwner");
    QTest::addColumn<uid_t>("fileOwner");
    QTest::addColumn<QByteArray>("outcome");
    QTest::addColumn<QByteArray>("loaded");

    const QByteArray secret = poolOf({31, 32});
    const QByteArray loads = "no error";
    // Refused as the file of no permission to read.
    const QByteArray refused = openFailure(QStringLiteral("KApps.txt"), CauseNoReadPermission);
    QTest::newRow("an ordinary user's link to root's file")
        << Colleague << Colleague << uid_t(0) << refused << QByteArray();
    QTest::newRow("an ordinary user's link to the user's own file")
        << Colleague << Colleague << Colleague << loads << secret;
    QTest::newRow("root's link to root's file in root's folder")
        << uid_t(0) << uid_t(0) << uid_t(0) << loads << secret;
}

// As root, a load follows links as a save does: never from an ordinary user's link or folder
// to what another user owns, so the window never shows the lines of a file only root may read.
void TestSafeSave::rootLoadsThroughALink()
{
    QFETCH(uid_t, folderOwner);
    QFETCH(uid_t, linkOwner);
    QFETCH(uid_t, fileOwner);
    QFETCH(QByteArray, outcome);
    QFETCH(QByteArray, loaded);

    if (::geteuid() != 0)
        QSKIP("leaving links and files of another user needs root");
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString secret = dir.file(QStringLiteral("secret"));
    QVERIFY(writeBytes(secret, poolOf({31, 32})));
    QVERIFY(setMode(secret, 0600) && giveTo(secret, fileOwner));
    QVERIFY(link("secret", dir.file(Target)) && giveTo(dir.file(Target), linkOwner));
    QVERIFY(giveTo(dir.path(), folderOwner) && setMode(dir.path(), 0755));

    Catalog catalog;
    FileSession session;
    QCOMPARE(outcomeOf([&] { LoadApps(catalog, session); }), outcome);
    QByteArray text;
    for (int32_t i = 0; i < catalog.PoolCount; ++i)
        text += QByteArray::fromStdString(catalog.AppPool[i].Id + ';' + catalog.AppPool[i].Name) +
                "\r\n";
    QCOMPARE(text, loaded);
}

void TestSafeSave::everyStep_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("kill");
    for (const bool kill : {false, true}) {
        const char *const how = kill ? "killed" : "failing";
        QTest::addRow("a new file takes the name, %s at each step", how)
            << Way::NewFileTakesName << kill;
        QTest::addRow("a named new file takes the name, %s at each step", how)
            << Way::NamedNewFileTakesName << kill;
        QTest::addRow("written in place, %s at each step", how) << Way::InPlace << kill;
    }
}

// Each step of the save fails or is killed in turn; then the window starts again (the
// recovery, the pool loaded) and saves.
void TestSafeSave::everyStep()
{
    QFETCH(Way, way);
    QFETCH(bool, kill);

    const QStringList entries = way == Way::InPlace
                                    ? QStringList{Target, QStringLiteral("other.txt")}
                                    : QStringList{Target};
    int hit = 0;
    bool copySeen = false;
    for (int step = 1;; ++step) {
        QVERIFY2(step < 200, "the save never ended");
        WorkingDirectory dir;
        QVERIFY(dir.isValid());
        QVERIFY(setUp(way, dir.path()));
        const QString where = QStringLiteral("step %1").arg(step);

        // The save, in a child of its own: a kill ends only it, and what a save of one run
        // remembers stays with that run.
        const QByteArray report = reportFromChild([&]() -> QByteArray {
            refuseUnnamedFiles = way == Way::NamedNewFileTakesName;
            stepsSeen = 0;
            stepToHit = step;
            killThere = kill;
            failures = 0;
            SafeSaveStepHook = atStep;
            const QByteArray outcome = save();
            SafeSaveStepHook = nullptr;
            if (stepsSeen < step)
                return "ended";
            return (failures > 0 ? "failed: " : "passed: ") + outcome;
        });
        if (report == "ended")
            break;
        ++hit;
        QVERIFY2(kill ? report == "<child ended abnormally>" : report.startsWith("failed"),
                 qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(report)));

        // Whole, old or new: in the file, or the earlier text in the copy.
        const QByteArray text = readBytes(dir.file(Target));
        const bool inCopy = QFileInfo::exists(dir.file(Copy));
        copySeen = copySeen || inCopy;
        QVERIFY2(text == Earlier || text == Newer ||
                     (inCopy && earlierTextIn(dir.file(Copy)) == Earlier),
                 qPrintable(where + QStringLiteral(": ") + QString::fromLatin1(text)));
        if (inCopy) {
            // The copy may be read as the file may, and no more widely.
            struct stat file
            {
            }, copy{};
            QCOMPARE(::stat("KApps.txt", &file), 0);
            QCOMPARE(::stat("KApps.txt.zarimbo-earlier", &copy), 0);
            QCOMPARE(copy.st_gid, file.st_gid);
            QVERIFY2((copy.st_mode & 07777 & ~file.st_mode) == 0,
                     qPrintable(where + QStringLiteral(": copy %1, file %2")
                                            .arg(copy.st_mode & 07777, 0, 8)
                                            .arg(file.st_mode & 07777, 0, 8)));
        }

        // Had the user worked on since by hand, the start would find the copy stale: it asks,
        // and Отмена leaves both as they are.
        if (inCopy) {
            const QByteArray left = readBytes(dir.file(Target));
            const QByteArray copyBytes = readBytes(dir.file(Copy));
            QVERIFY(writeBytes(dir.file(Target), Handwork));
            const QByteArray stale = reportFromChild([&]() -> QByteArray {
                const Recovery recovery = RecoverCutShortSave(AppsFileName, askedAboutCopy);
                return QByteArray::number(questions.count) + " question, outcome " +
                       QByteArray::number(int(recovery.outcome));
            });
            QVERIFY2(
                stale == "1 question, outcome " + QByteArray::number(int(Recovery::Left)),
                qPrintable(where + QStringLiteral(", a stale copy: ") + QString::fromUtf8(stale)));
            QCOMPARE(readBytes(dir.file(Target)), Handwork);
            QCOMPARE(readBytes(dir.file(Copy)), copyBytes);
            QVERIFY(writeBytes(dir.file(Target), left));
        }

        // The next start, then a save, in a run of their own. The copy this save left is
        // one the start knows: it asks nothing.
        const QByteArray next = reportFromChild([&]() -> QByteArray {
            RecoverCutShortSave(AppsFileName, askedAboutCopy);
            if (questions.count > 0)
                return "the start asked about the copy";
            const QByteArray loaded = loadedPool();
            if (loaded != Earlier && loaded != Newer)
                return "the start loaded " + loaded;
            return save();
        });
        QVERIFY2(next == "no error",
                 qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(next)));
        QVERIFY2(readBytes(dir.file(Target)) == Newer, qPrintable(where));
        QVERIFY2(entriesOf(dir.path()) == entries,
                 qPrintable(where + QStringLiteral(": ") +
                            entriesOf(dir.path()).join(QLatin1Char(' '))));
        struct stat file
        {};
        QCOMPARE(::stat("KApps.txt", &file), 0);
        QCOMPARE(file.st_mode & 07777, mode_t(0640));
        QCOMPARE(file.st_nlink, nlink_t(way == Way::InPlace ? 2 : 1));
    }
    qInfo("the save met a fault at each of its %d steps", hit);
    QVERIFY(hit >= 5);
    QCOMPARE(copySeen, way == Way::InPlace);
}

QTEST_MAIN(TestSafeSave)
#include "tst_safesave.moc"
