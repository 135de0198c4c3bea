// Both saves of the window, the pool (SaveList, KApps.txt) and the menu tree (MakeButton,
// UserMenuTree.txt), meeting the faults of a real disk while the program runs: a full disk,
// a directory, a FIFO or a device node in the target's place or behind a link, a read-only
// file, symbolic links and links that other users planted, a disk that fails to flush, a
// rename the system refuses, the working directory removed, signals, files that saves cut
// short left behind, a pool file of more records than the pool takes, another program's
// edit since the window read or wrote the file (the question before it is replaced), a read
// that fails part-way at start-up, a zeroed block; and files whose permission bits, owner,
// ACL, attributes and other names a save must keep. For each: the box the user sees, what
// stands on disk afterwards (the earlier file byte for byte, or the node untouched, with its
// mode, owner, ACL, attributes and link count, and nothing else beside it), that the program
// carries on, and that the same button works again once the fault is gone. Then saves
// killed at each of their steps.
//
// Faults that need a lesser user, a resource limit or a mount of their own run the whole
// session, window and all, in a child process; the others run in the test itself.
//
// This file holds the tests; each fault case stands in faultWhileSaving_data() beside what
// the user then sees. Their scaffold is in faults/, one concern a header: the disk that fails
// (FailingDisk.h), what the session's folder holds at start (SessionFiles.h), what stands on disk
// afterwards (DiskContents.h), the other users (OtherUsers.h), the steps that set a fault up and
// lift it (SceneSteps.h), what a press should show and leave (Presses.h), the fault case itself
// (FaultCase.h), a session of the window (FaultSession.h), and saves killed at a step or racing
// (KilledSaves.h).

#include "CatalogFixtures.h"
#include "ChildProcess.h"
#include "FailingReads.h"
#include "Messages.h"
#include "RecoveryCopies.h"
#include "TestSupport.h"
#include "Users.h"
#include "WindowSupport.h"
#include "faults/DiskContents.h"
#include "faults/FailingDisk.h"
#include "faults/FaultCase.h"
#include "faults/FaultSession.h"
#include "faults/KilledSaves.h"
#include "faults/OtherUsers.h"
#include "faults/Presses.h"
#include "faults/SceneSteps.h"
#include "faults/SessionFiles.h"
#include "files/CatalogFiles.h"
#include "files/SafeSave.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

const char *const FileSizeLimit = "the file-size limit that stands for a full disk";
const char *const SessionOfNobody = "a session of nobody beside other users' files needs root";
const char *const PlantingLinks = "planting another user's link needs root";
const char *const GivingFiles = "giving a file to another user needs root";
const char *const SaveByRoot = "the row is a save by root";
// A window of 200 rows paints with helper threads, which a later fork of this process would
// lack: such a session runs in a child of its own.
const char *const PaintingThreads = "a window of 200 rows paints with helper threads";

bool noLimit(const Scene &)
{
    return limitFileSize(RLIM_INFINITY);
}

bool flushesAgain(const Scene &)
{
    failFlush = FailFlush::Never;
    return true;
}

// Root's folder that all may write, as /tmp.
bool stickyFolder(const Scene &s)
{
    return setMode(s.home, 01777);
}

// The other save ends without removing its file.
bool otherSaveEnded(const Scene &)
{
    letGo();
    return true;
}

// Root in an ordinary user's folder: the user's link leads to a file only root may read, or
// into a folder only root may write.
bool colleaguesFolder(const Scene &s)
{
    return ::chown(encoded(s.home).constData(), Colleague, Colleague) == 0 && setMode(s.home, 0755);
}

// A pool file of 250 records of about 300 bytes: the 200 the pool takes lie in the first
// 64 KiB that a load reads, the others past them.
constexpr int LongOverCapacity = 250;
QByteArray longPoolOf(int from, int to)
{
    QByteArray bytes;
    for (int n = from; n <= to; ++n)
        bytes += record(n, appName(n, false) + ' ' + QByteArray(250, char('a' + n % 26)));
    return bytes;
}

// The pool a save writes once the first application is deleted: the rows, then the rest.
QByteArray longPoolSaved()
{
    return longPoolOf(2, LongOverCapacity);
}

// The registry that a session whose KApps.txt could not be opened imports.
constexpr int Unopened = 150;
QByteArray importedRegistry()
{
    QByteArray bytes;
    for (int n = 301; n <= 304; ++n)
        bytes += section(n, appName(n, false));
    return bytes;
}

// A pool file whose reading fails, or whose text a zeroed block ends, inside record 11 of 30.
constexpr int PartRecords = 30;
qsizetype partCut()
{
    return poolOf(1, PartRecords).indexOf(idOf(11)) + 5;
}

QByteArray nulPool()
{
    QByteArray bytes = poolOf(1, PartRecords);
    return bytes.replace(partCut(), 64, QByteArray(64, '\0'));
}

// A pool file of more records than the pool takes, with LF line ends, which a save makes
// CR LF: the new text is longer than the earlier one.
QByteArray poolWithLF(int from, int to)
{
    return poolOf(from, to).replace("\r\n", "\n");
}

// KApps.txt as the window finds it at start-up.
QByteArray startingPool(Start start)
{
    switch (start) {
    case Start::OverCapacity:
        return poolOf(1, OverCapacity);
    case Start::ReadError:
        return poolOf(1, PartRecords);
    case Start::NulBlock:
        return nulPool();
    case Start::LongOverCapacity:
        return longPoolOf(1, LongOverCapacity);
    case Start::Unopened:
        return poolOf(1, Unopened);
    case Start::TreeUnopened:
    case Start::Typical:
    case Start::LargeTop:
    case Start::LargeFiles:
        break;
    }
    return earlierPool(start == Start::LargeFiles);
}

