/*
 * Converts texts from Windows-1251 to QString and back, through UTF-16.
 */
#include "ui/ShownText.h"

#include "text/Cp1251.h"

QString shownText(const Text &text)
{
    return QString::fromStdU16String(fromCp1251(text));
}

Text typedText(const QString &text)
{
    return toCp1251(text.toStdU16String());
}
