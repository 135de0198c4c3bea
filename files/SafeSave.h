#pragma once

#include <string>
#include <string_view>

// Replaces the file fileName by content, whole: the new text goes into a file beside the
// target, reaches the disk, and only then takes the target's name, so that a failure at
// any step leaves the earlier file byte for byte. A symbolic link is followed to the file it
// names, which is replaced and may be new. The new file keeps the earlier file's permission
// bits, and its owner and group where the saving user may give them (as root); a new file
// gets those of the umask.
//
// Throws EFCreateError when the file may not be replaced: something that is no regular file
// stands in its place (a directory, a FIFO, a device), the user may not write it, its folder
// takes no new file, links lead round in a loop, or the system refuses the rename. Throws
// EWriteError when the text did not reach the disk whole.
void SafeSave(const std::string &fileName, std::string_view content);
