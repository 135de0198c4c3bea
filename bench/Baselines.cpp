#include "Baselines.h"

#include "Bench.h"
#include "files/LineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace bench {

size_t readInPieces(const std::filesystem::path &path)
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
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    ::close(fd);
    return total;
}

void writePlain(const char *fileName, const std::string &bytes)
{
    const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail(std::string("cannot write ") + fileName);
    ::close(fd);
}

} // namespace bench
