#include "catalog/Edits.h"

#include "text/Cp1251.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

bool inUse(int32_t row, int32_t count)
{
    return row >= 0 && row < count;
}

// A name in a step's name, in « »; a long one is cut, as a menu shows only a line.
Text quoted(const Text &name)
{
    constexpr size_t Shown = 40;
    Text text = "\xAB" + name.substr(0, Shown);
    if (name.size() > Shown)
        text += '\x85'; // …
    return text + "\xBB";
}

Text words(std::u16string_view text)
{
    return toCp1251(text);
}

// The entries of a group as a vector-like range: insert, erase and move keep the rows past
// AppCount as they are.
void insertEntry(GrpItem &group, int32_t at, AppItem &&item)
{
    std::move_backward(group.Apps.begin() + at, group.Apps.begin() + group.AppCount,
                       group.Apps.begin() + group.AppCount + 1);
    group.Apps[at] = std::move(item);
    ++group.AppCount;
}

AppItem eraseEntry(GrpItem &group, int32_t at)
{
    AppItem item = std::move(group.Apps[at]);
    std::move(group.Apps.begin() + at + 1, group.Apps.begin() + group.AppCount,
              group.Apps.begin() + at);
    --group.AppCount;
    return item;
}

void moveEntry(GrpItem &group, int32_t from, int32_t to)
{
    auto first = group.Apps.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

// The edits hold the rows they took out of the tables, and give them back by moving: a long
// name is never held twice by an edit and the catalog.

// An entry put into a group: by Add at its end, or by a drop at a row.
class InsertEntry : public CatalogEdit
{
public:
    InsertEntry(const Catalog &catalog, int32_t g, int32_t at, AppItem item)
        : CatalogEdit(EditScope::Group, g,
                      words(u"Добавление ") + quoted(item.Name) + words(u" в ") +
                          quoted(catalog.GrpTable[g].Name),
                      catalog),
          m_at(at), m_item(std::move(item))
    {}

private:
    void change(Catalog &catalog) override
    {
        GrpItem &entries = catalog.GrpTable[group()];
        CheckGroupRoom(entries.AppCount);
        insertEntry(entries, m_at, std::move(m_item));
        catalog.SelGrp = group();
        catalog.SelGrpApp = m_at;
    }
    void changeBack(Catalog &catalog) override
    {
        m_item = eraseEntry(catalog.GrpTable[group()], m_at);
    }

    int32_t m_at;
    AppItem m_item;
};

class RemoveEntry : public CatalogEdit
{
public:
    RemoveEntry(const Catalog &catalog, int32_t g, int32_t at)
        : CatalogEdit(EditScope::Group, g,
                      words(u"Удаление ") + quoted(catalog.GrpTable[g].Apps[at].Name) +
                          words(u" из ") + quoted(catalog.GrpTable[g].Name),
                      catalog),
          m_at(at)
    {}

private:
    // The remembered entry stays where it was, naming the one that moved up into it.
    void change(Catalog &catalog) override { m_item = eraseEntry(catalog.GrpTable[group()], m_at); }
    void changeBack(Catalog &catalog) override
    {
        insertEntry(catalog.GrpTable[group()], m_at, std::move(m_item));
    }

    int32_t m_at;
    AppItem m_item;
};

// Up, Down and a drag within the entries: the remembered entry goes along with it.
class MoveEntry : public CatalogEdit
{
public:
    MoveEntry(const Catalog &catalog, int32_t g, int32_t from, int32_t to, std::u16string_view how)
        : CatalogEdit(EditScope::Group, g,
                      words(u"Перемещение ") + quoted(catalog.GrpTable[g].Apps[from].Name) +
                          words(how),
                      catalog),
          m_from(from), m_to(to)
    {}

private:
    void change(Catalog &catalog) override
    {
        moveEntry(catalog.GrpTable[group()], m_from, m_to);
        catalog.SelGrpApp = m_to;
    }
    void changeBack(Catalog &catalog) override
    {
        moveEntry(catalog.GrpTable[group()], m_to, m_from);
    }

    int32_t m_from;
    int32_t m_to;
};

class DeletePoolRecord : public CatalogEdit
{
public:
    DeletePoolRecord(const Catalog &catalog, int32_t at)
        : CatalogEdit(EditScope::Pool, -1,
                      words(u"Удаление ") + quoted(catalog.AppPool[at].Name) +
                          words(u" из списка приложений"),
                      catalog),
          m_at(at)
    {}

private:
    void change(Catalog &catalog) override
    {
        m_item = std::move(catalog.AppPool[m_at]);
        std::move(catalog.AppPool.begin() + m_at + 1, catalog.AppPool.begin() + catalog.PoolCount,
                  catalog.AppPool.begin() + m_at);
        --catalog.PoolCount;
    }
    void changeBack(Catalog &catalog) override
    {
        std::move_backward(catalog.AppPool.begin() + m_at,
                           catalog.AppPool.begin() + catalog.PoolCount,
                           catalog.AppPool.begin() + catalog.PoolCount + 1);
        catalog.AppPool[m_at] = std::move(m_item);
        ++catalog.PoolCount;
    }

    int32_t m_at;
    AppItem m_item;
};

// The pool's rows in use replaced by others: a clearing (by none) or a reload. The rows not
// in the table are held here, moved rather than copied: a pool of long names is held once.
class ReplacePool : public CatalogEdit
{
public:
    ReplacePool(const Catalog &catalog, std::vector<AppItem> replacement, Text name)
        : CatalogEdit(EditScope::Pool, -1, std::move(name), catalog),
          m_other(std::move(replacement))
    {}

private:
    void swapRows(Catalog &catalog)
    {
        auto first = catalog.AppPool.begin();
        std::vector<AppItem> current(std::make_move_iterator(first),
                                     std::make_move_iterator(first + catalog.PoolCount));
        std::move(m_other.begin(), m_other.end(), first);
        catalog.PoolCount = int32_t(m_other.size());
        m_other = std::move(current);
    }
    void change(Catalog &catalog) override { swapRows(catalog); }
    void changeBack(Catalog &catalog) override { swapRows(catalog); }

    std::vector<AppItem> m_other;
};

// Records appended to the pool, moved into it and back out again.
class AppendToPool : public CatalogEdit
{
public:
    AppendToPool(const Catalog &catalog, std::vector<AppItem> records, Text name, bool chooseFirst)
        : CatalogEdit(EditScope::Pool, -1, std::move(name), catalog), m_records(std::move(records)),
          m_count(int32_t(m_records.size())), m_chooseFirst(chooseFirst)
    {}

private:
    void change(Catalog &catalog) override
    {
        CheckPoolRoom(catalog.PoolCount, m_count);
        if (m_chooseFirst)
            catalog.SelApp = catalog.PoolCount;
        std::move(m_records.begin(), m_records.end(), catalog.AppPool.begin() + catalog.PoolCount);
        m_records.clear();
        catalog.PoolCount += m_count;
    }
    void changeBack(Catalog &catalog) override
    {
        catalog.PoolCount -= m_count;
        auto first = catalog.AppPool.begin() + catalog.PoolCount;
        m_records.assign(std::make_move_iterator(first), std::make_move_iterator(first + m_count));
    }

    std::vector<AppItem> m_records;
    int32_t m_count;
    bool m_chooseFirst;
};

} // namespace

