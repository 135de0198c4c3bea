#pragma once

#include <string>

// Whether the catalog file of that name looks like UTF-8 text, judged by its first 64 KiB;
// false for a file that cannot be read.
bool FileLooksLikeUtf8(const std::string &fileName);
