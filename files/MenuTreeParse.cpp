#include "files/MenuTreeParse.h"

#include "files/IdSplit.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// How much of a line is read at a time: a list of a million Ids is one line.
constexpr size_t PieceSize = size_t(64) << 10;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// "Items =" begins a list; the blank after it is written always, but an editor that takes
// trailing blanks away leaves "Items =" alone for an empty list.
constexpr std::string_view ListStart = "Items =";
// What is kept of a stray line: what a message shows of it, and one byte more.
constexpr size_t StrayShown = ParsedMenuTree::StrayLineShown + 1;
constexpr size_t Whole = Text::npos;

constexpr std::string_view Blanks = " \t";

bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// The groups' and the pool's Ids, as the lists are split by them.
CatalogIds groupIdsOf(const Catalog &catalog)
{
    return CatalogIds(catalog.GrpTable.data(), catalog.GrpCount,
                      [](const GrpItem &group) -> std::string_view { return group.Id; });
}

CatalogIds poolIdsOf(const Catalog &catalog)
{
    return CatalogIds(catalog.AppPool.data(), catalog.PoolCount,
                      [](const AppItem &app) -> std::string_view { return app.Id; });
}

// A part of a list or a header, read a piece at a time: the first bytes of it, at most
// `keep`, how long it is, and how long it is without the blanks at its end.
struct Cut
{
    Text kept;
    size_t keep = Whole;
    size_t length = 0;
    size_t solid = 0;
    char lastSolid = 0;

    void append(std::string_view bytes)
    {
        if (kept.size() < keep)
            kept.append(bytes.substr(0, keep - kept.size()));
        const size_t last = bytes.find_last_not_of(Blanks);
        if (last != std::string_view::npos) {
            solid = length + last + 1;
            lastSolid = bytes[last];
        }
        length += bytes.size();
    }
    // Ready for the next part, keeping what was allocated: a list of a million Ids allocates
    // once.
    void restart(size_t newKeep)
    {
        kept.clear();
        keep = newKeep;
        length = solid = 0;
        lastSolid = 0;
    }
    // The bytes up to `end`; true where some of them were not kept.
    bool endAt(size_t end)
    {
        kept.resize(std::min(kept.size(), end));
        return end > kept.size();
    }
};

class Parser
{
public:
    Parser(LineReader &reader, const Catalog &catalog)
        : m_reader(reader), m_catalog(catalog), m_groupIds(groupIdsOf(catalog)),
          m_poolIds(poolIdsOf(catalog))
    {}

    ParsedMenuTree run();

private:
    // What the list of the section in hand fills.
    enum class Into { Top, Group, Nowhere };

    bool more(Text &piece) { return m_reader.ReadMore(piece, PieceSize); }
    void line(Text &piece);
    void header(Text &piece);
    void section(const Text &id, bool cut);
    void list(Text &piece);
    // How a list was split: whether more than one way, and of how many parts.
    struct Split
    {
        bool ambiguous;
        int64_t parts;
    };
    template <typename Found, typename Keep>
    Split splitList(Text &piece, size_t from, const CatalogIds &ids, Found found, Keep keep);
    void topList(Text &piece, size_t from);
    void groupList(Text &piece, size_t from);
    void unplacedList(Text &piece, size_t from);
    void blankOrStray(Text &piece);
    void stray(std::string_view beginning, bool isList);
    void finish();

    int32_t firstGroupOf(const Text &id) const;
    int32_t nthGroupOf(int32_t first, int64_t n) const;
    int64_t groupsOf(int32_t first) const;

    LineReader &m_reader;
    const Catalog &m_catalog;
    const CatalogIds m_groupIds;
    const CatalogIds m_poolIds;
    ParsedMenuTree m_tree;
    int64_t m_lineNumber = 0;
    // What follows a line's first piece, a piece at a time.
    Text m_rest;
    // Whether the line before (blank and stray lines aside) was a header, which a list must
    // follow, and what that list fills.
    bool m_afterHeader = false;
    Into m_into = Into::Nowhere;
    int32_t m_group = -1;
    // Of each Id of KGroups.txt, by its first row: how often the top section lists it, and
    // how many sections it heads. The n-th listing stands for the n-th group of that Id, and
    // so does the n-th section.
    std::array<int64_t, MaxGroups> m_listings{};
    std::array<int64_t, MaxGroups> m_sections{};
    int64_t m_listedGroups = 0;
    int64_t m_unknownListings = 0;
    int64_t m_unknownSections = 0;
};

