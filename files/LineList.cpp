#include "files/LineList.h"

#include "files/Errors.h"
#include "files/SafeSave.h"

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
        return end; // an empty text may have no data pointer at all
    const void *found = std::memchr(pos, c, static_cast<size_t>(end - pos));
    return found ? static_cast<const char *>(found) : end;
}

// Splits text into lines where they stand: the line breaks are taken out, the lines close
// up, and what is given is where each line ends. Nothing after a NUL byte is text.
std::vector<size_t> splitInPlace(Text &text)
{
    text.resize(
        static_cast<size_t>(nextOf(text.data(), text.data() + text.size(), '\0') - text.data()));
    std::vector<size_t> ends;
    ends.reserve(text.size() / 16 + 16);

    char *const begin = text.data();
    char *out = begin;
    const char *pos = begin;
    const char *const end = begin + text.size();
    // The next CR and the next LF are each looked for once, not at every line: a file
    // with LF line breaks is searched for CR only once.
    const char *cr = nextOf(pos, end, '\r');
    const char *lf = nextOf(pos, end, '\n');
    while (pos != end) {
        const char *lineEnd = std::min(cr, lf);
        const auto length = static_cast<size_t>(lineEnd - pos);
        if (out != pos)
            std::memmove(out, pos, length);
        out += length;
        ends.push_back(static_cast<size_t>(out - begin));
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
    text.resize(static_cast<size_t>(out - begin));
    return ends;
}

// The whole content of a regular file. A FIFO or a device could block or never end, so
// anything else is refused before a byte is read.
Text readRegularFile(const std::string &fileName)
{
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info
    {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFOpenError(fileName);

    // One byte more than the file holds, so that the end is seen without growing.
    Text content(static_cast<size_t>(info.st_size) + 1, '\0');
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

void LineList::Clear()
{
    m_text.clear();
    m_ends.clear();
}

void LineList::Add(std::string_view line)
{
    m_text += line;
    m_ends.push_back(m_text.size());
}

std::string_view LineList::Get(int32_t i) const
{
    if (i < 0 || i >= Count())
        throw EStringListError(i);
    const size_t start = i == 0 ? 0 : m_ends[static_cast<size_t>(i) - 1];
    return std::string_view(m_text).substr(start, m_ends[static_cast<size_t>(i)] - start);
}

void LineList::LoadFromFile(const std::string &fileName)
{
    // The lines are replaced only when the whole file has been read.
    Text text = readRegularFile(fileName);
    m_ends = splitInPlace(text);
    m_text = std::move(text);
}

void LineList::SetText(std::string_view bytes)
{
    m_text.assign(bytes);
    m_ends = splitInPlace(m_text);
}

std::string LineList::GetText() const
{
    std::string content;
    content.reserve(m_text.size() + 2 * m_ends.size());
    for (int32_t i = 0; i < Count(); ++i) {
        content += Get(i);
        content += "\r\n";
    }
    return content;
}

void LineList::SaveToFile(const std::string &fileName) const
{
    SafeSave(fileName, GetText());
}

Text SubText(std::string_view s, int32_t from, int32_t count)
{
    const auto length = static_cast<int64_t>(s.size());
    if (from < 1 || from > length || count < 0)
        return {};
    return Text(s.substr(static_cast<size_t>(from - 1),
                         static_cast<size_t>(std::min<int64_t>(count, length - from + 1))));
}

char CharAt(std::string_view s, int32_t i)
{
    if (i < 1 || static_cast<size_t>(i) > s.size())
        throw ERangeError();
    return s[static_cast<size_t>(i - 1)];
}
