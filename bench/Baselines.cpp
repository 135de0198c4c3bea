/*
 * Provides the cheapest ways to move the bytes the measured code moves: reading a file through
 * read() in pieces of the line reader's size, the same with a byte-at-a-time digest, and writing a
 * string with a single write(). Both readers go through readEachPiece, which opens the file,
 * reuses one buffer for every read and hands each piece to a callback.
 */
#include "Baselines.h"

#include "Bench.h"
#include "files/LineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace bench {

namespace {

// Reads the file through read() into one buffer of the line reader's pieces' size, handing
// each piece to take.
template <typename Take> size_t readEachPiece(const std::filesystem::path &path, Take take)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + path.string());
    const std::unique_ptr<char[]> buffer(new char[LineReader::DefaultPieceSize]);
    size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), LineReader::DefaultPieceSize);
        if (got < 0)
            fail("cannot read " + path.string());
        // A read of zero bytes is the end of the file, so an empty file returns 0 without calling
        // take.
        if (got == 0)
            break;
        take(buffer.get(), static_cast<size_t>(got));
        total += static_cast<size_t>(got);
    }
    ::close(fd);
    return total;
}

} // namespace

size_t readInPieces(const std::filesystem::path &path)
{
    // The callback does nothing, so only the cost of read() itself is timed.
    return readEachPiece(path, [](const char *, size_t) {});
}

uint64_t readInPiecesByteWiseDigest(const std::filesystem::path &path)
{
    uint64_t value = 14695981039346656037ull;
    readEachPiece(path, [&](const char *bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // Each byte is taken unsigned so that bytes above 127 are not sign-extended before the
            // xor.
            value ^= static_cast<unsigned char>(bytes[i]);
            value *= 1099511628211ull;
        }
    });
    return value;
}

void writePlain(const char *fileName, const std::string &bytes)
{
    const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write counts as failure, and when open fails the write is never attempted.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail(std::string("cannot write ") + fileName);
    ::close(fd);
}

} // namespace bench
