#pragma once

#include <QString>

#include <string>

// The texts the program shows, written out by hand here and nowhere else, so that a test
// compares with what the user should read and not with what the program happens to say.

inline const QString GroupFull = QStringLiteral("В группе не может быть больше 100 приложений.");
inline const QString PoolFull =
    QStringLiteral("В списке не может быть больше 200 приложений: импорт остановлен.");
inline const QString TooManyGroups =
    QStringLiteral("В файле KGroups.txt больше 10 групп: загружены первые 10.");
inline const QString TooManyApps =
    QStringLiteral("В файле KApps.txt больше 200 приложений: загружены первые 200.");
inline const QString Reminder = QStringLiteral("Не забудь пересохранить в Unix формате!");

// The question before a save replaces a file, a line for each reason, then the question.
inline QString changedSince(const QString &file)
{
    return QStringLiteral("Файл %1 изменила другая программа или другое окно после того, как "
                          "Zarimbo его прочитал или сохранил.")
        .arg(file);
}
inline QString notReadWhole(const QString &file)
{
    return QStringLiteral("Файл %1 не удалось прочитать целиком: остаток файла будет потерян.")
        .arg(file);
}
inline const QString RestNotKept =
    QStringLiteral("Записи файла, которые не были загружены, не сохранятся.");
inline const QString ReplaceFile = QStringLiteral("Заменить файл?");
inline const QString ReplaceButton = QStringLiteral("Заменить");
inline const QString CancelButton = QStringLiteral("Отмена");

// The top section's Id that UberSection holds when the window opens.
inline const char DefaultTopId[] = "2a58c0d6-05c6-45aa-8938-63059d41a4e9";

// The Windows-1251 byte of a character, '?' where the code page has none. Written apart
// from the program's own table: it knows the Russian letters, Ё, ё and №, which is all the
// texts above and the tests' typing need.
inline char cp1251Of(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return char(u);
    if (u >= 0x410 && u <= 0x44F)
        return char(0xC0 + (u - 0x410));
    if (u == 0x401)
        return '\xA8';
    if (u == 0x451)
        return '\xB8';
    if (u == 0x2116)
        return '\xB9';
    return '?';
}

inline std::string cp1251Of(const QString &text)
{
    std::string bytes;
    for (const QChar c : text)
        bytes += cp1251Of(c);
    return bytes;
}
