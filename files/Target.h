#pragma once

#include "files/Descriptors.h"
#include "files/SaveCauses.h"
#include "files/SaveFolder.h"

#include <sys/stat.h>

#include <string>

// The file a save replaces, as the path leads to it under the rules for links (SavePath):
// nothing yet, or a regular file the user may write, open for reading and writing.
//
// Invariants: once open, what is checked is what is saved: the file is read, locked and
// written through the one descriptor; `earlier` is its stat as opened. Something that is no
// regular file under the name (a folder, a FIFO, a device) is never opened.
struct Target
{
    bool exists = false;
    Fd file;
    struct stat earlier
    {};

    // Finds what stands under name in folder; false, with the cause in refused, where the
    // save must not go on.
    bool open(const Folder &folder, const std::string &name, SaveCause &refused);
    // A new file can be all the earlier one is only where it has no other name and the user
    // may give it the earlier owner.
    bool mayReplace() const;
};

// The kernel's rule for sticky folders that all may write (protected_regular, as /tmp): an
// existing regular file there is written only by its owner or by the folder's owner, so that
// a file another user planted under the name does not take this user's text. Applied here
// whatever the system is set to.
bool PlantedInSharedFolder(int folder, const struct stat &file);
