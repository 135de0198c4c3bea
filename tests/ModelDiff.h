/*
 * Compares the program's Catalog with the reference CatalogModel and gives the first difference as
 * a sentence, or an empty string when they agree. difference checks the counts against their
 * limits, then against the model's sizes, then the three selections, the pool rows, and each group
 * row. compareRows checks one row's Id and Name.
 */
#pragma once

#include "CatalogDiff.h"
#include "CatalogModel.h"

#include "catalog/Catalog.h"

#include <string>
#include <tuple>

// The program's catalog against the reference model: the first difference, in words.

inline std::string compareRows(const char *what, const AppItem &real, const Entry &model)
{
    if (real.Id == model.id && real.Name == model.name)
        return {};
    return std::string(what) + " is " + printable(real.Id) + "/" + printable(real.Name) +
           ", the model has " + printable(model.id) + "/" + printable(model.name);
}

// The first difference between the catalog and the model, or nothing.
inline std::string difference(const Catalog &catalog, const CatalogModel &model)
{
    // The range checks come first, so that no count is used as a size or an index before it is
    // known to lie within the limits.
    if (catalog.GrpCount < 0 || catalog.GrpCount > MaxGroups)
        return "GrpCount " + std::to_string(catalog.GrpCount) + " out of range";
    if (catalog.PoolCount < 0 || catalog.PoolCount > MaxPoolApps)
        return "PoolCount " + std::to_string(catalog.PoolCount) + " out of range";
    // A negative count was already rejected, so the cast to size_t cannot turn one into a huge
    // size.
    if (size_t(catalog.GrpCount) != model.groups.size())
        return "GrpCount " + std::to_string(catalog.GrpCount) + ", the model has " +
               std::to_string(model.groups.size());
    if (size_t(catalog.PoolCount) != model.pool.size())
        return "PoolCount " + std::to_string(catalog.PoolCount) + ", the model has " +
               std::to_string(model.pool.size());
    // Each tuple pairs a label with the program's and the model's index. For example, SelGrp 2
    // against a model's 1 gives "SelGrp is 2, the model has 1".
    for (const auto &[name, real, modelled] :
         {std::tuple("SelApp", catalog.SelApp, model.selApp),
          std::tuple("SelGrp", catalog.SelGrp, model.selGrp),
          std::tuple("SelGrpApp", catalog.SelGrpApp, model.selGrpApp)}) {
        if (real != modelled)
            return std::string(name) + " is " + std::to_string(real) + ", the model has " +
                   std::to_string(modelled);
    }
    // PoolCount has matched model.pool.size() by now, so only rows the pool holds are read.
    for (size_t i = 0; i < model.pool.size(); ++i) {
        const std::string diff = compareRows(("pool row " + std::to_string(i)).c_str(),
                                             catalog.AppPool[i], model.pool[i]);
        if (!diff.empty())
            return diff;
    }
    // All MaxGroups rows are walked, not just GrpCount, so a row past the last group that still
    // has entries is caught too.
    for (int32_t g = 0; g < MaxGroups; ++g) {
        const GrpItem &group = catalog.GrpTable[size_t(g)];
        // AppCount is checked against its limit before it is compared with the model's entry
        // count.
        if (group.AppCount < 0 || group.AppCount > MaxGroupApps)
            return "AppCount of group " + std::to_string(g) + " is " +
                   std::to_string(group.AppCount);
        if (g >= catalog.GrpCount) {
            // A row that holds no group never gets entries.
            if (group.AppCount != 0)
                return "group row " + std::to_string(g) + " past GrpCount has entries";
            continue;
        }
        const std::vector<Entry> &entries = model.groups[size_t(g)].entries;
        if (group.Id != model.groups[size_t(g)].id || group.Name != model.groups[size_t(g)].name)
            return "group " + std::to_string(g) + " changed its Id or Name";
        if (size_t(group.AppCount) != entries.size())
            return "AppCount of group " + std::to_string(g) + " is " +
                   std::to_string(group.AppCount) + ", the model has " +
                   std::to_string(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string diff = compareRows(
                ("entry " + std::to_string(i) + " of group " + std::to_string(g)).c_str(),
                group.Apps[i], entries[i]);
            if (!diff.empty())
                return diff;
        }
    }
    // Reached only when every check above has passed.
    return {};
}