CatalogEdit::CatalogEdit(EditScope scope, int32_t group, Text name, const Catalog &before)
    : m_scope(scope), m_group(group), m_name(std::move(name)), m_before(choiceOf(before))
{}

CatalogEdit::Choice CatalogEdit::choiceOf(const Catalog &catalog)
{
    return {catalog.SelApp, catalog.SelGrp, catalog.SelGrpApp};
}

// Only the rows remembered for the table the edit changes are given back: a choice made
// since in the other lists stays.
void CatalogEdit::choose(Catalog &catalog, const Choice &choice) const
{
    if (m_scope == EditScope::Pool) {
        catalog.SelApp = choice.SelApp;
    } else {
        catalog.SelGrp = choice.SelGrp;
        catalog.SelGrpApp = choice.SelGrpApp;
    }
}

void CatalogEdit::apply(Catalog &catalog)
{
    if (m_applied) {
        change(catalog);
        choose(catalog, m_after);
        return;
    }
    change(catalog);
    m_after = choiceOf(catalog);
    m_applied = true;
}

// An undo shows what it changed: the group of an edit made while another group was shown
// (a drop on a group's row) is shown again, with none of its entries chosen.
void CatalogEdit::undo(Catalog &catalog)
{
    changeBack(catalog);
    Choice before = m_before;
    if (m_scope == EditScope::Group && before.SelGrp != m_group)
        before = {before.SelApp, m_group, -1};
    choose(catalog, before);
}

