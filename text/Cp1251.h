#pragma once

#include <string>
#include <string_view>

// Every text the program reads, writes or shows is Windows-1251. These two convert at the
// edges only: the window decodes to show a text, and encodes what the user typed.

// Characters that Windows-1251 cannot hold become '?', one for each character: a surrogate
// pair is one character.
std::string toCp1251(std::u16string_view text);
// 0x98 has no character in Windows-1251 and decodes to U+FFFD.
std::u16string fromCp1251(std::string_view bytes);
// Whether Windows-1251 has the character: false for either half of a surrogate pair.
bool inCp1251(char16_t c);
