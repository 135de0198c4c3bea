#pragma once

#include "files/FileStamp.h"
#include "text/Text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Reads the lines of a file, or of bytes in memory, one at a time, by the line rules that
// every file of the program shares: CR, LF and CR LF each end a line (LF CR is two breaks),
// a NUL ends the text, a last line without a break counts, and a break at the very end adds
// no empty line.
//
// A file is read a piece at a time into one fixed buffer, so that memory does not grow with
// the file: each line is found whole, but only the bytes a caller asks for are copied. A
// reader that needs only the start of a line passes over the rest of it, however long.
class LineReader
{
public:
    static constexpr size_t DefaultPieceSize = size_t(64) << 10;
    static constexpr size_t WholeLine = size_t(-1);

    // Opens a regular file. Anything else (missing, a directory, a FIFO, a device, not
    // readable) throws EFOpenError with the name as passed. pieceSize is how much is read
    // at a time.
    explicit LineReader(const std::string &fileName, size_t pieceSize = DefaultPieceSize);
    // The lines of bytes in memory, which stay in place while the reader lives.
    static LineReader OfBytes(std::string_view bytes) { return LineReader(InMemory{bytes}); }
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // How many bytes the file held when it was opened, or the bytes in memory: at least
    // what all its lines together hold.
    uint64_t ByteCount() const { return m_byteCount; }
    // The file as it was when opened; all zero for bytes in memory.
    const FileStamp &Stamp() const { return m_stamp; }
    // Whether the text ended at a NUL, not at the end of the file, and where that NUL is.
    bool EndsAtNul() const { return m_endsAtNul; }
    uint64_t NulOffset() const { return m_nulOffset; }
    // Makes the reader keep a digest of every byte it reads from the file, NULs and what
    // follows them in a piece included; asked for before the first line is read.
    void KeepDigest() { m_digesting = true; }
    const TextDigest &Digest() const { return m_digest; }
    // Where the next line begins in the text, once AtEnd has given false.
    uint64_t NextLineOffset() const
    {
        return m_pieceOffset + static_cast<uint64_t>(m_pos - m_begin);
    }

    // Goes to the next line and puts its first bytes, at most `most` of them, into head.
    // Gives false, and head empty, when the text has no further line. A read that fails
    // part-way throws EFOpenError.
    bool ReadLine(Text &head, size_t most = WholeLine);
    // Puts the bytes of the current line that ReadLine left out into rest: the whole line
    // is then head followed by rest.
    void ReadRest(Text &rest);
    // Puts the next bytes of the current line that ReadLine and ReadMore left out, at most
    // `most` of them, into more: a long line is read a piece at a time. Gives false, and more
    // empty, once the whole line was given.
    bool ReadMore(Text &more, size_t most);
    // Gives true when no further line follows; reads no further than the first byte of
    // the next line.
    bool AtEnd();
    // Passes over lines up to the next one whose first byte is `first` (not CR, LF or NUL),
    // which ReadLine then reads, and gives true; gives false, at the end of the text, when
    // no such line follows. The lines passed over are not looked at one by one: only the
    // bytes `first` are, so a long stretch of other lines costs about what reading it does.
    bool SkipToLineStartingWith(char first);
    // Counts the lines of the whole text, those already read included, and leaves the
    // reader at its end.
    int64_t CountLines();
    // Where the line that ReadLine last read begins in the text.
    uint64_t LineOffset() const { return m_lineOffset; }
    // The 1-based number of the line that begins at offset (a LineOffset), counted from the
    // text's start; the reader is left there. Meant for a message, not for a loop.
    int64_t LineNumberAt(uint64_t offset);

private:
    struct InMemory
    {
        std::string_view bytes;
    };
    explicit LineReader(InMemory text);

    int64_t countLinesBefore(uint64_t offset);
    bool startLine();
    void findLineEnd();
    const char *nextBreak();
    bool nextPiece();
    void takeLineBytes(Text &out, size_t count);
    [[noreturn]] void failed() const;

    std::string m_fileName;
    int m_fd = -1;
    size_t m_pieceSize = 0;
    std::unique_ptr<char[]> m_buffer;
    uint64_t m_byteCount = 0;
    FileStamp m_stamp;

    // The piece in hand: the text runs from m_begin to m_end; m_end stops at a NUL.
    const char *m_begin = nullptr;
    const char *m_pos = nullptr;
    const char *m_end = nullptr;
    uint64_t m_pieceOffset = 0; // where m_begin stands in the file
    bool m_lastPiece = false;   // a NUL or the end of the file: nothing follows m_end
    bool m_skipLF = false;      // the last line ended in CR: an LF next belongs to it
    bool m_endsAtNul = false;
    uint64_t m_nulOffset = 0;
    bool m_digesting = false;
    TextDigest m_digest;
    const char *m_nextCR = nullptr; // the next CR and LF from m_pos on, each searched once
    const char *m_nextLF = nullptr;

    // The current line: where it starts in the file, whether it lies whole in the piece
    // in hand (then m_lineBegin points at it), its length, and how much of it was given.
    uint64_t m_lineOffset = 0;
    const char *m_lineBegin = nullptr;
    size_t m_lineLength = 0;
    size_t m_lineTaken = 0;
};
