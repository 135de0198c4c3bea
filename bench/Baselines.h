#pragma once

// The cheapest way to do what the measured code does: what any program pays for it.

#include <filesystem>
#include <string>

namespace bench {

// Reads a file through read() into one buffer of the size of the line reader's pieces,
// over and over; gives the bytes read.
size_t readInPieces(const std::filesystem::path &path);

// Puts bytes in a file: open, write, close.
void writePlain(const char *fileName, const std::string &bytes);

} // namespace bench
