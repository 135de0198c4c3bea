#include "files/RecoveryCopy.h"

#include "files/FileProperties.h"
#include "text/Cp1251.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

constexpr char MarkHead[] = "zarimbo-earlier-mark 1\n";
// "end " and 16 hex digits and the line end.
constexpr size_t MarkEndSize = 21;
// A mark is a few lines and a digest per piece: anything longer is no mark.
constexpr uint64_t MaxMarkSize = uint64_t(64) << 20;

std::string hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string stampText(const FileStamp &s)
{
    char text[160];
    std::snprintf(text, sizeof text, "%llu %llu %lld %lld.%09lld %lld.%09lld",
                  static_cast<unsigned long long>(s.device),
                  static_cast<unsigned long long>(s.inode), static_cast<long long>(s.size),
                  static_cast<long long>(s.modifiedSec), static_cast<long long>(s.modifiedNsec),
                  static_cast<long long>(s.changedSec), static_cast<long long>(s.changedNsec));
    return text;
}

// The words of one line of a mark.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    for (size_t at = 0; at <= line.size();) {
        const size_t space = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

bool number(std::string_view word, int base, uint64_t &value)
{
    if (word.empty() || word.size() > 20)
        return false;
    const std::string text(word);
    char *end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, base);
    return errno == 0 && end == text.c_str() + text.size();
}

bool signedNumber(std::string_view word, int64_t &value)
{
    uint64_t magnitude = 0;
    const bool negative = !word.empty() && word.front() == '-';
    if (!number(negative ? word.substr(1) : word, 10, magnitude))
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool timeOf(std::string_view word, int64_t &sec, int64_t &nsec)
{
    const size_t dot = word.find('.');
    return dot != std::string_view::npos && signedNumber(word.substr(0, dot), sec) &&
           signedNumber(word.substr(dot + 1), nsec);
}

bool parseStamp(const std::vector<std::string_view> &w, FileStamp &s)
{
    int64_t size = 0;
    return w.size() == 6 && number(w[1], 10, s.device) && number(w[2], 10, s.inode) &&
           signedNumber(w[3], size) && (s.size = size, true) &&
           timeOf(w[4], s.modifiedSec, s.modifiedNsec) && timeOf(w[5], s.changedSec, s.changedNsec);
}

// The lines between the head and the check, in their order.
bool parseMark(std::string_view body, RecoveryMark &mark)
{
    std::vector<std::vector<std::string_view>> lines;
    for (size_t at = 0; at < body.size();) {
        const size_t end = body.find('\n', at);
        if (end == std::string_view::npos)
            return false;
        lines.push_back(wordsOf(body.substr(at, end - at)));
        at = end + 1;
    }
    if (lines.size() != 4 || lines[0].size() != 3 || lines[0][0] != "earlier" ||
        lines[1][0] != "file" || lines[2].size() != 3 || lines[2][0] != "new" ||
        lines[3][0] != "pieces")
        return false;
    if (!number(lines[0][1], 10, mark.earlierLength) ||
        !number(lines[0][2], 16, mark.earlierDigest) || !parseStamp(lines[1], mark.file) ||
        !number(lines[2][1], 10, mark.newLength) || !number(lines[2][2], 16, mark.newDigest))
        return false;
    mark.pieces.clear();
    for (size_t i = 1; i < lines[3].size(); ++i) {
        uint64_t piece = 0;
        if (!number(lines[3][i], 16, piece))
            return false;
        mark.pieces.push_back(piece);
    }
    return mark.pieces.size() == (mark.newLength + TextPiece - 1) / TextPiece;
}

// The digest of the first `length` bytes of fd; false when it has fewer.
bool digestOf(int fd, uint64_t length, uint64_t &value)
{
    TextDigest digest;
    const std::unique_ptr<char[]> buffer(new char[TextPiece]);
    for (uint64_t at = 0; at < length;) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(TextPiece, length - at));
        if (!ReadWholeAt(fd, at, buffer.get(), size))
            return false;
        digest.add(buffer.get(), size);
        at += size;
    }
    value = digest.value();
    return true;
}

void addPieces(RecoveryMark &mark, const char *bytes, size_t size, TextDigest &whole)
{
    mark.pieces.push_back(TextDigest::of(bytes, size));
    whole.add(bytes, size);
}

} // namespace

RecoveryMark MarkFor(std::string_view earlier, const FileStamp &file, std::string_view newText)
{
    RecoveryMark mark;
    mark.earlierLength = earlier.size();
    mark.earlierDigest = TextDigest::of(earlier.data(), earlier.size());
    mark.file = file;
    TextDigest whole;
    ForEachPiece(NewText{newText}, [&](const char *bytes, size_t size, uint64_t) {
        addPieces(mark, bytes, size, whole);
        return true;
    });
    mark.newLength = whole.length();
    mark.newDigest = whole.value();
    return mark;
}