// Waits until the clock that stamps files has moved past the change time of the file at path.
bool clockPastChangeOf(const QString &path)
{
    struct stat info
    {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return false;
    QDeadlineTimer deadline(10000);
    timespec now{};
    while (::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !deadline.hasExpired()) {
        if (now.tv_sec > info.st_ctim.tv_sec ||
            (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec > info.st_ctim.tv_nsec))
            return true;
        QThread::usleep(500);
    }
    return false;
}

// Another program's edit: a record, or a line, more.
QByteArray editedElsewhere(const QByteArray &bytes)
{
    return bytes + record(99, "Edited");
}

// The same bytes but one, as a rewrite of the same size leaves them.
QByteArray rewrittenSameSize(QByteArray bytes)
{
    const qsizetype last = bytes.lastIndexOf("\r\n", bytes.size() - 3) - 1;
    bytes[last] = bytes[last] == 'Z' ? 'Y' : 'Z';
    return bytes;
}

// The same size, and the modification time set back (touch -d, cp -p, rsync -t).
bool rewriteTimeSetBack(const Scene &s)
{
    struct stat info
    {};
    if (::stat(encoded(s.path()).constData(), &info) != 0 || !clockPastChangeOf(s.path()) ||
        !writeBytes(s.path(), rewrittenSameSize(readBytes(s.path()))))
        return false;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return ::utimensat(AT_FDCWD, encoded(s.path()).constData(), times, 0) == 0;
}

// Only the change time moves: a chmod to the same mode, or a second name. The bytes the load
// read are the same, so the records past them are the file's own: nothing is asked.
bool modeChanged(const Scene &s)
{
    return clockPastChangeOf(s.path()) && setMode(s.path(), 0644);
}

// KApps.txt could not be opened at start-up (EIO): the pool is imported, and a save would
// replace the file's 150 records, never read.
bool unopenedAtStart(const Scene &s)
{
    return writeBytes(s.file(ImportedFile), importedRegistry()) &&
           FailingReads::failOpens(s.file("KApps.txt"), 1);
}

// UserMenuTree.txt could not be opened at start-up (EIO): a build would replace a menu never
// read.
bool treeUnopenedAtStart(const Scene &s)
{
    return FailingReads::failOpens(s.file("UserMenuTree.txt"), 1);
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void faultWhileSaving_data();
    void faultWhileSaving();
    void startAfterCutShortSave_data();
    void startAfterCutShortSave();
    void startWithAStaleCopy_data();
    void startWithAStaleCopy();
    void rootStartsThroughAUsersLink();
    void startAfterACopyNotRemoved_data();
    void startAfterACopyNotRemoved();
    void killedAtEveryStep_data();
    void killedAtEveryStep();
    void racingSaves_data();
    void racingSaves();
};

void TestFaults::initTestCase()
{
    // New files come out 0644 whatever the shell's umask.
    ::umask(022);
}

void TestFaults::cleanup()
{
    failFlush = FailFlush::Never;
    interruptCalls = false;
    refuseUnnamedFiles = false;
    refuseOwners = false;
    failCopyRemoval = false;
    FailingReads::heal();
    letGo();
}

void TestFaults::faultWhileSaving_data()
{
    QTest::addColumn<Save>("save");
    QTest::addColumn<const FaultCase *>("fault");
    // The press with the fault in place, and the press once the fault is gone.
    QTest::addColumn<Press>("first");
    QTest::addColumn<Press>("retry");

    const QString writeError = QStringLiteral("Stream write error");
    const QString fullDisk = withCause(writeError, CauseDiskFull);
    const QString failedDisk = withCause(writeError, CauseDiskFailed);
    const QStringList usual{QStringLiteral("KApps.txt"), QStringLiteral("KGroups.txt"),
                            QStringLiteral("UserMenuTree.txt")};
    // Mode and owner: the files of the user running the test as it makes them, and those of
    // others.
    const QString ownFile = QStringLiteral("0644 %1:%2").arg(::geteuid()).arg(::getegid());
    const auto keptAs = [](const char *mode, uid_t owner) {
        return QStringLiteral("%1 %2:%2").arg(QLatin1String(mode)).arg(owner);
    };
    // The files of the user who saves its own file: nobody when the test runs as root,
    // otherwise the user running the test.
    const auto ownedBySaver = [&](const char *mode) {
        return ::geteuid() == 0 ? keptAs(mode, Nobody)
                                : QStringLiteral("%1 %2:%3")
                                      .arg(QLatin1String(mode))
                                      .arg(::geteuid())
                                      .arg(::getegid());
    };

    // Each row is one fault and what it does: the case (its name, what it needs and why, how
    // it is prepared, arises and is lifted), then what the user meets with the fault in place
    // and once it is gone. A row holds its case by address: the cases are static.
    for (const Save save : {Save::Pool, Save::MenuTree}) {
        const bool pool = save == Save::Pool;
        const QString name = targetOf(save);
        const QString cannotCreate = QStringLiteral("Cannot create file ") + name;
        const auto refusedFor = [&](const QString &cause) {
            return withCause(cannotCreate, cause);
        };
        const auto row = [&](const FaultCase &fault) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(name), fault.name) << save << &fault;
        };
        const QByteArray earlier = pool ? earlierPool(false) : EarlierTree;
        // The first press writes the group with one entry, the second with two.
        const QByteArray first = pool ? savedPool(false) : tree(DefaultTopId, {2});
        const QByteArray second = pool ? savedPool(false) : tree(DefaultTopId, {2, 4});
        // The usual entries with the target's own entry replaced.
        const auto with = [&](const QStringList &instead) {
            QStringList entries = usual;
            entries.removeOne(name);
            entries += instead;
            std::sort(entries.begin(), entries.end());
            return entries;
        };

        static const FaultCase FullDisk =
            FaultCase("full disk")
                .inChild(FileSizeLimit)
                .arising([](const Scene &) { return limitFileSize(DiskRoom); })
                .liftedBy(noLimit);
        row(FullDisk) << refused(fullDisk, earlier, ownFile, usual)
                      << saved(second, ownFile, usual);

        static const FaultCase FullDiskLargeFile =
            FaultCase("full disk, large file")
                .inChild(FileSizeLimit)
                .startingWith(Start::LargeFiles)
                .arising([](const Scene &) { return limitFileSize(DiskRoom); })
                .liftedBy(noLimit);
        row(FullDiskLargeFile) << refused(fullDisk, pool ? earlierPool(true) : EarlierTree, ownFile,
                                          usual)
                               << saved(pool ? savedPool(true) : tree(LargeTop, {2, 4}), ownFile,
                                        usual);

        static const FaultCase DirectoryInPlace =
            FaultCase("directory in place")
                // Someone keeps files of their own under the target's name.
                .arising([](const Scene &s) {
                    return removeFile(s.path()) && QDir(s.home).mkdir(s.target) &&
                           writeBytes(s.path() + QStringLiteral("/inside.txt"), "inside\r\n");
                })
                .liftedBy([](const Scene &s) { return QDir(s.path()).removeRecursively(); });
        row(DirectoryInPlace) << refused(refusedFor(CauseNotRegularFile), Directory, QString(),
                                         with({name + QLatin1Char('/'),
                                               name + QStringLiteral("/inside.txt")}))
                              << saved(second, ownFile, usual);

        static const FaultCase ReadOnlyTarget =
            FaultCase("read-only target")
                .savedBy(Saver::FolderOwner)
                .arising([](const Scene &s) { return setMode(s.path(), 0444); })
                .liftedBy([](const Scene &s) { return setMode(s.path(), 0644); });
        row(ReadOnlyTarget) << refused(refusedFor(CauseNoPermission), earlier, ownedBySaver("0444"),
                                       usual)
                            << saved(second, ownedBySaver("0644"), usual);

        const QStringList linkedData =
            with({name + QStringLiteral(" -> data/real.txt"), QStringLiteral("data/"),
                  QStringLiteral("data/real.txt")});

        static const FaultCase LinkToFile =
            FaultCase("link to a file")
                // The file has moved elsewhere and left a link in its place.
                .arising([](const Scene &s) {
                    return QDir(s.home).mkdir(QStringLiteral("data")) &&
                           QFile::rename(s.path(), s.file("data/real.txt")) &&
                           link("data/real.txt", s.path());
                });
        row(LinkToFile) << saved(first, ownFile, linkedData) << saved(second, ownFile, linkedData);

        static const FaultCase LinkToMissingFile =
            FaultCase("link to a missing file").arising([](const Scene &s) {
                return QDir(s.home).mkdir(QStringLiteral("data")) && removeFile(s.path()) &&
                       link("data/real.txt", s.path());
            });
        row(LinkToMissingFile) << saved(first, ownFile, linkedData)
                               << saved(second, ownFile, linkedData);

        static const FaultCase LinkIntoMissingDirectory =
            FaultCase("link into a missing directory")
                .arising([](const Scene &s) {
                    return removeFile(s.path()) && link("missing/real.txt", s.path());
                })
                .liftedBy(
                    [](const Scene &s) { return QDir(s.home).mkdir(QStringLiteral("missing")); });
        row(LinkIntoMissingDirectory)
            << refused(refusedFor(CauseMissingFolder), Missing, QString(),
                       with({name + QStringLiteral(" -> missing/real.txt")}))
            << saved(second, ownFile,
                     with({name + QStringLiteral(" -> missing/real.txt"),
                           QStringLiteral("missing/"), QStringLiteral("missing/real.txt")}));

        static const FaultCase LinkToItself =
            FaultCase("link to itself")
                .arising([](const Scene &s) {
                    return removeFile(s.path()) && link(encoded(s.target), s.path());
                })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(LinkToItself) << refused(refusedFor(CauseLinkLoop), Missing, QString(),
                                     with({name + QStringLiteral(" -> ") + name}))
                          << saved(second, ownFile, usual);
        // The program's working directory stays the removed one: a new directory of the
        // same name gets nothing, and every save fails alike.
        const QString folderGone = refusedFor(CauseMissingFolder);
        static const FaultCase WorkingDirectoryRemoved =
            FaultCase("working directory removed")
                .arising([](const Scene &s) {
                    return removeFile(s.file("KGroups.txt")) && removeFile(s.file("KApps.txt")) &&
                           removeFile(s.file("UserMenuTree.txt")) &&
                           ::rmdir(encoded(s.home).constData()) == 0;
                })
                // A new directory under the old name is not the program's working directory.
                .liftedBy([](const Scene &s) { return QDir().mkpath(s.home); });
        row(WorkingDirectoryRemoved) << refused(folderGone, Missing, QString(), QStringList{Gone})
                                     << refused(folderGone, Missing, QString(), QStringList{});

        // What is no regular file is never replaced, whether it stands under the name or
        // behind a link: the node stays as it was.
        const QString notRegular = refusedFor(CauseNotRegularFile);
        static const FaultCase Fifo =
            FaultCase("FIFO in place")
                // Another program reads what is written under the name through a FIFO.
                .arising([](const Scene &s) { return removeFile(s.path()) && makeFifo(s.path()); })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(Fifo) << refused(notRegular, FifoNode, QString(), usual)
                  << saved(second, ownFile, usual);

        static const FaultCase LinkToFifo =
            FaultCase("link to a FIFO")
                .arising([](const Scene &s) {
                    return QDir(s.home).mkdir(QStringLiteral("data")) &&
                           makeFifo(s.file("data/pipe")) && removeFile(s.path()) &&
                           link("data/pipe", s.path());
                })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(LinkToFifo) << refused(notRegular, FifoNode, QString(),
                                   with({name + QStringLiteral(" -> data/pipe"),
                                         QStringLiteral("data/"), QStringLiteral("data/pipe")}))
                        << saved(
                               second, ownFile,
                               with({name, QStringLiteral("data/"), QStringLiteral("data/pipe")}));

        static const FaultCase LinkToDevice =
            FaultCase("link to a device node")
                .needsRoot("making a device node needs root")
                // As the link to /dev/null that someone leaves to throw the file away.
                .arising([](const Scene &s) {
                    return QDir(s.home).mkdir(QStringLiteral("data")) &&
                           ::mknod(encoded(s.file("data/null")).constData(), S_IFCHR | 0666,
                                   makedev(1, 3)) == 0 &&
                           removeFile(s.path()) && link("data/null", s.path());
                })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(LinkToDevice) << refused(notRegular, DeviceNode, QString(),
                                     with({name + QStringLiteral(" -> data/null"),
                                           QStringLiteral("data/"), QStringLiteral("data/null")}))
                          << saved(second, ownFile,
                                   with({name, QStringLiteral("data/"),
                                         QStringLiteral("data/null")}));

        // A save keeps the file's permission bits exactly, and as root its owner too.
        static const FaultCase ReadOnlyAsRoot =
            FaultCase("read-only file, as root").needsRoot(SaveByRoot).arising([](const Scene &s) {
                return setMode(s.path(), 0444);
            });
        row(ReadOnlyAsRoot) << saved(first, QStringLiteral("0444 0:0"), usual)
                            << saved(second, QStringLiteral("0444 0:0"), usual);

        static const FaultCase OwnerOnlyAsRoot =
            FaultCase("file for its owner only, as root")
                .needsRoot(SaveByRoot)
                .arising([](const Scene &s) { return setMode(s.path(), 0400); });
        row(OwnerOnlyAsRoot) << saved(first, QStringLiteral("0400 0:0"), usual)
                             << saved(second, QStringLiteral("0400 0:0"), usual);

        static const FaultCase SetUserIdAsRoot =
            FaultCase("set-user-ID file, as root")
                .needsRoot(SaveByRoot)
                .arising([](const Scene &s) { return setMode(s.path(), 04755); });
        row(SetUserIdAsRoot) << saved(first, QStringLiteral("4755 0:0"), usual)
                             << saved(second, QStringLiteral("4755 0:0"), usual);

        static const FaultCase OwnedByAnother =
            FaultCase("another user's file, as root")
                .needsRoot(GivingFiles)
                .arising([](const Scene &s) {
                    return ::chown(encoded(s.path()).constData(), Nobody, Nobody) == 0 &&
                           setMode(s.path(), 0600);
                });
        row(OwnedByAnother) << saved(first, keptAs("0600", Nobody), usual)
                            << saved(second, keptAs("0600", Nobody), usual);

        // Where even root may not give a new file the owner, the file is written in place.
        static const FaultCase FailingChownAsRoot =
            FaultCase("another user's file, as root that may not give owners")
                .needsRoot(GivingFiles)
                .arising([](const Scene &s) {
                    refuseOwners = true;
                    return ::chown(encoded(s.path()).constData(), Nobody, Nobody) == 0 &&
                           setMode(s.path(), 0640);
                })
                .liftedBy([](const Scene &) {
                    refuseOwners = false;
                    return true;
                });
        row(FailingChownAsRoot) << saved(first, keptAs("0640", Nobody), usual)
                                << saved(second, keptAs("0640", Nobody), usual);

        // A write by any user but root clears the set-user-ID bit: the save sets it again.
        static const FaultCase SetUserIdAsOwner =
            FaultCase("set-user-ID file, as its owner nobody")
                .savedBy(Saver::FolderOwner)
                .arising([](const Scene &s) { return setMode(s.path(), 04755); });
        row(SetUserIdAsOwner) << saved(first, ownedBySaver("4755"), usual)
                              << saved(second, ownedBySaver("4755"), usual);

        const QStringList secondNameBeside = with({name, QStringLiteral("other.txt")});
        // Written in place, as a file of two names is: the write clears the set-user-ID bit.
        static const FaultCase SetUserIdWithSecondNameAsOwner =
            FaultCase("set-user-ID file with a second name, as its owner nobody")
                .savedBy(Saver::FolderOwner)
                .arising([](const Scene &s) {
                    return setMode(s.path(), 04755) && secondName(s.path(), s.home);
                });
        row(SetUserIdWithSecondNameAsOwner)
            << saved(first, ownedBySaver("4755") + QStringLiteral(" links 2"), secondNameBeside)
            << saved(second, ownedBySaver("4755") + QStringLiteral(" links 2"), secondNameBeside);

        // Data the disk took but could not flush is not saved: the earlier file stays. Once
        // the new name is in place, a folder that cannot be flushed may still lose it.
        static const FaultCase FailingFlush = FaultCase("failing flush")
                                                  .arising([](const Scene &) {
                                                      failFlush = FailFlush::OfFiles;
                                                      return true;
                                                  })
                                                  .liftedBy(flushesAgain);
        row(FailingFlush) << refused(failedDisk, earlier, ownFile, usual)
                          << saved(second, ownFile, usual);

        static const FaultCase FailingFolderFlush = FaultCase("failing flush of the folder")
                                                        .arising([](const Scene &) {
                                                            failFlush = FailFlush::OfFolders;
                                                            return true;
                                                        })
                                                        .liftedBy(flushesAgain);
        row(FailingFolderFlush) << refused(failedDisk, first, ownFile, usual)
                                << saved(second, ownFile, usual);

        // The user nobody may write root's file in a sticky folder but not replace it, nor
        // give a new file root's ownership: the file is written in place and stays root's.
        // The fault stays: nobody may not change root's folder.
        static const FaultCase StickyFolder =
            FaultCase("another user's file in a sticky folder")
                .needsRoot("dropping to nobody needs root")
                .savedBy(Saver::Nobody)
                // The user nobody runs the program in root's folder that all may write, as /tmp, on
                // root's target that all may write.
                .preparedBy(
                    [](const Scene &s) { return stickyFolder(s) && setMode(s.path(), 0666); });
        row(StickyFolder) << saved(first, QStringLiteral("0666 0:0"), usual)
                          << saved(second, QStringLiteral("0666 0:0"), usual);

        // A rename the system refuses.
        static const FaultCase BindMounted =
            FaultCase("file mounted on itself")
                .inChild("a mount of the child's own vanishes with it")
                .needsRoot("mounting needs root")
                .withOwnMounts()
                .arising([](const Scene &s) { return bindOnItself(s.path()); })
                .liftedBy(
                    [](const Scene &s) { return ::umount(encoded(s.path()).constData()) == 0; });
        row(BindMounted) << refused(refusedFor(CauseRenameRefused), earlier, ownFile, usual)
                         << saved(second, ownFile, usual);

        // A link that another user planted in a sticky folder all may write is not followed,
        // whatever the system is set to: the file it leads to stays as it was.
        const QStringList planted =
            with({name + QStringLiteral(" -> thesis.txt"), QStringLiteral("thesis.txt")});
        const QStringList thesisBeside = with({name, QStringLiteral("thesis.txt")});
        const QString linkRefused = refusedFor(CauseLinkRefused);
        // The file that was read at start is no longer the file of the name: the window asks
        // first, and the user's "Заменить" still meets the refusal.
        const auto askedFirst = [&](const Press &press) {
            return asked({changedSince(name)}, press);
        };

        static const FaultCase PlantedLinkAsRoot =
            FaultCase("another user's link in a sticky folder, as root")
                .needsRoot(PlantingLinks)
                .preparedBy(stickyFolder)
                // Root's own file, which only root may read.
                .arising([](const Scene &s) {
                    return writeBytes(s.file("thesis.txt"), Thesis) &&
                           setMode(s.file("thesis.txt"), 0600) && plant("thesis.txt", s.path());
                })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(PlantedLinkAsRoot) << askedFirst(refused(linkRefused, Thesis,
                                                     QStringLiteral("0600 0:0"), planted))
                               << saved(second, ownFile, thesisBeside);

        static const FaultCase PlantedDanglingLinkAsRoot =
            FaultCase("another user's dangling link in a sticky folder, as root")
                .needsRoot(PlantingLinks)
                .preparedBy(stickyFolder)
                .arising([](const Scene &s) { return plant("made.txt", s.path()); })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(PlantedDanglingLinkAsRoot) << refused(linkRefused, Missing, QString(),
                                                  with({name + QStringLiteral(" -> made.txt")}))
                                       << saved(second, ownFile, usual);
        const QStringList chain{QStringLiteral("drop/"), QStringLiteral("drop/data -> ../victim"),
                                QStringLiteral("victim/"), QStringLiteral("victim/real.txt")};

        static const FaultCase PlantedLinkInChain =
            FaultCase("another user's link on the way through the user's own link, as root")
                .needsRoot(PlantingLinks)
                // The user's own link leads through a drop folder that all may write, where another
                // user has put a link to a folder of root's in place of a folder.
                .arising([](const Scene &s) {
                    return QDir(s.home).mkdir(QStringLiteral("drop")) &&
                           setMode(s.file("drop"), 01777) &&
                           QDir(s.home).mkdir(QStringLiteral("victim")) &&
                           writeBytes(s.file("victim/real.txt"), Thesis) &&
                           setMode(s.file("victim/real.txt"), 0600) &&
                           link("../victim", s.file("drop/data")) &&
                           ::lchown(encoded(s.file("drop/data")).constData(), Colleague,
                                    Colleague) == 0 &&
                           removeFile(s.path()) && link("drop/data/real.txt", s.path());
                })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(PlantedLinkInChain)
            << askedFirst(refused(
                   linkRefused, Thesis, QStringLiteral("0600 0:0"),
                   with(chain + QStringList{name + QStringLiteral(" -> drop/data/real.txt")})))
            << saved(second, ownFile, with(chain + QStringList{name}));

        static const FaultCase PlantedLinkAsNobody =
            FaultCase("another user's link in a sticky folder, as nobody")
                .needsRoot(SessionOfNobody)
                .savedBy(Saver::NobodyInEffect)
                .preparedBy([](const Scene &s) {
                    return stickyFolder(s) && writeBytes(s.file("thesis.txt"), Thesis) &&
                           ::chown(encoded(s.file("thesis.txt")).constData(), Nobody, Nobody) == 0;
                })
                .arising([](const Scene &s) {
                    const AsRoot root;
                    return plant("thesis.txt", s.path());
                })
                .liftedBy([](const Scene &s) {
                    const AsRoot root;
                    return removeFile(s.path());
                });
        row(PlantedLinkAsNobody) << askedFirst(refused(linkRefused, Thesis, keptAs("0644", Nobody),
                                                       planted))
                                 << saved(second, keptAs("0644", Nobody), thesisBeside);

        // A save changes the bytes and nothing else about the file: its ACL, attributes, owner
        // and other names stay, whether a new file takes the name or the file is written in
        // place, and no access widens.
        const QString withAcl =
            QStringLiteral("0660 %1:%2 acl u::rw-,u:65534:rw-,g::r--,m::rw-,o::---")
                .arg(::geteuid())
                .arg(::getegid());
        static const FaultCase AclFile =
            FaultCase("file with an ACL").preparedBy([](const Scene &s) {
                return setMode(s.path(), 0640) && setAcl(s.path(), {{0x01, 6, ~0u},
                                                                    {0x02, 6, Nobody},
                                                                    {0x04, 4, ~0u},
                                                                    {0x10, 6, ~0u},
                                                                    {0x20, 0, ~0u}});
            });
        row(AclFile) << saved(first, withAcl, usual) << saved(second, withAcl, usual);
        const QString grant =
            QStringLiteral("0660 0:0 acl u::rw-,u:65534:rw-,g::---,m::rw-,o::---");

        static const FaultCase AclGrantAsNobody =
            FaultCase("root's file with an ACL for nobody, as nobody")
                .needsRoot(SessionOfNobody)
                .savedBy(Saver::NobodyInEffect)
                // Root's file that nobody may read and write by an ACL, in nobody's folder.
                .preparedBy([](const Scene &s) {
                    return ::chown(encoded(s.home).constData(), Nobody, Nobody) == 0 &&
                           setMode(s.path(), 0600) &&
                           setAcl(s.path(), {{0x01, 6, ~0u},
                                             {0x02, 6, Nobody},
                                             {0x04, 0, ~0u},
                                             {0x10, 6, ~0u},
                                             {0x20, 0, ~0u}});
                });
        row(AclGrantAsNobody) << saved(first, grant, usual) << saved(second, grant, usual);
        const QString attributes =
            QStringLiteral("0644 0:0 attrs trusted.origin=device;user.origin=device");

        static const FaultCase Attributes =
            FaultCase("file with extended attributes")
                .needsRoot("trusted attributes need root")
                .preparedBy([](const Scene &s) {
                    return setAttribute(s.path(), "user.origin", "device") &&
                           setAttribute(s.path(), "trusted.origin", "device");
                });
        row(Attributes) << saved(first, attributes, usual) << saved(second, attributes, usual);

        const QString colleagues = QStringLiteral("0664 %1:%2").arg(Colleague).arg(Nobody);
        static const FaultCase ColleaguesFileAsNobody =
            FaultCase("a colleague's group-writable file in a shared folder, as nobody")
                .needsRoot(SessionOfNobody)
                .savedBy(Saver::NobodyInEffect)
                // A shared project folder of the group nogroup, and a colleague's file the group
                // may write.
                .preparedBy([](const Scene &s) {
                    return ::chown(encoded(s.home).constData(), Colleague, Nobody) == 0 &&
                           setMode(s.home, 02775) &&
                           ::chown(encoded(s.path()).constData(), Colleague, Nobody) == 0 &&
                           setMode(s.path(), 0664);
                });
        row(ColleaguesFileAsNobody)
            << saved(first, colleagues, usual) << saved(second, colleagues, usual);

        static const FaultCase HardLink =
            FaultCase("file with a second name").arising([](const Scene &s) {
                return secondName(s.path(), s.home);
            });
        const QStringList otherNameBeside = with({name, QStringLiteral("other.txt")});
        row(HardLink) << saved(first, ownFile + QStringLiteral(" links 2"), otherNameBeside)
                      << saved(second, ownFile + QStringLiteral(" links 2"), otherNameBeside);

        // A folder nobody may write but not read is flushed through its file system: a save
        // that could not flush it says so.
        // A folder nobody may write but not read is flushed through its file system.
        static const FaultCase UnreadableFolderFailingFlush =
            FaultCase("folder nobody may not read, failing to flush, as nobody")
                .needsRoot(SessionOfNobody)
                .savedBy(Saver::NobodyInEffect)
                .preparedBy([](const Scene &s) {
                    return ::chown(encoded(s.path()).constData(), Nobody, Nobody) == 0 &&
                           ::chown(encoded(s.home).constData(), Nobody, Nobody) == 0 &&
                           setMode(s.home, 0333);
                })
                .arising([](const Scene &) {
                    failFlush = FailFlush::OfFolders;
                    return true;
                })
                .liftedBy(flushesAgain);
        row(UnreadableFolderFailingFlush)
            << refused(failedDisk, first, keptAs("0644", Nobody), usual)
            << saved(second, keptAs("0644", Nobody), usual);

        static const FaultCase Interrupted = FaultCase("signals breaking off calls")
                                                 .arising([](const Scene &) {
                                                     interruptCalls = true;
                                                     return true;
                                                 })
                                                 .liftedBy([](const Scene &) {
                                                     interruptCalls = false;
                                                     return true;
                                                 });
        row(Interrupted) << saved(first, ownFile, usual) << saved(second, ownFile, usual);

        // A folder whose ACL hands a grant down to new files: the file keeps having none.
        static const FaultCase InheritedAcl =
            FaultCase("folder handing down an ACL").preparedBy([](const Scene &s) {
                const QByteArray value = aclValue({{0x01, 7, ~0u},
                                                   {0x02, 6, Nobody},
                                                   {0x04, 5, ~0u},
                                                   {0x10, 7, ~0u},
                                                   {0x20, 5, ~0u}});
                return setAttribute(s.home, "system.posix_acl_default", value);
            });
        row(InheritedAcl) << saved(first, ownFile, usual) << saved(second, ownFile, usual);

        // A save removes the files that saves cut short left behind, but not one that a
        // save still running holds.
        static const FaultCase LeftBehind =
            FaultCase("files left behind by saves cut short")
                .arising([](const Scene &s) { return leaveBehind(s.home, s.target); })
                .liftedBy(otherSaveEnded);
        row(LeftBehind) << saved(first, ownFile,
                                 with({name, name + QStringLiteral(".zarimbo-new-Held01")}))
                        << saved(second, ownFile, usual);

        static const FaultCase NoUnnamedFiles =
            FaultCase("files left behind, on a file system without unnamed files")
                .arising([](const Scene &s) {
                    refuseUnnamedFiles = true;
                    return leaveBehind(s.home, s.target);
                })
                .liftedBy(otherSaveEnded);
        row(NoUnnamedFiles) << saved(first, ownFile,
                                     with({name, name + QStringLiteral(".zarimbo-new-Held01")}))
                            << saved(second, ownFile, usual);

        // A recovery copy that no save of this run made is the only whole earlier text
        // there may be: a save leaves it, and the file, as they are until the user acts.
        // The earlier text of a save in place that was cut short, which the window did not find at
        // start: another window's, or one that could not be put back. The user removes it.
        static const FaultCase RecoveryCopyLeft =
            FaultCase("a recovery copy of a save cut short beside the file")
                .arising([](const Scene &s) {
                    return writeBytes(s.path() + QStringLiteral(".zarimbo-earlier"),
                                      "earlier copy");
                })
                .liftedBy([](const Scene &s) {
                    return removeFile(s.path() + QStringLiteral(".zarimbo-earlier"));
                });
        row(RecoveryCopyLeft) << refused(refusedFor(CauseCopyLeft), earlier, ownFile,
                                         with({name, name + QStringLiteral(".zarimbo-earlier")}))
                              << saved(second, ownFile, usual);
        // What is no copy of a save under the copy's name stays, and the save goes round it.
        const QStringList plantedCopy = with({name, name + QStringLiteral(".zarimbo-earlier")});
        // Another user's file under the recovery copy's name there: no copy of a save, which the
        // save in place goes round.
        static const FaultCase CopyPlantedInStickyFolder =
            FaultCase("a copy another user planted in a sticky folder")
                .needsRoot("dropping to nobody needs root")
                .savedBy(Saver::Nobody)
                .preparedBy([](const Scene &s) {
                    const QString copy = s.path() + QStringLiteral(".zarimbo-earlier");
                    return stickyFolder(s) && setMode(s.path(), 0666) &&
                           writeBytes(copy, "planted\r\n") &&
                           ::chown(encoded(copy).constData(), Colleague, Colleague) == 0;
                });
        row(CopyPlantedInStickyFolder) << saved(first, QStringLiteral("0666 0:0"), plantedCopy)
                                       << saved(second, QStringLiteral("0666 0:0"), plantedCopy);
        const QStringList linkBeside =
            with({name, name + QStringLiteral(".zarimbo-earlier -> elsewhere")});

        // A link under the recovery copy's name: no copy of a save either.
        static const FaultCase CopyNameIsLink =
            FaultCase("a link under the recovery copy's name").preparedBy([](const Scene &s) {
                return ::symlink(
                           "elsewhere",
                           encoded(s.path() + QStringLiteral(".zarimbo-earlier")).constData()) == 0;
            });
        row(CopyNameIsLink) << saved(first, ownFile, linkBeside)
                            << saved(second, ownFile, linkBeside);

        // Root does not follow an ordinary user's link to what another user owns.
        static const FaultCase UsersLinkAsRoot =
            FaultCase("an ordinary user's link to root's file, as root")
                .needsRoot(PlantingLinks)
                .preparedBy(colleaguesFolder)
                .arising([](const Scene &s) {
                    return writeBytes(s.file("thesis.txt"), Thesis) &&
                           setMode(s.file("thesis.txt"), 0600) && plant("thesis.txt", s.path());
                })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(UsersLinkAsRoot) << askedFirst(refused(refusedFor(CauseUnsafeLinkAsRoot), Thesis,
                                                   QStringLiteral("0600 0:0"), planted))
                             << saved(second, ownFile, thesisBeside);

        static const FaultCase UsersDanglingLinkAsRoot =
            FaultCase("an ordinary user's dangling link into root's folder, as root")
                .needsRoot(PlantingLinks)
                .preparedBy(colleaguesFolder)
                .arising([](const Scene &s) {
                    return QDir(s.home).mkdir(QStringLiteral("private")) &&
                           setMode(s.file("private"), 0700) && plant("private/made.txt", s.path());
                })
                .liftedBy([](const Scene &s) { return removeFile(s.path()); });
        row(UsersDanglingLinkAsRoot)
            << refused(refusedFor(CauseUnsafeLinkAsRoot), Missing, QString(),
                       with({name + QStringLiteral(" -> private/made.txt"),
                             QStringLiteral("private/")}))
            << saved(second, ownFile, with({name, QStringLiteral("private/")}));

        // Another user puts a file that all may write under the name, in root's folder that all may
        // write, as /tmp: nobody's text must not go into it.
        static const FaultCase PlantedFileAsNobody =
            FaultCase("another user's file planted in a sticky folder, as nobody")
                .needsRoot(SessionOfNobody)
                .savedBy(Saver::NobodyInEffect)
                .preparedBy(stickyFolder)
                .arising([](const Scene &s) {
                    const AsRoot root;
                    return removeFile(s.path()) && writeBytes(s.path(), Thesis) &&
                           ::chown(encoded(s.path()).constData(), Colleague, Colleague) == 0 &&
                           setMode(s.path(), 0666);
                })
                .liftedBy([](const Scene &s) {
                    const AsRoot root;
                    return removeFile(s.path());
                });
        row(PlantedFileAsNobody) << askedFirst(refused(refusedFor(CauseOthersFileShared), Thesis,
                                                       keptAs("0666", Colleague), usual))
                                 << saved(second, keptAs("0644", Nobody), usual);

        if (!pool) {
            // A menu file that could not be opened at start-up is not replaced unasked: its
            // text was never read.
            const QStringList neverRead{notReadAtStart(name), CauseDiskFailed};
            static const FaultCase TreeUnopenedReplaced =
                FaultCase("not opened at start-up, replaced")
                    .startingWith(Start::TreeUnopened)
                    .preparedBy(treeUnopenedAtStart);
            row(TreeUnopenedReplaced)
                << asked(neverRead, saved(first, ownFile, usual)) << saved(second, ownFile, usual);

            static const FaultCase TreeUnopenedEsc = FaultCase("not opened at start-up, Esc")
                                                         .startingWith(Start::TreeUnopened)
                                                         .preparedBy(treeUnopenedAtStart)
                                                         .answeredBy(Qt::Key_Escape);
            row(TreeUnopenedEsc) << cancelled(neverRead, EarlierTree, ownFile, usual)
                                 << cancelled(neverRead, EarlierTree, ownFile, usual);

            // Written in place: a failure puts the earlier text back from the copy, or, when
            // even that cannot be flushed, leaves the copy and says so.
            const QStringList twoNames = with({name, QStringLiteral("other.txt")});

            const QString inPlace = ownFile + QStringLiteral(" links 2");
            static const FaultCase FullDiskInPlace =
                FaultCase("full disk, written in place")
                    .inChild(FileSizeLimit)
                    .startingWith(Start::LargeTop)
                    // Room for the copy of the earlier text, not for the new one.
                    .arising([](const Scene &s) {
                        return secondName(s.path(), s.home) && limitFileSize(InPlaceRoom);
                    })
                    .liftedBy(noLimit);
            row(FullDiskInPlace) << refused(fullDisk, earlier, inPlace, twoNames)
                                 << saved(tree(LargeTop, {2, 4}), inPlace, twoNames);

            static const FaultCase FailingFlushInPlace =
                FaultCase("failing flush, written in place")
                    .arising([](const Scene &s) {
                        failFlush = FailFlush::OfFilesOfTwoNames;
                        return secondName(s.path(), s.home);
                    })
                    .liftedBy(flushesAgain);
            row(FailingFlushInPlace)
                << refused(withCause(
                               QStringLiteral("Stream write error; the earlier text is kept in ") +
                                   name + QStringLiteral(".zarimbo-earlier"),
                               CauseDiskFailed),
                           earlier, inPlace,
                           with({name, QStringLiteral("other.txt"),
                                 name + QStringLiteral(".zarimbo-earlier")}))
                << saved(second, inPlace, twoNames);

            // The new text is saved and the copy stays: the box says where; the next save
            // takes the copy over and removes it.
            // The save in place works, but its recovery copy cannot be removed afterwards.
            static const FaultCase CopyNotRemoved =
                FaultCase("the recovery copy cannot be removed, written in place")
                    .arising([](const Scene &s) {
                        failCopyRemoval = true;
                        return secondName(s.path(), s.home);
                    })
                    .liftedBy([](const Scene &) {
                        failCopyRemoval = false;
                        return true;
                    });
            row(CopyNotRemoved) << refused(withCause(QStringLiteral(
                                                         "The file is saved, but the copy of its "
                                                         "earlier text could not be removed: ") +
                                                         name + QStringLiteral(".zarimbo-earlier"),
                                                     CauseDiskFailed),
                                           first, inPlace,
                                           with({name, QStringLiteral("other.txt"),
                                                 name + QStringLiteral(".zarimbo-earlier")}))
                                << saved(second, inPlace, twoNames);
        }

        // Another program's edit, or a second window's save, since the window's own save: the
        // window asks before it replaces it. "Заменить" writes; "Отмена", the default, and
        // Esc change nothing, and the next press asks again.
        const QStringList changed{changedSince(name)};
        // After the window's first save, another program edits the file, or a second window saves.
        static const FaultCase EditedElsewhere =
            FaultCase("edited elsewhere after the first save, replaced")
                .inChild(PaintingThreads)
                .liftedBy([](const Scene &s) {
                    return clockPastChangeOf(s.path()) &&
                           writeBytes(s.path(), editedElsewhere(readBytes(s.path())));
                });
        row(EditedElsewhere) << saved(first, ownFile, usual)
                             << asked(changed, saved(second, ownFile, usual));

        static const FaultCase EditedElsewhereEnter =
            FaultCase("edited elsewhere after the first save, Enter")
                .liftedBy(EditedElsewhere.lift)
                .answeredBy(Qt::Key_Return);
        static const FaultCase EditedElsewhereEsc =
            FaultCase("edited elsewhere after the first save, Esc")
                .liftedBy(EditedElsewhere.lift)
                .answeredBy(Qt::Key_Escape);
        for (const FaultCase *fault : {&EditedElsewhereEnter, &EditedElsewhereEsc})
            row(*fault) << saved(first, ownFile, usual)
                        << cancelled(changed, editedElsewhere(first), ownFile, usual);

        // The modification time set back hides nothing: the change time shows the rewrite.
        static const FaultCase RewrittenTimeSetBack =
            FaultCase("rewritten after the first save, the same size, the time set back")
                .liftedBy(rewriteTimeSetBack);
        row(RewrittenTimeSetBack) << saved(first, ownFile, usual)
                                  << asked(changed, saved(second, ownFile, usual));

        if (pool) {
            // The records that did not fit the pool follow its rows, as they stood; once
            // another program changed the file, the window asks, and says that they are not
            // kept: nothing tells what they are now.
            const QByteArray kept = poolOf(2, OverCapacity);
            static const FaultCase PoolOverCapacity = FaultCase("230 records, 200 loaded")
                                                          .inChild(PaintingThreads)
                                                          .startingWith(Start::OverCapacity);
            row(PoolOverCapacity) << saved(kept, ownFile, usual) << saved(kept, ownFile, usual);

            const QByteArray poolAlone = poolOf(2, MaxPoolApps);
            // Another program adds a record after the window loaded the file; the file stays
            // another than the one loaded.
            static const FaultCase PoolOverCapacityChanged =
                FaultCase("230 records, 200 loaded, file changed since")
                    .inChild(PaintingThreads)
                    .startingWith(Start::OverCapacity)
                    .arising([](const Scene &s) {
                        return writeBytes(s.path(), poolOf(1, OverCapacity + 1));
                    });
            row(PoolOverCapacityChanged)
                << asked({changedSince(name), RestNotKept}, saved(poolAlone, ownFile, usual))
                << saved(poolAlone, ownFile, usual);

            // A rewrite that leaves the bytes the save wrote as they were changed only the
            // records past them: those are the file's own, and are kept as they now stand.
            static const FaultCase RewrittenTimeSetBackOverCapacity =
                FaultCase(
                    "230 records, rewritten after the first save, the same size, the time set back")
                    .inChild(PaintingThreads)
                    .startingWith(Start::OverCapacity)
                    .liftedBy(rewriteTimeSetBack);
            row(RewrittenTimeSetBackOverCapacity)
                << saved(kept, ownFile, usual) << saved(rewrittenSameSize(kept), ownFile, usual);

            // A read that failed part-way loaded the first ten records: a save asks before it
            // cuts the file to them.
            const QByteArray readPart = poolOf(2, 10);

            const QStringList unread{notReadWhole(name)};
            static const FaultCase ReadErrorReplaced =
                FaultCase("read error part-way at start-up, replaced")
                    .startingWith(Start::ReadError)
                    .preparedBy([](const Scene &s) {
                        return FailingReads::failFile(s.file("KApps.txt"), partCut());
                    });
            row(ReadErrorReplaced) << asked(unread, saved(readPart, ownFile, usual))
                                   << saved(readPart, ownFile, usual);

            static const FaultCase ReadErrorEnter =
                FaultCase("read error part-way at start-up, Enter")
                    .startingWith(Start::ReadError)
                    .preparedBy(ReadErrorReplaced.prepare)
                    .answeredBy(Qt::Key_Return);
            row(ReadErrorEnter) << cancelled(unread, poolOf(1, PartRecords), ownFile, usual)
                                << cancelled(unread, poolOf(1, PartRecords), ownFile, usual);
            // A zeroed block ends the text inside record 11: what stands of that record
            // before it is a row, and what follows, from the NUL on, is kept as it stands.
            const QByteArray withBlock = poolOf(2, 10) + nulPool().mid(partCut() - 5, 5) + ";\r\n" +
                                         nulPool().mid(partCut());

            static const FaultCase NulBlock =
                FaultCase("zeroed block").startingWith(Start::NulBlock);
            row(NulBlock) << saved(withBlock, ownFile, usual) << saved(withBlock, ownFile, usual);

            // Only the change time moved, and the bytes the load read are the same: the
            // records past them are the file's own, and nothing is asked.
            static const FaultCase LongModeChanged =
                FaultCase("250 records past 64 KiB, mode changed")
                    .inChild(PaintingThreads)
                    .startingWith(Start::LongOverCapacity)
                    .arising(modeChanged);
            row(LongModeChanged) << saved(longPoolSaved(), ownFile, usual)
                                 << saved(longPoolSaved(), ownFile, usual);

            const QStringList linked = with({name, QStringLiteral("other.txt")});
            static const FaultCase LongSecondName =
                FaultCase("250 records past 64 KiB, a second name")
                    .inChild(PaintingThreads)
                    .startingWith(Start::LongOverCapacity)
                    .arising([](const Scene &s) {
                        return clockPastChangeOf(s.path()) && secondName(s.path(), s.home);
                    });
            row(LongSecondName) << saved(longPoolSaved(), ownFile + QStringLiteral(" links 2"),
                                         linked)
                                << saved(longPoolSaved(), ownFile + QStringLiteral(" links 2"),
                                         linked);
            // A check that cannot look cannot tell: it asks, naming the cause, and the save
            // never writes fewer records than the file held.
            const QStringList cannotCheck{notChecked(name), CauseDiskFailed};
            // The check before the save cannot read the head after a chmod (EIO mid-file): it
            // cannot tell, and asks; the save cannot read the records past the pool either, and
            // fails.
            static const FaultCase LongModeChangedReadFails =
                FaultCase("250 records past 64 KiB, mode changed, a read mid-file fails")
                    .inChild(PaintingThreads)
                    .startingWith(Start::LongOverCapacity)
                    .arising([](const Scene &s) {
                        return modeChanged(s) && FailingReads::failFile(s.path(), 1000);
                    });
            row(LongModeChangedReadFails)
                << asked(cannotCheck,
                         refused(failedDisk, longPoolOf(1, LongOverCapacity), ownFile, usual))
                << saved(longPoolSaved(), ownFile, usual);

            // The open of the check before the save fails once (EIO): it cannot tell, and asks.
            static const FaultCase RecheckOpenFails =
                FaultCase("230 records, the open of the check before the save fails")
                    .inChild(PaintingThreads)
                    .startingWith(Start::OverCapacity)
                    .arising([](const Scene &s) { return FailingReads::failOpens(s.path(), 1); });
            row(RecheckOpenFails) << asked(cannotCheck, saved(kept, ownFile, usual))
                                  << saved(kept, ownFile, usual);

            static const FaultCase RecheckOpenFailsEsc =
                FaultCase("230 records, the open of the check before the save fails, Esc")
                    .inChild(PaintingThreads)
                    .startingWith(Start::OverCapacity)
                    .arising(RecheckOpenFails.arise)
                    .answeredBy(Qt::Key_Escape);
            row(RecheckOpenFailsEsc)
                << cancelled(cannotCheck, poolOf(1, OverCapacity), ownFile, usual)
                << saved(kept, ownFile, usual);
            // A file that could not be opened at start-up is not replaced unasked: its text
            // was never read.
            const QStringList neverRead{notReadAtStart(name), CauseDiskFailed};
            const QStringList withRegistry = with({name, QLatin1String(ImportedFile)});
            QByteArray imported;
            for (int n = 302; n <= 304; ++n)
                imported += record(n, appName(n, false));

            static const FaultCase UnopenedReplaced =
                FaultCase("not opened at start-up, imported, replaced")
                    .startingWith(Start::Unopened)
                    .preparedBy(unopenedAtStart);
            row(UnopenedReplaced) << asked(neverRead, saved(imported, ownFile, withRegistry))
                                  << saved(imported, ownFile, withRegistry);

            static const FaultCase UnopenedEsc = FaultCase("not opened at start-up, imported, Esc")
                                                     .startingWith(Start::Unopened)
                                                     .preparedBy(unopenedAtStart)
                                                     .answeredBy(Qt::Key_Escape);
            row(UnopenedEsc) << cancelled(neverRead, poolOf(1, Unopened), ownFile, withRegistry)
                             << cancelled(neverRead, poolOf(1, Unopened), ownFile, withRegistry);

            // A failed save in place put the earlier text back: the next one, once the disk
            // is well, still writes the records past the pool after its rows.
            const QStringList twoNames = with({name, QStringLiteral("other.txt")});

            const QString inPlace = ownFile + QStringLiteral(" links 2");
            // A save in place that put the earlier text back is no change of another program's: the
            // next save, once the disk is well, keeps the records past the pool as before.
            static const FaultCase FullDiskInPlaceOverCapacity =
                FaultCase("230 records, full disk, written in place")
                    .inChild(FileSizeLimit)
                    .startingWith(Start::OverCapacity)
                    .preparedBy([](const Scene &s) {
                        return writeBytes(s.path(), poolWithLF(1, OverCapacity));
                    })
                    // Room for the copy of the earlier text, not for the new one.
                    .arising([](const Scene &s) {
                        return secondName(s.path(), s.home) &&
                               limitFileSize(rlim_t(poolWithLF(1, OverCapacity).size() + 50));
                    })
                    .liftedBy(noLimit);
            row(FullDiskInPlaceOverCapacity)
                << refused(fullDisk, poolWithLF(1, OverCapacity), inPlace, twoNames)
                << saved(poolOf(2, MaxPoolApps) + poolWithLF(MaxPoolApps + 1, OverCapacity),
                         inPlace, twoNames);
        }
    }
}

