#include "text/Utf8Guess.h"

#include <cstddef>

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at text[at], or 0 for none.
size_t sequenceAt(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
        if (!isContinuation(byte(at + i)))
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    const unsigned char second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// A Russian letter in Windows-1251: А to я, Ё, ё.
bool isRussianLetter(unsigned char byte)
{
    return byte >= 0xC0 || byte == 0xA8 || byte == 0xB8;
}

// What the letters of a UTF-8 text read as in Windows-1251 besides a real word's: Р, С (the
// lead bytes of Cyrillic) and Ё, ё (continuation bytes).
bool isUtf8Residue(unsigned char byte)
{
    return byte == 0xD0 || byte == 0xD1 || byte == 0xA8 || byte == 0xB8;
}

bool makesRussianWord(std::string_view text)
{
    size_t run = 0;
    bool other = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isRussianLetter(byte)) {
            run = 0;
            other = false;
            continue;
        }
        ++run;
        other = other || !isUtf8Residue(byte);
        if (run >= 3 && other)
            return true;
    }
    return false;
}

} // namespace

bool LooksLikeUtf8(std::string_view text, bool cutShort)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        return true;
    bool multiByte = false;
    for (size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const size_t length = sequenceAt(text, at);
        if (length == 0 && cutShort && text.size() - at < 4)
            break;
        if (length == 0)
            return false;
        multiByte = true;
        at += length;
    }
    return multiByte && !makesRussianWord(text);
}
