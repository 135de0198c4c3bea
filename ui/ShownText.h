#pragma once

#include "text/Text.h"

#include <QString>

// Texts are Windows-1251 bytes everywhere but on the screen: these convert a text to show it,
// and what the user typed to a text.
QString shownText(const Text &text);
Text typedText(const QString &text);
