#pragma once

#include "catalog/Catalog.h"
#include "text/Errors.h"

#include <QString>

#include <exception>

// The program's name: the caption of both boxes and the name the desktop lists.
inline const QString ProgramTitle = QStringLiteral("Zarimbo");

// Texts are Windows-1251 bytes everywhere but on the screen.
QString shownText(const Text &text);
Text typedText(const QString &text);

// The error box: the message, with a "." added unless it ends in one or in a sign below it.
void ShowErrorBox(const Text &message);
// The same for an error, whose file name is shown as the user typed it.
void ShowErrorBox(const Error &error);
// The plain message box: the text and one OK button, which Enter and Esc both press.
void ShowMessage(const QString &text);

// Runs one step of a handler. An error it throws is shown in the error box and goes no
// further: no exception may leave a Qt slot. Gives false when the step failed.
template <typename Step> bool runGuarded(Step &&step)
{
    try {
        step();
        return true;
    } catch (const Error &error) {
        ShowErrorBox(error);
    } catch (const std::exception &error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox("Unknown error");
    }
    return false;
}
