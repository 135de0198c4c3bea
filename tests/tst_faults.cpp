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

#include "CatalogFixtures.h"
#include "ChildProcess.h"
#include "FailingReads.h"
#include "InterposedCalls.h"
#include "Messages.h"
#include "Users.h"
#include "WindowSupport.h"
#include "files/CatalogFiles.h"
#include "files/SafeSave.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <memory>

enum class Save { Pool, MenuTree };
Q_DECLARE_METATYPE(Save)

// A disk that takes the data but fails to flush it (an I/O error, or a quota or network file
// system that refuses it only then). This program's own fsync and fdatasync stand in for the
// C library's, for the program's code and Qt's alike; they fail only while a row asks them to.
namespace {

enum class FailFlush { Never, OfFiles, OfFolders, OfFilesOfTwoNames };
FailFlush failFlush = FailFlush::Never;

// A file system without unnamed files, as some network and older ones.
bool refuseUnnamedFiles = false;
// A file system that gives files no other owner, even for root (as a network file system
// that maps root to nobody).
bool refuseOwners = false;

// Signals arriving all the time: while a row asks, every other call of the functions below
// is broken off with EINTR before it does anything (close after it has closed, as on Linux).
bool interruptCalls = false;

bool interruptedNow()
{
    static bool last = false;
    if (!interruptCalls)
        return false;
    last = !last;
    if (last)
        errno = EINTR;
    return last;
}

int flushOrFail(int fd, int (*flush)(int))
{
    if (interruptedNow())
        return -1;
    struct stat info
    {};
    const bool fails =
        failFlush != FailFlush::Never && ::fstat(fd, &info) == 0 &&
        (failFlush == FailFlush::OfFiles             ? S_ISREG(info.st_mode)
         : failFlush == FailFlush::OfFilesOfTwoNames ? S_ISREG(info.st_mode) && info.st_nlink > 1
                                                     : S_ISDIR(info.st_mode));
    if (fails) {
        errno = EIO;
        return -1;
    }
    return flush(fd);
}

NEXT(fsync, int (*)(int))
NEXT(fdatasync, int (*)(int))
NEXT(syncfs, int (*)(int))
NEXT(open, int (*)(const char *, int, ...))
NEXT(open64, int (*)(const char *, int, ...))
NEXT(openat, int (*)(int, const char *, int, ...))
NEXT(openat64, int (*)(int, const char *, int, ...))
NEXT(close, int (*)(int))
NEXT(flock, int (*)(int, int))
NEXT(fchown, int (*)(int, uid_t, gid_t))

} // namespace

extern "C" int fsync(int fd)
{
    return flushOrFail(fd, next_fsync());
}

extern "C" int fdatasync(int fd)
{
    return flushOrFail(fd, next_fdatasync());
}

// Flushing a whole file system is what a save does for a folder it may not read.
extern "C" int syncfs(int fd)
{
    if (interruptedNow())
        return -1;
    if (failFlush == FailFlush::OfFolders) {
        errno = EIO;
        return -1;
    }
    return next_syncfs()(fd);
}

#define INTERRUPTED_OPEN(name)                                                                     \
    extern "C" int name(const char *path, int flags, ...)                                          \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        return interruptedNow() ? -1 : next_##name()(path, flags, mode);                           \
    }
INTERRUPTED_OPEN(open)
INTERRUPTED_OPEN(open64)
INTERPOSED_OPENAT(openat, refuseUnnamedFiles, interruptedNow)
INTERPOSED_OPENAT(openat64, refuseUnnamedFiles, interruptedNow)

extern "C" int close(int fd)
{
    const int result = next_close()(fd);
    return interruptedNow() ? -1 : result;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    if (refuseOwners) {
        errno = EPERM;
        return -1;
    }
    return next_fchown()(fd, owner, group);
}

extern "C" int flock(int fd, int operation)
{
    return interruptedNow() ? -1 : next_flock()(fd, operation);
}

