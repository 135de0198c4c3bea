#pragma once

#include "catalog/Catalog.h"
#include "files/FileSession.h"
#include "files/FileStamp.h"
#include "files/LineList.h"
#include "files/MenuTreeParse.h"
#include "text/Errors.h"

inline const char MenuTreeFileName[] = "UserMenuTree.txt";

// Whether UserMenuTree.txt changed since this run last wrote (or read) it: the session's
// MenuTreeFile,
// which every write sets and a reader of the file sets too (CheckBeforeSave).
SaveCheck CheckMenuTreeSave(const FileSession &session);
// Writes UserMenuTree.txt: a top section [topId] listing every group's Id, then one section
// per group listing its entries' Ids, each Id followed by ";". Names are never written.

// What reading UserMenuTree.txt back found.
struct MenuTreeReadBack
{
    // A regular file was opened and read; Stamp is that file as it was opened.
    bool Read = false;
    FileStamp Stamp;
    // The groups were filled from it: TopId is the top section's identifier.
    bool Placed = false;
    Text TopId;
    // What the groups could not take, which a build would drop; also where nothing was placed
    // (a file that is no menu tree).
    MenuTreeLosses Lost;
};

// The menu file read back held what the groups cannot take (a group KGroups.txt lacks, an
// entry past a group's capacity, a section missing, a line of no section, a list that can be
// split more than one way, groups in another order): what fitted is placed, the message says
// how much was left out.
class NotPlacedError : public CapacityError
{
public:
    using CapacityError::CapacityError;
};

// UserMenuTree.txt is no menu tree, as it holds no section header: the message names its
// first line that is not blank.
class NotAMenuTreeError : public Error
{
public:
    using Error::Error;
};

// Fills the groups from UserMenuTree.txt, as WriteMenuTree wrote it, so that a build with no
// edits writes the same file again (ParseMenuTree says how it is read). Each group of the top
// section's list that GrpTable has gets the entries its section lists, in order: a copy of
// the first pool application with that Id, or, when the pool has none, an entry with the Id
// as its Name too.
//
// A missing file, and anything that is not a regular file (a FIFO, a device, a directory,
// also behind a link), is not read: the groups stay as they are. A file that cannot be read
// throws EFOpenError, and one that is not a menu tree NotAMenuTreeError, both leaving every
// group empty; one whose contents do not all fit places what fits and throws NotPlacedError.
// readBack tells what was read, also when it throws.
// The session's MenuTreeFile learns what was read: missing, not opened, read whole, or not.
void ReadMenuTree(Catalog &catalog, FileSession &session, MenuTreeReadBack &readBack);
// Clears workList first and leaves the lines there. Throws EFCreateError or EWriteError. The
// file is checked once (CheckMenuTreeSave): where it changed since it was seen, or the check
// cannot tell, askToReplace is asked first; false leaves the file, and gives false.
// MenuTreeFile learns what the write left, also when it failed.
bool WriteMenuTree(const Catalog &catalog, FileSession &session, LineList &workList,
                   const Text &topId, const AskToReplace &askToReplace);
// The same, asking nothing: where the check would ask, EFCreateError, unless ifChanged says
// to replace the file.
void WriteMenuTree(const Catalog &catalog, FileSession &session, LineList &workList,
                   const Text &topId, IfChanged ifChanged = IfChanged::Refuse);
