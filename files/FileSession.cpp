#include "files/FileSession.h"

#include "files/Descriptors.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// File system types (statfs) whose inode numbers may change while a file stays the same:
// FUSE makes them up per mount or per cache entry (exFAT, NTFS-3G, sshfs), FAT and exFAT
// derive them from where the entry stands, SMB from the server unless it gives its own.
constexpr long UnstableNumbers[] = {
    0x65735546, // FUSE
    0x4d44,     // FAT
    0x2011BAB0, // exFAT
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x517B,     // SMB
};

// What a look at a file found: the bytes asked for are there (Yes), they are not (No: the
// file is shorter, or holds others), or the read failed (Failed, errno set).
enum class Found { Yes, No, Failed };

// Reads count bytes at offset `at`.
Found readAt(int fd, char *into, size_t count, uint64_t at)
{
    while (count > 0) {
        const ssize_t got = ReadSomeAt(fd, into, count, at);
        if (got < 0)
            return Found::Failed;
        if (got == 0)
            return Found::No;
        into += got;
        count -= static_cast<size_t>(got);
        at += static_cast<uint64_t>(got);
    }
    return Found::Yes;
}

// Whether the first bytes of the file have the digest `seen`: the bytes the load read.
Found sameText(int fd, const TextDigest &seen)
{
    constexpr size_t Piece = size_t(64) << 10;
    const std::unique_ptr<char[]> buffer(new char[Piece]);
    TextDigest now;
    while (now.length() < seen.length()) {
        const size_t count =
            static_cast<size_t>(std::min<uint64_t>(Piece, seen.length() - now.length()));
        const Found read = readAt(fd, buffer.get(), count, now.length());
        if (read != Found::Yes)
            return read;
        now.add(buffer.get(), count);
    }
    return now == seen ? Found::Yes : Found::No;
}

// Whether the records not loaded still begin where they did: after a line break, or at the
// NUL that ended the text.
Found restStartsThere(int fd, const UnloadedRecords &rest)
{
    if (!rest.AtNul && rest.From == 0)
        return Found::Yes;
    char byte = 0;
    const Found read = readAt(fd, &byte, 1, rest.AtNul ? rest.From : rest.From - 1);
    if (read != Found::Yes)
        return read;
    const bool there = rest.AtNul ? byte == '\0' : byte == '\r' || byte == '\n';
    return there ? Found::Yes : Found::No;
}

// Whether a look that failed with `error` is one the save itself refuses for and names: no
// permission, a link loop, a path that is no path. Any other (EIO, a stale handle, no memory)
// may be gone by the time the save looks, and so tells nothing.
bool saveRefusesToo(int error)
{
    return error == EACCES || error == EPERM || error == ELOOP || error == ENOTDIR ||
           error == ENAMETOOLONG;
}

} // namespace

SeenFile SeenByReader(const LineReader &reader, bool readWhole)
{
    return SeenFile{SeenFile::State::Present, reader.Stamp(), reader.Digest(), readWhole};
}

SeenFile SeenUnopened(const std::string &fileName, int error)
{
    struct stat info
    {};
    SeenFile seen;
    if (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT) {
        seen.state = SeenFile::State::Absent;
    } else {
        seen.state = SeenFile::State::Unread;
        seen.error = error;
    }
    return seen;
}

AskToReplace Answer(IfChanged ifChanged)
{
    return [ifChanged](const std::string &fileName, const SaveCheck &) {
        if (ifChanged == IfChanged::Refuse)
            throw EFCreateError(fileName, CauseText(SaveCause::ChangedSinceRead));
        return true;
    };
}

bool InodeNumbersStable(int fd)
{
    struct statfs info
    {};
    if (::fstatfs(fd, &info) != 0)
        return true;
    for (const long type : UnstableNumbers)
        if (static_cast<long>(info.f_type) == type)
            return false;
    return true;
}

namespace {

SaveCheck cannotTell(SaveCheck check, int error)
{
    check.seen = Seen::CannotTell;
    check.error = error;
    return check;
}

// Whether the file `now`, open as fd, is the one seen, as far as its stamp tells; Unchanged
// also where only the change time moved and the bytes the load read are the same.
SaveCheck compareStamps(SaveCheck check, int fd, const SeenFile &seen)
{
    const FileStamp &was = seen.stamp;
    const FileStamp &now = check.file;
    bool same = now.device == was.device && now.size == was.size &&
                now.modifiedSec == was.modifiedSec && now.modifiedNsec == was.modifiedNsec;
    if (same && now.inode != was.inode && InodeNumbersStable(fd))
        same = false;
    // The change time moves with the text and with what is no text (mode, owner, names):
    // the bytes that were read tell which.
    if (same && (now.changedSec != was.changedSec || now.changedNsec != was.changedNsec)) {
        const Found text = sameText(fd, seen.digest);
        if (text == Found::Failed)
            return cannotTell(check, errno);
        same = text == Found::Yes;
    }
    check.seen = same ? Seen::Unchanged : Seen::Changed;
    return check;
}

} // namespace

