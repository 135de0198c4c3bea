#pragma once

namespace bench {

// While true, an open of an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, so that a save
// writes its new file under a name of its own, as where the file system has no unnamed files.
extern bool refuseUnnamedFiles;

} // namespace bench
