#pragma once

#include <sys/stat.h>

// Gives the file open as fd all that the file earlierFd (whose stat is earlier) has besides
// its text: owner and group, extended attributes with the ACL among them, permission bits.
// False when any of it does not take.
bool GiveProperties(int fd, int earlierFd, const struct stat &earlier);
