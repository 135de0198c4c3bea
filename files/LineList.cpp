#include "files/LineList.h"

#include "files/Errors.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The whole content of a regular file. A FIFO or a device could block or never end, so
// anything else is refused before a byte is read.
std::string readRegularFile(const std::string &fileName)
{
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info
    {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFOpenError(fileName);

    std::string content;
    content.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == content.size())
            content.resize(content.size() * 2);
        const ssize_t got = ::read(file.get(), content.data() + used, content.size() - used);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError(fileName);
        }
        used += static_cast<size_t>(got);
    }
    content.resize(used);
    return content;
}

} // namespace

const Text &LineList::Get(int32_t i) const
{
    if (i < 0 || i >= Count())
        throw EStringListError(i);
    return m_lines[static_cast<size_t>(i)];
}

void LineList::LoadFromFile(const std::string &fileName)
{
    SetText(readRegularFile(fileName));
}

void LineList::SetText(std::string_view bytes)
{
    // Nothing after a NUL byte is text.
    bytes = bytes.substr(0, bytes.find('\0'));

    m_lines.clear();
    const char *pos = bytes.data();
    const char *const end = pos + bytes.size();
    while (pos != end) {
        const char *lineEnd = std::find_if(pos, end, [](char c) { return c == '\r' || c == '\n'; });
        m_lines.emplace_back(pos, lineEnd);
        pos = lineEnd;
        // A line ends at CR LF, or at a lone CR or LF: the files come from several editors.
        if (pos != end && *pos == '\r')
            ++pos;
        if (pos != end && *pos == '\n')
            ++pos;
    }
}

void LineList::SaveToFile(const std::string &fileName) const
{
    std::string content;
    size_t size = 0;
    for (const Text &line : m_lines)
        size += line.size() + 2;
    content.reserve(size);
    for (const Text &line : m_lines) {
        content += line;
        content += "\r\n";
    }

    // QSaveFile writes beside the target and renames over it only after a complete write.
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(fileName)));
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName);
    const auto written = file.write(content.data(), static_cast<qint64>(content.size()));
    if (written != static_cast<qint64>(content.size()) || !file.commit())
        throw EWriteError();
}

Text SubText(const Text &s, int32_t from, int32_t count)
{
    const auto length = static_cast<int64_t>(s.size());
    if (from < 1 || from > length || count < 0)
        return {};
    return s.substr(static_cast<size_t>(from - 1),
                    static_cast<size_t>(std::min<int64_t>(count, length - from + 1)));
}

char CharAt(const Text &s, int32_t i)
{
    if (i < 1 || static_cast<size_t>(i) > s.size())
        throw ERangeError();
    return s[static_cast<size_t>(i - 1)];
}
