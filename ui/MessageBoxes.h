#pragma once

#include "files/FileSession.h"
#include "files/SafeSave.h"
#include "text/Errors.h"
#include "text/Text.h"

#include <QString>
#include <QStringList>

#include <string>

class QMessageBox;

// The program's name: the caption of both boxes and the name the desktop lists.
inline const QString ProgramTitle = QStringLiteral("Zarimbo");

// The error box: the message, with a "." added unless it ends in one or in a sign below it.
void ShowErrorBox(const Text &message);
// The same for an error, whose file name is shown as the user typed it.
void ShowErrorBox(const Error &error);
// The question before a save replaces fileName though it changed since this window last saw
// it, was not read whole, or the check cannot tell (it could not look, or the file was never
// read: then the cause is on a line of its own), as check found: "Заменить" or "Отмена",
// which is the default and the Esc button. Gives true for "Заменить".
bool AskBeforeReplacing(const std::string &fileName, const SaveCheck &check);
// The same box for a question of the given text, ending in "Заменить файл?".
bool AskReplaceOrCancel(const QString &text);
// The same with the information icon, for a notice that is no failure: records past a
// table's capacity.
void ShowNoticeBox(const Error &notice);
// The plain message box: the text and one OK button, which Enter and Esc both press.
void ShowMessage(const QString &text);

// Tells what a start found of a cut-short save of fileName: that the earlier text is back in
// the file, or where it is kept and that the file is not saved while it is. Nothing when
// there was nothing to find.
void ShowRecovery(const char *fileName, const Recovery &recovery);

// Tells once that catalog files look like UTF-8 text, which the program reads and writes as
// Windows-1251; nothing for no files.
void ShowUtf8Notice(const QStringList &fileNames);

// Shows a question until it is answered: a mouse button held on a control is let go first,
// and the window that was active before is active again afterwards.
void AskModally(QMessageBox &box);
