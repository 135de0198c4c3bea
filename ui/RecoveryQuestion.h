#pragma once

#include "files/Recovery.h"

// The question a start asks about a recovery copy it may not restore by itself: "Вернуть
// прежний текст" (the copy's text goes into the file), "Оставить файл" (the file stays, the
// copy is kept aside under a name that says when it was made) or "Отмена", the default and
// the Esc button, which changes nothing. The file layer is given it as AskAboutCopy.
CopyAnswer AskAboutRecoveryCopy(const CopyQuestion &question);
