#pragma once

#include "files/Descriptors.h"
#include "files/SaveFolder.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The new text of a save and the file it is written to: a new file beside the target, or the
// target itself, rewritten in place.
//
// Invariants: a new file is held with LOCK_EX while it lives and has no lasting name until
// it takes the target's (or the recovery copy's): one that a crash left is a
// "NAME.zarimbo-new-XXXXXX" nobody holds, which the next save removes. The text is written
// in pieces of TextPiece bytes at offsets that are multiples of it, so that a file cut short
// holds whole pieces of either text, as the recovery copy's mark can tell.

// The pieces a text is written and told apart in.
constexpr size_t TextPiece = size_t(64) << 10;

// The text a save writes: its own bytes, then those of tailFd from tailFrom up to tailEnd
// (or the file's end), as they stand.
struct NewText
{
    std::string_view content;
    int tailFd = -1;
    uint64_t tailFrom = 0;
    uint64_t tailEnd = UINT64_MAX;
};

// Gives the text to piece(bytes, size, offset) a TextPiece at a time, the last one shorter;
// false when a read of the tail fails or piece gives false. Memory beyond the content stays
// at one piece whatever the size of the tail.
template <typename Piece> bool ForEachPiece(const NewText &text, Piece piece)
{
    const std::string_view content = text.content;
    uint64_t offset = 0;
    for (; content.size() - offset >= TextPiece; offset += TextPiece)
        if (!piece(content.data() + offset, TextPiece, offset))
            return false;
    const std::unique_ptr<char[]> buffer(new char[TextPiece]);
    size_t held = content.size() - static_cast<size_t>(offset);
    std::copy(content.begin() + static_cast<ptrdiff_t>(offset), content.end(), buffer.get());
    for (uint64_t tailAt = text.tailFrom;;) {
        while (held < TextPiece && text.tailFd >= 0 && tailAt < text.tailEnd) {
            const uint64_t want = std::min<uint64_t>(TextPiece - held, text.tailEnd - tailAt);
            const ssize_t got =
                ReadSomeAt(text.tailFd, buffer.get() + held, static_cast<size_t>(want), tailAt);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            held += static_cast<size_t>(got);
            tailAt += static_cast<uint64_t>(got);
        }
        if (held == 0)
            return true;
        if (!piece(buffer.get(), held, offset))
            return false;
        offset += held;
        if (held < TextPiece)
            return true;
        held = 0;
    }
}

// Writes text to fd from its start, and gives its length in `length`. A file that held
// more before (written in place) is cut to that; a new file is not: it is empty already,
// and some file systems (FAT through FUSE) refuse to truncate a file just made.
bool WriteText(int fd, const NewText &text, bool cut, uint64_t *length = nullptr);

bool FlushFile(int fd);

// The names a save gives the files it makes beside "NAME".
std::string SaveTempPrefix(const std::string &name);

// A new file beside the target, locked, removed again unless it takes a lasting name.
class NewFile
{
public:
    NewFile(const Folder &folder, const std::string &target, mode_t mode);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    int fd() const { return m_fd.get(); }
    // The descriptor, still locked, once the file has its lasting name.
    Fd release() { return std::move(m_fd); }

    // Gives the file the name `name`, replacing what stands there, or with noReplace failing
    // (EEXIST) where something does. It then stays.
    bool renameTo(const std::string &name, bool noReplace = false);

private:
    bool openUnnamed(mode_t mode);
    void openNamed(mode_t mode);
    bool giveName();

    const Folder &m_folder;
    std::string m_prefix;
    Fd m_fd;
    std::string m_name;
};

// Removes the new files that earlier saves of the target left behind when they were cut
// short. Only a folder the user may read can be searched for them.
void ClearLeftovers(const Folder &folder, const std::string &target);
