#include "files/IdSplit.h"

#include <algorithm>
#include <utility>

namespace {

// A run of parts that Ids of the catalog overlap, one after another, is held until it ends:
// past this many parts it is given up on. Only a list built to be read several ways (the
// parts of a pool's "a;a" repeated) ever gets so far.
constexpr size_t MostHeld = 4096;

} // namespace

void CatalogIds::add(std::string_view id, int32_t row)
{
    m_longest = std::max(m_longest, id.size());
    if (id.find(';') == std::string_view::npos) {
        m_plain.emplace(id, row);
        return;
    }
    Joined joined{{}, row};
    for (size_t from = 0;;) {
        const size_t end = id.find(';', from);
        joined.parts.push_back(id.substr(from, end - from));
        if (end == std::string_view::npos)
            break;
        from = end + 1;
    }
    const std::string_view last = joined.parts.back();
    const auto [begin, end] = m_joined.equal_range(last);
    const bool known = std::any_of(
        begin, end, [&](const auto &entry) { return entry.second.parts == joined.parts; });
    if (known)
        return; // the first row of an Id stands for it
    m_mostParts = std::max(m_mostParts, joined.parts.size());
    m_joined.emplace(last, std::move(joined));
}

int32_t CatalogIds::rowOf(std::string_view id) const
{
    const auto found = m_plain.find(id);
    return found == m_plain.end() ? -1 : found->second;
}

IdSplitter::IdSplitter(const CatalogIds &ids, Found found)
    : m_ids(ids), m_found(std::move(found)), m_places(1)
{}

void IdSplitter::add(Text &&part, bool cut)
{
    ++m_parts;
    const int32_t row = cut ? -1 : m_ids.rowOf(part);
    if (m_ids.mostParts() == 1) {
        m_found(row, std::move(part)); // no Id of several parts: each part is an Id
        return;
    }
    if (m_held.size() == MostHeld)
        m_ambiguous = true;
    if (m_ambiguous)
        return; // nothing more of this list is given

    // The part as an Id of its own, or as the last of an Id of several parts.
    const size_t at = m_held.size() + 1;
    const Place &before = m_places[at - 1];
    Place place{before.lacking + (row < 0 ? 1 : 0), before.ways, 1, row, false};
    const auto [begin, end] = cut ? std::pair{m_ids.m_joined.end(), m_ids.m_joined.end()}
                                  : m_ids.m_joined.equal_range(part);
    for (auto entry = begin; entry != end; ++entry) {
        const CatalogIds::Joined &joined = entry->second;
        const size_t span = joined.parts.size();
        if (span > at || !std::equal(joined.parts.begin(), joined.parts.end() - 1,
                                     m_held.end() - long(span - 1)))
            continue;
        for (size_t inner = at - span + 1; inner < at; ++inner)
            m_places[inner].covered = true;
        const Place &from = m_places[at - span];
        if (from.lacking < place.lacking)
            place = {from.lacking, from.ways, span, joined.row, false};
        else if (from.lacking == place.lacking)
            place.ways = std::min(2, place.ways + from.ways);
    }
    m_held.push_back(std::move(part));
    m_places.push_back(place);
    // The place that an Id of several parts could still run across has now been passed by
    // every such Id: if none runs across it, every way passes it.
    if (at >= m_ids.mostParts() && !m_places[at - (m_ids.mostParts() - 1)].covered)
        giveUpTo(at - (m_ids.mostParts() - 1));
}

void IdSplitter::finish()
{
    if (!m_ambiguous && !m_held.empty())
        giveUpTo(m_held.size());
    m_held.clear();
    m_places.assign(1, Place{});
}

// Gives the Ids of the way up to place `at`, which every way passes, and holds only what
// follows it.
void IdSplitter::giveUpTo(size_t at)
{
    if (m_places[at].ways > 1)
        m_ambiguous = true;
    std::vector<size_t> ends;
    for (size_t end = at; end > 0; end -= m_places[end].span)
        ends.push_back(end);
    std::reverse(ends.begin(), ends.end());
    for (const size_t end : ends) {
        const size_t span = m_places[end].span;
        Text id = std::move(m_held[end - span]);
        for (size_t part = end - span + 1; part < end; ++part)
            id += ';' + m_held[part];
        m_found(m_places[end].row, std::move(id));
    }
    m_held.erase(m_held.begin(), m_held.begin() + long(at));
    m_places.erase(m_places.begin(), m_places.begin() + long(at));
}