std::vector<AppItem> PoolRows(const Catalog &catalog, int32_t from)
{
    from = std::clamp(from, 0, catalog.PoolCount);
    return {catalog.AppPool.begin() + from, catalog.AppPool.begin() + catalog.PoolCount};
}

Edit AddToGroupEdit(const Catalog &catalog)
{
    const GrpItem *group = catalog.selectedGroup();
    const AppItem *app = catalog.selectedApp();
    if (!group || !app)
        return nullptr;
    return std::make_unique<InsertEntry>(catalog, catalog.SelGrp, group->AppCount, *app);
}

Edit RemoveFromGroupEdit(const Catalog &catalog)
{
    if (!catalog.selectedEntry())
        return nullptr;
    return std::make_unique<RemoveEntry>(catalog, catalog.SelGrp, catalog.SelGrpApp);
}

Edit MoveEntryUpEdit(const Catalog &catalog)
{
    if (!catalog.selectedEntry() || catalog.SelGrpApp == 0)
        return nullptr;
    return std::make_unique<MoveEntry>(catalog, catalog.SelGrp, catalog.SelGrpApp,
                                       catalog.SelGrpApp - 1, u" вверх");
}

Edit MoveEntryDownEdit(const Catalog &catalog)
{
    const GrpItem *group = catalog.selectedGroup();
    if (!group || !inUse(catalog.SelGrpApp, group->AppCount - 1))
        return nullptr;
    return std::make_unique<MoveEntry>(catalog, catalog.SelGrp, catalog.SelGrpApp,
                                       catalog.SelGrpApp + 1, u" вниз");
}

Edit DeleteFromPoolEdit(const Catalog &catalog)
{
    if (!catalog.selectedApp())
        return nullptr;
    return std::make_unique<DeletePoolRecord>(catalog, catalog.SelApp);
}

Edit ClearPoolEdit(const Catalog &catalog)
{
    if (catalog.PoolCount == 0)
        return nullptr;
    return std::make_unique<ReplacePool>(catalog, std::vector<AppItem>(),
                                         words(u"Очистка списка приложений"));
}

Edit InsertEntryEdit(const Catalog &catalog, int32_t app, int32_t g, int32_t at)
{
    const GrpItem *group = catalog.groupInUse(g);
    if (!group || !inUse(app, catalog.PoolCount))
        return nullptr;
    if (!inUse(at, group->AppCount))
        at = group->AppCount;
    return std::make_unique<InsertEntry>(catalog, g, at, catalog.AppPool[app]);
}

Edit MoveEntryEdit(const Catalog &catalog, int32_t g, int32_t from, int32_t to)
{
    const GrpItem *group = catalog.groupInUse(g);
    if (!group || !inUse(from, group->AppCount))
        return nullptr;
    // A row counted before the move: the entry leaves its own row first.
    to = inUse(to, group->AppCount) ? to : group->AppCount;
    if (to > from)
        --to;
    if (to == from)
        return nullptr;
    return std::make_unique<MoveEntry>(catalog, g, from, to, u" на новое место");
}

Edit ImportEdit(const Catalog &catalog, std::vector<AppItem> records, const Text &source)
{
    if (records.empty())
        return nullptr;
    return std::make_unique<AppendToPool>(catalog, std::move(records),
                                          words(u"Добавление из ") + quoted(source), true);
}

Edit TypeInEdit(const Catalog &catalog, AppItem record)
{
    Text name = words(u"Ввод ") + quoted(record.Name);
    return std::make_unique<AppendToPool>(catalog, std::vector<AppItem>{std::move(record)},
                                          std::move(name), true);
}

Edit ReloadEdit(const Catalog &catalog, std::vector<AppItem> read)
{
    const auto same = [](const AppItem &a, const AppItem &b) {
        return a.Id == b.Id && a.Name == b.Name;
    };
    if (std::equal(read.begin(), read.end(), catalog.AppPool.begin(),
                   catalog.AppPool.begin() + catalog.PoolCount, same))
        return nullptr;
    return std::make_unique<ReplacePool>(catalog, std::move(read), words(u"Загрузка KApps.txt"));
}
