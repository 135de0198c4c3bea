#pragma once

// Recovery copies as a save in place leaves them: the earlier text, then the mark that
// says what the save was about to write.

#include "TestSupport.h"
#include "files/RecoveryCopy.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The earlier text a copy holds: its bytes before the mark, or all of them when it has none.
inline QByteArray earlierTextIn(const QString &copy)
{
    const QByteArray bytes = readBytes(copy);
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC);
    RecoveryMark mark;
    const bool marked = fd >= 0 && ReadMark(fd, mark);
    if (fd >= 0)
        ::close(fd);
    return marked ? bytes.left(qsizetype(mark.earlierLength)) : bytes;
}

// Writes the copy that a save of newText over the file `file`, whose earlier text is
// earlier, made and marked, as such a save leaves it when it is cut short.
inline bool writeMarkedCopy(const QString &copy, const QByteArray &earlier, const QString &file,
                            const QByteArray &newText)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return false;
    const RecoveryMark mark =
        MarkFor(std::string_view(earlier.constData(), size_t(earlier.size())), stampOf(info),
                std::string_view(newText.constData(), size_t(newText.size())));
    return writeBytes(copy, earlier + QByteArray::fromStdString(MarkText(mark)));
}