ParsedMenuTree Parser::run()
{
    Text piece;
    while (m_reader.ReadLine(piece, PieceSize)) {
        ++m_lineNumber;
        if (m_lineNumber == 1 && startsWith(piece, ByteOrderMark))
            piece.erase(0, ByteOrderMark.size());
        line(piece);
    }
    finish();
    return std::move(m_tree);
}

void Parser::line(Text &piece)
{
    if (startsWith(piece, "["))
        header(piece);
    else if (startsWith(piece, ListStart))
        list(piece);
    else
        blankOrStray(piece);
}

// "[", the Id, "]", and blanks at most: the Id runs to the last "]". A top section's Id is
// kept whole, as the box shows it; of a group's no more than could be a group's Id.
void Parser::header(Text &piece)
{
    const bool top = !m_tree.HasTop;
    Cut id;
    id.keep = top ? Whole : std::max(m_groupIds.longest() + 1, StrayShown);
    id.append(std::string_view(piece).substr(1));
    while (more(m_rest))
        id.append(m_rest);
    if (id.lastSolid != ']') {
        stray(std::string_view(piece).substr(0, StrayShown), false);
        return;
    }
    const bool cut = id.endAt(id.solid - 1);
    m_afterHeader = true;
    if (top) {
        m_tree.HasTop = true;
        m_tree.TopId = std::move(id.kept);
        m_into = Into::Top;
        return;
    }
    section(id.kept, cut);
}

// The n-th section headed by an Id of KGroups.txt fills the n-th group of that Id that the
// top section lists; any other section fills nothing.
void Parser::section(const Text &id, bool cut)
{
    m_into = Into::Nowhere;
    const int32_t first = cut ? -1 : firstGroupOf(id);
    if (first < 0) {
        ++m_unknownSections;
        return;
    }
    const int64_t nth = m_sections[size_t(first)]++;
    const int64_t listed = std::min(m_listings[size_t(first)], groupsOf(first));
    if (nth < listed) {
        m_group = nthGroupOf(first, nth);
        m_tree.Groups[size_t(m_group)].HasSection = true;
        m_into = Into::Group;
    } else if (nth >= m_listings[size_t(first)]) {
        ++m_tree.Lost.SectionsUnlisted;
    }
}

void Parser::list(Text &piece)
{
    if (!m_afterHeader) {
        stray(std::string_view(piece).substr(0, StrayShown), true);
        return;
    }
    m_afterHeader = false;
    // The first Id follows "Items = " directly.
    size_t from = ListStart.size();
    if (piece.size() > from && piece[from] == ' ')
        ++from;
    switch (m_into) {
    case Into::Top:
        topList(piece, from);
        break;
    case Into::Group:
        groupList(piece, from);
        break;
    case Into::Nowhere:
        unplacedList(piece, from);
        break;
    }
    m_into = Into::Nowhere;
}

// Splits the list that begins at piece[from] into Ids, giving each to found. Every Id is
// followed by ";", the last one too; a last one without it still counts, less the blanks
// after it. keep() tells how much of the next part to keep.
template <typename Found, typename Keep>
Parser::Split Parser::splitList(Text &piece, size_t from, const CatalogIds &ids, Found found,
                                Keep keep)
{
    IdSplitter splitter(ids, found);
    Cut part;
    part.keep = keep();
    for (bool any = true; any; any = more(piece), from = 0) {
        std::string_view rest = std::string_view(piece).substr(from);
        for (size_t end = rest.find(';'); end != std::string_view::npos; end = rest.find(';')) {
            part.append(rest.substr(0, end));
            const bool cut = part.endAt(part.length);
            splitter.add(std::move(part.kept), cut);
            part.restart(keep());
            rest.remove_prefix(end + 1);
        }
        part.append(rest);
    }
    if (part.solid > 0) {
        const bool cut = part.endAt(part.solid);
        splitter.add(std::move(part.kept), cut);
    }
    splitter.finish();
    return {splitter.ambiguous(), splitter.parts()};
}

