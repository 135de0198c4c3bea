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
#include <unordered_map>
#include <vector>

namespace {

Text sectionHeader(const Text &id)
{
    return '[' + id + ']';
}

const char ItemsPrefix[] = "Items = ";

} // namespace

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

// The kinds of line a menu tree is made of.
enum class LineKind { Blank, Header, List, Other };

// "Items =" begins a list; the blank after it is written always, but an editor that takes
// trailing blanks away leaves "Items =" alone for an empty list.
constexpr std::string_view ListStart = "Items =";

bool isBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

LineKind kindOf(std::string_view line)
{
    if (isBlank(line))
        return LineKind::Blank;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        return LineKind::Header;
    if (line.substr(0, ListStart.size()) == ListStart)
        return LineKind::List;
    return LineKind::Other;
}

Text headerId(std::string_view line)
{
    return Text(line.substr(1, line.size() - 2));
}

// The Ids of a list line, in order. Each Id is followed by ";", the last one too; a last Id
// without its ";" still counts, and ";;" holds an empty Id, as an empty Id is written.
template <typename Each> void forEachListed(std::string_view line, Each each)
{
    std::string_view items = line.substr(ListStart.size());
    if (!items.empty() && items.front() == ' ')
        items.remove_prefix(1);
    while (!items.empty()) {
        const size_t end = items.find(';');
        each(items.substr(0, end));
        if (end == std::string_view::npos)
            break;
        items.remove_prefix(end + 1);
    }
}

[[noreturn]] void notAMenuTree(int64_t lineNumber, std::string_view line, bool listOutOfPlace)
{
    // A line of any length is named by its beginning.
    constexpr size_t Shown = 60;
    Text quoted(line.substr(0, Shown));
    if (line.size() > Shown)
        quoted += '\x85'; // "…"
    throw NotAMenuTreeError(
        toCp1251(u"Файл UserMenuTree.txt не прочитан: строка ") + std::to_string(lineNumber) +
        toCp1251(listOutOfPlace ? u" — список «Items = » не после заголовка раздела:\n«"
                                : u" — не заголовок раздела «[…]» и не список «Items = »:\n«") +
        quoted + toCp1251(u"»\nГруппы оставлены пустыми."));
}

// How much of a menu tree found no place in the groups.
struct LeftOut
{
    int64_t groupsLacking = 0;    // listed by the top section, not in KGroups.txt
    int64_t sectionsUnlisted = 0; // sections of no group the top section lists
    int64_t entriesOfThose = 0;   // the entries of those two
    int64_t entriesPastFull = 0;  // entries past a group's capacity
    int64_t sectionsMissing = 0;  // listed groups of KGroups.txt without their section

    bool any() const
    {
        return groupsLacking || sectionsUnlisted || entriesOfThose || entriesPastFull ||
               sectionsMissing;
    }

    Text message() const
    {
        static_assert(MaxGroupApps == 100, "the message below names the capacity");
        std::u16string text = u"Не всё из UserMenuTree.txt нашло место в группах:";
        const auto line = [&text](int64_t count, std::u16string_view what) {
            if (count == 0)
                return;
            text += u"\n– ";
            text += what;
            for (const char c : std::to_string(count))
                text += char16_t(c);
            text += u';';
        };
        line(groupsLacking, u"групп, которых нет в KGroups.txt: ");
        line(sectionsUnlisted, u"разделов групп, которых нет в списке надсекции: ");
        line(entriesOfThose, u"приложений в этих группах и разделах: ");
        line(entriesPastFull, u"приложений сверх 100 в группе: ");
        line(sectionsMissing, u"групп без своего раздела: ");
        text.back() = u'.';
        text += u"\nСледующее «Собрать» этого не запишет.";
        return toCp1251(text);
    }
};

} // namespace

