#pragma once

#include "catalog/Catalog.h"
#include "files/LineList.h"

inline const char MenuTreeFileName[] = "UserMenuTree.txt";

// Writes UserMenuTree.txt: a top section [topId] listing every group's Id, then one section
// per group listing its entries' Ids, each Id followed by ";". Names are never written.
// Clears workList first and leaves the lines there. Throws EFCreateError or EWriteError.
void WriteMenuTree(const Catalog &catalog, LineList &workList, const Text &topId);
