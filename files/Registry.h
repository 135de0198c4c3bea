#pragma once

#include "catalog/Catalog.h"
#include "text/Errors.h"

#include <string>

// Appends every application section of a device registry file to the pool, in file order.
// A section starts at a line beginning with "[" (but "[AutoRun]") whose characters 2 to 37
// are the Id; its Name is characters 8 on of the first later line beginning with "N".
//
// Gives false, and does nothing, when fileName names no existing file or a directory.
// A malformed file throws ERangeError (an empty line inside a section) or EStringListError
// (a section without a name line); a full pool throws CapacityError. The second line of each
// names the file and the line to look at (the empty line; the section's header). Entries read
// before the failure stay in the pool. The file is read a piece at a time: a registry of any size
// costs only the entries it adds.
bool ImportRegistry(Catalog &catalog, const std::string &fileName);

// The error for a name that ImportRegistry found no file under: the first line names it, the
// second says why (none typed, no such file, a folder).
EFOpenError NothingToImport(const std::string &fileName);