void ReadMenuTree(Catalog &catalog, FileSession &session, MenuTreeReadBack &readBack)
{
    readBack = MenuTreeReadBack{};
    // Only a regular file is read: a FIFO would wait for a writer and a device might never end.
    // A file that is there but cannot be looked at is left to the reader, which says so.
    // What is read is what a later build must not replace unasked once another program has
    // changed it: the session's MenuTreeFile keeps what this read saw, a file that is not there
    // included.
    struct stat info
    {};
    if (::stat(MenuTreeFileName, &info) != 0 ? errno == ENOENT : !S_ISREG(info.st_mode)) {
        session.MenuTreeFile = SeenUnopened(MenuTreeFileName, 0);
        return;
    }
    std::unique_ptr<LineReader> opened;
    try {
        opened = std::make_unique<LineReader>(MenuTreeFileName);
    } catch (const EFOpenError &) {
        const int error = errno;
        session.MenuTreeFile = SeenUnopened(MenuTreeFileName, error);
        throw;
    }
    LineReader &reader = *opened;
    reader.KeepDigest();
    readBack.Read = true;
    readBack.Stamp = reader.Stamp();
    // A read that fails part-way leaves a file not read whole; a file read to its end, or
    // to the line that shows it is no menu tree, was seen as it is.
    bool readFailed = true;
    const auto recordSeen =
        qScopeGuard([&] { session.MenuTreeFile = SeenByReader(reader, !readFailed); });

    // The first pool application of each Id.
    std::unordered_map<Text, int32_t> poolRow;
    for (int32_t i = 0; i < catalog.PoolCount; ++i)
        poolRow.emplace(catalog.AppPool[i].Id, i);

    // The n-th time the top section lists an Id stands for the n-th group of that Id, and
    // the n-th section headed by that Id is its section: the groups of a repeated Id keep
    // their order. -1 stands for a group KGroups.txt lacks.
    std::unordered_map<Text, std::vector<int32_t>> listedAs;
    std::unordered_map<Text, size_t> sectionsSeen;
    std::vector<std::vector<AppItem>> entries(size_t(catalog.GrpCount));
    std::vector<bool> listed(size_t(catalog.GrpCount)), hasSection(size_t(catalog.GrpCount));
    LeftOut leftOut;

    Text topId;
    bool seenTop = false;
    // The group whose section's list comes next (-1 for none, -2 for the top section), and
    // whether the line before was a header, which a list must follow.
    int32_t target = -1;
    bool afterHeader = false;

    Text line;
    int64_t lineNumber = 0;
    while (reader.ReadLine(line)) {
        ++lineNumber;
        const LineKind kind = kindOf(line);
        if (kind == LineKind::Blank)
            continue;
        if (kind == LineKind::Other || (kind == LineKind::List && !afterHeader)) {
            readFailed = false;
            notAMenuTree(lineNumber, line, kind == LineKind::List);
        }

        if (kind == LineKind::Header) {
            Text id = headerId(line);
            afterHeader = true;
            if (!seenTop) {
                seenTop = true;
                topId = std::move(id);
                target = -2;
                continue;
            }
            const size_t nth = sectionsSeen[id]++;
            const auto found = listedAs.find(id);
            target =
                found != listedAs.end() && nth < found->second.size() ? found->second[nth] : -1;
            if (target >= 0)
                hasSection[size_t(target)] = true;
            else if (found == listedAs.end() || nth >= found->second.size())
                ++leftOut.sectionsUnlisted;
            continue;
        }

        // A list: of the top section, or of a group's section.
        afterHeader = false;
        if (target == -2) {
            std::unordered_map<Text, size_t> groupsTaken;
            forEachListed(line, [&](std::string_view listedId) {
                const Text id(listedId);
                // The next group of this Id in KGroups.txt's order.
                size_t skip = groupsTaken[id]++;
                int32_t row = -1;
                for (int32_t g = 0; g < catalog.GrpCount; ++g) {
                    if (catalog.GrpTable[g].Id == id && skip-- == 0) {
                        row = g;
                        break;
                    }
                }
                if (row >= 0)
                    listed[size_t(row)] = true;
                else
                    ++leftOut.groupsLacking;
                listedAs[id].push_back(row);
            });
            continue;
        }
        forEachListed(line, [&](std::string_view listedId) {
            if (target < 0) {
                ++leftOut.entriesOfThose;
                return;
            }
            std::vector<AppItem> &group = entries[size_t(target)];
            if (group.size() == size_t(MaxGroupApps)) {
                ++leftOut.entriesPastFull;
                return;
            }
            const Text id(listedId);
            const auto app = poolRow.find(id);
            group.push_back(app != poolRow.end() ? catalog.AppPool[app->second] : AppItem{id, id});
        });
        target = -1;
    }
    readFailed = false;
    if (!seenTop)
        return; // nothing but blank lines: no menu to read back

    for (int32_t g = 0; g < catalog.GrpCount; ++g) {
        if (listed[size_t(g)] && !hasSection[size_t(g)])
            ++leftOut.sectionsMissing;
        GrpItem &group = catalog.GrpTable[g];
        const std::vector<AppItem> &placed = entries[size_t(g)];
        std::copy(placed.begin(), placed.end(), group.Apps.begin());
        group.AppCount = int32_t(placed.size());
    }
    readBack.Placed = true;
    readBack.TopId = std::move(topId);
    if (leftOut.any())
        throw NotPlacedError(leftOut.message());
}
