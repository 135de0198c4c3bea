#pragma once

#include "text/Text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

// The Ids a catalog holds, by which a menu tree's list is split. An Id may hold ";", the
// character that also ends every Id of a list: "a;b;" is the one Id "a;b" where the catalog
// holds it, and two Ids otherwise. The Ids are looked at where the catalog keeps them, which
// outlives this.
class CatalogIds
{
public:
    // ids[0] to ids[count - 1]; a repeated Id stands for its first row.
    template <typename Row, typename IdOf> CatalogIds(const Row *rows, int32_t count, IdOf idOf)
    {
        for (int32_t row = 0; row < count; ++row)
            add(idOf(rows[row]), row);
    }

    // The first row of an Id without ";", or -1.
    int32_t rowOf(std::string_view id) const;
    // How many ";"-separated parts the longest Id with ";" has (1 when there is none), and how
    // long the longest Id is: a part longer than that is no part of any Id.
    size_t mostParts() const { return m_mostParts; }
    size_t longest() const { return m_longest; }

private:
    friend class IdSplitter;
    struct Joined
    {
        std::vector<std::string_view> parts;
        int32_t row;
    };
    void add(std::string_view id, int32_t row);

    // Looked up by hash however few the Ids are: a small table of the standard library's
    // would compare a part with every Id in turn.
    struct Hash
    {
        size_t operator()(std::string_view id) const noexcept
        {
            return std::hash<std::string_view>()(id);
        }
    };
    std::unordered_map<std::string_view, int32_t, Hash> m_plain;
    // The Ids with ";", by their last part.
    std::unordered_multimap<std::string_view, Joined, Hash> m_joined;
    size_t m_mostParts = 1;
    size_t m_longest = 0;
};

// Splits a list, given one ";"-separated part at a time, into Ids: of all the ways to join
// neighbouring parts into Ids the catalog holds, the one that leaves the fewest Ids the
// catalog lacks. Where several ways leave equally few, the list is ambiguous: no way is
// taken. Only the parts that an Id of the catalog could still join are kept, so a list of
// a million Ids the catalog lacks costs no memory.
class IdSplitter
{
public:
    // Each Id found, in order: the catalog's row, or -1 and the part as given.
    using Found = std::function<void(int32_t row, Text &&id)>;

    IdSplitter(const CatalogIds &ids, Found found);

    // The next part; `cut` says that it was longer than what was kept of it, which then
    // matches no Id of the catalog.
    void add(Text &&part, bool cut);
    // The list has ended: the Ids still held are given.
    void finish();
    // Whether some parts could be joined in more than one way, or a run of them that Ids of
    // the catalog overlap grew past what is kept: what was given then is not the list's.
    bool ambiguous() const { return m_ambiguous; }
    // The parts given so far.
    int64_t parts() const { return m_parts; }

private:
    // One way to reach a place between parts: the fewest Ids the catalog lacks up to it, how
    // many ways do so (2 standing for more), and the last Id on the way: its parts and row.
    struct Place
    {
        int64_t lacking = 0;
        int ways = 1;
        size_t span = 1;
        int32_t row = -1;
        bool covered = false; // an Id of several parts runs across this place
    };
    void settle(size_t at);
    void giveUpTo(size_t at);

    const CatalogIds &m_ids;
    Found m_found;
    // The parts since the last place that every way passes, and the places after each.
    std::vector<Text> m_held;
    std::vector<Place> m_places;
    bool m_ambiguous = false;
    int64_t m_parts = 0;
};