namespace {

// A top section pasted into UberSection that makes the menu tree about 17 KB.
const QByteArray LargeTop = QByteArray(17000, 't');
// What a full disk still takes of a file: its first bytes.
constexpr rlim_t DiskRoom = 64;

const QByteArray Missing = "<missing>";
const QByteArray Directory = "<directory>";
const QByteArray FifoNode = "<FIFO>";
const QByteArray DeviceNode = "<character device 1,3>";
// The listing of a working directory that is no more.
const QString Gone = QStringLiteral("<gone>");

const QByteArray Groups = record(101, "Group 1") + record(102, "Group 2");

// The pool of a typical run has four applications, the third with a Cyrillic name; a
// large one has a hundred, with long names, about 24 KB.
int poolSize(bool large)
{
    return large ? 100 : 4;
}

QByteArray appName(int n, bool large)
{
    const QByteArray name =
        n == 3 ? QByteArray("\xCF\xEE\xF7\xF2\xE0") : "App" + QByteArray::number(n);
    return large ? name + ' ' + QByteArray(200, char('a' + n % 26)) : name;
}

// A pool file of more records than the pool takes.
constexpr int OverCapacity = 230;

QByteArray poolOf(int from, int to)
{
    QByteArray bytes;
    for (int n = from; n <= to; ++n)
        bytes += record(n, appName(n, false));
    return bytes;
}

// Another user's file that a link planted in a shared folder leads to.
const QByteArray Thesis = "thesis\r\n";

// KApps.txt as the run starts.
QByteArray earlierPool(bool large)
{
    QByteArray bytes;
    for (int n = 1; n <= poolSize(large); ++n)
        bytes += record(n, appName(n, large));
    return bytes;
}

// KApps.txt as SaveList writes it, once the first application is deleted.
QByteArray savedPool(bool large)
{
    QByteArray bytes;
    for (int n = 2; n <= poolSize(large); ++n)
        bytes += record(n, appName(n, large));
    return bytes;
}

// The menu tree of the two groups when the first one lists these applications.
QByteArray tree(const QByteArray &top, const QList<int> &entries)
{
    QByteArray items;
    for (const int n : entries)
        items += idOf(n) + ';';
    return "[" + top + "]\r\nItems = " + idOf(101) + ';' + idOf(102) + ";\r\n[" + idOf(101) +
           "]\r\nItems = " + items + "\r\n[" + idOf(102) + "]\r\nItems = \r\n";
}

// UserMenuTree.txt as an earlier run left it: its groups empty, so that what the window reads
// back at start adds no entry to those the session places.
const QByteArray EarlierTree = tree(DefaultTopId, {});

QString targetOf(Save save)
{
    return save == Save::Pool ? QStringLiteral("KApps.txt") : QStringLiteral("UserMenuTree.txt");
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Another user of the machine, who plants links and shares files; no account is needed.
constexpr uid_t Colleague = 4242;

bool becomeNobodyInEffect()
{
    return ::setgroups(0, nullptr) == 0 && ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
}

// Root for a while, in a process that is nobody only in effect; nothing otherwise.
class AsRoot
{
public:
    AsRoot() : m_was(::geteuid())
    {
        if (::getuid() == 0 && m_was != 0 && (::seteuid(0) != 0 || ::setegid(0) != 0))
            m_was = 0;
    }
    ~AsRoot()
    {
        if (m_was != 0 && ::geteuid() == 0 && (::setegid(Nobody) != 0 || ::seteuid(m_was) != 0))
            ::_exit(3); // a nobody session may not go on as root
    }
    AsRoot(const AsRoot &) = delete;
    AsRoot &operator=(const AsRoot &) = delete;

private:
    uid_t m_was;
};

// Every entry under dir, files and directories alike, as "name", "name/" for a directory
// and "name -> target" for a symbolic link, sorted by name.
void listInto(const QString &dir, const QString &prefix, QStringList &entries)
{
    const QFileInfoList infos = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                        QDir::Hidden | QDir::System);
    for (const QFileInfo &info : infos) {
        const QString name = prefix + info.fileName();
        if (info.isSymLink()) {
            char target[4096] = {};
            const ssize_t size =
                ::readlink(encoded(info.filePath()).constData(), target, sizeof target - 1);
            entries << name + QStringLiteral(" -> ") +
                           QFile::decodeName(QByteArray(target, size > 0 ? size : 0));
        } else if (info.isDir()) {
            entries << name + QLatin1Char('/');
            listInto(info.filePath(), name + QLatin1Char('/'), entries);
        } else {
            entries << name;
        }
    }
}

QStringList entriesOf(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return {Gone};
    QStringList entries;
    listInto(dir, QString(), entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// What a name reads as, through any symbolic link. A FIFO or a device is named, not read.
QByteArray contentAt(const QString &path)
{
    struct stat info
    {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return Missing;
    if (S_ISDIR(info.st_mode))
        return Directory;
    if (S_ISFIFO(info.st_mode))
        return FifoNode;
    if (S_ISCHR(info.st_mode))
        return "<character device " + QByteArray::number(major(info.st_rdev)) + ',' +
               QByteArray::number(minor(info.st_rdev)) + '>';
    if (!S_ISREG(info.st_mode))
        return "<other node>";
    return readBytes(path);
}

// An ACL as the system keeps it in system.posix_acl_access, written as "u::rw-,u:65534:r--".
// Sets an ACL or attributes, or skips the row on a file system that keeps none.
#define SET_OR_SKIP(done)                                                                          \
    do {                                                                                           \
        if (!(done)) {                                                                             \
            if (errno == ENOTSUP)                                                                  \
                QSKIP(qPrintable(QStringLiteral("the file system keeps no ") + missingFeature));   \
            QFAIL(#done);                                                                          \
        }                                                                                          \
    } while (false)

QString aclText(const QByteArray &value)
{
    struct Entry
    {
        quint16 tag;
        quint16 perm;
        quint32 id;
    };
    QStringList entries;
    for (qsizetype at = 4; at + qsizetype(sizeof(Entry)) <= value.size(); at += sizeof(Entry)) {
        Entry entry{};
        std::memcpy(&entry, value.constData() + at, sizeof entry);
        const QString id =
            entry.tag == 0x02 || entry.tag == 0x08 ? QString::number(entry.id) : QString();
        const char *const kind = entry.tag <= 0x02   ? "u"
                                 : entry.tag <= 0x08 ? "g"
                                 : entry.tag == 0x10 ? "m"
                                                     : "o";
        QString perms = QStringLiteral("---");
        if (entry.perm & 4)
            perms[0] = QLatin1Char('r');
        if (entry.perm & 2)
            perms[1] = QLatin1Char('w');
        if (entry.perm & 1)
            perms[2] = QLatin1Char('x');
        entries << QLatin1String(kind) + QLatin1Char(':') + id + QLatin1Char(':') + perms;
    }
    return entries.join(QLatin1Char(','));
}

// The ACL of the entries given as (tag, permissions, id), in the system's order.
QByteArray aclValue(const QList<std::array<quint32, 3>> &entries)
{
    QByteArray value(4, '\0');
    const quint32 version = 2;
    std::memcpy(value.data(), &version, 4);
    for (const auto &[tag, perm, id] : entries) {
        const quint16 parts[2] = {quint16(tag), quint16(perm)};
        value.append(reinterpret_cast<const char *>(parts), 4);
        value.append(reinterpret_cast<const char *>(&id), 4);
    }
    return value;
}

// The extended attributes of the file a name reads: the ACL as " acl ...", the others as
// " attrs name=value;..." in the order of their names.
QString attributesOf(const QString &path)
{
    char names[4096];
    const ssize_t size = ::listxattr(encoded(path).constData(), names, sizeof names);
    QStringList listed;
    for (ssize_t at = 0; at < size; at += ssize_t(std::strlen(names + at)) + 1)
        listed << QString::fromLatin1(names + at);
    std::sort(listed.begin(), listed.end());
    QString acl;
    QStringList others;
    for (const QString &name : listed) {
        char value[4096];
        const ssize_t length =
            ::getxattr(encoded(path).constData(), name.toLatin1().constData(), value, sizeof value);
        const QByteArray bytes(value, length > 0 ? length : 0);
        if (name == QStringLiteral("system.posix_acl_access"))
            acl = QStringLiteral(" acl ") + aclText(bytes);
        else
            others << name + QLatin1Char('=') + QString::fromLatin1(bytes);
    }
    return acl + (others.isEmpty() ? QString()
                                   : QStringLiteral(" attrs ") + others.join(QLatin1Char(';')));
}

// The permission bits and owner of the file a name reads, as "0644 0:0", followed by its
// number of names where it has more than one and by its ACL and attributes; empty for what
// is no regular file.
QString keptOf(const QString &path)
{
    struct stat info
    {};
    if (::stat(encoded(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return QString();
    return QStringLiteral("%1 %2:%3")
               .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))
               .arg(info.st_uid)
               .arg(info.st_gid) +
           (info.st_nlink == 1 ? QString() : QStringLiteral(" links %1").arg(info.st_nlink)) +
           attributesOf(path);
}

QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::NoIcon:
        return QStringLiteral("no icon");
    case QMessageBox::Critical:
        return QStringLiteral("Critical");
    case QMessageBox::Information:
        return QStringLiteral("Information");
    default:
        return QStringLiteral("icon %1").arg(int(icon));
    }
}

// A box as "caption | icon | buttons | text".
QStringList described(const QList<SeenBox> &boxes)
{
    QStringList lines;
    for (const SeenBox &box : boxes) {
        const bool onlyOk = box.buttons == QMessageBox::Ok && box.buttonCount == 1;
        lines << QStringList{box.caption, iconName(box.icon),
                             onlyOk ? QStringLiteral("OK") : box.buttonTexts.join(QLatin1Char('/')),
                             box.text}
                     .join(QStringLiteral(" | "));
    }
    return lines;
}

QString errorBox(const QString &text)
{
    return QStringLiteral("Zarimbo | Critical | OK | ") + text;
}

QString reminderBox()
{
    return QStringLiteral("Zarimbo | no icon | OK | ") + Reminder;
}

// The question before a save replaces a file, as its lines.
QString questionBox(const QStringList &lines)
{
    return QStringLiteral("Zarimbo | icon 2 | ") + ReplaceButton + QLatin1Char('/') + CancelButton +
           QStringLiteral(" | ") + (lines + QStringList{ReplaceFile}).join(QLatin1Char('\n'));
}

// What a press of a save button should leave: the question asked first, if any, and whether
// it was answered "Отмена"; the error box's text (none when the save goes through), what the
// target's name reads as, the mode and owner of the file it reads (empty for anything else)
// and what the working directory holds.
struct Press
{
    QString failure;
    QByteArray target;
    QString kept;
    QStringList entries;
    QStringList question;
    bool cancelled = false;
};

// What the boxes of one press should be: the question where one is asked; then, unless it
// was cancelled, the error box alone, or when the save goes through, the reminder after the
// menu tree and nothing after the pool.
QStringList boxesFor(Save save, const Press &press)
{
    QStringList boxes;
    if (!press.question.isEmpty())
        boxes << questionBox(press.question);
    if (press.cancelled)
        return boxes;
    if (!press.failure.isEmpty())
        return boxes << errorBox(press.failure);
    return save == Save::MenuTree ? boxes << reminderBox() : boxes;
}
} // namespace
Q_DECLARE_METATYPE(Press)
namespace {

Press saved(const QByteArray &target, const QString &kept, const QStringList &entries)
{
    return {QString(), target, kept, entries, {}, false};
}

Press refused(const QString &failure, const QByteArray &target, const QString &kept,
              const QStringList &entries)
{
    return {failure, target, kept, entries, {}, false};
}

// A press that asked the question first and was answered "Заменить": then as `then`.
Press asked(const QStringList &question, Press then)
{
    then.question = question;
    return then;
}

// A press that asked the question and was answered "Отмена" (or Esc): nothing changed.
Press cancelled(const QStringList &question, const QByteArray &target, const QString &kept,
                const QStringList &entries)
{
    return {QString(), target, kept, entries, question, true};
}

// Bytes as a failure message shows them: CR, LF and what is not printable ASCII escaped,
// and a long text cut, with its size.
QString shownBytes(const QByteArray &bytes, qsizetype from = 0)
{
    QString shown;
    for (qsizetype i = from; i < bytes.size() && i < from + 120; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        shown += c == '\r'               ? QStringLiteral("\\r")
                 : c == '\n'             ? QStringLiteral("\\n")
                 : c >= 0x20 && c < 0x7F ? QString(QLatin1Char(char(c)))
                                         : QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    if (from + 120 < bytes.size())
        shown += QStringLiteral("...");
    return QStringLiteral("%1 bytes%2: \"%3\"")
        .arg(bytes.size())
        .arg(from > 0 ? QStringLiteral(" from byte %1").arg(from) : QString())
        .arg(shown);
}

// What differs between one press as a session reported it (its fields under the press's
// name) and as it should be, in words; nothing when they agree.
QStringList pressDifferences(const ChildReport &report, const QString &press,
                             const QString &inWords, Save save, const Press &expected)
{
    QStringList differences;
    const auto field = [&](const char *name) {
        return press + QLatin1Char('.') + QLatin1String(name);
    };
    const auto differ = [&](const char *what, const QString &got, const QString &wanted) {
        differences << QStringLiteral("%1, %2:\n     got %3\n  wanted %4")
                           .arg(inWords, QLatin1String(what), got, wanted);
    };
    const QStringList boxes = report.list(field("boxes"));
    if (boxes != boxesFor(save, expected))
        differ("boxes", boxes.join(QStringLiteral(" / ")),
               boxesFor(save, expected).join(QStringLiteral(" / ")));
    const QByteArray target = report.text(field("target"));
    if (target != expected.target) {
        // Where long texts part, not only where they begin.
        qsizetype at = 0;
        while (at < target.size() && at < expected.target.size() &&
               target[at] == expected.target[at])
            ++at;
        const qsizetype from = at < 60 ? 0 : at - 20;
        differ("the target reads", shownBytes(target, from), shownBytes(expected.target, from));
    }
    const QString kept = QString::fromUtf8(report.text(field("kept")));
    if (kept != expected.kept)
        differ("the file's mode and owner", kept, expected.kept);
    const QStringList entries = report.list(field("entries"));
    if (entries != expected.entries)
        differ("the folder holds", entries.join(QStringLiteral(", ")),
               expected.entries.join(QStringLiteral(", ")));
    return differences;
}

bool removeFile(const QString &path)
{
    return ::unlink(encoded(path).constData()) == 0;
}

bool link(const QByteArray &target, const QString &path)
{
    return ::symlink(target.constData(), encoded(path).constData()) == 0;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(encoded(path).constData(), 0644) == 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(encoded(path).constData(), mode) == 0;
}

// A mount of the file on itself, as a container gets a file of the host: the name can no
// longer be renamed over.
bool bindOnItself(const QString &path)
{
    return ::mount(encoded(path).constData(), encoded(path).constData(), nullptr, MS_BIND,
                   nullptr) == 0;
}

// Gives the process a mount namespace of its own, so that its mounts vanish with it.
bool ownMounts()
{
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The test process itself. A resource limit must never reach it: a fault that sets one runs
// its session in a child, and a limit asked for here is refused.
const pid_t TestProcess = ::getpid();

bool limitFileSize(rlim_t size)
{
    if (::getpid() == TestProcess) {
        qWarning("a file-size limit was asked for in the test process itself");
        errno = EPERM;
        return false;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = std::min(size, limit.rlim_max);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// A file that a running save holds locked while it writes it.
int heldFile = -1;

// What saves cut short left beside the target (new files, which a save clears; a recovery
// copy is a case of its own), and one new file that another save, still running, holds.
bool leaveBehind(const QString &home, const QString &target)
{
    const QString prefix = home + QLatin1Char('/') + target;
    if (!writeBytes(prefix + QStringLiteral(".zarimbo-new-Stale1"), "cut short") ||
        !writeBytes(prefix + QStringLiteral(".zarimbo-new-Held01"), "being written"))
        return false;
    heldFile = ::open(encoded(prefix + QStringLiteral(".zarimbo-new-Held01")).constData(),
                      O_RDWR | O_CLOEXEC);
    return heldFile >= 0 && ::flock(heldFile, LOCK_EX) == 0;
}

void letGo()
{
    if (heldFile >= 0)
        ::close(heldFile);
    heldFile = -1;
}

// What a full disk takes of a file written in place: the copy of a small earlier file.
constexpr rlim_t InPlaceRoom = 1024;

bool secondName(const QString &path, const QString &home)
{
    return ::link(encoded(path).constData(),
                  encoded(home + QStringLiteral("/other.txt")).constData()) == 0;
}

// A link of the user Colleague, as another user plants it.
bool plant(const QByteArray &target, const QString &path)
{
    return removeFile(path) && link(target, path) &&
           ::lchown(encoded(path).constData(), Colleague, Colleague) == 0;
}

// What the file system lacked when setting an ACL or an attribute last failed with ENOTSUP,
// for the skip's reason: tmpfs, for one, keeps no trusted attributes without root, and some
// kernels no user attributes.
QString missingFeature;

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    if (::setxattr(encoded(path).constData(), name, value.constData(), size_t(value.size()), 0) ==
        0)
        return true;
    if (errno == ENOTSUP) {
        const QByteArray attribute(name);
        missingFeature = attribute.startsWith("system.posix_acl")
                             ? QStringLiteral("ACLs (%1)").arg(QLatin1String(name))
                             : QStringLiteral("extended attributes of the %1 namespace")
                                   .arg(QLatin1String(attribute.left(attribute.indexOf('.'))));
    }
    return false;
}

bool setAcl(const QString &path, const QList<std::array<quint32, 3>> &entries)
{
    return setAttribute(path, "system.posix_acl_access", aclValue(entries));
}

// --- The faults -----------------------------------------------------------------------------

// Where a session saves: its working directory and the target's name there. Paths are
// absolute: the working directory may be about to go.
struct Scene
{
    QString home;
    QString target;

    QString path() const { return home + QLatin1Char('/') + target; }
    QString file(const char *name) const { return home + QLatin1Char('/') + QLatin1String(name); }
};

using SceneStep = bool (*)(const Scene &);

bool nothingToDo(const Scene &)
{
    return true;
}

// Who presses the save.
enum class Saver {
    Tester,        // the user running the test
    FolderOwner,   // the owner of the folder and its files: nobody for root, the tester otherwise
    Nobody,        // the user nobody for good, in root's folder
    NobodyInEffect // nobody, who becomes root for a moment to change the scene or to look at it
};

// What the catalog files hold when the window opens, and what is pasted into UberSection.
enum class Start {
    Typical,      // four applications
    LargeFiles,   // a hundred applications with long names, and a large top section
    LargeTop,     // four applications, and a large top section
    OverCapacity, // more records than the pool takes: a box says so at start-up
    ReadError,    // a read of KApps.txt fails part-way: a box says so at start-up
    NulBlock      // a zeroed block in KApps.txt, as a failing medium leaves
};

// One fault a save may meet: what it needs and why, how the scene is prepared before the
// window opens, how the fault arises while it is open and how the user lifts it again.
// Each step gives false, with errno, when it could not be taken.
struct FaultCase
{
    explicit FaultCase(const char *caseName) : name(caseName) {}

    const char *name;
    const char *child = nullptr; // why the session runs in a child; none: in the test itself
    const char *root = nullptr;  // why only root can set the fault up; none: any user can
    Saver saver = Saver::Tester;
    Start start = Start::Typical;
    bool ownMounts = false; // the child gets mounts of its own, which vanish with it
    SceneStep prepare = nothingToDo;
    SceneStep arise = nothingToDo; // none: the scene is so from the start
    SceneStep lift = nothingToDo;  // none: no fault, the save goes through as it is
    // How the user answers the question before a save replaces a file: the button clicked,
    // or where none is named, the key pressed (Enter takes the default button).
    QString answer = ReplaceButton;
    int closeKey = Qt::Key_Return;

    FaultCase &inChild(const char *why)
    {
        child = why;
        return *this;
    }
    FaultCase &needsRoot(const char *why)
    {
        root = why;
        return *this;
    }
    // Another user than the tester saves: only a child may become someone else.
    FaultCase &savedBy(Saver who)
    {
        saver = who;
        if (!child)
            child = "the session is another user's";
        return *this;
    }
    FaultCase &startingWith(Start how)
    {
        start = how;
        return *this;
    }
    FaultCase &withOwnMounts()
    {
        ownMounts = true;
        return *this;
    }
    FaultCase &preparedBy(SceneStep step)
    {
        prepare = step;
        return *this;
    }
    FaultCase &arising(SceneStep step)
    {
        arise = step;
        return *this;
    }
    FaultCase &liftedBy(SceneStep step)
    {
        lift = step;
        return *this;
    }
    FaultCase &answeredBy(int key)
    {
        answer.clear();
        closeKey = key;
        return *this;
    }
};
} // namespace
Q_DECLARE_METATYPE(const FaultCase *)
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

const FaultCase FullDisk = FaultCase("full disk")
                               .inChild(FileSizeLimit)
                               .arising([](const Scene &) { return limitFileSize(DiskRoom); })
                               .liftedBy(noLimit);
const FaultCase FullDiskLargeFile =
    FaultCase("full disk, large file")
        .inChild(FileSizeLimit)
        .startingWith(Start::LargeFiles)
        .arising([](const Scene &) { return limitFileSize(DiskRoom); })
        .liftedBy(noLimit);
const FaultCase DirectoryInPlace =
    FaultCase("directory in place")
        // Someone keeps files of their own under the target's name.
        .arising([](const Scene &s) {
            return removeFile(s.path()) && QDir(s.home).mkdir(s.target) &&
                   writeBytes(s.path() + QStringLiteral("/inside.txt"), "inside\r\n");
        })
        .liftedBy([](const Scene &s) { return QDir(s.path()).removeRecursively(); });
const FaultCase ReadOnlyTarget =
    FaultCase("read-only target")
        .savedBy(Saver::FolderOwner)
        .arising([](const Scene &s) { return setMode(s.path(), 0444); })
        .liftedBy([](const Scene &s) { return setMode(s.path(), 0644); });
const FaultCase LinkToFile = FaultCase("link to a file")
                                 // The file has moved elsewhere and left a link in its place.
                                 .arising([](const Scene &s) {
                                     return QDir(s.home).mkdir(QStringLiteral("data")) &&
                                            QFile::rename(s.path(), s.file("data/real.txt")) &&
                                            link("data/real.txt", s.path());
                                 });
const FaultCase LinkToMissingFile = FaultCase("link to a missing file").arising([](const Scene &s) {
    return QDir(s.home).mkdir(QStringLiteral("data")) && removeFile(s.path()) &&
           link("data/real.txt", s.path());
});
const FaultCase LinkIntoMissingDirectory =
    FaultCase("link into a missing directory")
        .arising([](const Scene &s) {
            return removeFile(s.path()) && link("missing/real.txt", s.path());
        })
        .liftedBy([](const Scene &s) { return QDir(s.home).mkdir(QStringLiteral("missing")); });
const FaultCase LinkToItself =
    FaultCase("link to itself")
        .arising([](const Scene &s) {
            return removeFile(s.path()) && link(encoded(s.target), s.path());
        })
        .liftedBy([](const Scene &s) { return removeFile(s.path()); });
const FaultCase WorkingDirectoryRemoved =
    FaultCase("working directory removed")
        .arising([](const Scene &s) {
            return removeFile(s.file("KGroups.txt")) && removeFile(s.file("KApps.txt")) &&
                   removeFile(s.file("UserMenuTree.txt")) &&
                   ::rmdir(encoded(s.home).constData()) == 0;
        })
        // A new directory under the old name is not the program's working directory.
        .liftedBy([](const Scene &s) { return QDir().mkpath(s.home); });
const FaultCase Fifo =
    FaultCase("FIFO in place")
        // Another program reads what is written under the name through a FIFO.
        .arising([](const Scene &s) { return removeFile(s.path()) && makeFifo(s.path()); })
        .liftedBy([](const Scene &s) { return removeFile(s.path()); });
const FaultCase LinkToFifo = FaultCase("link to a FIFO")
                                 .arising([](const Scene &s) {
                                     return QDir(s.home).mkdir(QStringLiteral("data")) &&
                                            makeFifo(s.file("data/pipe")) && removeFile(s.path()) &&
                                            link("data/pipe", s.path());
                                 })
                                 .liftedBy([](const Scene &s) { return removeFile(s.path()); });
const FaultCase LinkToDevice =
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
const FaultCase ReadOnlyAsRoot =
    FaultCase("read-only file, as root").needsRoot(SaveByRoot).arising([](const Scene &s) {
        return setMode(s.path(), 0444);
    });
const FaultCase OwnerOnlyAsRoot =
    FaultCase("file for its owner only, as root").needsRoot(SaveByRoot).arising([](const Scene &s) {
        return setMode(s.path(), 0400);
    });
const FaultCase SetUserIdAsRoot =
    FaultCase("set-user-ID file, as root").needsRoot(SaveByRoot).arising([](const Scene &s) {
        return setMode(s.path(), 04755);
    });
const FaultCase OwnedByAnother =
    FaultCase("another user's file, as root").needsRoot(GivingFiles).arising([](const Scene &s) {
        return ::chown(encoded(s.path()).constData(), Nobody, Nobody) == 0 &&
               setMode(s.path(), 0600);
    });
const FaultCase FailingChownAsRoot =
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
const FaultCase SetUserIdAsOwner =
    FaultCase("set-user-ID file, as its owner nobody")
        .savedBy(Saver::FolderOwner)
        .arising([](const Scene &s) { return setMode(s.path(), 04755); });
// Written in place, as a file of two names is: the write clears the set-user-ID bit.
const FaultCase SetUserIdWithSecondNameAsOwner =
    FaultCase("set-user-ID file with a second name, as its owner nobody")
        .savedBy(Saver::FolderOwner)
        .arising([](const Scene &s) {
            return setMode(s.path(), 04755) && secondName(s.path(), s.home);
        });
const FaultCase FailingFlush = FaultCase("failing flush")
                                   .arising([](const Scene &) {
                                       failFlush = FailFlush::OfFiles;
                                       return true;
                                   })
                                   .liftedBy(flushesAgain);
const FaultCase FailingFolderFlush = FaultCase("failing flush of the folder")
                                         .arising([](const Scene &) {
                                             failFlush = FailFlush::OfFolders;
                                             return true;
                                         })
                                         .liftedBy(flushesAgain);
// The fault stays: nobody may not change root's folder.
const FaultCase StickyFolder =
    FaultCase("another user's file in a sticky folder")
        .needsRoot("dropping to nobody needs root")
        .savedBy(Saver::Nobody)
        // The user nobody runs the program in root's folder that all may write, as /tmp, on
        // root's target that all may write.
        .preparedBy([](const Scene &s) { return stickyFolder(s) && setMode(s.path(), 0666); });
const FaultCase BindMounted =
    FaultCase("file mounted on itself")
        .inChild("a mount of the child's own vanishes with it")
        .needsRoot("mounting needs root")
        .withOwnMounts()
        .arising([](const Scene &s) { return bindOnItself(s.path()); })
        .liftedBy([](const Scene &s) { return ::umount(encoded(s.path()).constData()) == 0; });
const FaultCase PlantedLinkAsRoot =
    FaultCase("another user's link in a sticky folder, as root")
        .needsRoot(PlantingLinks)
        .preparedBy(stickyFolder)
        // Root's own file, which only root may read.
        .arising([](const Scene &s) {
            return writeBytes(s.file("thesis.txt"), Thesis) &&
                   setMode(s.file("thesis.txt"), 0600) && plant("thesis.txt", s.path());
        })
        .liftedBy([](const Scene &s) { return removeFile(s.path()); });
const FaultCase PlantedDanglingLinkAsRoot =
    FaultCase("another user's dangling link in a sticky folder, as root")
        .needsRoot(PlantingLinks)
        .preparedBy(stickyFolder)
        .arising([](const Scene &s) { return plant("made.txt", s.path()); })
        .liftedBy([](const Scene &s) { return removeFile(s.path()); });
const FaultCase PlantedLinkInChain =
    FaultCase("another user's link on the way through the user's own link, as root")
        .needsRoot(PlantingLinks)
        // The user's own link leads through a drop folder that all may write, where another
        // user has put a link to a folder of root's in place of a folder.
        .arising([](const Scene &s) {
            return QDir(s.home).mkdir(QStringLiteral("drop")) && setMode(s.file("drop"), 01777) &&
                   QDir(s.home).mkdir(QStringLiteral("victim")) &&
                   writeBytes(s.file("victim/real.txt"), Thesis) &&
                   setMode(s.file("victim/real.txt"), 0600) &&
                   link("../victim", s.file("drop/data")) &&
                   ::lchown(encoded(s.file("drop/data")).constData(), Colleague, Colleague) == 0 &&
                   removeFile(s.path()) && link("drop/data/real.txt", s.path());
        })
        .liftedBy([](const Scene &s) { return removeFile(s.path()); });
const FaultCase PlantedLinkAsNobody =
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
const FaultCase AclFile = FaultCase("file with an ACL").preparedBy([](const Scene &s) {
    return setMode(s.path(), 0640) &&
           setAcl(
               s.path(),
               {{0x01, 6, ~0u}, {0x02, 6, Nobody}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}});
});
const FaultCase AclGrantAsNobody =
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
const FaultCase Attributes = FaultCase("file with extended attributes")
                                 .needsRoot("trusted attributes need root")
                                 .preparedBy([](const Scene &s) {
                                     return setAttribute(s.path(), "user.origin", "device") &&
                                            setAttribute(s.path(), "trusted.origin", "device");
                                 });
const FaultCase ColleaguesFileAsNobody =
    FaultCase("a colleague's group-writable file in a shared folder, as nobody")
        .needsRoot(SessionOfNobody)
        .savedBy(Saver::NobodyInEffect)
        // A shared project folder of the group nogroup, and a colleague's file the group may
        // write.
        .preparedBy([](const Scene &s) {
            return ::chown(encoded(s.home).constData(), Colleague, Nobody) == 0 &&
                   setMode(s.home, 02775) &&
                   ::chown(encoded(s.path()).constData(), Colleague, Nobody) == 0 &&
                   setMode(s.path(), 0664);
        });
const FaultCase HardLink = FaultCase("file with a second name").arising([](const Scene &s) {
    return secondName(s.path(), s.home);
});
// A folder nobody may write but not read is flushed through its file system.
const FaultCase UnreadableFolderFailingFlush =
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
const FaultCase Interrupted = FaultCase("signals breaking off calls")
                                  .arising([](const Scene &) {
                                      interruptCalls = true;
                                      return true;
                                  })
                                  .liftedBy([](const Scene &) {
                                      interruptCalls = false;
                                      return true;
                                  });
const FaultCase InheritedAcl =
    FaultCase("folder handing down an ACL").preparedBy([](const Scene &s) {
        const QByteArray value = aclValue(
            {{0x01, 7, ~0u}, {0x02, 6, Nobody}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}});
        return setAttribute(s.home, "system.posix_acl_default", value);
    });
// The other save ends without removing its file.
bool otherSaveEnded(const Scene &)
{
    letGo();
    return true;
}
const FaultCase LeftBehind =
    FaultCase("files left behind by saves cut short")
        .arising([](const Scene &s) { return leaveBehind(s.home, s.target); })
        .liftedBy(otherSaveEnded);
const FaultCase NoUnnamedFiles =
    FaultCase("files left behind, on a file system without unnamed files")
        .arising([](const Scene &s) {
            refuseUnnamedFiles = true;
            return leaveBehind(s.home, s.target);
        })
        .liftedBy(otherSaveEnded);
const FaultCase FullDiskInPlace =
    FaultCase("full disk, written in place")
        .inChild(FileSizeLimit)
        .startingWith(Start::LargeTop)
        // Room for the copy of the earlier text, not for the new one.
        .arising([](const Scene &s) {
            return secondName(s.path(), s.home) && limitFileSize(InPlaceRoom);
        })
        .liftedBy(noLimit);
const FaultCase FailingFlushInPlace = FaultCase("failing flush, written in place")
                                          .arising([](const Scene &s) {
                                              failFlush = FailFlush::OfFilesOfTwoNames;
                                              return secondName(s.path(), s.home);
                                          })
                                          .liftedBy(flushesAgain);
// The earlier text of a save in place that was cut short, which the window did not find at
// start: another window's, or one that could not be put back. The user removes it.
const FaultCase RecoveryCopyLeft =
    FaultCase("a recovery copy of a save cut short beside the file")
        .arising([](const Scene &s) {
            return writeBytes(s.path() + QStringLiteral(".zarimbo-earlier"), "earlier copy");
        })
        .liftedBy([](const Scene &s) {
            return removeFile(s.path() + QStringLiteral(".zarimbo-earlier"));
        });
// Root in an ordinary user's folder: the user's link leads to a file only root may read, or
// into a folder only root may write.
bool colleaguesFolder(const Scene &s)
{
    return ::chown(encoded(s.home).constData(), Colleague, Colleague) == 0 && setMode(s.home, 0755);
}
const FaultCase UsersLinkAsRoot =
    FaultCase("an ordinary user's link to root's file, as root")
        .needsRoot(PlantingLinks)
        .preparedBy(colleaguesFolder)
        .arising([](const Scene &s) {
            return writeBytes(s.file("thesis.txt"), Thesis) &&
                   setMode(s.file("thesis.txt"), 0600) && plant("thesis.txt", s.path());
        })
        .liftedBy([](const Scene &s) { return removeFile(s.path()); });
const FaultCase UsersDanglingLinkAsRoot =
    FaultCase("an ordinary user's dangling link into root's folder, as root")
        .needsRoot(PlantingLinks)
        .preparedBy(colleaguesFolder)
        .arising([](const Scene &s) {
            return QDir(s.home).mkdir(QStringLiteral("private")) &&
                   setMode(s.file("private"), 0700) && plant("private/made.txt", s.path());
        })
        .liftedBy([](const Scene &s) { return removeFile(s.path()); });
// Another user puts a file that all may write under the name, in root's folder that all may
// write, as /tmp: nobody's text must not go into it.
const FaultCase PlantedFileAsNobody =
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
const FaultCase PoolOverCapacity =
    FaultCase("230 records, 200 loaded").inChild(PaintingThreads).startingWith(Start::OverCapacity);
// Another program adds a record after the window loaded the file; the file stays another
// than the one loaded.
const FaultCase PoolOverCapacityChanged =
    FaultCase("230 records, 200 loaded, file changed since")
        .inChild(PaintingThreads)
        .startingWith(Start::OverCapacity)
        .arising([](const Scene &s) { return writeBytes(s.path(), poolOf(1, OverCapacity + 1)); });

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

// After the window's first save, another program edits the file, or a second window saves.
const FaultCase EditedElsewhere =
    FaultCase("edited elsewhere after the first save, replaced")
        .inChild(PaintingThreads)
        .liftedBy([](const Scene &s) {
            return clockPastChangeOf(s.path()) &&
                   writeBytes(s.path(), editedElsewhere(readBytes(s.path())));
        });
const FaultCase EditedElsewhereEnter = FaultCase("edited elsewhere after the first save, Enter")
                                           .liftedBy(EditedElsewhere.lift)
                                           .answeredBy(Qt::Key_Return);
const FaultCase EditedElsewhereEsc = FaultCase("edited elsewhere after the first save, Esc")
                                         .liftedBy(EditedElsewhere.lift)
                                         .answeredBy(Qt::Key_Escape);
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
const FaultCase RewrittenTimeSetBack =
    FaultCase("rewritten after the first save, the same size, the time set back")
        .liftedBy(rewriteTimeSetBack);
const FaultCase RewrittenTimeSetBackOverCapacity =
    FaultCase("230 records, rewritten after the first save, the same size, the time set back")
        .inChild(PaintingThreads)
        .startingWith(Start::OverCapacity)
        .liftedBy(rewriteTimeSetBack);
const FaultCase ReadErrorReplaced =
    FaultCase("read error part-way at start-up, replaced")
        .startingWith(Start::ReadError)
        .preparedBy(
            [](const Scene &s) { return FailingReads::failFile(s.file("KApps.txt"), partCut()); });
const FaultCase ReadErrorEnter = FaultCase("read error part-way at start-up, Enter")
                                     .startingWith(Start::ReadError)
                                     .preparedBy(ReadErrorReplaced.prepare)
                                     .answeredBy(Qt::Key_Return);
const FaultCase NulBlock = FaultCase("zeroed block").startingWith(Start::NulBlock);
// A save in place that put the earlier text back is no change of another program's: the
// next save, once the disk is well, keeps the records past the pool as before.
const FaultCase FullDiskInPlaceOverCapacity =
    FaultCase("230 records, full disk, written in place")
        .inChild(FileSizeLimit)
        .startingWith(Start::OverCapacity)
        .preparedBy(
            [](const Scene &s) { return writeBytes(s.path(), poolWithLF(1, OverCapacity)); })
        // Room for the copy of the earlier text, not for the new one.
        .arising([](const Scene &s) {
            return secondName(s.path(), s.home) &&
                   limitFileSize(rlim_t(poolWithLF(1, OverCapacity).size() + 50));
        })
        .liftedBy(noLimit);

// Makes the saver of the session ready in the test process: its files and folder.
bool prepareSaver(Saver saver, const Scene &s)
{
    const bool nobodysOwn = saver == Saver::FolderOwner && ::geteuid() == 0;
    if (!nobodysOwn && saver != Saver::Nobody)
        return true;
    for (const char *file : {"KGroups.txt", "KApps.txt", "UserMenuTree.txt"})
        if (!setMode(s.file(file), 0644))
            return false;
    // The user nobody runs the program in a directory of its own, on files it may read, and
    // owns the target.
    return !nobodysOwn ||
           (::chown(encoded(s.home).constData(), Nobody, Nobody) == 0 && setMode(s.home, 0755) &&
            ::chown(encoded(s.path()).constData(), Nobody, Nobody) == 0);
}

// Makes a child the saver; false when it could not.
bool becomeSaver(Saver saver)
{
    switch (saver) {
    case Saver::Tester:
        return true;
    case Saver::FolderOwner:
        return ::geteuid() != 0 || dropToNobody();
    case Saver::Nobody:
        return dropToNobody();
    case Saver::NobodyInEffect:
        return becomeNobodyInEffect();
    }
    return false;
}

// What a press left, under the press's name: the boxes it showed and the target as it stands.
void reportPress(ChildReport &report, const QString &press, const QList<SeenBox> &boxes,
                 const Scene &scene)
{
    const AsRoot root; // to see all that nobody may not
    report.set(press + QStringLiteral(".boxes"), described(boxes))
        .set(press + QStringLiteral(".target"), contentAt(scene.path()))
        .set(press + QStringLiteral(".kept"), keptOf(scene.path()))
        .set(press + QStringLiteral(".entries"), entriesOf(scene.home));
}

// One run of the window in the scene's home, its working directory: an entry added to the
// first group and the first application deleted, then the save pressed with the fault in
// place ("first"), a later Add ("entriesAfterAdd"), and the save pressed again once the
// fault is gone ("retry"). Steps that could not be taken are "problems".
ChildReport runSession(const FaultCase &fault, Save save, const Scene &scene)
{
    ChildReport report;
    QStringList problems;
    const QString atRoot = QLatin1Char('/') + scene.target;
    const bool rootHadTarget = QFileInfo::exists(atRoot);

    Window w(fault.closeKey);
    w.closer.answer = fault.answer;
    FailingReads::heal();
    if (fault.start == Start::OverCapacity || fault.start == Start::ReadError) {
        // A pool file of more records than fit is loaded in part, and says so; so is one
        // whose reading failed part-way.
        if (!showActive(w.form.get()))
            problems << QStringLiteral("the window did not become active");
        const QStringList startBoxes{fault.start == Start::ReadError
                                         ? errorBox(QStringLiteral("Cannot open file KApps.txt."))
                                         : QStringLiteral("Zarimbo | Information | OK | ") +
                                               TooManyApps};
        if (described(w.closer.boxes) != startBoxes)
            problems << QStringLiteral("start-up showed ") +
                            described(w.closer.boxes).join(QLatin1Char(';'));
    } else if (!w.start()) {
        problems << w.problem;
    }
    const qsizetype atStart = w.closer.boxes.size();
    QPushButton *const button = save == Save::Pool ? w->SaveList : w->MakeButton;

    clickRow(w->CatList, 0);
    clickRow(w->AppList, 1);
    press(w->Add);
    clickRow(w->AppList, 0);
    press(w->Delete2Btn);
    if (fault.start == Start::LargeFiles || fault.start == Start::LargeTop)
        w->UberSection->setText(QString::fromLatin1(LargeTop));

    if (!fault.arise(scene))
        problems << QStringLiteral("the fault could not be set up: ") +
                        QString::fromLocal8Bit(std::strerror(errno));
    press(button);
    interruptCalls = false;
    reportPress(report, QStringLiteral("first"), w.closer.boxes.mid(atStart), scene);
    if (!rootHadTarget && QFileInfo::exists(atRoot)) {
        problems << QStringLiteral("the save went to ") + atRoot;
        QFile::remove(atRoot);
    }

    // The program carries on: the next action works on the state as it was.
    clickRow(w->AppList, 2);
    press(w->Add);
    report.set(QStringLiteral("entriesAfterAdd"), w->Apps->count());

    if (!fault.lift(scene))
        problems << QStringLiteral("the fault could not be taken away: ") +
                        QString::fromLocal8Bit(std::strerror(errno));
    const qsizetype seen = w.closer.boxes.size();
    press(button);
    reportPress(report, QStringLiteral("retry"), w.closer.boxes.mid(seen), scene);
    report.set(QStringLiteral("problems"), problems);
    return report;
}

} // namespace

// The ways a save keeps what the file is, each met by a save that is killed at one step.
enum class Keeping { NewFileTakesName, NamedNewFile, SecondName, ColleaguesFile };
Q_DECLARE_METATYPE(Keeping)

namespace {

// Steps of the save still to go before the process is killed.
int stepsLeft = 0;

void killAtStep()
{
    if (--stepsLeft == 0)
        ::raise(SIGKILL);
}

// KApps.txt as the scene of a killed save starts: the earlier pool, with what it keeps.
bool setUpScene(Keeping keeping, const QString &home)
{
    const QString path = home + QStringLiteral("/KApps.txt");
    if (!writeBytes(path, earlierPool(false)))
        return false;
    switch (keeping) {
    case Keeping::NewFileTakesName:
        return setMode(path, 0640) &&
               setAcl(path, {{0x01, 6, ~0u},
                             {0x02, 6, Nobody},
                             {0x04, 4, ~0u},
                             {0x10, 6, ~0u},
                             {0x20, 0, ~0u}}) &&
               setAttribute(path, "user.origin", "device");
    case Keeping::NamedNewFile:
        return true;
    case Keeping::SecondName:
        return ::link(encoded(path).constData(),
                      encoded(home + QStringLiteral("/other.txt")).constData()) == 0;
    case Keeping::ColleaguesFile:
        return ::chown(encoded(home).constData(), Colleague, Nobody) == 0 &&
               ::chmod(encoded(home).constData(), 02775) == 0 &&
               ::chown(encoded(path).constData(), Colleague, Nobody) == 0 && setMode(path, 0664);
    }
    return false;
}

// Saves the pool without its first application, as the user nobody where asked, and is
// killed at step `killAt` of the save (never when it is 0). Gives "saved" when the save
// ended before that.
QByteArray saveInChild(Keeping keeping, bool asNobody, int killAt)
{
    return reportFromChild([&]() -> QByteArray {
        if (asNobody && !dropToNobody())
            return "cannot become nobody";
        refuseUnnamedFiles = keeping == Keeping::NamedNewFile;
        // The next save comes after a start, which puts back what a save cut short left.
        if (killAt == 0)
            RecoverCutShortSave(AppsFileName);
        Catalog catalog;
        for (int n = 2; n <= poolSize(false); ++n)
            catalog.AppPool[catalog.PoolCount++] =
                AppItem{bytes(idOf(n)), bytes(appName(n, false))};
        LineList workList;
        stepsLeft = killAt;
        SafeSaveStepHook = killAt > 0 ? killAtStep : nullptr;
        return outcomeOf([&] { SaveApps(catalog, workList, catalog.PoolCount); }) == "no error"
                   ? "saved"
                   : "failed";
    });
}

// The pool that save k of two racing saves writes: of different lengths, so that texts
// mixed by the race would show.
QByteArray racingPool(int k)
{
    return k == 0 ? savedPool(false) : earlierPool(true);
}

// Starts a save of racingPool(k) in a child that waits until the pipe `start` is closed, and
// gives its process, which ends with 0 when it saved, 1 when the save was refused and 2
// otherwise.
pid_t startSave(int k, const int (&start)[2])
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::close(start[1]);
    char none = 0;
    while (::read(start[0], &none, 1) < 0 && errno == EINTR) {
    }
    Catalog catalog;
    const QByteArray pool = racingPool(k);
    for (const QByteArray &line : pool.split('\n')) {
        if (line.isEmpty())
            continue;
        catalog.AppPool[catalog.PoolCount++] =
            AppItem{bytes(line.left(36)), bytes(line.mid(37).chopped(1))};
    }
    LineList workList;
    const QByteArray outcome = outcomeOf([&] { SaveApps(catalog, workList, catalog.PoolCount); });
    ::_exit(outcome == "no error" ? 0 : outcome.startsWith("EFCreateError") ? 1 : 2);
}

int exitOf(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

        row(FullDisk) << refused(fullDisk, earlier, ownFile, usual)
                      << saved(second, ownFile, usual);
        row(FullDiskLargeFile) << refused(fullDisk, pool ? earlierPool(true) : EarlierTree, ownFile,
                                          usual)
                               << saved(pool ? savedPool(true) : tree(LargeTop, {2, 4}), ownFile,
                                        usual);
        row(DirectoryInPlace) << refused(refusedFor(CauseNotRegularFile), Directory, QString(),
                                         with({name + QLatin1Char('/'),
                                               name + QStringLiteral("/inside.txt")}))
                              << saved(second, ownFile, usual);
        row(ReadOnlyTarget) << refused(refusedFor(CauseNoPermission), earlier, ownedBySaver("0444"),
                                       usual)
                            << saved(second, ownedBySaver("0644"), usual);

        const QStringList linkedData =
            with({name + QStringLiteral(" -> data/real.txt"), QStringLiteral("data/"),
                  QStringLiteral("data/real.txt")});
        row(LinkToFile) << saved(first, ownFile, linkedData) << saved(second, ownFile, linkedData);
        row(LinkToMissingFile) << saved(first, ownFile, linkedData)
                               << saved(second, ownFile, linkedData);
        row(LinkIntoMissingDirectory)
            << refused(refusedFor(CauseMissingFolder), Missing, QString(),
                       with({name + QStringLiteral(" -> missing/real.txt")}))
            << saved(second, ownFile,
                     with({name + QStringLiteral(" -> missing/real.txt"),
                           QStringLiteral("missing/"), QStringLiteral("missing/real.txt")}));
        row(LinkToItself) << refused(refusedFor(CauseLinkLoop), Missing, QString(),
                                     with({name + QStringLiteral(" -> ") + name}))
                          << saved(second, ownFile, usual);
        // The program's working directory stays the removed one: a new directory of the
        // same name gets nothing, and every save fails alike.
        const QString folderGone = refusedFor(CauseMissingFolder);
        row(WorkingDirectoryRemoved) << refused(folderGone, Missing, QString(), QStringList{Gone})
                                     << refused(folderGone, Missing, QString(), QStringList{});

        // What is no regular file is never replaced, whether it stands under the name or
        // behind a link: the node stays as it was.
        const QString notRegular = refusedFor(CauseNotRegularFile);
        row(Fifo) << refused(notRegular, FifoNode, QString(), usual)
                  << saved(second, ownFile, usual);
        row(LinkToFifo) << refused(notRegular, FifoNode, QString(),
                                   with({name + QStringLiteral(" -> data/pipe"),
                                         QStringLiteral("data/"), QStringLiteral("data/pipe")}))
                        << saved(
                               second, ownFile,
                               with({name, QStringLiteral("data/"), QStringLiteral("data/pipe")}));
        row(LinkToDevice) << refused(notRegular, DeviceNode, QString(),
                                     with({name + QStringLiteral(" -> data/null"),
                                           QStringLiteral("data/"), QStringLiteral("data/null")}))
                          << saved(second, ownFile,
                                   with({name, QStringLiteral("data/"),
                                         QStringLiteral("data/null")}));

        // A save keeps the file's permission bits exactly, and as root its owner too.
        row(ReadOnlyAsRoot) << saved(first, QStringLiteral("0444 0:0"), usual)
                            << saved(second, QStringLiteral("0444 0:0"), usual);
        row(OwnerOnlyAsRoot) << saved(first, QStringLiteral("0400 0:0"), usual)
                             << saved(second, QStringLiteral("0400 0:0"), usual);
        row(SetUserIdAsRoot) << saved(first, QStringLiteral("4755 0:0"), usual)
                             << saved(second, QStringLiteral("4755 0:0"), usual);
        row(OwnedByAnother) << saved(first, keptAs("0600", Nobody), usual)
                            << saved(second, keptAs("0600", Nobody), usual);
        // Where even root may not give a new file the owner, the file is written in place.
        row(FailingChownAsRoot) << saved(first, keptAs("0640", Nobody), usual)
                                << saved(second, keptAs("0640", Nobody), usual);
        // A write by any user but root clears the set-user-ID bit: the save sets it again.
        row(SetUserIdAsOwner) << saved(first, ownedBySaver("4755"), usual)
                              << saved(second, ownedBySaver("4755"), usual);
        const QStringList secondNameBeside = with({name, QStringLiteral("other.txt")});
        row(SetUserIdWithSecondNameAsOwner)
            << saved(first, ownedBySaver("4755") + QStringLiteral(" links 2"), secondNameBeside)
            << saved(second, ownedBySaver("4755") + QStringLiteral(" links 2"), secondNameBeside);

        // Data the disk took but could not flush is not saved: the earlier file stays. Once
        // the new name is in place, a folder that cannot be flushed may still lose it.
        row(FailingFlush) << refused(failedDisk, earlier, ownFile, usual)
                          << saved(second, ownFile, usual);
        row(FailingFolderFlush) << refused(failedDisk, first, ownFile, usual)
                                << saved(second, ownFile, usual);

        // The user nobody may write root's file in a sticky folder but not replace it, nor
        // give a new file root's ownership: the file is written in place and stays root's.
        row(StickyFolder) << saved(first, QStringLiteral("0666 0:0"), usual)
                          << saved(second, QStringLiteral("0666 0:0"), usual);
        // A rename the system refuses.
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
        row(PlantedLinkAsRoot) << askedFirst(refused(linkRefused, Thesis,
                                                     QStringLiteral("0600 0:0"), planted))
                               << saved(second, ownFile, thesisBeside);
        row(PlantedDanglingLinkAsRoot) << refused(linkRefused, Missing, QString(),
                                                  with({name + QStringLiteral(" -> made.txt")}))
                                       << saved(second, ownFile, usual);
        const QStringList chain{QStringLiteral("drop/"), QStringLiteral("drop/data -> ../victim"),
                                QStringLiteral("victim/"), QStringLiteral("victim/real.txt")};
        row(PlantedLinkInChain)
            << askedFirst(refused(
                   linkRefused, Thesis, QStringLiteral("0600 0:0"),
                   with(chain + QStringList{name + QStringLiteral(" -> drop/data/real.txt")})))
            << saved(second, ownFile, with(chain + QStringList{name}));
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
        row(AclFile) << saved(first, withAcl, usual) << saved(second, withAcl, usual);
        const QString grant =
            QStringLiteral("0660 0:0 acl u::rw-,u:65534:rw-,g::---,m::rw-,o::---");
        row(AclGrantAsNobody) << saved(first, grant, usual) << saved(second, grant, usual);
        const QString attributes =
            QStringLiteral("0644 0:0 attrs trusted.origin=device;user.origin=device");
        row(Attributes) << saved(first, attributes, usual) << saved(second, attributes, usual);
        const QString colleagues = QStringLiteral("0664 %1:%2").arg(Colleague).arg(Nobody);
        row(ColleaguesFileAsNobody)
            << saved(first, colleagues, usual) << saved(second, colleagues, usual);
        const QStringList secondName = with({name, QStringLiteral("other.txt")});
        row(HardLink) << saved(first, ownFile + QStringLiteral(" links 2"), secondName)
                      << saved(second, ownFile + QStringLiteral(" links 2"), secondName);

        // A folder nobody may write but not read is flushed through its file system: a save
        // that could not flush it says so.
        row(UnreadableFolderFailingFlush)
            << refused(failedDisk, first, keptAs("0644", Nobody), usual)
            << saved(second, keptAs("0644", Nobody), usual);
        row(Interrupted) << saved(first, ownFile, usual) << saved(second, ownFile, usual);

        // A folder whose ACL hands a grant down to new files: the file keeps having none.
        row(InheritedAcl) << saved(first, ownFile, usual) << saved(second, ownFile, usual);

        // A save removes the files that saves cut short left behind, but not one that a
        // save still running holds.
        row(LeftBehind) << saved(first, ownFile,
                                 with({name, name + QStringLiteral(".zarimbo-new-Held01")}))
                        << saved(second, ownFile, usual);

        row(NoUnnamedFiles) << saved(first, ownFile,
                                     with({name, name + QStringLiteral(".zarimbo-new-Held01")}))
                            << saved(second, ownFile, usual);

        // A recovery copy that no save of this run made is the only whole earlier text
        // there may be: a save leaves it, and the file, as they are until the user acts.
        row(RecoveryCopyLeft) << refused(refusedFor(CauseCopyLeft), earlier, ownFile,
                                         with({name, name + QStringLiteral(".zarimbo-earlier")}))
                              << saved(second, ownFile, usual);
        // Root does not follow an ordinary user's link to what another user owns.
        row(UsersLinkAsRoot) << askedFirst(refused(refusedFor(CauseUnsafeLinkAsRoot), Thesis,
                                                   QStringLiteral("0600 0:0"), planted))
                             << saved(second, ownFile, thesisBeside);
        row(UsersDanglingLinkAsRoot)
            << refused(refusedFor(CauseUnsafeLinkAsRoot), Missing, QString(),
                       with({name + QStringLiteral(" -> private/made.txt"),
                             QStringLiteral("private/")}))
            << saved(second, ownFile, with({name, QStringLiteral("private/")}));
        row(PlantedFileAsNobody) << askedFirst(refused(refusedFor(CauseOthersFileShared), Thesis,
                                                       keptAs("0666", Colleague), usual))
                                 << saved(second, keptAs("0644", Nobody), usual);

        if (!pool) {
            // Written in place: a failure puts the earlier text back from the copy, or, when
            // even that cannot be flushed, leaves the copy and says so.
            const QStringList twoNames = with({name, QStringLiteral("other.txt")});
            const QString inPlace = ownFile + QStringLiteral(" links 2");
            row(FullDiskInPlace) << refused(fullDisk, earlier, inPlace, twoNames)
                                 << saved(tree(LargeTop, {2, 4}), inPlace, twoNames);
            row(FailingFlushInPlace)
                << refused(withCause(
                               QStringLiteral("Stream write error; the earlier text is kept in ") +
                                   name + QStringLiteral(".zarimbo-earlier"),
                               CauseDiskFailed),
                           earlier, inPlace,
                           with({name, QStringLiteral("other.txt"),
                                 name + QStringLiteral(".zarimbo-earlier")}))
                << saved(second, inPlace, twoNames);
        }

        // Another program's edit, or a second window's save, since the window's own save: the
        // window asks before it replaces it. "Заменить" writes; "Отмена", the default, and
        // Esc change nothing, and the next press asks again.
        const QStringList changed{changedSince(name)};
        row(EditedElsewhere) << saved(first, ownFile, usual)
                             << asked(changed, saved(second, ownFile, usual));
        for (const FaultCase *fault : {&EditedElsewhereEnter, &EditedElsewhereEsc})
            row(*fault) << saved(first, ownFile, usual)
                        << cancelled(changed, editedElsewhere(first), ownFile, usual);
        // The modification time set back hides nothing: the change time shows the rewrite.
        row(RewrittenTimeSetBack) << saved(first, ownFile, usual)
                                  << asked(changed, saved(second, ownFile, usual));

        if (pool) {
            // The records that did not fit the pool follow its rows, as they stood; once
            // another program changed the file, the window asks, and says that they are not
            // kept: nothing tells what they are now.
            const QByteArray kept = poolOf(2, OverCapacity);
            row(PoolOverCapacity) << saved(kept, ownFile, usual) << saved(kept, ownFile, usual);
            const QByteArray poolAlone = poolOf(2, MaxPoolApps);
            row(PoolOverCapacityChanged)
                << asked({changedSince(name), RestNotKept}, saved(poolAlone, ownFile, usual))
                << saved(poolAlone, ownFile, usual);
            row(RewrittenTimeSetBackOverCapacity)
                << saved(kept, ownFile, usual)
                << asked({changedSince(name), RestNotKept}, saved(poolAlone, ownFile, usual));

            // A read that failed part-way loaded the first ten records: a save asks before it
            // cuts the file to them.
            const QByteArray readPart = poolOf(2, 10);
            const QStringList unread{notReadWhole(name)};
            row(ReadErrorReplaced) << asked(unread, saved(readPart, ownFile, usual))
                                   << saved(readPart, ownFile, usual);
            row(ReadErrorEnter) << cancelled(unread, poolOf(1, PartRecords), ownFile, usual)
                                << cancelled(unread, poolOf(1, PartRecords), ownFile, usual);
            // A zeroed block ends the text inside record 11: what stands of that record
            // before it is a row, and what follows, from the NUL on, is kept as it stands.
            const QByteArray withBlock = poolOf(2, 10) + nulPool().mid(partCut() - 5, 5) + ";\r\n" +
                                         nulPool().mid(partCut());
            row(NulBlock) << saved(withBlock, ownFile, usual) << saved(withBlock, ownFile, usual);

            // A failed save in place put the earlier text back: the next one, once the disk
            // is well, still writes the records past the pool after its rows.
            const QStringList twoNames = with({name, QStringLiteral("other.txt")});
            const QString inPlace = ownFile + QStringLiteral(" links 2");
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
    const QByteArray earlier = pool ? earlierPool(false) : EarlierTree;
    const QByteArray newer = pool ? savedPool(false) : tree(DefaultTopId, {2});
    const QByteArray mixed = newer + earlier.mid(newer.size());
    QVERIFY(writeBytes(scene.file("KGroups.txt"), Groups));
    QVERIFY(writeBytes(scene.file("KApps.txt"), earlierPool(false)));
    QVERIFY(writeBytes(scene.file("UserMenuTree.txt"), EarlierTree));
    QVERIFY(secondName(scene.path(), scene.home));
    QVERIFY(writeBytes(scene.path(), mixed));
    const QString copy = scene.path() + QStringLiteral(".zarimbo-earlier");
    QVERIFY(writeBytes(copy, earlier));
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
        QCOMPARE(readBytes(copy), earlier);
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
        QCOMPARE(readBytes(copy), earlier);
    }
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
        QVERIFY2(text == earlier || text == saved || (inCopy && readBytes(copy) == earlier),
                 qPrintable(where + QStringLiteral(": ") + QString::fromLatin1(text.left(100))));
        QVERIFY2(keptOf(path) == kept, qPrintable(where + QStringLiteral(": ") + keptOf(path)));
        for (const QString &entry : entriesOf(home))
            QVERIFY2(entries.contains(entry) || leftover.match(entry).hasMatch(),
                     qPrintable(where + QStringLiteral(": ") + entry));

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
