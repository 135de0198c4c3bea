#pragma once

#include "files/Descriptors.h"
#include "files/SaveCauses.h"

#include <string>

// The folder that holds the file a save must replace, opened, and the file's name in it,
// which need not exist yet; shown is the folder as the user may read it, "" for the working
// folder.
struct SavePlace
{
    Fd folder;
    std::string name;
    std::string shown;
    SaveCause refused = SaveCause::Unknown; // why, when the walk gave false
};

// Walks the path one part at a time, following each symbolic link itself, so that every
// link and folder on the way meets the rules a save applies (see SavePath.cpp). Gives false,
// with place.refused set, when the path leads nowhere a file could be saved.
bool LocateForSave(const std::string &path, SavePlace &place);

// Opens the file at path for reading (flags are added to O_RDONLY). As root, the path is
// walked as a save walks it, so that a load never passes from an ordinary user's link or
// folder to what another user owns (and shows its lines); not open, with errno EACCES, where
// that refuses. Other users' own rights guard the rest: their opens follow the path as the
// system does.
Fd OpenToRead(const std::string &path, int flags);
