#include "files/EncodingGuess.h"

#include "text/Utf8Guess.h"

#include <filesystem>
#include <fstream>
#include <system_error>

bool FileLooksLikeUtf8(const std::string &fileName)
{
    // The head tells: a catalog's own records come first, and a long file is not read twice.
    constexpr std::streamsize HeadSize = 64 * 1024;
    // A FIFO or a device would block or consume what it gives: only a file is read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        return false;
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    std::string head(size_t(HeadSize), '\0');
    file.read(head.data(), HeadSize);
    head.resize(size_t(file.gcount()));
    const bool cutShort = file.gcount() == HeadSize && file.peek() != std::char_traits<char>::eof();
    return LooksLikeUtf8(head, cutShort);
}
