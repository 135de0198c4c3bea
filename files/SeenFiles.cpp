#include "files/SeenFiles.h"

#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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

class ReadFd
{
public:
    explicit ReadFd(const std::string &name)
    {
        do
            m_fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (m_fd < 0 && errno == EINTR);
    }
    ~ReadFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadFd(const ReadFd &) = delete;
    ReadFd &operator=(const ReadFd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

// Reads count bytes at offset `at`; false when they are not all there.
bool readAt(int fd, char *into, size_t count, uint64_t at)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, into, count, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        count -= static_cast<size_t>(got);
        at += static_cast<uint64_t>(got);
    }
    return true;
}

// Whether the first bytes of the file have the digest `seen`.
bool sameText(int fd, const TextDigest &seen)
{
    constexpr size_t Piece = size_t(64) << 10;
    const std::unique_ptr<char[]> buffer(new char[Piece]);
    TextDigest now;
    while (now.length < seen.length) {
        const size_t count =
            static_cast<size_t>(std::min<uint64_t>(Piece, seen.length - now.length));
        if (!readAt(fd, buffer.get(), count, now.length))
            return false;
        now.add(buffer.get(), count);
    }
    return now == seen;
}

// Whether the records not loaded still begin where they did: after a line break, or at the
// NUL that ended the text.
bool restStartsThere(int fd, const UnloadedRecords &rest)
{
    char byte = 0;
    if (rest.AtNul)
        return readAt(fd, &byte, 1, rest.From) && byte == '\0';
    return rest.From == 0 ||
           (readAt(fd, &byte, 1, rest.From - 1) && (byte == '\r' || byte == '\n'));
}

} // namespace

SeenFile SeenByReader(const LineReader &reader, bool readWhole)
{
    return SeenFile{SeenFile::State::Present, reader.Stamp(), reader.Digest(), readWhole};
}

SeenFile SeenUnopened(const std::string &fileName)
{
    struct stat info
    {};
    SeenFile seen;
    if (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT)
        seen.state = SeenFile::State::Absent;
    return seen;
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

SaveCheck CheckBeforeSave(const std::string &fileName, const SeenFile &seen,
                          const UnloadedRecords *rest)
{
    SaveCheck check;
    if (seen.state == SeenFile::State::Unknown)
        return check;
    const bool hasRest = rest && rest->Present;
    struct stat info
    {};
    if (::stat(fileName.c_str(), &info) != 0) {
        // Gone: the save makes the file anew, and loses only the records it did not load.
        if (errno == ENOENT && seen.state == SeenFile::State::Present && hasRest)
            check.changed = check.restLost = true;
        return check;
    }
    // What is no regular file is never replaced, nor opened here (a device may act on an
    // open): the save refuses it and says so. So does it a file that cannot be read.
    if (!S_ISREG(info.st_mode))
        return check;
    const ReadFd file(fileName);
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return check;
    check.file = stampOf(info);
    check.unreadRest = !seen.readWhole;
    if (seen.state == SeenFile::State::Absent) {
        check.changed = true;
        return check;
    }

    const FileStamp &was = seen.stamp;
    const FileStamp &now = check.file;
    bool same = now.device == was.device && now.size == was.size &&
                now.modifiedSec == was.modifiedSec && now.modifiedNsec == was.modifiedNsec;
    if (same && now.inode != was.inode && InodeNumbersStable(file.get()))
        same = false;
    // The change time moves with the text and with what is no text (mode, owner, names):
    // where the digest spans the whole file, the text tells which.
    if (same && (now.changedSec != was.changedSec || now.changedNsec != was.changedNsec))
        same = seen.digest.length == static_cast<uint64_t>(now.size) &&
               sameText(file.get(), seen.digest);
    if (same && hasRest)
        same = restStartsThere(file.get(), *rest);
    check.changed = !same;
    check.restKept = hasRest && same && seen.readWhole;
    check.restLost = hasRest && !check.restKept;
    return check;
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
            if (!check.changed && seen.state == SeenFile::State::Present)
                seen.stamp = failure.file;
            break;
        case AfterFailure::Holds::Unknown:
            // Part of this run's own text, the earlier one kept in the recovery copy, which
            // the next save of this run starts from: that save need not ask whether another
            // program wrote it. Records not loaded are in the copy only, and a save that
            // cannot prove them still asks.
            if (!check.changed && seen.state == SeenFile::State::Present &&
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
