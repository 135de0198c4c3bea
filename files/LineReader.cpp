#include "files/LineReader.h"

#include "files/Descriptors.h"
#include "files/SaveCauses.h"
#include "files/SavePath.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Where the first c is in [begin, end), or end.
const char *firstOf(const char *begin, const char *end, char c)
{
    if (begin == end)
        return end; // an empty text may have no data pointer at all
    const void *found = std::memchr(begin, c, static_cast<size_t>(end - begin));
    return found ? static_cast<const char *>(found) : end;
}

// Where the first byte that no line holds (CR, LF or NUL) is in [begin, end), or end.
const char *firstStop(const char *begin, const char *end)
{
    end = firstOf(begin, end, '\0');
    end = firstOf(begin, end, '\r');
    return firstOf(begin, end, '\n');
}

// A read of fileName that failed with errno `error`: the message says why, and errno stays
// the call's, for a caller that records what it could not open.
[[noreturn]] void throwUnread(const std::string &fileName, int error, const std::string &cause)
{
    EFOpenError failure(fileName, cause);
    errno = error;
    throw failure;
}

} // namespace

LineReader::LineReader(const std::string &fileName, size_t pieceSize)
    : m_fileName(fileName), m_pieceSize(std::max<size_t>(pieceSize, 1)),
      m_buffer(new char[m_pieceSize])
{
    // A FIFO or a device could block or never end, so anything but a regular file is
    // refused before a byte is read; O_NONBLOCK keeps the open of a FIFO from waiting. As
    // root, the path meets the rules of saves for links (OpenToRead).
    m_fd = OpenToRead(fileName, O_NONBLOCK).release();
    struct stat info
    {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        const int error = errno;
        if (m_fd >= 0)
            CloseFd(m_fd);
        throwUnread(fileName, error, ReadCauseText(error));
    }
    if (!S_ISREG(info.st_mode)) {
        const int error = errno;
        CloseFd(m_fd);
        throwUnread(fileName, error, CauseText(SaveCause::NotRegularFile));
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_byteCount = static_cast<uint64_t>(info.st_size);
    m_stamp = stampOf(info);
    m_begin = m_pos = m_end = m_buffer.get();
}

LineReader::LineReader(InMemory text)
    : m_byteCount(text.bytes.size()), m_begin(text.bytes.data()), m_pos(text.bytes.data()),
      m_end(text.bytes.data() + text.bytes.size()), m_lastPiece(true)
{
    const char *const end = m_end;
    m_end = firstOf(m_begin, m_end, '\0');
    m_endsAtNul = m_end != end;
    m_nulOffset = static_cast<uint64_t>(m_end - m_begin);
}

LineReader::~LineReader()
{
    if (m_fd >= 0)
        CloseFd(m_fd);
}

bool LineReader::ReadLine(Text &head, size_t most)
{
    head.clear();
    if (!startLine()) {
        m_lineLength = m_lineTaken = 0;
        return false;
    }
    findLineEnd();
    takeLineBytes(head, std::min(most, m_lineLength));
    return true;
}

void LineReader::ReadRest(Text &rest)
{
    rest.clear();
    takeLineBytes(rest, m_lineLength - m_lineTaken);
}

bool LineReader::ReadMore(Text &more, size_t most)
{
    more.clear();
    takeLineBytes(more, std::min(most, m_lineLength - m_lineTaken));
    return !more.empty();
}

bool LineReader::AtEnd()
{
    return !startLine();
}

bool LineReader::SkipToLineStartingWith(char first)
{
    m_lineLength = m_lineTaken = 0; // the current line is left behind
    if (!startLine())
        return false;
    if (*m_pos == first)
        return true;
    // A line starts after a CR or an LF; the LF of a CR LF is never `first`.
    const auto startsLine = [](char before) { return before == '\r' || before == '\n'; };
    const char *from = m_pos + 1;
    for (;;) {
        for (const char *at = firstOf(from, m_end, first); at != m_end;
             at = firstOf(at + 1, m_end, first)) {
            if (startsLine(at[-1])) {
                m_pos = at;
                return true;
            }
        }
        const char before = m_end[-1];
        m_pos = m_end;
        if (!nextPiece() || m_pos == m_end)
            return false;
        if (*m_pos == first && startsLine(before))
            return true;
        from = m_pos + 1;
    }
}

int64_t LineReader::CountLines()
{
    return countLinesBefore(UINT64_MAX);
}

int64_t LineReader::LineNumberAt(uint64_t offset)
{
    return countLinesBefore(offset) + 1;
}

// Reads the text again from its start, counting the lines that begin before offset.
int64_t LineReader::countLinesBefore(uint64_t offset)
{
    if (m_fd >= 0) {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            failed();
        m_pieceOffset = 0;
        m_begin = m_pos = m_end = m_buffer.get();
        m_lastPiece = false;
    } else {
        m_pos = m_begin;
    }
    m_skipLF = false;
    m_nextCR = m_nextLF = nullptr;
    int64_t lines = 0;
    Text none;
    while (startLine() && NextLineOffset() < offset && ReadLine(none, 0))
        ++lines;
    return lines;
}

// Steps over the LF of a CR LF that a piece boundary cut in two, and gives false when no
// line follows: at the end of the file, or at a NUL.
bool LineReader::startLine()
{
    for (;;) {
        if (m_pos == m_end && (!nextPiece() || m_pos == m_end))
            return false;
        if (!m_skipLF)
            return true;
        m_skipLF = false;
        if (*m_pos != '\n')
            return true;
        ++m_pos;
    }
}

// Reads on to the end of the line that begins at m_pos, and past its line break.
void LineReader::findLineEnd()
{
    m_lineOffset = m_pieceOffset + static_cast<uint64_t>(m_pos - m_begin);
    m_lineBegin = m_pos;
    m_lineLength = 0;
    m_lineTaken = 0;
    for (;;) {
        const char *lineEnd = nextBreak();
        m_lineLength += static_cast<size_t>(lineEnd - m_pos);
        m_pos = lineEnd;
        if (lineEnd != m_end) {
            // A line ends at CR LF, or at a lone CR or LF: the files come from several
            // editors. The LF after a CR may only come with the next piece.
            m_skipLF = *lineEnd == '\r';
            ++m_pos;
            return;
        }
        if (!nextPiece())
            return; // the text ends, and the line with it
    }
}

// The next CR or LF in the piece in hand, or its end. Each kind is looked for once, not at
// every line: a file with LF line breaks is searched for CR only once a piece.
const char *LineReader::nextBreak()
{
    if (!m_nextCR || m_nextCR < m_pos)
        m_nextCR = firstOf(m_pos, m_end, '\r');
    if (!m_nextLF || m_nextLF < m_pos)
        m_nextLF = firstOf(m_pos, m_end, '\n');
    return std::min(m_nextCR, m_nextLF);
}

// Reads the next piece in place of the one in hand. Gives false, and changes nothing, when
// no text follows: at the end of the file, or after a NUL.
bool LineReader::nextPiece()
{
    if (m_lastPiece)
        return false;
    const ssize_t got = ReadSome(m_fd, m_buffer.get(), m_pieceSize);
    if (got < 0)
        failed();
    if (got == 0) {
        m_lastPiece = true;
        return false;
    }
    if (m_digesting)
        m_digest.add(m_buffer.get(), static_cast<size_t>(got));
    m_pieceOffset += static_cast<uint64_t>(m_end - m_begin);
    m_lineBegin = nullptr; // the current line is read again from the file, if asked for
    m_begin = m_pos = m_buffer.get();
    m_end = firstOf(m_begin, m_begin + got, '\0');
    m_lastPiece = m_end != m_begin + got; // nothing after a NUL is text
    if (m_lastPiece) {
        m_endsAtNul = true;
        m_nulOffset = m_pieceOffset + static_cast<uint64_t>(m_end - m_begin);
    }
    m_nextCR = m_nextLF = nullptr;
    return true;
}

// Appends the next count bytes of the current line to out.
void LineReader::takeLineBytes(Text &out, size_t count)
{
    if (count == 0)
        return;
    if (m_lineBegin) {
        out.append(m_lineBegin + m_lineTaken, count);
        m_lineTaken += count;
        return;
    }

    // The line began in a piece that is gone: its bytes are read again, straight into
    // their place, so that a long line costs its own size and nothing more.
    const size_t start = out.size();
    out.resize(start + count);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ReadSomeAt(m_fd, out.data() + start + got, count - got,
                                     m_lineOffset + m_lineTaken + got);
        if (n < 0)
            failed();
        if (n == 0)
            break; // the file has shrunk since
        got += static_cast<size_t>(n);
    }
    // A file that changed meanwhile may hold a line break or a NUL there now: a line never
    // holds one, so it ends before it.
    const char *const begin = out.data() + start;
    const size_t kept = static_cast<size_t>(firstStop(begin, begin + got) - begin);
    out.resize(start + kept);
    m_lineTaken = kept == count ? m_lineTaken + count : m_lineLength;
}

void LineReader::failed() const
{
    const int error = errno;
    throwUnread(m_fileName, error, toCp1251(u"Файл прочитан не целиком. ") + ReadCauseText(error));
}
