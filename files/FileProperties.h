#pragma once

#include <sys/stat.h>

// Gives the file open as fd all that the file earlierFd (whose stat is earlier) has besides
// its text: owner and group, extended attributes with the ACL among them, permission bits.
// False when any of it does not take.
bool GiveProperties(int fd, int earlierFd, const struct stat &earlier);

// Gives the recovery copy open as copyFd of the file fileFd (whose stat is file) the file's
// group and permission bits, and its ACL, so that those who may read the file may read the
// copy, and nobody else: never wider than the file's (its execute and set-ID bits never).
// The copy is the saver's, 0600, until then; what does not take leaves it narrower.
void GiveCopyAccess(int copyFd, int fileFd, const struct stat &file);
