#pragma once

#include "text/Errors.h"
#include "text/Text.h"

#include <QString>

// The program's name: the caption of both boxes and the name the desktop lists.
inline const QString ProgramTitle = QStringLiteral("Zarimbo");

// The error box: the message, with a "." added unless it ends in one or in a sign below it.
void ShowErrorBox(const Text &message);
// The same for an error, whose file name is shown as the user typed it.
void ShowErrorBox(const Error &error);
// The same with the information icon, for a notice that is no failure: records past a
// table's capacity.
void ShowNoticeBox(const Error &notice);
// The plain message box: the text and one OK button, which Enter and Esc both press.
void ShowMessage(const QString &text);