// The groups the top section lists, in its order; an Id of KGroups.txt listed more often than
// KGroups.txt has it is a group it lacks, as is any other.
void Parser::topList(Text &piece, size_t from)
{
    const size_t keep = m_groupIds.longest() + 1;
    const Split split = splitList(
        piece, from, m_groupIds,
        [this](int32_t first, Text &&) {
            const int32_t group = first < 0 ? -1 : nthGroupOf(first, m_listings[size_t(first)]);
            if (first >= 0)
                ++m_listings[size_t(first)];
            else
                ++m_unknownListings;
            if (group < 0) {
                ++m_tree.Lost.GroupsLacking;
                return;
            }
            m_tree.Groups[size_t(group)].Listed = true;
            m_tree.Groups[size_t(group)].ListedAt = m_listedGroups++;
        },
        [keep] { return keep; });
    if (!split.ambiguous)
        return;
    // A list that can be read as other groups lists none: every section is then unlisted.
    m_tree.Lost.TopAmbiguous = true;
    m_tree.Lost.GroupsLacking = 0;
    m_listings.fill(0);
    m_unknownListings = 0;
    for (ParsedMenuTree::Group &group : m_tree.Groups)
        group.Listed = false;
}

// The entries of a group, as many as it takes; each part is kept whole while the group has
// room for it.
void Parser::groupList(Text &piece, size_t from)
{
    ParsedMenuTree::Group &group = m_tree.Groups[size_t(m_group)];
    int64_t &pastFull = m_tree.Lost.PastFull[size_t(m_group)];
    const size_t keep = m_poolIds.longest() + 1;
    const Split split = splitList(
        piece, from, m_poolIds,
        [&](int32_t row, Text &&id) {
            if (group.Entries.size() < size_t(MaxGroupApps))
                group.Entries.push_back({row, std::move(id)});
            else
                ++pastFull;
        },
        [&] { return group.Entries.size() < size_t(MaxGroupApps) ? Whole : keep; });
    if (split.ambiguous) {
        group.Entries.clear();
        pastFull = 0;
        m_tree.Lost.AmbiguousParts[size_t(m_group)] = split.parts;
    }
}

// The entries of a section that fills no group are only counted.
void Parser::unplacedList(Text &piece, size_t from)
{
    const size_t keep = m_poolIds.longest() + 1;
    int64_t entries = 0;
    const Split split = splitList(
        piece, from, m_poolIds, [&entries](int32_t, Text &&) { ++entries; },
        [keep] { return keep; });
    m_tree.Lost.EntriesOfThose += split.ambiguous ? split.parts : entries;
}

// A line of blanks, however long, is no line of the menu; any other is of no section.
void Parser::blankOrStray(Text &piece)
{
    bool blank = piece.find_first_not_of(Blanks) == Text::npos;
    while (more(m_rest))
        blank = blank && m_rest.find_first_not_of(Blanks) == Text::npos;
    if (!blank)
        stray(std::string_view(piece).substr(0, StrayShown), false);
}

void Parser::stray(std::string_view beginning, bool isList)
{
    if (m_tree.Lost.SkippedLines++ > 0)
        return;
    m_tree.StrayLineNumber = m_lineNumber;
    m_tree.StrayLine = Text(beginning);
    m_tree.StrayLineIsList = isList;
}

void Parser::finish()
{
    MenuTreeLosses &lost = m_tree.Lost;
    // Without a single header, the lines are no menu tree, and its groups are none.
    if (!m_tree.HasTop) {
        lost.NotAMenuTree = lost.SkippedLines;
        lost.SkippedLines = 0;
        return;
    }
    // The sections of Ids that KGroups.txt lacks are those of the groups it lacks, as far as
    // the top section lists as many: each one more is unlisted too.
    lost.SectionsUnlisted += std::max<int64_t>(0, m_unknownSections - m_unknownListings);
}

int32_t Parser::firstGroupOf(const Text &id) const
{
    for (int32_t g = 0; g < m_catalog.GrpCount; ++g)
        if (m_catalog.GrpTable[size_t(g)].Id == id)
            return g;
    return -1;
}

// The row of the n-th group (from 0) whose Id is that of row first, or -1.
int32_t Parser::nthGroupOf(int32_t first, int64_t n) const
{
    const Text &id = m_catalog.GrpTable[size_t(first)].Id;
    for (int32_t g = first; g < m_catalog.GrpCount; ++g)
        if (m_catalog.GrpTable[size_t(g)].Id == id && n-- == 0)
            return g;
    return -1;
}

int64_t Parser::groupsOf(int32_t first) const
{
    const Text &id = m_catalog.GrpTable[size_t(first)].Id;
    int64_t count = 0;
    for (int32_t g = first; g < m_catalog.GrpCount; ++g)
        count += m_catalog.GrpTable[size_t(g)].Id == id ? 1 : 0;
    return count;
}

} // namespace

ParsedMenuTree ParseMenuTree(LineReader &reader, const Catalog &catalog)
{
    return Parser(reader, catalog).run();
}
