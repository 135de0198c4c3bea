#pragma once

#include "catalog/Catalog.h"
#include "text/Text.h"

#include <utility>
#include <vector>

// What a close or a reload would lose: the pool where it differs from what KApps.txt holds
// (as last loaded or saved), the groups' entries and the top section's Id where they differ
// from what UserMenuTree.txt holds (as last built or read back). It compares what a save
// would write, so an edit taken back, by undo or by hand, counts as no change.
class UnsavedWork
{
public:
    // The first rows of the pool are what KApps.txt now holds.
    void poolSaved(const Catalog &catalog, int32_t rows);
    // The groups' entries and topId are what UserMenuTree.txt now holds.
    void groupsBuilt(const Catalog &catalog, const Text &topId);

    bool poolChanged(const Catalog &catalog) const;
    bool groupsChanged(const Catalog &catalog) const;
    // Whether the top section's Id typed differs from the one built.
    bool topIdChanged(const Text &typed) const { return typed != m_builtTopId; }
    // Whether the menu needs a build: the groups or the typed top section changed.
    bool menuChanged(const Catalog &catalog, const Text &typed) const
    {
        return groupsChanged(catalog) || topIdChanged(typed);
    }
    bool any(const Catalog &catalog, const Text &typed) const
    {
        return poolChanged(catalog) || menuChanged(catalog, typed);
    }

private:
    // Each group's entry Ids, as a build writes them.
    std::vector<std::vector<Text>> m_builtGroups;
    Text m_builtTopId;
    // Id and Name of each row, as a save writes them.
    std::vector<std::pair<Text, Text>> m_savedPool;
};
