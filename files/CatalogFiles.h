#pragma once

#include "catalog/Catalog.h"
#include "files/LineList.h"

// The two catalogs of the working directory. A record is one line: Id in characters 1 to
// 36, one separator character that is skipped, Name from character 38 to the end.
inline const char GroupsFileName[] = "KGroups.txt";
inline const char AppsFileName[] = "KApps.txt";

// Each of these clears workList first and leaves its lines there.

// Reads KGroups.txt into GrpTable, every group without entries. A file of more than ten
// groups loads the first ten and then throws CapacityError.
void LoadGroups(Catalog &catalog, LineList &workList);
// Reads KApps.txt into AppPool; more than 200 lines load the first 200, then CapacityError.
void LoadApps(Catalog &catalog, LineList &workList);
// Writes the first rows pool rows (those the user sees) to KApps.txt as Id;Name.
void SaveApps(const Catalog &catalog, LineList &workList, int32_t rows);
