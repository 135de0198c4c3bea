#pragma once

#include <QString>
#include <QStringList>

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

// The question a close asks when work would be lost: the groups, or the top section's Id
// typed, differ from what the last build wrote, or the pool from what was last loaded or
// saved. Empty when none does.
inline QString closeQuestion(bool groups, bool pool, bool topId = false)
{
    QStringList lost;
    if (groups)
        lost << QStringLiteral(
            "– приложения в группах: они не записаны в UserMenuTree.txt кнопкой «Собрать»");
    if (topId)
        lost << QStringLiteral(
            "– Имя Надсекции: оно не записано в UserMenuTree.txt кнопкой «Собрать»");
    if (pool)
        lost << QStringLiteral(
            "– изменения списка приложений: они не сохранены в KApps.txt кнопкой «< Сохранить»");
    if (lost.isEmpty())
        return {};
    return QStringLiteral("При закрытии пропадут:\n") + lost.join(QStringLiteral(";\n")) +
           QLatin1Char('.');
}
// The question before a reload of KApps.txt would lose the pool's changes.
inline const QString ReloadQuestion =
    QStringLiteral("При загрузке KApps.txt пропадут:\n– изменения списка приложений: они не "
                   "сохранены в KApps.txt кнопкой «< Сохранить».");
// The question's buttons: save and go on, go on without saving (close, or replace the pool
// by the file's), and stay.
inline const QString SaveButton = QStringLiteral("Сохранить");
inline const QString CloseButton = QStringLiteral("Не сохранять");
inline const QString ReplaceButtonOnReload = QStringLiteral("Заменить");
inline const QString CancelButton = QStringLiteral("Отмена");
// The second line of a save's error message: its cause.
inline const QString CauseReadOnlyMedium = QStringLiteral("Носитель доступен только для чтения.");
inline const QString CauseDiskFull = QStringLiteral("На диске не хватает места.");
inline const QString CauseDiskFailed =
    QStringLiteral("Ошибка ввода-вывода: носитель неисправен или отключён.");
inline const QString CauseNoPermission =
    QStringLiteral("Нет прав на запись в этот файл или в его папку.");
inline const QString CauseInUse = QStringLiteral("Файл занят другой программой.");
inline const QString CauseSavedElsewhere =
    QStringLiteral("Этот файл сейчас сохраняет другое окно.");
inline const QString CauseCopyLeft =
    QStringLiteral("Рядом лежит копия прежнего текста (.zarimbo-earlier) от прерванного "
                   "сохранения: верните её текст в файл или удалите её.");
inline const QString CauseCopyOfOtherUser =
    QStringLiteral("Рядом лежит копия .zarimbo-earlier, которую оставил другой пользователь.");
inline const QString CauseLinkRefused =
    QStringLiteral("Ссылку в общей папке оставил другой пользователь: по ней запись запрещена.");
inline const QString CauseUnsafeLinkAsRoot =
    QStringLiteral("Путь ведёт через ссылку или папку обычного пользователя к чужим файлам: "
                   "от имени администратора запись по нему запрещена.");
inline const QString CauseOthersFileShared =
    QStringLiteral("Файл в общей папке принадлежит другому пользователю.");
inline const QString CauseNotRegularFile =
    QStringLiteral("Под этим именем не обычный файл, а папка, канал или устройство.");
inline const QString CauseMissingFolder = QStringLiteral("Папки на этом пути нет.");
inline const QString CauseLinkLoop = QStringLiteral("Ссылки на этом пути ведут по кругу.");
inline const QString CauseRenameRefused =
    QStringLiteral("Система не даёт заменить файл: он смонтирован или занят.");
inline const QString CauseChangedSinceRead =
    QStringLiteral("Файл изменила другая программа после того, как он был прочитан.");

// A save's error message of two lines: the first as it always was, then the cause.
inline QString withCause(const QString &firstLine, const QString &cause)
{
    return firstLine + QStringLiteral(".\n") + cause;
}

