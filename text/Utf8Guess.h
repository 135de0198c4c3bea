#pragma once

#include <string_view>

// Whether a catalog text looks like UTF-8 rather than Windows-1251: it begins with the UTF-8
// byte-order mark, or its bytes above 127 all form valid UTF-8 sequences, at least one does,
// and read as Windows-1251 they make no Russian word. A Windows-1251 word is letters from
// 0xC0 up; UTF-8 turns each Cyrillic letter into 0xD0 or 0xD1 (Р or С) and a byte from 0x80
// to 0xBF, of which only Ё and ё are letters, so its Windows-1251 reading never has three
// letters in a row of which one is another.
// A text cut short (the head of a longer file) may end inside a sequence.
bool LooksLikeUtf8(std::string_view text, bool cutShort = false);
