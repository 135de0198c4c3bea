#include "catalog/Edits.h"

#include "text/Cp1251.h"
#include "text/Errors.h"

#include <algorithm>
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
void insertEntry(GrpItem &group, int32_t at, const AppItem &item)
{
    std::move_backward(group.Apps.begin() + at, group.Apps.begin() + group.AppCount,
                       group.Apps.begin() + group.AppCount + 1);
    group.Apps[at] = item;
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

void throwGroupFull()
{
    static_assert(MaxGroupApps == 100, "the message below names the capacity");
    throw CapacityError(toCp1251(u"В группе не может быть больше 100 приложений."));
}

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
        if (entries.AppCount == MaxGroupApps)
            throwGroupFull();
        insertEntry(entries, m_at, m_item);
        catalog.SelGrp = group();
        catalog.SelGrpApp = m_at;
    }
    void changeBack(Catalog &catalog) override { eraseEntry(catalog.GrpTable[group()], m_at); }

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
        insertEntry(catalog.GrpTable[group()], m_at, m_item);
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
        catalog.AppPool[m_at] = m_item;
        ++catalog.PoolCount;
    }

    int32_t m_at;
    AppItem m_item;
};

// The pool's rows in use replaced by others: a clearing (by none) or a reload.
class ReplacePool : public CatalogEdit
{
public:
    ReplacePool(const Catalog &catalog, std::vector<AppItem> before, std::vector<AppItem> after,
                Text name)
        : CatalogEdit(EditScope::Pool, -1, std::move(name), catalog), m_before(std::move(before)),
          m_after(std::move(after))
    {}

private:
    static void fill(Catalog &catalog, const std::vector<AppItem> &rows)
    {
        std::copy(rows.begin(), rows.end(), catalog.AppPool.begin());
        catalog.PoolCount = int32_t(rows.size());
    }
    void change(Catalog &catalog) override { fill(catalog, m_after); }
    void changeBack(Catalog &catalog) override { fill(catalog, m_before); }

    std::vector<AppItem> m_before;
    std::vector<AppItem> m_after;
};

class AppendToPool : public CatalogEdit
{
public:
    AppendToPool(const Catalog &catalog, std::vector<AppItem> records, Text name, bool chooseFirst)
        : CatalogEdit(EditScope::Pool, -1, std::move(name), catalog), m_records(std::move(records)),
          m_chooseFirst(chooseFirst)
    {}

private:
    void change(Catalog &catalog) override
    {
        if (catalog.PoolCount + int32_t(m_records.size()) > MaxPoolApps)
            throw CapacityError(toCp1251(u"В списке не может быть больше 200 приложений."));
        if (m_chooseFirst)
            catalog.SelApp = catalog.PoolCount;
        std::copy(m_records.begin(), m_records.end(), catalog.AppPool.begin() + catalog.PoolCount);
        catalog.PoolCount += int32_t(m_records.size());
    }
    void changeBack(Catalog &catalog) override { catalog.PoolCount -= int32_t(m_records.size()); }

    std::vector<AppItem> m_records;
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

void CatalogEdit::undo(Catalog &catalog)
{
    changeBack(catalog);
    choose(catalog, m_before);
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
    return std::make_unique<ReplacePool>(catalog, PoolRows(catalog), std::vector<AppItem>(),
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
                                          words(u"Добавление из ") + quoted(source), false);
}

Edit TypeInEdit(const Catalog &catalog, AppItem record)
{
    Text name = words(u"Ввод ") + quoted(record.Name);
    return std::make_unique<AppendToPool>(catalog, std::vector<AppItem>{std::move(record)},
                                          std::move(name), true);
}

Edit ReloadEdit(const Catalog &catalog, std::vector<AppItem> before, std::vector<AppItem> after)
{
    const auto same = [](const AppItem &a, const AppItem &b) {
        return a.Id == b.Id && a.Name == b.Name;
    };
    if (std::equal(before.begin(), before.end(), after.begin(), after.end(), same))
        return nullptr;
    return std::make_unique<ReplacePool>(catalog, std::move(before), std::move(after),
                                         words(u"Загрузка KApps.txt"));
}
