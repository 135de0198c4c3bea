#pragma once

// What stands on disk after a save, as tst_faults compares it: what a name reads as, the
// entries of a folder, and a file's mode, owner, names, ACL and extended attributes in words.
// Included by tst_faults alone, in one source file: its names are that file's own.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QByteArray Missing = "<missing>";
const QByteArray Directory = "<directory>";
const QByteArray FifoNode = "<FIFO>";
const QByteArray DeviceNode = "<character device 1,3>";
// The listing of a working directory that is no more.
const QString Gone = QStringLiteral("<gone>");

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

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

} // namespace
