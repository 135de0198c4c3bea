#include "files/MenuTree.h"

#include "files/LineReader.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include <QScopeGuard>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

namespace {

Text sectionHeader(const Text &id)
{
    return '[' + id + ']';
}

const char ItemsPrefix[] = "Items = ";

} // namespace

bool MenuTreeLosses::any() const
{
    return GroupsLacking || SectionsUnlisted || EntriesOfThose || entriesPastFull() ||
           groupsAmbiguous() || TopAmbiguous || OrderDiffers || SkippedLines || NotAMenuTree ||
           TopIdChanged;
}

int64_t MenuTreeLosses::entriesPastFull() const
{
    int64_t count = 0;
    for (const int64_t past : PastFull)
        count += past;
    return count;
}

int64_t MenuTreeLosses::groupsAmbiguous() const
{
    return std::count_if(AmbiguousParts.begin(), AmbiguousParts.end(),
                         [](int64_t parts) { return parts > 0; });
}

SaveCheck CheckMenuTreeSave(const FileSession &session)
{
    return CheckBeforeSave(MenuTreeFileName, session.MenuTreeFile);
}

bool WriteMenuTree(const Catalog &catalog, FileSession &session, LineList &workList,
                   const Text &topId, const AskToReplace &askToReplace)
{
    workList.Clear();
    const SaveCheck check = CheckMenuTreeSave(session);
    if (check.ask() && !askToReplace(MenuTreeFileName, check))
        return false;
    workList.Add(sectionHeader(topId));
    Text groups = ItemsPrefix;
    for (int32_t g = 0; g < catalog.GrpCount; ++g)
        groups += catalog.GrpTable[g].Id + ';';
    workList.Add(std::move(groups));

    for (int32_t g = 0; g < catalog.GrpCount; ++g) {
        const GrpItem &group = catalog.GrpTable[g];
        workList.Add(sectionHeader(group.Id));
        Text entries = ItemsPrefix;
        for (int32_t j = 0; j < group.AppCount; ++j)
            entries += group.Apps[j].Id + ';';
        workList.Add(std::move(entries));
    }
    SaveChecked(MenuTreeFileName, workList.GetText(), check, session.MenuTreeFile);
    return true;
}

void WriteMenuTree(const Catalog &catalog, FileSession &session, LineList &workList,
                   const Text &topId, IfChanged ifChanged)
{
    WriteMenuTree(catalog, session, workList, topId, Answer(ifChanged));
}

