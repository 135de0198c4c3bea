#pragma once

#include "catalog/Catalog.h"
#include "files/LineList.h"
#include "files/SeenFiles.h"

inline const char MenuTreeFileName[] = "UserMenuTree.txt";

// Whether UserMenuTree.txt changed since this run last wrote (or read) it: MenuTreeFile,
// which every write sets and a reader of the file sets too (CheckBeforeSave).
SaveCheck CheckMenuTreeSave(const Catalog &catalog);
// Writes UserMenuTree.txt: a top section [topId] listing every group's Id, then one section
// per group listing its entries' Ids, each Id followed by ";". Names are never written.
// Clears workList first and leaves the lines there. Throws EFCreateError or EWriteError, and
// EFCreateError too where the file changed since it was seen, unless ifChanged says to
// replace it. MenuTreeFile learns what the write left, also when it failed.
void WriteMenuTree(Catalog &catalog, LineList &workList, const Text &topId,
                   IfChanged ifChanged = IfChanged::Refuse);
