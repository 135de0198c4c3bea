#include "files/LineList.h"

#include "files/Errors.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// Where the next c is in [pos, end), or end.
const char *nextOf(const char *pos, const char *end, char c)
{
    if (pos == end)
        return end; // an empty view may have no data pointer at all
    const void *found = std::memchr(pos, c, static_cast<size_t>(end - pos));
    return found ? static_cast<const char *>(found) : end;
}

// Appends the lines of [pos, end) to lines and gives where the bytes not yet taken begin.
// When more bytes may follow (last is false), a line is taken only once its line break is
// seen whole: an unended line, or a CR that may be the first half of a CR LF, waits.
const char *appendLines(const char *pos, const char *end, bool last, std::vector<Text> &lines)
{
    // The next CR and the next LF are each looked for once, not at every line: a file
    // with LF line breaks is searched for CR only once.
    const char *cr = nextOf(pos, end, '\r');
    const char *lf = nextOf(pos, end, '\n');
    while (pos != end) {
        const char *lineEnd = std::min(cr, lf);
        if (!last && (lineEnd == end || (lineEnd + 1 == end && *lineEnd == '\r')))
            break;
        lines.emplace_back(pos, lineEnd);
        pos = lineEnd;
        // A line ends at CR LF, or at a lone CR or LF: the files come from several editors.
        if (pos != end && *pos == '\r')
            ++pos;
        if (pos != end && *pos == '\n')
            ++pos;
        if (cr < pos)
            cr = nextOf(pos, end, '\r');
        if (lf < pos)
            lf = nextOf(pos, end, '\n');
    }
    return pos;
}

// The file is read a piece at a time into one small buffer and split as it comes, so a
// large file is never held twice; only the lines take memory.
constexpr size_t PieceSize = 256 * 1024;

// Reads the lines of a regular file. A FIFO or a device could block or never end, so
// anything else is refused before a byte is read.
std::vector<Text> readLines(const std::string &fileName)
{
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info
    {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFOpenError(fileName);

    std::vector<Text> lines;
    std::vector<char> buffer(PieceSize);
    size_t kept = 0; // the bytes of a line not yet ended, moved to the front of the buffer
    bool reserved = false;
    for (;;) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t got = ::read(file.get(), buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError(fileName);
        }
        const char *const begin = buffer.data();
        const char *end = begin + kept + got;
        // Nothing after a NUL byte is text, so nothing after it needs reading.
        const char *const nul = nextOf(begin + kept, end, '\0');
        const bool last = got == 0 || nul != end;
        end = nul;

        const char *const rest = appendLines(begin, end, last, lines);
        if (last)
            break;
        // The lines of the first piece tell how many the file holds. Room for a few more
        // costs nothing until it is used, and saves copying every line as the list grows;
        // a first piece of nothing but line breaks must not make the guess absurd.
        if (!reserved && rest != begin) {
            reserved = true;
            const auto size = static_cast<double>(info.st_size);
            const double guess = static_cast<double>(lines.size()) / (rest - begin) * size;
            lines.reserve(static_cast<size_t>(std::min(guess * 1.125, size / 4)) + 16);
        }
        kept = static_cast<size_t>(end - rest);
        std::memmove(buffer.data(), rest, kept);
    }
    return lines;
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
    // The lines are replaced only when the whole file has been read.
    m_lines = readLines(fileName);
}

void LineList::SetText(std::string_view bytes)
{
    m_lines.clear();
    // Nothing after a NUL byte is text.
    bytes = bytes.substr(0, bytes.find('\0'));
    appendLines(bytes.data(), bytes.data() + bytes.size(), true, m_lines);
}

std::string LineList::GetText() const
{
    size_t size = 0;
    for (const Text &line : m_lines)
        size += line.size() + 2;
    std::string content;
    content.reserve(size);
    for (const Text &line : m_lines) {
        content += line;
        content += "\r\n";
    }
    return content;
}

void LineList::SaveToFile(const std::string &fileName) const
{
    const std::string content = GetText();

    // A link that only leads back to itself names no file to write; QSaveFile would replace
    // the link itself.
    struct stat info
    {};
    if (::stat(fileName.c_str(), &info) != 0 && errno == ELOOP)
        throw EFCreateError(fileName);

    // QSaveFile writes beside the target and renames over it only after a complete write.
    // Unbuffered, so that a write the disk refuses fails here, where we can see it: a
    // buffered one would fail inside commit(), which then keeps the short file.
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(fileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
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