namespace {

// A line of any length is named by its beginning.
Text quotedLine(std::string_view line)
{
    constexpr size_t Shown = ParsedMenuTree::StrayLineShown;
    Text quoted(line.substr(0, Shown));
    if (line.size() > Shown)
        quoted += '\x85'; // "…"
    return quoted;
}

Text notAMenuTreeMessage(const ParsedMenuTree &tree)
{
    return toCp1251(u"Файл UserMenuTree.txt не прочитан: строка ") +
           std::to_string(tree.StrayLineNumber) +
           toCp1251(tree.StrayLineIsList
                        ? u" — список «Items = » не после заголовка раздела:\n«"
                        : u" — не заголовок раздела «[…]» и не список «Items = »:\n«") +
           quotedLine(tree.StrayLine) + toCp1251(u"»\nГруппы оставлены пустыми.");
}

// How much of a menu tree found no place in the groups.
Text notPlacedMessage(const MenuTreeLosses &lost)
{
    static_assert(MaxGroupApps == 100, "the message below names the capacity");
    std::u16string text = u"Не всё из UserMenuTree.txt нашло место в группах:";
    const auto line = [&text](int64_t count, std::u16string_view what, bool counted = true) {
        if (count == 0)
            return;
        text += u"\n– ";
        text += what;
        if (counted)
            for (const char c : std::to_string(count))
                text += char16_t(c);
        text += u';';
    };
    line(lost.GroupsLacking, u"групп, которых нет в KGroups.txt: ");
    line(lost.SectionsUnlisted, u"разделов групп, которых нет в списке надсекции: ");
    line(lost.EntriesOfThose, u"приложений в этих группах и разделах: ");
    line(lost.entriesPastFull(), u"приложений сверх 100 в группе: ");
    line(lost.SectionsMissing, u"групп без своего раздела: ");
    line(lost.groupsAmbiguous(), u"групп, чей список делится на приложения не одним способом: ");
    line(lost.TopAmbiguous, u"список групп надсекции делится на группы не одним способом", false);
    line(lost.OrderDiffers, u"порядок групп в надсекции не тот, что в KGroups.txt", false);
    line(lost.SkippedLines, u"строк вне разделов: ");
    text.back() = u'.';
    text += u"\nСледующее «Собрать» этого не запишет.";
    return toCp1251(text);
}

// The menu file, open for reading, or none where there is nothing to read: no file, or one
// that is no regular file. Only a regular file is read: a FIFO would wait for a writer and a
// device might never end. A file that is there but cannot be looked at is left to the
// reader, which says so. What is read is what a later build must not replace unasked once
// another program has changed it: MenuTreeFile keeps what this read saw, a file that is not
// there included.
std::unique_ptr<LineReader> openMenuTree(FileSession &session, MenuTreeReadBack &readBack)
{
    struct stat info
    {};
    if (::stat(MenuTreeFileName, &info) != 0 ? errno == ENOENT : !S_ISREG(info.st_mode)) {
        session.MenuTreeFile = SeenUnopened(MenuTreeFileName, 0);
        return nullptr;
    }
    try {
        auto reader = std::make_unique<LineReader>(MenuTreeFileName);
        reader->KeepDigest();
        readBack.Read = true;
        readBack.Stamp = reader->Stamp();
        return reader;
    } catch (const EFOpenError &) {
        // A file there that was not read is no loss of the read-back's: the check before a
        // build asks about it.
        const int error = errno;
        session.MenuTreeFile = SeenUnopened(MenuTreeFileName, error);
        throw;
    }
}

// Fills every group with what the file gave it, and counts what a build writes otherwise
// without losing an entry: a group listed without a section.
void placeMenuTree(ParsedMenuTree &tree, Catalog &catalog)
{
    int64_t listedBefore = -1;
    for (int32_t g = 0; g < catalog.GrpCount; ++g) {
        const ParsedMenuTree::Group &parsed = tree.Groups[size_t(g)];
        if (parsed.Listed) {
            tree.Lost.SectionsMissing += parsed.HasSection ? 0 : 1;
            tree.Lost.OrderDiffers = tree.Lost.OrderDiffers || parsed.ListedAt < listedBefore;
            listedBefore = parsed.ListedAt;
        }
        GrpItem &group = catalog.GrpTable[size_t(g)];
        group.AppCount = int32_t(parsed.Entries.size());
        for (size_t j = 0; j < parsed.Entries.size(); ++j) {
            const ParsedMenuTree::Entry &entry = parsed.Entries[j];
            group.Apps[j] = entry.PoolRow >= 0 ? catalog.AppPool[size_t(entry.PoolRow)]
                                               : AppItem{entry.Id, entry.Id};
        }
    }
}

} // namespace

void ReadMenuTree(Catalog &catalog, FileSession &session, MenuTreeReadBack &readBack)
{
    readBack = MenuTreeReadBack{};
    const std::unique_ptr<LineReader> reader = openMenuTree(session, readBack);
    if (!reader)
        return;
    // A read that fails part-way leaves a file not read whole.
    bool readWhole = false;
    const auto recordSeen =
        qScopeGuard([&] { session.MenuTreeFile = SeenByReader(*reader, readWhole); });
    ParsedMenuTree tree = ParseMenuTree(*reader, catalog);
    readWhole = true;
    if (tree.Lost.NotAMenuTree) {
        readBack.Lost = tree.Lost;
        throw NotAMenuTreeError(notAMenuTreeMessage(tree));
    }
    if (!tree.HasTop)
        return; // nothing but blank lines: no menu to read back
    placeMenuTree(tree, catalog);
    readBack.Placed = true;
    readBack.TopId = std::move(tree.TopId);
    readBack.Lost = tree.Lost;
    if (tree.Lost.any() || tree.Lost.SectionsMissing)
        throw NotPlacedError(notPlacedMessage(tree.Lost));
}
