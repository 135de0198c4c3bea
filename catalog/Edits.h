#pragma once

#include "catalog/Catalog.h"
#include "text/Text.h"

#include <memory>
#include <vector>

// Every edit of the catalog as a step that can be taken back. An edit is made from the
// catalog as it stands (what the remembered rows name), applied once, and then undone and
// applied again any number of times, each time through the catalog alone. It keeps what it
// needs to put back the rows it changed, and the remembered rows of the table it edits: an
// undo gives back the choice made before the edit, a redo the one the edit left, so that
// the next button acts on what the user sees.

// The table an edit changes, which the window refills after it.
enum class EditScope {
    Pool,
    Group,
};

class CatalogEdit
{
public:
    virtual ~CatalogEdit() = default;

    // What the step does, as a menu names it: "Добавление «Калькулятор» в «Офис»"
    // (Windows-1251).
    const Text &name() const { return m_name; }
    EditScope scope() const { return m_scope; }
    // The group an edit of the groups changes; -1 for the pool.
    int32_t group() const { return m_group; }

    // Applies the edit. Only the first application can fail (a full group or pool throws
    // CapacityError), and then changes nothing.
    void apply(Catalog &catalog);
    void undo(Catalog &catalog);

protected:
    CatalogEdit(EditScope scope, int32_t group, Text name, const Catalog &before);

    virtual void change(Catalog &catalog) = 0;
    virtual void changeBack(Catalog &catalog) = 0;

private:
    struct Choice
    {
        int32_t SelApp = 0;
        int32_t SelGrp = 0;
        int32_t SelGrpApp = 0;
    };
    static Choice choiceOf(const Catalog &catalog);
    void choose(Catalog &catalog, const Choice &choice) const;

    EditScope m_scope;
    int32_t m_group;
    Text m_name;
    Choice m_before;
    Choice m_after;
    bool m_applied = false;
};

using Edit = std::unique_ptr<CatalogEdit>;

// The edits of the window's buttons, each made from the rows the catalog remembers. Each
// gives null where the button does nothing: no row chosen, or an entry at its end already.

// Appends pool row SelApp to group SelGrp (applying it throws on a full group).
Edit AddToGroupEdit(const Catalog &catalog);
Edit RemoveFromGroupEdit(const Catalog &catalog);
Edit MoveEntryUpEdit(const Catalog &catalog);
Edit MoveEntryDownEdit(const Catalog &catalog);
Edit DeleteFromPoolEdit(const Catalog &catalog);
// Null for a pool that is empty already.
Edit ClearPoolEdit(const Catalog &catalog);

// The edits of a drop. Pool row app into group g before its entry at, or at its end for
// an at of -1 or past it.
Edit InsertEntryEdit(const Catalog &catalog, int32_t app, int32_t g, int32_t at);
// Entry from of group g moved to stand at row to (counted before the move; past the end
// means last). Null when it would stay where it is.
Edit MoveEntryEdit(const Catalog &catalog, int32_t g, int32_t from, int32_t to);

// The records an import read from source (the file name as typed), appended to the pool
// as one step. Null when there is none.
Edit ImportEdit(const Catalog &catalog, std::vector<AppItem> records, const Text &source);
// One record typed in, appended to the pool and then the chosen one. Applying it throws on
// a full pool.
Edit TypeInEdit(const Catalog &catalog, AppItem record);
// The pool as a reload of KApps.txt read it, in place of the rows it holds. Null when
// nothing differs.
Edit ReloadEdit(const Catalog &catalog, std::vector<AppItem> read);

// The pool's rows in use, in order; and rows from on.
std::vector<AppItem> PoolRows(const Catalog &catalog, int32_t from = 0);
