#pragma once

#include "catalog/Catalog.h"
#include "files/FileSession.h"
#include "files/LineList.h"

// The two catalogs of the working directory. A record is one line: Id in characters 1 to
// 36, one separator character that is skipped, Name from character 38 to the end.
inline const char GroupsFileName[] = "KGroups.txt";
inline const char AppsFileName[] = "KApps.txt";

// Reads KGroups.txt into GrpTable, every group without entries. A file of more than
// MaxGroups groups loads the first MaxGroups and then throws PartlyLoaded (a CapacityError).
// Only the lines kept are read, so a file of any size costs what it adds to the table.
void LoadGroups(Catalog &catalog);
// Reads KApps.txt into AppPool; more than MaxPoolApps lines load the first MaxPoolApps, note
// where the others begin in the session's PoolRest, then throw PartlyLoaded. A NUL before the
// end of the file ends the records loaded, and what follows it is noted in PoolRest too. The
// session's AppsFile learns what the file was: missing, not opened, read whole, or not (a
// read that failed part-way throws EFOpenError and leaves the rows read before it).
void LoadApps(Catalog &catalog, FileSession &session);
// Whether KApps.txt changed since this run last read or wrote it (CheckBeforeSave).
SaveCheck CheckAppsSave(const FileSession &session);
// Writes the first rows pool rows (those the user sees) to KApps.txt as Id;Name, followed by
// the records the pool did not load, as they stand. Those are taken from KApps.txt only
// while it is the file that was loaded, unchanged. The file is checked once (CheckAppsSave);
// where it changed since, was not read whole, or the check cannot tell, askToReplace is
// asked first: false leaves the file as it was, and SaveApps gives false. Once it agreed,
// the records not loaded are kept where the check keeps them. The lines are built in
// workList, which is left empty.
bool SaveApps(const Catalog &catalog, FileSession &session, LineList &workList, int32_t rows,
              const AskToReplace &askToReplace);
// The same, asking nothing: where the check would ask, the save throws EFCreateError and the
// file stays as it was, unless ifChanged says to replace it.
void SaveApps(const Catalog &catalog, FileSession &session, LineList &workList, int32_t rows,
              IfChanged ifChanged = IfChanged::Refuse);
