#pragma once

#include "catalog/Catalog.h"
#include "files/LineReader.h"
#include "files/SafeSave.h"
#include "text/FileStamp.h"

#include <string>
#include <string_view>

// Whether a file that a save is about to replace is still what this run last read or wrote
// of it, as vim asks before it writes over a file changed since it was read. A save never
// replaces another program's changes, nor a file it did not read whole, without asking.
struct SaveCheck
{
    // Another program or window changed the file since this run last read or wrote it, or
    // made it where there was none.
    bool changed = false;
    // A read failed part-way when the file was loaded: the rest of it is lost by a save.
    bool unreadRest = false;
    // The records that the pool did not load are still there, the very ones that were
    // read: a save writes them back after the pool's rows, taken from the file `file`.
    bool restKept = false;
    FileStamp file;
    // Records that the pool did not load, which a save cannot write back.
    bool restLost = false;

    bool ask() const { return changed || unreadRest; }
};

// What a save does where the file changed since it was seen: refuse (EFCreateError), or
// replace it, once the user has agreed.
enum class IfChanged { Refuse, Replace };

// Compares the file fileName, through any link, with what `seen` says of it. A file never
// looked at, or one that cannot be looked at now (a save then says why), asks nothing; nor
// does a file that is gone, unless records not loaded go with it. Where only the change time
// moved (a chmod, a second name, a rename), the file counts as unchanged when its text is
// the one seen; where only the inode number moved, on a file system whose numbers are not
// stable (FUSE, FAT, exFAT, SMB), it counts as unchanged. Records not loaded are kept only
// while the file is unchanged and a line break (or the NUL) still stands where they begin.
SaveCheck CheckBeforeSave(const std::string &fileName, const SeenFile &seen,
                          const UnloadedRecords *rest = nullptr);

// Saves text as fileName by SafeSave's rules, followed by the records not loaded where the
// check kept them, and records in seen, and rest, what the save left: also when it failed,
// so that a save that put the earlier text back (a full disk) does not block the next one.
void SaveChecked(const std::string &fileName, std::string_view text, const SaveCheck &check,
                 SeenFile &seen, UnloadedRecords *rest = nullptr);

// What a load saw of the file that reader read, with KeepDigest asked for before its first
// line: the file as opened and the bytes read; readWhole is false where a read failed
// part-way. A loader of a file that a save may later replace sets its SeenFile so.
SeenFile SeenByReader(const LineReader &reader, bool readWhole = true);
// What a load saw where the file fileName could not be opened: no file (Absent), so that
// one made since is a change; or, for any other cause, nothing known (Unknown).
SeenFile SeenUnopened(const std::string &fileName);

// Whether the file system of the open file fd keeps a file's inode number for good.
bool InodeNumbersStable(int fd);
