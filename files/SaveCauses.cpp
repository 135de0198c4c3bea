#include "files/SaveCauses.h"

#include "text/Cp1251.h"

#include <cerrno>

SaveCause CauseOfErrno(int error)
{
    switch (error) {
    case EROFS:
        return SaveCause::ReadOnlyMedium;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return SaveCause::DiskFull;
    case EIO:
    case ENXIO:
    case ENODEV:
        return SaveCause::DiskFailed;
    case EACCES:
    case EPERM:
        return SaveCause::NoPermission;
    case EWOULDBLOCK:
        return SaveCause::InUse;
    case ENOENT:
    case ENOTDIR:
        return SaveCause::MissingFolder;
    case ELOOP:
        return SaveCause::LinkLoop;
    case EISDIR:
        return SaveCause::NotRegularFile;
    case EBUSY:
    case EXDEV:
        return SaveCause::RenameRefused;
    default:
        return SaveCause::Unknown;
    }
}

std::string CauseText(SaveCause cause)
{
    const char16_t *text = u"";
    switch (cause) {
    case SaveCause::Unknown:
        break;
    case SaveCause::ReadOnlyMedium:
        text = u"Носитель доступен только для чтения.";
        break;
    case SaveCause::DiskFull:
        text = u"На диске не хватает места.";
        break;
    case SaveCause::DiskFailed:
        text = u"Ошибка ввода-вывода: носитель неисправен или отключён.";
        break;
    case SaveCause::NoPermission:
        text = u"Нет прав на запись в этот файл или в его папку.";
        break;
    case SaveCause::InUse:
        text = u"Файл занят другой программой.";
        break;
    case SaveCause::SavedElsewhere:
        text = u"Этот файл сейчас сохраняет другое окно.";
        break;
    case SaveCause::CopyLeft:
        text = u"Рядом лежит копия прежнего текста (.zarimbo-earlier) от прерванного "
               u"сохранения: верните её текст в файл или удалите её.";
        break;
    case SaveCause::CopyOfOtherUser:
        text = u"Рядом лежит копия .zarimbo-earlier, которую оставил другой пользователь.";
        break;
    case SaveCause::LinkRefused:
        text = u"Ссылку в общей папке оставил другой пользователь: по ней запись запрещена.";
        break;
    case SaveCause::UnsafeLinkAsRoot:
        text = u"Путь ведёт через ссылку или папку обычного пользователя к чужим файлам: "
               u"от имени администратора запись по нему запрещена.";
        break;
    case SaveCause::OthersFileShared:
        text = u"Файл в общей папке принадлежит другому пользователю.";
        break;
    case SaveCause::NotRegularFile:
        text = u"Под этим именем не обычный файл, а папка, канал или устройство.";
        break;
    case SaveCause::MissingFolder:
        text = u"Папки на этом пути нет.";
        break;
    case SaveCause::LinkLoop:
        text = u"Ссылки на этом пути ведут по кругу.";
        break;
    case SaveCause::RenameRefused:
        text = u"Система не даёт заменить файл: он смонтирован или занят.";
        break;
    case SaveCause::ChangedSinceRead:
        text = u"Файл изменила другая программа после того, как он был прочитан.";
        break;
    }
    return toCp1251(text);
}
