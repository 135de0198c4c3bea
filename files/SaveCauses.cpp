/*
 * Turns a failed system call's errno into a SaveCause through the ErrnoCauses table, and a
 * SaveCause into the line the user reads through CauseTexts, converted to Windows-1251. Both
 * lookups scan their table in order and return the first match. A value with no row gives Unknown
 * or an empty line. ReadCauseText and NoFileCauseText build on these for reads and names: they put
 * their own lines for permission and missing-file errors ahead of the save wording, and fall back
 * to a generic line where no cause has text.
 */
#include "files/SaveCauses.h"

#include "text/Cp1251.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// The system's errors, each with the cause the user reads; any other is Unknown.
constexpr struct
{
    int error;
    SaveCause cause;
} ErrnoCauses[] = {
    {EROFS, SaveCause::ReadOnlyMedium}, {ENOSPC, SaveCause::DiskFull},
    {EDQUOT, SaveCause::DiskFull},      {EFBIG, SaveCause::DiskFull},
    {EIO, SaveCause::DiskFailed},       {ENXIO, SaveCause::DiskFailed},
    {ENODEV, SaveCause::DiskFailed},    {EACCES, SaveCause::NoPermission},
    {EPERM, SaveCause::NoPermission},   {EWOULDBLOCK, SaveCause::InUse},
    {ENOENT, SaveCause::MissingFolder}, {ENOTDIR, SaveCause::MissingFolder},
    {ELOOP, SaveCause::LinkLoop},       {EISDIR, SaveCause::NotRegularFile},
    {EBUSY, SaveCause::RenameRefused},  {EXDEV, SaveCause::RenameRefused},
};

// Each cause's line.
constexpr struct
{
    SaveCause cause;
    const char16_t *text;
} CauseTexts[] = {
    {SaveCause::ReadOnlyMedium, u"Носитель доступен только для чтения."},
    {SaveCause::DiskFull, u"На диске не хватает места."},
    {SaveCause::DiskFailed, u"Ошибка ввода-вывода: носитель неисправен или отключён."},
    {SaveCause::NoPermission, u"Нет прав на запись в этот файл или в его папку."},
    {SaveCause::InUse, u"Файл занят другой программой."},
    {SaveCause::SavedElsewhere, u"Этот файл сейчас сохраняет другое окно."},
    {SaveCause::CopyLeft, u"Рядом лежит копия прежнего текста (.zarimbo-earlier) от прерванного "
                          u"сохранения: верните её текст в файл или удалите её."},
    {SaveCause::CopyOfOtherUser,
     u"Рядом лежит копия .zarimbo-earlier, которую оставил другой пользователь."},
    {SaveCause::LinkRefused,
     u"Ссылку в общей папке оставил другой пользователь: по ней запись запрещена."},
    {SaveCause::UnsafeLinkAsRoot, u"Путь ведёт через ссылку или папку обычного пользователя к "
                                  u"чужим файлам: от имени администратора запись по нему "
                                  u"запрещена."},
    {SaveCause::OthersFileShared, u"Файл в общей папке принадлежит другому пользователю."},
    {SaveCause::NotRegularFile, u"Под этим именем не обычный файл, а папка, канал или устройство."},
    {SaveCause::MissingFolder, u"Папки на этом пути нет."},
    {SaveCause::LinkLoop, u"Ссылки на этом пути ведут по кругу."},
    {SaveCause::RenameRefused, u"Система не даёт заменить файл: он смонтирован или занят."},
    {SaveCause::ChangedSinceRead,
     u"Файл изменила другая программа после того, как он был прочитан."},
    {SaveCause::CopyNameIsLink, u"Под именем копии прежнего текста (.zarimbo-earlier) стоит "
                                u"ссылка, и запасное имя для копии тоже занято."},
    {SaveCause::CopyNameIsFifo, u"Под именем копии прежнего текста (.zarimbo-earlier) стоит "
                                u"канал, и запасное имя для копии тоже занято."},
    {SaveCause::CopyNameIsFolder, u"Под именем копии прежнего текста (.zarimbo-earlier) стоит "
                                  u"папка, и запасное имя для копии тоже занято."},
    {SaveCause::CopyNameIsDevice, u"Под именем копии прежнего текста (.zarimbo-earlier) стоит "
                                  u"устройство или сокет, и запасное имя для копии тоже занято."},
    {SaveCause::CopyNamePlanted,
     u"Под именем копии прежнего текста (.zarimbo-earlier) лежит файл другого пользователя "
     u"общей папки, и запасное имя для копии тоже занято."},
};

} // namespace

SaveCause CauseOfErrno(int error)
{
    // A linear scan in which several errors may share one cause: ENOSPC, EDQUOT and EFBIG all give
    // DiskFull. An errno of 0 or any unlisted value matches no row and ends as Unknown.
    for (const auto &row : ErrnoCauses)
        if (row.error == error)
            return row.cause;
    return SaveCause::Unknown;
}

std::string CauseText(SaveCause cause)
{
    // A cause without a row, Unknown among them, falls through to the empty string, and
    // ReadCauseText tests for exactly that to pick its fallback line.
    for (const auto &row : CauseTexts)
        if (row.cause == cause)
            return toCp1251(row.text);
    return {};
}

std::string ReadCauseText(int error)
{
    // Checked before the table because the table's lines speak of saving. NoPermission's line is
    // about writing, and ENOENT would map to MissingFolder, whereas for a read it means the file
    // itself is not there.
    if (error == EACCES || error == EPERM)
        return toCp1251(u"Нет прав на чтение этого файла.");
    if (error == ENOENT)
        return toCp1251(u"Файла с таким именем нет.");
    const std::string cause = CauseText(CauseOfErrno(error));
    // Example: EINVAL has no row, so it gives Unknown, then CauseText gives an empty string, and
    // the generic "cause unknown" line is returned instead.
    return cause.empty() ? toCp1251(u"Причина неизвестна.") : cause;
}

std::string NoFileCauseText(const std::string &fileName)
{
    if (fileName.empty())
        return toCp1251(u"Имя файла не введено.");
    struct stat info
    {};
    // An empty name never reaches stat. Where stat fails, its errno explains the failure, so
    // ENOENT reads as "no such file". Where stat succeeds, the name exists yet was rejected, and
    // the NotRegularFile line is given.
    if (::stat(fileName.c_str(), &info) != 0)
        return ReadCauseText(errno);
    return CauseText(SaveCause::NotRegularFile);
}
