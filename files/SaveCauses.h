#pragma once

#include <string>

// Why a save was refused or failed: the second line of its message, in words the user can
// act on. One cause may stand behind several system errors.
enum class SaveCause {
    Unknown,
    ReadOnlyMedium,
    DiskFull,
    DiskFailed,
    NoPermission,
    InUse,            // another program holds the file locked
    SavedElsewhere,   // another save of the file is running (another window)
    CopyLeft,         // a recovery copy of a save cut short stands beside the file
    CopyOfOtherUser,  // a recovery copy that another user left stands beside the file
    LinkRefused,      // a link another user planted in a sticky folder that all may write
    UnsafeLinkAsRoot, // root's path through an ordinary user's link or folder to others' files
    OthersFileShared, // another user's file in a sticky folder that all may write
    NotRegularFile,
    MissingFolder,
    LinkLoop,
    RenameRefused,
    ChangedSinceRead,
    // What stands under the recovery copy's name, and its second name too, where a save in
    // place would make its copy: no copy of a save at all.
    CopyNameIsLink,
    CopyNameIsFifo,
    CopyNameIsFolder,
    CopyNameIsDevice, // or a socket
    CopyNamePlanted,  // another user's file in a sticky folder that all may write
};

// The cause of a system call's failure from its errno.
SaveCause CauseOfErrno(int error);

// The cause's line, in Windows-1251; empty for Unknown.
std::string CauseText(SaveCause cause);

// Why a file could not be read or looked at, from the errno of the call that failed: the
// second line of a read's error, and a line of the question before a save.
std::string ReadCauseText(int error);
// The same for a name that names nothing to read: none typed, no such file, or no regular
// file (a folder, a FIFO, a device).
std::string NoFileCauseText(const std::string &fileName);