void TestFaults::faultWhileSaving()
{
    QFETCH(Save, save);
    QFETCH(const FaultCase *, fault);
    QFETCH(Press, first);
    QFETCH(Press, retry);

    if (fault->root && ::geteuid() != 0)
        QSKIP(fault->root);
    if (fault->ownMounts &&
        reportFromChild([] { return QByteArray(ownMounts() ? "yes" : "no"); }) != "yes")
        QSKIP("this system gives a process no mounts of its own");

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const Scene scene{dir.path(), targetOf(save)};
    QVERIFY(writeBytes(scene.file("KGroups.txt"), Groups));
    QVERIFY(writeBytes(scene.file("KApps.txt"), startingPool(fault->start)));
    QVERIFY(writeBytes(scene.file("UserMenuTree.txt"), EarlierTree));
    QVERIFY2(prepareSaver(fault->saver, scene), std::strerror(errno));
    if (!fault->prepare(scene)) {
        if (errno == ENOTSUP)
            QSKIP(qPrintable(QStringLiteral("the file system keeps no ") + missingFeature));
        QFAIL(qPrintable(QStringLiteral("the scene could not be prepared: ") +
                         QString::fromLocal8Bit(std::strerror(errno))));
    }

    ChildReport report;
    if (fault->child) {
        report = fieldsFromChild([&] {
            if (!becomeSaver(fault->saver))
                return ChildReport::failed("cannot become nobody");
            if (fault->ownMounts && !ownMounts())
                return ChildReport::failed("cannot have mounts of its own");
            // A write past the limit then fails with EFBIG, as on a full disk, instead of
            // ending the process.
            if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
                return ChildReport::failed("cannot ignore SIGXFSZ");
            return runSession(*fault, save, scene);
        });
    } else {
        report = runSession(*fault, save, scene);
    }

    QVERIFY2(report.problem.isEmpty(), report.problem.constData());
    const QStringList problems = report.list(QStringLiteral("problems"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QStringList differences =
        pressDifferences(report, QStringLiteral("first"),
                         QStringLiteral("the press with the fault in place"), save, first) +
        pressDifferences(report, QStringLiteral("retry"),
                         QStringLiteral("the press once the fault is gone"), save, retry);
    // The program carried on between the two presses.
    const long long entriesAfterAdd = report.number(QStringLiteral("entriesAfterAdd"));
    if (entriesAfterAdd != 2)
        differences << QStringLiteral("a later Add left %1 entries in the group, not 2")
                           .arg(entriesAfterAdd);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
}

namespace {

// The start-up scenes after a save was cut short: the target's earlier text, which its
// recovery copy keeps, and the newer one the save was writing.
QByteArray earlierTextOf(Save save)
{
    return save == Save::Pool ? earlierPool(false) : EarlierTree;
}
QByteArray newerTextOf(Save save)
{
    return save == Save::Pool ? savedPool(false) : tree(DefaultTopId, {2});
}
// Both catalogs and the menu as they were before that save.
bool writeEarlierFiles(const Scene &scene)
{
    return writeBytes(scene.file("KGroups.txt"), Groups) &&
           writeBytes(scene.file("KApps.txt"), earlierPool(false)) &&
           writeBytes(scene.file("UserMenuTree.txt"), EarlierTree);
}

} // namespace

void TestFaults::startAfterCutShortSave_data()
{
    QTest::addColumn<Save>("save");
    // Another program holds the file locked while the window starts.
    QTest::addColumn<bool>("held");
    for (const Save save : {Save::Pool, Save::MenuTree}) {
        const QString name = targetOf(save);
        QTest::addRow("%s: put back", qPrintable(name)) << save << false;
        QTest::addRow("%s: held by another program", qPrintable(name)) << save << true;
    }
}

// A save in place of a file with a second name was cut short after it had written the new
// text over the start of the earlier one: the file holds a mix, its recovery copy the
// earlier text whole. The next start puts the earlier text back into the file, keeping its
// other name, says so, and loads it; a save then works. Where the earlier text cannot be put
// back, the start says where it is, and saves leave the file and the copy alone.
void TestFaults::startAfterCutShortSave()
{
    QFETCH(Save, save);
    QFETCH(bool, held);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const Scene scene{dir.path(), targetOf(save)};
    const bool pool = save == Save::Pool;
    const QByteArray earlier = earlierTextOf(save);
    const QByteArray newer = newerTextOf(save);
    // What the save was writing, cut short after its first piece: a longer text where the
    // new one would cover the earlier one whole.
    const QByteArray writing =
        newer.size() < earlier.size() ? newer : newer + QByteArray(qsizetype(TextPiece), '\n');
    const QByteArray mixed = writing.left(qsizetype(TextPiece)) + earlier.mid(writing.size());
    QVERIFY(writeEarlierFiles(scene));
    QVERIFY(secondName(scene.path(), scene.home));
    QVERIFY(writeBytes(scene.path(), mixed));
    const QString copy = scene.path() + QStringLiteral(".zarimbo-earlier");
    QVERIFY(writeMarkedCopy(copy, earlier, scene.path(), writing));
    const int other = ::open(encoded(scene.path()).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(other >= 0);
    const auto closeOther = qScopeGuard([other] { ::close(other); });
    if (held)
        QVERIFY(::flock(other, LOCK_EX) == 0);

    const QStringList usual{QStringLiteral("KApps.txt"), QStringLiteral("KGroups.txt"),
                            QStringLiteral("UserMenuTree.txt"), QStringLiteral("other.txt")};
    const QString twoNames = QStringLiteral("0644 %1:%2 links 2").arg(::geteuid()).arg(::getegid());
    Window w;
    const QStringList atStart = described(w.startBoxes);
    if (!held) {
        QCOMPARE(
            atStart,
            QStringList{QStringLiteral("Zarimbo | icon %1 | OK | ").arg(int(QMessageBox::Warning)) +
                        recoveredBox(scene.target)});
        QCOMPARE(readBytes(scene.path()), earlier);
        QCOMPARE(keptOf(scene.path()), twoNames);
        QCOMPARE(entriesOf(scene.home), usual);
        // The earlier pool is what the window shows: four applications, none twice.
        QCOMPARE(w->AppList->count(), poolSize(false));
    } else {
        QCOMPARE(atStart, QStringList{errorBox(recoveryKeptBox(scene.target, CauseInUse))});
        QCOMPARE(readBytes(scene.path()), mixed);
        QCOMPARE(earlierTextIn(copy), earlier);
    }
    QVERIFY(showActive(w.form.get()));

    // Then the user saves, with the first application deleted.
    clickRow(w->AppList, 0);
    press(w->Delete2Btn);
    if (held)
        ::flock(other, LOCK_UN);
    const qsizetype before = w.closer.boxes.size();
    press(save == Save::Pool ? w->SaveList : w->MakeButton);
    const QStringList boxes = described(w.closer.boxes.mid(before));
    if (!held) {
        QCOMPARE(boxes, boxesFor(save, saved({}, QString(), {})));
        QCOMPARE(readBytes(scene.path()), pool ? savedPool(false) : tree(DefaultTopId, {}));
        QCOMPARE(keptOf(scene.path()), twoNames);
        QCOMPARE(entriesOf(scene.home), usual);
    } else {
        QCOMPARE(boxes, boxesFor(save, refused(withCause(QStringLiteral("Cannot create file ") +
                                                             scene.target,
                                                         CauseCopyLeft),
                                               {}, QString(), {})));
        QCOMPARE(readBytes(scene.path()), mixed);
        QCOMPARE(earlierTextIn(copy), earlier);
    }
}

void TestFaults::startWithAStaleCopy_data()
{
    QTest::addColumn<Save>("save");
    QTest::addColumn<int>("key"); // closes the question where no answer is clicked
    QTest::addColumn<QString>("answer");
    for (const Save save : {Save::Pool, Save::MenuTree}) {
        const QString name = targetOf(save);
        QTest::addRow("%s: Esc", qPrintable(name)) << save << int(Qt::Key_Escape) << QString();
        QTest::addRow("%s: Enter", qPrintable(name)) << save << int(Qt::Key_Return) << QString();
        QTest::addRow("%s: Вернуть прежний текст", qPrintable(name))
            << save << int(Qt::Key_Escape) << QStringLiteral("Вернуть прежний текст");
        QTest::addRow("%s: Оставить файл", qPrintable(name))
            << save << int(Qt::Key_Escape) << QStringLiteral("Оставить файл");
    }
}

// A recovery copy from last week, beside a file the user has worked on since: the start asks,
// naming both files and the cause. Отмена (the default, Enter and Esc) leaves both; "Вернуть
// прежний текст" puts the copy's text back; "Оставить файл" keeps the file and sets the copy
// aside under a name that says when it was made.
void TestFaults::startWithAStaleCopy()
{
    QFETCH(Save, save);
    QFETCH(int, key);
    QFETCH(QString, answer);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const Scene scene{dir.path(), targetOf(save)};
    const bool pool = save == Save::Pool;
    const QByteArray earlier = earlierTextOf(save);
    const QByteArray newer = newerTextOf(save);
    // Worked on by hand since: neither text the cut-short save knew.
    const QByteArray handwork =
        pool ? savedPool(false) + record(9, appName(9, false)) : tree(DefaultTopId, {2, 4});
    QVERIFY(writeEarlierFiles(scene));
    const QString copy = scene.path() + QStringLiteral(".zarimbo-earlier");
    QVERIFY(writeMarkedCopy(copy, earlier, scene.path(), newer));
    QVERIFY(writeBytes(scene.path(), handwork));
    const QDateTime made(QDate(2026, 12, 11), QTime(9, 30, 15));
    {
        QFile copyFile(copy);
        QVERIFY(copyFile.open(QIODevice::ReadWrite));
        QVERIFY(copyFile.setFileTime(made, QFileDevice::FileModificationTime));
    }
    const QString aside = scene.target + QStringLiteral(".zarimbo-earlier-") +
                          made.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));

    BoxCloser closer(key);
    closer.answer = answer;
    Window w;
    const QString question =
        QStringLiteral("Zarimbo | icon %1 | Вернуть прежний текст/Оставить файл/Отмена | ")
            .arg(int(QMessageBox::Warning)) +
        QStringLiteral("Рядом с файлом %1 лежит копия прежнего текста %1.zarimbo-earlier от %2, и "
                       "не видно, что её оставило прерванное сохранение этого файла.\n"
                       "Файл содержит не тот текст, который записывало прерванное сохранение: "
                       "его изменили после того, как была сделана копия.\n"
                       "«Вернуть прежний текст» запишет текст копии в файл. «Оставить файл» "
                       "оставит файл как есть, а копию сохранит под именем %3. «Отмена» ничего не "
                       "меняет: файл не сохраняется, пока копия лежит рядом.")
            .arg(scene.target, made.toString(QStringLiteral("dd.MM.yyyy HH:mm")), aside);
    QStringList boxes{question};
    QStringList entries{QStringLiteral("KApps.txt"), QStringLiteral("KGroups.txt"),
                        QStringLiteral("UserMenuTree.txt")};
    QByteArray text = handwork;
    if (answer == QStringLiteral("Вернуть прежний текст")) {
        boxes << QStringLiteral("Zarimbo | icon %1 | OK | ").arg(int(QMessageBox::Warning)) +
                     recoveredBox(scene.target);
        text = earlier;
    } else if (answer == QStringLiteral("Оставить файл")) {
        boxes << QStringLiteral("Zarimbo | Information | OK | Файл %1 оставлен как есть. Копия "
                                "прежнего текста сохранена под именем %2.")
                     .arg(scene.target, aside);
        entries << aside;
    } else {
        entries << scene.target + QStringLiteral(".zarimbo-earlier");
    }
    std::sort(entries.begin(), entries.end());
    QCOMPARE(described(closer.boxes), boxes);
    QCOMPARE(readBytes(scene.path()), text);
    QCOMPARE(entriesOf(scene.home), entries);
    if (answer.isEmpty())
        QCOMPARE(earlierTextIn(copy), earlier);
    if (answer == QStringLiteral("Оставить файл"))
        QCOMPARE(readBytes(scene.file(qPrintable(aside))), earlier);
    // The pool the window shows is the file's, a record a line.
    if (pool)
        QCOMPARE(w->AppList->count(), int(text.count("\r\n")));
}

// Root starts the window in an ordinary user's folder, where the user's link KApps.txt leads
// to a file only root may read: the window shows none of its lines, and says it could not
// open the file.
void TestFaults::rootStartsThroughAUsersLink()
{
    if (::geteuid() != 0)
        QSKIP("leaving links of another user needs root");
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const Scene scene{dir.path(), QStringLiteral("KApps.txt")};
    QVERIFY(writeBytes(scene.file("KGroups.txt"), Groups));
    QVERIFY(writeBytes(scene.file("UserMenuTree.txt"), EarlierTree));
    QVERIFY(writeBytes(scene.file("secret.txt"), earlierPool(false)));
    QVERIFY(setMode(scene.file("secret.txt"), 0600));
    QVERIFY(writeBytes(scene.path(), QByteArray()) && plant("secret.txt", scene.path()));
    QVERIFY(::chown(encoded(scene.home).constData(), Colleague, Colleague) == 0 &&
            setMode(scene.home, 0755));

    Window w;
    QCOMPARE(described(w.startBoxes),
             QStringList{errorBox(cannotOpen(QStringLiteral("KApps.txt"), CauseNoReadPermission))});
    QCOMPARE(w->AppList->count(), 0);
}

void TestFaults::startAfterACopyNotRemoved_data()
{
    QTest::addColumn<Save>("save");
    for (const Save save : {Save::Pool, Save::MenuTree})
        QTest::addRow("%s", qPrintable(targetOf(save))) << save;
}

// A save in place wrote the file, but its copy could not be removed (the medium failed): the
// next start keeps the new text, removes the copy and says so; it asks nothing.
void TestFaults::startAfterACopyNotRemoved()
{
    QFETCH(Save, save);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const Scene scene{dir.path(), targetOf(save)};
    const bool pool = save == Save::Pool;
    const QByteArray earlier = earlierTextOf(save);
    const QByteArray newer = newerTextOf(save);
    QVERIFY(writeEarlierFiles(scene));
    const QString copy = scene.path() + QStringLiteral(".zarimbo-earlier");
    QVERIFY(writeMarkedCopy(copy, earlier, scene.path(), newer));
    QVERIFY(writeBytes(scene.path(), newer));

    Window w;
    QCOMPARE(described(w.startBoxes),
             QStringList{QStringLiteral("Zarimbo | icon %1 | OK | Сохранение файла %2 было "
                                        "прервано, когда новый текст был уже записан целиком. "
                                        "Файл оставлен как есть, копия прежнего текста "
                                        "%2.zarimbo-earlier удалена.")
                             .arg(int(QMessageBox::Warning))
                             .arg(scene.target)});
    QCOMPARE(readBytes(scene.path()), newer);
    QCOMPARE(entriesOf(scene.home),
             (QStringList{QStringLiteral("KApps.txt"), QStringLiteral("KGroups.txt"),
                          QStringLiteral("UserMenuTree.txt")}));
    if (pool)
        QCOMPARE(w->AppList->count(), int(newer.count("\r\n")));
}

void TestFaults::killedAtEveryStep_data()
{
    QTest::addColumn<Keeping>("keeping");
    // What the file is besides its text, as keptOf gives it, and what else the folder holds.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("asNobody");

    const QStringList alone{QStringLiteral("KApps.txt")};
    QTest::newRow("a new file takes the name, with the ACL and attributes")
        << Keeping::NewFileTakesName
        << QStringLiteral(
               "0660 0:0 acl u::rw-,u:65534:rw-,g::r--,m::rw-,o::--- attrs user.origin=device")
        << alone << false;
    QTest::newRow("a new file of a name of its own takes the name")
        << Keeping::NamedNewFile << QStringLiteral("0644 0:0") << alone << false;
    QTest::newRow("written in place: a second name")
        << Keeping::SecondName << QStringLiteral("0644 0:0 links 2")
        << QStringList{QStringLiteral("KApps.txt"), QStringLiteral("other.txt")} << false;
    QTest::newRow("written in place: a colleague's file, as nobody")
        << Keeping::ColleaguesFile << QStringLiteral("0664 %1:%2").arg(Colleague).arg(Nobody)
        << alone << true;
}

// A save killed at any step leaves the earlier text or the new one whole, in the file or,
// while a save in place runs, in its recovery copy; the file keeps all it was; and the next
// save leaves nothing but the file behind.
void TestFaults::killedAtEveryStep()
{
    QFETCH(Keeping, keeping);
    QFETCH(QString, kept);
    QFETCH(QStringList, entries);
    QFETCH(bool, asNobody);

    if (asNobody && ::geteuid() != 0)
        QSKIP("a colleague's file: giving a file to another user needs root");
    // Another user than root saves its own files as itself.
    kept.replace(QStringLiteral(" 0:0"),
                 QStringLiteral(" %1:%2").arg(::geteuid()).arg(::getegid()));

    const QByteArray earlier = earlierPool(false);
    const QByteArray saved = savedPool(false);
    const QRegularExpression leftover(
        QStringLiteral("^KApps\\.txt\\.zarimbo-(new-[A-Za-z0-9]{6}|earlier)$"));
    int killedAt = 0;
    bool copySeen = false;
    for (int step = 1;; ++step) {
        QVERIFY2(step < 1000, "the save never ended");
        WorkingDirectory dir;
        QVERIFY(dir.isValid());
        const QString home = dir.path();
        const QString path = dir.file(QStringLiteral("KApps.txt"));
        SET_OR_SKIP(setUpScene(keeping, home));

        const QByteArray report = saveInChild(keeping, asNobody, step);
        const QByteArray text = readBytes(path);
        const QString where = QStringLiteral("killed at step %1").arg(step);
        if (report == "saved") {
            QCOMPARE(text, saved);
            QCOMPARE(keptOf(path), kept);
            QCOMPARE(entriesOf(home), entries);
            break;
        }
        QVERIFY2(report == "<child ended abnormally>", report.constData());
        killedAt = step;

        // Old or new, whole: in the file, or in the copy of a save in place cut short.
        const QString copy = dir.file(QStringLiteral("KApps.txt.zarimbo-earlier"));
        const bool inCopy = QFileInfo::exists(copy);
        copySeen = copySeen || inCopy;
        QVERIFY2(text == earlier || text == saved || (inCopy && earlierTextIn(copy) == earlier),
                 qPrintable(where + QStringLiteral(": ") + QString::fromLatin1(text.left(100))));
        QVERIFY2(keptOf(path) == kept, qPrintable(where + QStringLiteral(": ") + keptOf(path)));
        for (const QString &entry : entriesOf(home))
            QVERIFY2(entries.contains(entry) || leftover.match(entry).hasMatch(),
                     qPrintable(where + QStringLiteral(": ") + entry));

        // Had the user worked on the file by hand since, a start would find the copy stale:
        // it asks, and Отмена leaves both as they are.
        if (inCopy) {
            const QByteArray copyBytes = readBytes(copy);
            const QByteArray handwork = saved + record(9, appName(9, false));
            QVERIFY(writeBytes(path, handwork));
            const QByteArray start = reportFromChild([&]() -> QByteArray {
                if (asNobody && !dropToNobody())
                    return "cannot become nobody";
                int questions = 0;
                const Recovery recovery =
                    RecoverCutShortSave(AppsFileName, [&](const CopyQuestion &) {
                        ++questions;
                        return CopyAnswer::Cancel;
                    });
                return QByteArray::number(questions) + " question, outcome " +
                       QByteArray::number(int(recovery.outcome));
            });
            QVERIFY2(
                start == "1 question, outcome " + QByteArray::number(int(Recovery::Left)),
                qPrintable(where + QStringLiteral(", a stale copy: ") + QString::fromUtf8(start)));
            QCOMPARE(readBytes(path), handwork);
            QCOMPARE(readBytes(copy), copyBytes);
            QVERIFY(writeBytes(path, text));
        }

        // The next save finds the scene as the killed one left it.
        QCOMPARE(saveInChild(keeping, asNobody, 0), QByteArray("saved"));
        QVERIFY2(readBytes(path) == saved, qPrintable(where));
        QVERIFY2(keptOf(path) == kept, qPrintable(where + QStringLiteral(": ") + keptOf(path)));
        QVERIFY2(entriesOf(home) == entries,
                 qPrintable(where + QStringLiteral(": ") + entriesOf(home).join(QLatin1Char(' '))));
    }
    qInfo("the save was killed at each of its %d steps", killedAt);
    QVERIFY(killedAt >= 5);
    // A save in place keeps a recovery copy while it writes the file.
    QCOMPARE(copySeen, keeping == Keeping::SecondName || keeping == Keeping::ColleaguesFile);
}

void TestFaults::racingSaves_data()
{
    QTest::addColumn<Keeping>("keeping");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("a new file takes the name")
        << Keeping::NewFileTakesName
        << QStringLiteral(
               "0660 0:0 acl u::rw-,u:65534:rw-,g::r--,m::rw-,o::--- attrs user.origin=device")
        << QStringList{QStringLiteral("KApps.txt")};
    QTest::newRow("written in place: a second name")
        << Keeping::SecondName << QStringLiteral("0644 0:0 links 2")
        << QStringList{QStringLiteral("KApps.txt"), QStringLiteral("other.txt")};
}

// Two saves of one file started at once, as by two windows: the file holds the text of one
// that saved, whole, keeps what it is, and nothing stays beside it. Of two saves in place,
// one may be refused while the other writes; a new file taking the name never is.
void TestFaults::racingSaves()
{
    QFETCH(Keeping, keeping);
    QFETCH(QString, kept);
    QFETCH(QStringList, entries);

    // Another user than root saves its own files as itself.
    kept.replace(QStringLiteral(" 0:0"),
                 QStringLiteral(" %1:%2").arg(::geteuid()).arg(::getegid()));
    int refusals = 0;
    for (int round = 0; round < 50; ++round) {
        WorkingDirectory dir;
        QVERIFY(dir.isValid());
        const QString path = dir.file(QStringLiteral("KApps.txt"));
        SET_OR_SKIP(setUpScene(keeping, dir.path()));

        int start[2];
        QCOMPARE(::pipe(start), 0);
        const pid_t first = startSave(0, start);
        const pid_t second = startSave(1, start);
        ::close(start[0]);
        ::close(start[1]); // both go
        QVERIFY(first > 0 && second > 0);
        const int outcomes[2] = {exitOf(first), exitOf(second)};

        const QString where = QStringLiteral("round %1, saves ended %2 and %3")
                                  .arg(round)
                                  .arg(outcomes[0])
                                  .arg(outcomes[1]);
        QByteArrayList allowed;
        for (int k = 0; k < 2; ++k) {
            QVERIFY2(outcomes[k] == 0 || (outcomes[k] == 1 && keeping == Keeping::SecondName),
                     qPrintable(where));
            if (outcomes[k] == 0)
                allowed << racingPool(k);
            else
                ++refusals;
        }
        QVERIFY2(!allowed.isEmpty(), qPrintable(where));
        QVERIFY2(allowed.contains(readBytes(path)), qPrintable(where));
        QVERIFY2(keptOf(path) == kept, qPrintable(where + QStringLiteral(": ") + keptOf(path)));
        QVERIFY2(entriesOf(dir.path()) == entries,
                 qPrintable(where + QStringLiteral(": ") +
                            entriesOf(dir.path()).join(QLatin1Char(' '))));
    }
    qInfo("%d of 100 saves were refused while another one wrote the file", refusals);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