std::string MarkText(const RecoveryMark &mark)
{
    std::string text = MarkHead;
    text += "earlier " + std::to_string(mark.earlierLength) + ' ' + hex(mark.earlierDigest) + '\n';
    text += "file " + stampText(mark.file) + '\n';
    text += "new " + std::to_string(mark.newLength) + ' ' + hex(mark.newDigest) + '\n';
    text += "pieces";
    for (const uint64_t piece : mark.pieces)
        text += ' ' + hex(piece);
    text += '\n';
    text += "check " + hex(TextDigest::of(text.data(), text.size())) + '\n';
    return text + "end " + hex(mark.earlierLength) + '\n';
}

bool ReadMark(int fd, RecoveryMark &mark)
{
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || info.st_size < off_t(MarkEndSize))
        return false;
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    char end[MarkEndSize];
    uint64_t from = 0;
    if (!ReadWholeAt(fd, size - MarkEndSize, end, MarkEndSize) ||
        std::memcmp(end, "end ", 4) != 0 || end[MarkEndSize - 1] != '\n' ||
        !number(std::string_view(end + 4, 16), 16, from) || from > size - MarkEndSize ||
        size - MarkEndSize - from > MaxMarkSize)
        return false;
    std::string text(static_cast<size_t>(size - MarkEndSize - from), '\0');
    if (!ReadWholeAt(fd, from, text.data(), text.size()))
        return false;
    // The head, the lines, then "check DIGEST\n" of all before it.
    constexpr size_t CheckSize = 6 + 16 + 1;
    const size_t headSize = sizeof MarkHead - 1;
    uint64_t check = 0;
    if (text.size() < headSize + CheckSize || text.compare(0, headSize, MarkHead) != 0)
        return false;
    const size_t checkAt = text.size() - CheckSize;
    if (text.compare(checkAt, 6, "check ") != 0 || text.back() != '\n' ||
        !number(std::string_view(text).substr(checkAt + 6, 16), 16, check) ||
        check != TextDigest::of(text.data(), checkAt))
        return false;
    RecoveryMark read;
    uint64_t earlier = 0;
    if (!parseMark(std::string_view(text).substr(headSize, checkAt - headSize), read) ||
        read.earlierLength != from || !digestOf(fd, from, earlier) || earlier != read.earlierDigest)
        return false;
    mark = std::move(read);
    return true;
}

// Piece by piece, the file must hold the earlier text's piece or the new text's at the same
// place, whole: a save in place writes whole pieces over the earlier text, then cuts the file
// to the new length; putting the earlier text back does the same the other way. Before the
// cut, the new text's last piece runs on in the earlier text. The file's length is the
// earlier text's, the new one's, or on the way from the first to the second.
FileHolds WhatFileHolds(int file, int copy, const RecoveryMark &mark)
{
    struct stat info
    {};
    if (::fstat(file, &info) != 0)
        return FileHolds::Other;
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    const uint64_t earlier = mark.earlierLength, newer = mark.newLength;
    if (length != earlier && length != newer && !(earlier < length && length < newer))
        return FileHolds::Other;
    const std::unique_ptr<char[]> own(new char[TextPiece]), before(new char[TextPiece]);
    bool allEarlier = length == earlier, allNew = length == newer;
    for (uint64_t at = 0, index = 0; at < length; at += TextPiece, ++index) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(TextPiece, length - at));
        if (!ReadWholeAt(file, at, own.get(), size))
            return FileHolds::Other;
        // The earlier text's bytes of the piece from `from` on.
        const auto earlierFrom = [&](size_t from) {
            return at + size <= earlier &&
                   ReadWholeAt(copy, at + from, before.get() + from, size - from) &&
                   std::memcmp(own.get() + from, before.get() + from, size - from) == 0;
        };
        const bool wholeEarlier =
            size == std::min<uint64_t>(TextPiece, earlier - std::min(at, earlier)) &&
            earlierFrom(0);
        const size_t newSize =
            static_cast<size_t>(std::min<uint64_t>(TextPiece, newer - std::min(at, newer)));
        const bool newHead = newSize > 0 && newSize <= size &&
                             TextDigest::of(own.get(), newSize) == mark.pieces[index];
        const bool wholeNew = newHead && size == newSize;
        // The new text's last piece, and the earlier text after it, not yet cut.
        const bool newThenEarlier = newHead && size > newSize && at + newSize == newer &&
                                    size == std::min<uint64_t>(TextPiece, earlier - at) &&
                                    earlierFrom(newSize);
        if (!wholeEarlier && !wholeNew && !newThenEarlier)
            return FileHolds::Other;
        allEarlier = allEarlier && wholeEarlier;
        allNew = allNew && wholeNew;
    }
    if (allNew)
        return FileHolds::NewTextWhole;
    return allEarlier ? FileHolds::EarlierText : FileHolds::NewTextCutShort;
}