namespace {

// Where stat found nothing under the name (ENOENT), or could not look (error).
SaveCheck noneStands(SaveCheck check, int error, const SeenFile &seen, bool hasRest)
{
    if (error != ENOENT)
        return saveRefusesToo(error) ? check : cannotTell(check, error);
    // Gone: the save makes the file anew, and loses only the records it did not load.
    if (seen.state == SeenFile::State::Present && hasRest) {
        check.seen = Seen::Changed;
        check.restLost = true;
    }
    return check;
}

// Where the file is there but could not be opened, or looked at once open, with error.
SaveCheck cannotOpen(SaveCheck check, int error, const SeenFile &seen, bool hasRest)
{
    if (saveRefusesToo(error))
        return check;
    // The save takes the records not loaded only from the file as it was read.
    check.file = seen.stamp;
    check.restKept = hasRest && seen.readWhole;
    check.restLost = hasRest && !check.restKept;
    return cannotTell(check, error);
}

// The file open as fd, whose stamp check.file holds, against what was seen of it.
SaveCheck compareOpenFile(SaveCheck check, int fd, const SeenFile &seen,
                          const UnloadedRecords *rest)
{
    if (seen.state == SeenFile::State::Absent) {
        check.seen = Seen::Changed;
        return check;
    }
    const bool hasRest = rest && rest->Present;
    check = compareStamps(check, fd, seen);
    if (check.seen != Seen::Changed && hasRest) {
        const Found there = restStartsThere(fd, *rest);
        if (there == Found::Failed)
            check = cannotTell(check, errno);
        else if (there == Found::No)
            check.seen = Seen::Changed;
    }
    check.restKept = hasRest && check.seen != Seen::Changed && seen.readWhole;
    check.restLost = hasRest && !check.restKept;
    return check;
}

} // namespace

SaveCheck CheckBeforeSave(const std::string &fileName, const SeenFile &seen,
                          const UnloadedRecords *rest)
{
    SaveCheck check;
    if (seen.state == SeenFile::State::Unknown)
        return check;
    const bool hasRest = rest && rest->Present;
    struct stat info
    {};
    if (::stat(fileName.c_str(), &info) != 0)
        return noneStands(check, errno, seen, hasRest);
    // What is no regular file is never replaced, nor opened here (a device may act on an
    // open): the save refuses it and says so.
    if (!S_ISREG(info.st_mode))
        return check;
    if (seen.state == SeenFile::State::Unread) {
        check.neverRead = true;
        return cannotTell(check, seen.error);
    }
    check.unreadRest = !seen.readWhole;
    const Fd file = OpenAt(AT_FDCWD, fileName.c_str(), O_RDONLY | O_NONBLOCK);
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
        return cannotOpen(check, errno, seen, hasRest);
    if (!S_ISREG(info.st_mode))
        return check;
    check.file = stampOf(info);
    return compareOpenFile(check, file.get(), seen, rest);
}

void SaveChecked(const std::string &fileName, std::string_view text, const SaveCheck &check,
                 SeenFile &seen, UnloadedRecords *rest)
{
    const bool withRest = rest && rest->Present && check.restKept;
    const EarlierTail tail{check.file, withRest ? rest->From : 0};
    // The file holds the new text: it is what this run saw last.
    const auto seeNew = [&](const FileStamp &stamp) {
        seen = SeenFile{SeenFile::State::Present, stamp, {}, true};
        seen.digest.add(text.data(), text.size());
        if (!rest)
            return;
        if (withRest)
            rest->From = text.size();
        else
            *rest = UnloadedRecords{};
    };
    AfterFailure failure;
    auto onFailure = qScopeGuard([&] {
        switch (failure.holds) {
        case AfterFailure::Holds::NewText:
            seeNew(failure.file);
            break;
        case AfterFailure::Holds::EarlierText:
            // The text seen, put back: only its stamp is new. Another program's text put
            // back stays another's.
            if (check.seen == Seen::Unchanged && seen.state == SeenFile::State::Present)
                seen.stamp = failure.file;
            break;
        case AfterFailure::Holds::Unknown:
            // Part of this run's own text, the earlier one kept in the recovery copy, which
            // the next save of this run starts from: that save need not ask whether another
            // program wrote it. Records not loaded are in the copy only, and a save that
            // cannot prove them still asks.
            if (check.seen == Seen::Unchanged && seen.state == SeenFile::State::Present &&
                !(rest && rest->Present))
                seen.stamp = failure.file;
            break;
        case AfterFailure::Holds::Untouched:
            break;
        }
    });
    const FileStamp saved = SafeSave(fileName, text, withRest ? &tail : nullptr, &failure);
    onFailure.dismiss();
    seeNew(saved);
}
