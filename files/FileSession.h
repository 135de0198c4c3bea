#pragma once

// The file session: what this run read of each file it may later replace (its stamp, a
// digest of the bytes read, whether it was read whole), what of it was not loaded, and the
// one check before a write that tells whether the file is still that: check, ask, write.

#include "files/FileStamp.h"
#include "files/LineReader.h"
#include "files/SafeSave.h"

#include <functional>
#include <string>
#include <string_view>

// What a run last knew of a file that it reads and writes, as its last load or save left it,
// so that the next save can tell whether another program or window changed it since.
struct SeenFile
{
    enum class State {
        Unknown, // never looked at: a save asks nothing
        Absent,  // there was no file: one that stands there now is another program's
        Present, // the file of `stamp`, whose first bytes have `digest`
        Unread   // a file stood there but could not be opened: a save would lose its text
    };
    State state = State::Unknown;
    FileStamp stamp;
    TextDigest digest;
    // False when a read failed part-way: the rest of the file was never read, and a save
    // would lose it.
    bool readWhole = true;
    // Why an Unread file could not be opened (errno), 0 when nothing says.
    int error = 0;
};

// Records of the pool's file beyond what AppPool holds: never shown or edited, but written
// back after the pool's rows by every save, so that nothing the user never saw is lost. They
// begin at From: after the 200th record, or at a NUL, which ends the text by the line rules
// (a zeroed block of a failing medium), and are taken only while the file is unchanged.
struct UnloadedRecords
{
    bool Present = false;
    uint64_t From = 0;
    bool AtNul = false; // From is a NUL; otherwise a line break ends the byte before From
};

// What this run knows of the files it reads and writes, as its last load or save of each
// left it: beside the catalog's tables, never in them.
struct FileSession
{
    // KApps.txt, and its records that the pool did not load.
    SeenFile AppsFile;
    UnloadedRecords PoolRest;
    // UserMenuTree.txt.
    SeenFile MenuTreeFile;
};

// What the check before a write knows of the file it is about to replace.
enum class Seen {
    Unchanged, // what this run last read or wrote of it, as it was then (or no file at all)
    Changed,   // another program or window changed it since, or made it where there was none
    CannotTell // the file could not be looked at now, or was never read: a write may lose it
};

// Whether a file that a save is about to replace is still what this run last read or wrote
// of it, as vim asks before it writes over a file changed since it was read. A save never
// replaces another program's changes, a file it did not read whole, nor one it cannot tell
// about, without asking.
struct SaveCheck
{
    Seen seen = Seen::Unchanged;
    // A read failed part-way when the file was loaded: the rest of it is lost by a save.
    bool unreadRest = false;
    // The file stood there when it was to be loaded, but could not be opened: its whole text
    // is lost by a save.
    bool neverRead = false;
    // Why the file could not be looked at (CannotTell), or opened at the load (neverRead):
    // the errno, 0 when nothing says.
    int error = 0;
    // The records that the pool did not load are still there, the very ones that were
    // read: a save writes them back after the pool's rows, taken from the file `file`.
    // Where the check cannot tell, they are kept too: the save takes them from the file
    // `file` as it stands, or refuses, so that no record goes unless the user removed it.
    bool restKept = false;
    FileStamp file;
    // Records that the pool did not load, which a save cannot write back.
    bool restLost = false;

    bool changed() const { return seen == Seen::Changed; }
    bool ask() const { return seen != Seen::Unchanged || unreadRest; }
};

// What a save does where the file changed since it was seen, or the check cannot tell:
// refuse (EFCreateError), or replace it, once the user has agreed.
enum class IfChanged { Refuse, Replace };

// The question a checked write asks before it replaces fileName where the check found it
// changed, not read whole, or could not tell: true to replace it, false to leave it. The
// window asks the user; a caller that decided beforehand answers by IfChanged.
using AskToReplace = std::function<bool(const std::string &fileName, const SaveCheck &check)>;
// The answer of IfChanged: Replace says yes; Refuse throws EFCreateError (changed since read).
AskToReplace Answer(IfChanged ifChanged);

// Compares the file fileName, through any link, with what `seen` says of it. A file never
// looked at asks nothing, nor does one that the save itself refuses and says why (no regular
// file, no permission, a link loop); nor does a file that is gone, unless records not loaded
// go with it. A file that was there but could not be opened at the load, or that cannot be
// opened or read now (EIO), is CannotTell. Where only the change time moved (a chmod, a
// second name, a rename), the file counts as unchanged when the bytes the load read (its
// head, as far as the load read it) are the ones seen: the records past them are then the
// file's own and are kept. Where only the inode number moved, on a file system whose numbers
// are not stable (FUSE, FAT, exFAT, SMB), it counts as unchanged. Records not loaded are kept
// only while the file is unchanged (or the check cannot tell) and a line break (or the NUL)
// still stands where they begin.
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
// What a load saw where the file fileName could not be opened, with errno `error`: no file
// (Absent), so that one made since is a change; or a file that was not read (Unread), which a
// save replaces only once the user agrees.
SeenFile SeenUnopened(const std::string &fileName, int error);

// Whether the file system of the open file fd keeps a file's inode number for good.
bool InodeNumbersStable(int fd);