RecoveryCopy::RecoveryCopy(const Folder &folder, const std::string &target, FoundCopy &found)
    : m_folder(folder), m_target(target), m_name(found.name), m_fd(std::move(found.fd)),
      m_info(found.info)
{
    m_marked = m_fd.isOpen() && ReadMark(m_fd.get(), m_mark);
    if (m_fd.isOpen() && !m_marked) {
        struct stat info
        {};
        ::fstat(m_fd.get(), &info);
        m_mark.earlierLength = static_cast<uint64_t>(info.st_size);
    }
}

bool RecoveryCopy::makeAndMark(int file, const NewText &text, SaveCause &refused)
{
    // A copy taken over holds the earlier text of a save that failed: the file holds a mix,
    // and only the mark is new. Where that save wrote the file whole and only its copy could
    // not be removed, the file's text is the earlier one now: a new copy of it replaces the
    // old one in one rename, so that one of the two stands whole at every moment.
    const bool replacing = m_fd.isOpen() && m_marked &&
                           WhatFileHolds(file, m_fd.get(), m_mark) == FileHolds::NewTextWhole;
    if (m_fd.isOpen() && !replacing) {
        if (!mark(m_fd.get(), file, text))
            return false;
        m_state = State::Marked;
        return true;
    }
    struct stat earlier
    {};
    NewFile made(m_folder, m_target, 0600);
    if (!made.isOpen()) {
        m_noNewFile = true;
        return false;
    }
    if (::fstat(file, &earlier) != 0)
        return false;
    // The copy may be read as the file may, and no more widely.
    GiveCopyAccess(made.fd(), file, earlier);
    uint64_t copied = 0;
    if (!CopyRange(file, 0, UINT64_MAX, made.fd(), copied, SaveStep))
        return false;
    m_mark.earlierLength = copied;
    if (!mark(made.fd(), file, text))
        return false;
    // Never over a copy that another save or start put there meanwhile, but over the one
    // this save took over.
    if (!made.renameTo(m_name, !replacing)) {
        if (errno == EEXIST)
            refused = SaveCause::CopyLeft;
        return false;
    }
    if (replacing)
        ForgetOwnCopy(m_info);
    m_fd = made.release();
    ::fstat(m_fd.get(), &m_info);
    m_state = State::Marked;
    return true;
}

// Writes the mark for text after the earlier text of the copy open as copy, and flushes it.
bool RecoveryCopy::mark(int copy, int file, const NewText &text)
{
    struct stat now
    {};
    if (::fstat(file, &now) != 0 || !digestOf(copy, m_mark.earlierLength, m_mark.earlierDigest))
        return false;
    m_mark.file = stampOf(now);
    m_mark.pieces.clear();
    TextDigest whole;
    NewText fromCopy = text;
    if (fromCopy.tailFd >= 0) {
        fromCopy.tailFd = copy;
        fromCopy.tailEnd = m_mark.earlierLength;
    }
    if (!ForEachPiece(fromCopy, [&](const char *bytes, size_t size, uint64_t) {
            addPieces(m_mark, bytes, size, whole);
            return true;
        }))
        return false;
    m_mark.newLength = whole.length();
    m_mark.newDigest = whole.value();
    m_marked = true;
    const std::string marking = MarkText(m_mark);
    uint64_t at = m_mark.earlierLength;
    if (!WriteAllAt(copy, marking.data(), marking.size(), at, SaveStep))
        return false;
    // A longer mark of an earlier try goes; a copy just made is not truncated, which some
    // file systems (FAT through FUSE) refuse for a new file.
    struct stat info
    {};
    if (::fstat(copy, &info) != 0)
        return false;
    if (static_cast<uint64_t>(info.st_size) > at) {
        SaveStep();
        if (Retried([&] { return ::ftruncate(copy, static_cast<off_t>(at)); }) != 0)
            return false;
    }
    return FlushFile(copy);
}

bool PutEarlierBack(int copy, uint64_t length, int file)
{
    uint64_t at = 0;
    if (!CopyRange(copy, 0, length, file, at, SaveStep))
        return false;
    SaveStep();
    return Retried([&] { return ::ftruncate(file, static_cast<off_t>(at)); }) == 0 &&
           FlushFile(file);
}

bool RecoveryCopy::putBack(int file) const
{
    return PutEarlierBack(m_fd.get(), m_mark.earlierLength, file);
}

bool RecoveryCopy::remove()
{
    SaveStep();
    if (::unlinkat(m_folder.fd(), m_name.c_str(), 0) != 0 && errno != ENOENT)
        return false;
    ForgetOwnCopy(m_info);
    m_state = State::Removed;
    return true;
}

void RecoveryCopy::keep()
{
    RememberOwnCopy(m_info);
}
