#include "UnnamedFiles.h"

#include "InterposedCalls.h"

#include <cerrno>

// The bench's own openat, in front of the C library's, for the library's calls too: while
// asked, it refuses unnamed files as a file system without them does.

namespace bench {
bool refuseUnnamedFiles = false;
}

namespace {

bool neverFails()
{
    return false;
}

NEXT(openat, int (*)(int, const char *, int, ...))
NEXT(openat64, int (*)(int, const char *, int, ...))

} // namespace

INTERPOSED_OPENAT(openat, bench::refuseUnnamedFiles, neverFails)
INTERPOSED_OPENAT(openat64, bench::refuseUnnamedFiles, neverFails)
