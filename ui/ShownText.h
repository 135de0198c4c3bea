#pragma once

#include "text/Text.h"

#include <QString>

#include <cstddef>

// Texts are Windows-1251 bytes everywhere but on the screen: these convert a text to show it,
// and what the user typed to a text.
QString shownText(const Text &text);
Text typedText(const QString &text);

// However long a name is, a row or a label lays out only as much of it as it can show: a
// thousand characters fill the widest control many times over, while laying out megabytes
// takes seconds at every repaint. The catalog keeps every name whole.
constexpr size_t ShownLength = 1000;