// The second line of an error that a read of a file or an import gives: why the file could
// not be read, or where in it the import stopped, and what was wrong there.
inline const QString CauseNoFile = QStringLiteral("Файла с таким именем нет.");
inline const QString CauseNoReadPermission = QStringLiteral("Нет прав на чтение этого файла.");
inline const QString CauseNoName = QStringLiteral("Имя файла не введено.");
// A read that failed part-way, before its cause.
inline QString readCut(const QString &cause)
{
    return QStringLiteral("Файл прочитан не целиком. ") + cause;
}
// "Cannot open file NAME" and its cause; the first line ends in "." as the box alone would
// end it: not after a sign at or below ".".
inline QString cannotOpen(const QString &name, const QString &cause)
{
    const QString first = QStringLiteral("Cannot open file ") + name;
    const bool dot = !first.isEmpty() && first.back().unicode() > u'.';
    return first + (dot ? QStringLiteral(".\n") : QStringLiteral("\n")) + cause;
}
// Where an import stopped: the line of an empty line inside the section that begins at
// sectionLine; the line of a section that has no name line before the end of the file; the
// line of the first section that a full pool did not take.
inline QString emptyLineAt(const QString &file, int line, int sectionLine)
{
    return QStringLiteral("Файл «%1», строка %2: пустая строка внутри раздела из строки %3, "
                          "раньше строки с его именем (Name = …).")
        .arg(file)
        .arg(line)
        .arg(sectionLine);
}
inline QString noNameLineAt(const QString &file, int sectionLine)
{
    return QStringLiteral("Файл «%1», строка %2: у раздела этой строки до конца файла нет "
                          "строки с его именем (Name = …).")
        .arg(file)
        .arg(sectionLine);
}
inline QString notImportedFrom(const QString &file, int line)
{
    return QStringLiteral("Файл «%1», строка %2: раздел этой строки и следующие не импортированы.")
        .arg(file)
        .arg(line);
}
inline QString rangeError(const QString &file, int line, int sectionLine)
{
    return QStringLiteral("Range check error.\n") + emptyLineAt(file, line, sectionLine);
}
inline QString listIndexError(int lines, const QString &file, int sectionLine)
{
    // ")" ends the first line: the box adds no "." after it.
    return QStringLiteral("List index out of bounds (%1)\n").arg(lines) +
           noNameLineAt(file, sectionLine);
}
inline QString poolFullAt(const QString &file, int line)
{
    return PoolFull + u'\n' + notImportedFrom(file, line);
}

// The boxes a start shows after a save of the file was cut short.
inline QString recoveredBox(const QString &file)
{
    return QStringLiteral("Сохранение файла %1 было прервано. Прежний текст файла восстановлен "
                          "из копии %1.zarimbo-earlier.")
        .arg(file);
}
inline QString recoveryKeptBox(const QString &file, const QString &cause)
{
    return QStringLiteral("Сохранение файла %1 было прервано, и вернуть прежний текст в файл не "
                          "удалось: он лежит в %1.zarimbo-earlier. Пока эта копия лежит рядом, "
                          "файл не сохраняется.\n")
               .arg(file) +
           cause;
}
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
inline QString notChecked(const QString &file)
{
    return QStringLiteral("Файл %1 не удалось проверить перед сохранением: изменила ли его другая "
                          "программа, неизвестно.")
        .arg(file);
}
inline QString notReadAtStart(const QString &file)
{
    return QStringLiteral("Файл %1 не удалось прочитать при запуске: его текст не был прочитан и "
                          "будет потерян.")
        .arg(file);
}
inline const QString RestNotKept =
    QStringLiteral("Записи файла, которые не были загружены, не сохранятся.");
inline const QString ReplaceFile = QStringLiteral("Заменить файл?");
inline const QString ReplaceButton = QStringLiteral("Заменить");

// The top section's Id that UberSection holds when the window opens.
inline const char DefaultTopId[] = "2a58c0d6-05c6-45aa-8938-63059d41a4e9";

// The Windows-1251 byte of a character, '?' where the code page has none. Written apart
// from the program's own table: it knows the Russian letters, Ё, ё, №, « » and …, which is
// all the texts above and the tests' typing need.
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
    if (u == 0xAB)
        return '\xAB';
    if (u == 0xBB)
        return '\xBB';
    if (u == 0x2026)
        return '\x85';
    return '?';
}

inline std::string cp1251Of(const QString &text)
{
    std::string bytes;
    for (const QChar c : text)
        bytes += cp1251Of(c);
    return bytes;
}

// A save's error message as the program's code carries it: Windows-1251 bytes.
inline QByteArray messageBytes(const QString &firstLine, const QString &cause)
{
    return QByteArray::fromStdString(cp1251Of(withCause(firstLine, cause)));
}

// The outcome of a read of the file name that failed for cause, as outcomeOf() gives it.
inline QByteArray openFailure(const QString &name, const QString &cause)
{
    return "EFOpenError: " + QByteArray::fromStdString(cp1251Of(cannotOpen(name, cause)));
}
