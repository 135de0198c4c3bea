#include "files/Registry.h"

#include "files/LineList.h"
#include "files/LineReader.h"
#include "files/SaveCauses.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include <sys/stat.h>

namespace {

// The fields of a registry, by 1-based character position:
//   section header  "[" (1), the Id (IdStart, 2, to 37: IdLength characters), then "]" and
//                   whatever else, never read;
//   name line       "N" (1), as "Name = ", then the Name from character 8 to the line's end.
// Of every other line only the first character is looked at, and between a header and its
// name line the first 7.
constexpr int32_t IdStart = 2;
constexpr size_t HeaderLength = IdStart + IdLength - 1; // "[" and the Id
constexpr int32_t NameStart = 8;
constexpr size_t NameLinePrefix = NameStart - 1; // "Name = ", or any 7 characters

std::u16string toU16(int64_t number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// The second line of an import's error: the file, the line, and what is wrong there.
InFile atLine(const std::string &fileName, int64_t line, const std::u16string &what)
{
    return {toCp1251(u"Файл «"), fileName, toCp1251(u"», строка " + toU16(line) + u": " + what)};
}

bool existsAndIsNoDirectory(const std::string &fileName)
{
    struct stat info
    {};
    return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

bool ImportRegistry(Catalog &catalog, const std::string &fileName)
{
    if (!existsAndIsNoDirectory(fileName))
        return false;

    // The file is read front to back. Between sections only the lines that begin with "["
    // are looked at; of those only their first characters are kept, and of a name line the
    // Name.
    LineReader reader(fileName);
    Text line;
    while (reader.SkipToLineStartingWith('[')) {
        reader.ReadLine(line, HeaderLength);
        if (line == "[AutoRun]")
            continue;
        // The pool holds MaxPoolApps applications: an import that would add one more
        // stops there, keeping those it added before.
        static_assert(MaxPoolApps == 200, "the message below names the capacity");
        const uint64_t header = reader.LineOffset();
        if (catalog.PoolCount == MaxPoolApps)
            throw CapacityError(
                toCp1251(u"В списке не может быть больше 200 приложений: импорт остановлен."),
                atLine(fileName, reader.LineNumberAt(header),
                       u"раздел этой строки и следующие не импортированы."));
        Text id = SubText(line, IdStart, IdLength);

        // Everything up to the name line is passed over, other headers included. An empty
        // line there, or the end of the file, makes the registry unreadable; the end of the
        // file is reported as the index of the line that is not there: the file's number of
        // lines, counted only then. The second line of either names the line to look at.
        do {
            if (!reader.ReadLine(line, NameLinePrefix)) {
                const int64_t lines = reader.CountLines();
                throw EStringListError(
                    lines, atLine(fileName, reader.LineNumberAt(header),
                                  u"у раздела этой строки до конца файла нет строки с его "
                                  u"именем (Name = …)."));
            }
            if (line.empty()) {
                const uint64_t empty = reader.LineOffset();
                const int64_t sectionLine = reader.LineNumberAt(header);
                throw ERangeError(atLine(fileName, reader.LineNumberAt(empty),
                                         u"пустая строка внутри раздела из строки " +
                                             toU16(sectionLine) +
                                             u", раньше строки с его именем (Name = …)."));
            }
        } while (line[0] != 'N'); // the name line

        AppItem &app = catalog.AppPool[catalog.PoolCount];
        app.Id = std::move(id);
        reader.ReadRest(app.Name);
        ++catalog.PoolCount;
    }
    return true;
}

EFOpenError NothingToImport(const std::string &fileName)
{
    return EFOpenError(fileName, NoFileCauseText(fileName));
}
