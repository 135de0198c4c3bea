#pragma once

// The cheapest way to do what the measured code does: what any program pays for it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// Reads a file through read() into one buffer of the size of the line reader's pieces,
// over and over; gives the bytes read.
size_t readInPieces(const std::filesystem::path &path);

// The same, with the digest the file session kept before it was taken a word at a time:
// 64-bit FNV-1a, a byte at a time. Gives the digest.
uint64_t readInPiecesByteWiseDigest(const std::filesystem::path &path);

// Puts bytes in a file: open, write, close.
void writePlain(const char *fileName, const std::string &bytes);

} // namespace bench
