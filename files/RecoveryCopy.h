#pragma once

#include "files/Descriptors.h"
#include "files/FileStamp.h"
#include "files/NewFile.h"
#include "files/Recovery.h"
#include "files/SaveCauses.h"
#include "files/SaveFolder.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The recovery copy "NAME.zarimbo-earlier" that a save in place keeps of the earlier text
// until the file is whole again, and what a start does with one it finds.
//
// Its life: made (a new file, unnamed or of a passing name, holding the earlier text) →
// marked (the mark below appended, flushed, and only then given the copy's name and the
// folder flushed) → committed (the new text is in the file, flushed) → removed. A failure
// between marked and committed puts the earlier text back and removes the copy; where the
// text cannot go back, the copy stays, and only a save of the same run may take it over
// (marking it afresh). A start restores a copy only over what its mark says a save cut short
// left: the earlier text, the new text cut short over it, or the new text whole (then only
// the copy goes); any other copy stays until the user says what to do with it.
//
// The mark is text after the earlier bytes, so that it lives on any file system (a FAT
// stick has no extended attributes):
//     zarimbo-earlier-mark 1
//     earlier LENGTH DIGEST
//     file DEVICE INODE SIZE MTIME.NS CTIME.NS       the file's stamp right before the rewrite
//     new LENGTH DIGEST
//     pieces DIGEST ...                              each TextPiece of the new text
//     check DIGEST                                   of the lines above
//     end OFFSET                                     16 hex digits: where the mark begins
// Numbers are decimal and digests 16 hex digits. A copy that does not end so (one of an
// earlier version of the program, or any other file) is unmarked.

// The names a save in place may give its copy: the usual one, and, where something that is
// no copy of a save stands under that (a link, a FIFO, a folder, a file another user planted
// in a sticky folder), a second one of the saving user's own, "NAME.zarimbo-earlier.UID".
std::string RecoveryCopyName(const std::string &name);
std::string SecondCopyName(const std::string &name);

struct RecoveryMark
{
    uint64_t earlierLength = 0;
    uint64_t earlierDigest = 0;
    FileStamp file;
    uint64_t newLength = 0;
    uint64_t newDigest = 0;
    std::vector<uint64_t> pieces;
};

// The mark for a save of newText over the file of stamp `file`, whose text earlier is.
RecoveryMark MarkFor(std::string_view earlier, const FileStamp &file, std::string_view newText);
// The mark's bytes, as they follow the earlier text in the copy.
std::string MarkText(const RecoveryMark &mark);
// Reads the mark at the end of the copy open as fd; false when it has none.
bool ReadMark(int fd, RecoveryMark &mark);

// What a file holds beside its marked copy.
enum class FileHolds { EarlierText, NewTextCutShort, NewTextWhole, Other };
FileHolds WhatFileHolds(int file, int copy, const RecoveryMark &mark);

// Makes the file hold exactly the first `length` bytes of copy, on disk.
bool PutEarlierBack(int copy, uint64_t length, int file);
// The copies that saves of this run made and had to leave (a write in place that failed,
// whose earlier text could not be put back, or whose copy could not be removed): only those
// may a later save of this run take over. Any other copy belongs to a save cut short, or to
// someone else, and stays.
bool IsOwnCopy(const struct stat &info);
void RememberOwnCopy(const struct stat &info);
// The copy of info, gone or renamed, is no more one a save of this run may take over.
void ForgetOwnCopy(const struct stat &info);

// The copy beside a target as a save finds it, under either name: none; one that a failed
// save of this run left, which this save takes over, locked; or one that refuses the save.
// name is the one a save in place gives its copy: the taken-over one's, or the first free
// one; empty, with inPlaceRefused saying what stands there, where neither is free.
struct FoundCopy
{
    bool present = false;
    SaveCause refuses = SaveCause::Unknown;
    Fd fd;
    struct stat info
    {};
    std::string name;
    SaveCause inPlaceRefused = SaveCause::Unknown;
};
// file is the target's stat, null where there is none yet.
FoundCopy FindCopy(const Folder &folder, const std::string &target, const struct stat *file);

// A copy that another user planted in a sticky folder that all may write: neither the
// saver's, nor the folder owner's, nor the file owner's. It is no copy of a save of the file.
bool PlantedCopy(int folder, const struct stat &copy, const struct stat *file);

// The copy a save in place makes and, once the file is whole, removes.
class RecoveryCopy
{
public:
    enum class State { None, Marked, Committed, Removed };

    // Takes over the copy that a failed save of this run left, when found holds one.
    RecoveryCopy(const Folder &folder, const std::string &target, FoundCopy &found);

    // Made and marked: a whole copy of the file's text (given the file's group and no wider
    // access) with the mark for text, flushed and named; or the copy taken over, marked
    // afresh. False with errno set, or with `refused` where the name was taken meanwhile.
    bool makeAndMark(int file, const NewText &text, SaveCause &refused);
    // The new text is in the file, flushed: the copy is of no more use.
    void commit() { m_state = State::Committed; }
    // Puts the earlier text back into the file, on disk.
    bool putBack(int file) const;
    // Removes the copy; false with errno where it stays.
    bool remove();
    // A failed save whose earlier text could not go back: the copy stays, for this run's next
    // save to take over.
    void keep();

    int fd() const { return m_fd.get(); }
    uint64_t earlierLength() const { return m_mark.earlierLength; }
    State state() const { return m_state; }
    // makeAndMark failed because no new file could be made beside the target.
    bool noNewFile() const { return m_noNewFile; }
    const std::string &name() const { return m_name; }

private:
    bool mark(int copy, int file, const NewText &text);

    const Folder &m_folder;
    std::string m_target;
    std::string m_name;
    Fd m_fd;
    struct stat m_info
    {};
    RecoveryMark m_mark;
    State m_state = State::None;
    bool m_marked = false;
    bool m_noNewFile = false;
};
