#pragma once

#include "CatalogDiff.h"
#include "Messages.h"

#include "catalog/Catalog.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// One reference model of the catalog rules, kept with plain vectors, and the random inputs
// it is driven with. The catalog test and the window session both check the program
// against it; neither holds rules of its own.

using Bytes = std::string;

// The capacities, written apart from the program's constants.
constexpr size_t GroupCapacity = 10;
constexpr size_t PoolCapacity = 200;
constexpr size_t EntryCapacity = 100;

struct Entry
{
    Bytes id;
    Bytes name;
};

struct Group
{
    Bytes id;
    Bytes name;
    std::vector<Entry> entries;
};

inline bool inUse(int64_t row, size_t count)
{
    return row >= 0 && row < int64_t(count);
}

// The lines of a file: CR, LF and CR LF end a line, a NUL ends the text.
inline std::vector<Bytes> linesOf(Bytes bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<Bytes> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", pos);
        if (end == Bytes::npos) {
            lines.push_back(bytes.substr(pos));
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
    return lines;
}

// A catalog record: Id in characters 1 to 36, Name from 38 on.
inline Entry recordOf(const Bytes &line)
{
    return {line.substr(0, 36), line.size() > 37 ? line.substr(37) : Bytes()};
}

// The groups, the pool and the three remembered rows, with the operations on them. Each
// operation gives its outcome as outcomeOf() reports the program's: "no error",
// "true"/"false", or "<error kind>: <message>".
struct CatalogModel
{
    std::vector<Group> groups;
    std::vector<Entry> pool;
    int64_t selApp = 0;
    int64_t selGrp = 0;
    int64_t selGrpApp = 0;

    Group *group() { return inUse(selGrp, groups.size()) ? &groups[size_t(selGrp)] : nullptr; }
    const Group *group() const
    {
        return inUse(selGrp, groups.size()) ? &groups[size_t(selGrp)] : nullptr;
    }

    // The file's records, as many as the table holds; a file of more says so.
    std::string loadGroups(const std::vector<Bytes> &lines)
    {
        for (size_t i = 0; i < std::min(lines.size(), GroupCapacity); ++i) {
            const Entry record = recordOf(lines[i]);
            groups.push_back({record.id, record.name, {}});
        }
        return lines.size() > GroupCapacity ? capacityError(TooManyGroups) : "no error";
    }

    std::string loadApps(const std::vector<Bytes> &lines)
    {
        for (size_t i = 0; i < std::min(lines.size(), PoolCapacity); ++i)
            pool.push_back(recordOf(lines[i]));
        return lines.size() > PoolCapacity ? capacityError(TooManyApps) : "no error";
    }

    std::string add()
    {
        Group *g = group();
        if (!g || !inUse(selApp, pool.size()))
            return "no error";
        if (g->entries.size() >= EntryCapacity)
            return capacityError(GroupFull);
        g->entries.push_back(pool[size_t(selApp)]);
        return "no error";
    }

    std::string remove()
    {
        Group *g = group();
        if (g && inUse(selGrpApp, g->entries.size()))
            g->entries.erase(g->entries.begin() + selGrpApp);
        return "no error";
    }

    std::string up()
    {
        Group *g = group();
        if (!g || selGrpApp < 1 || selGrpApp >= int64_t(g->entries.size()))
            return "false";
        std::swap(g->entries[size_t(selGrpApp)], g->entries[size_t(selGrpApp - 1)]);
        --selGrpApp;
        return "true";
    }

    std::string down()
    {
        Group *g = group();
        if (!g || selGrpApp < 0 || selGrpApp + 1 >= int64_t(g->entries.size()))
            return "false";
        std::swap(g->entries[size_t(selGrpApp)], g->entries[size_t(selGrpApp + 1)]);
        ++selGrpApp;
        return "true";
    }

    std::string deleteFromPool()
    {
        if (inUse(selApp, pool.size()))
            pool.erase(pool.begin() + selApp);
        return "no error";
    }

    std::string clearPool()
    {
        pool.clear();
        return "no error";
    }

    // The sections of a registry file's lines, appended until the end or the first failure.
    std::string import(const std::vector<Bytes> &lines)
    {
        const size_t count = lines.size();
        for (size_t i = 0; i < count; ++i) {
            const Bytes &header = lines[i];
            if (header.empty() || header[0] != '[' || header == "[AutoRun]")
                continue;
            if (pool.size() == PoolCapacity)
                return capacityError(PoolFull);
            size_t j = i + 1;
            for (;; ++j) {
                if (j == count)
                    return "EStringListError: List index out of bounds (" + std::to_string(count) +
                           ")";
                if (lines[j].empty())
                    return "ERangeError: Range check error";
                if (lines[j][0] == 'N')
                    break;
            }
            const Bytes &nameLine = lines[j];
            pool.push_back({header.substr(1, 36), nameLine.size() > 7 ? nameLine.substr(7) : ""});
            i = j;
        }
        return "true";
    }

    // KApps.txt as a save of the whole pool writes it.
    Bytes savedPool() const
    {
        Bytes bytes;
        for (const Entry &app : pool)
            bytes += app.id + ';' + app.name + "\r\n";
        return bytes;
    }

    Bytes menuTree(const Bytes &topId) const
    {
        Bytes text = "[" + topId + "]\r\nItems = ";
        for (const Group &g : groups)
            text += g.id + ";";
        text += "\r\n";
        for (const Group &g : groups) {
            text += "[" + g.id + "]\r\nItems = ";
            for (const Entry &entry : g.entries)
                text += entry.id + ";";
            text += "\r\n";
        }
        return text;
    }

private:
    static std::string capacityError(const QString &message)
    {
        return "CapacityError: " + cp1251Of(message);
    }
};

// --- Comparing the program with the model ---------------------------------------------

inline std::string compareRows(const char *what, const AppItem &real, const Entry &model)
{
    if (real.Id == model.id && real.Name == model.name)
        return {};
    return std::string(what) + " is " + quoted(real.Id) + "/" + quoted(real.Name) +
           ", the model has " + quoted(model.id) + "/" + quoted(model.name);
}

// The first difference between the catalog and the model, or nothing.
inline std::string difference(const Catalog &catalog, const CatalogModel &model)
{
    if (catalog.GrpCount < 0 || catalog.GrpCount > MaxGroups)
        return "GrpCount " + std::to_string(catalog.GrpCount) + " out of range";
    if (catalog.PoolCount < 0 || catalog.PoolCount > MaxPoolApps)
        return "PoolCount " + std::to_string(catalog.PoolCount) + " out of range";
    if (size_t(catalog.GrpCount) != model.groups.size())
        return "GrpCount " + std::to_string(catalog.GrpCount) + ", the model has " +
               std::to_string(model.groups.size());
    if (size_t(catalog.PoolCount) != model.pool.size())
        return "PoolCount " + std::to_string(catalog.PoolCount) + ", the model has " +
               std::to_string(model.pool.size());
    for (const auto &[name, real, modelled] :
         {std::tuple("SelApp", catalog.SelApp, model.selApp),
          std::tuple("SelGrp", catalog.SelGrp, model.selGrp),
          std::tuple("SelGrpApp", catalog.SelGrpApp, model.selGrpApp)}) {
        if (real != modelled)
            return std::string(name) + " is " + std::to_string(real) + ", the model has " +
                   std::to_string(modelled);
    }
    for (size_t i = 0; i < model.pool.size(); ++i) {
        const std::string diff = compareRows(("pool row " + std::to_string(i)).c_str(),
                                             catalog.AppPool[i], model.pool[i]);
        if (!diff.empty())
            return diff;
    }
    for (int32_t g = 0; g < MaxGroups; ++g) {
        const GrpItem &group = catalog.GrpTable[size_t(g)];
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
    return {};
}

// --- Random inputs ----------------------------------------------------------------------

class Rng
{
public:
    explicit Rng(quint64 seed) : m_engine(seed) {}

    // 0 to n - 1; n > 0.
    int below(size_t n) { return between(0, int(n) - 1); }
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_engine);
    }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_engine) < p; }
    // An index, chosen with the given weights.
    int weighted(std::initializer_list<int> weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = between(0, total - 1);
        int i = 0;
        for (int w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }

private:
    std::mt19937_64 m_engine;
};

// Texts and files as the device, several editors and the user produce them.

inline Bytes hexDigits(Rng &rng, int count)
{
    Bytes digits;
    for (int i = 0; i < count; ++i)
        digits += "0123456789abcdef"[rng.below(16)];
    return digits;
}

inline Bytes guid(Rng &rng)
{
    return hexDigits(rng, 8) + '-' + hexDigits(rng, 4) + '-' + hexDigits(rng, 4) + '-' +
           hexDigits(rng, 4) + '-' + hexDigits(rng, 12);
}

// A display name: Latin, Windows-1251 Cyrillic, access-key marks, signs, blanks.
inline Bytes randomName(Rng &rng, int maxPieces = 12)
{
    static const char *const pieces[] = {"a", "Z", "7", " ", ";", "&",  "&&",  "-", "[",  "]",
                                         "(", ")", "!", ".", "=", "\t", "<b>", "N", "x y"};
    Bytes name;
    const int count = rng.between(0, maxPieces);
    for (int i = 0; i < count; ++i) {
        switch (rng.weighted({5, 5, 1})) {
        case 0:
            name += pieces[rng.below(std::size(pieces))];
            break;
        case 1:
            name += char(0xC0 + rng.below(64));
            break;
        default:
            name += "\xA8\xB8\xB9\x98"[rng.below(4)];
        }
    }
    return name;
}

// Line ends as several editors write them; sometimes none after the last line, sometimes a
// NUL byte that ends the text early.
inline Bytes joinLines(const std::vector<Bytes> &lines, Rng &rng)
{
    static const char *const ends[] = {"\r\n", "\n", "\r"};
    const int style = rng.weighted({5, 2, 1, 2});
    Bytes bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
        bytes += lines[i];
        if (i + 1 < lines.size() || !rng.chance(0.25))
            bytes += ends[style < 3 ? style : rng.below(3)];
    }
    if (!bytes.empty() && rng.chance(0.03))
        bytes.insert(size_t(rng.below(bytes.size())), 1, '\0');
    return bytes;
}

// One line of a catalog file: mostly a record, sometimes an odd one.
inline Bytes catalogLine(Rng &rng)
{
    switch (rng.weighted({70, 6, 5, 4, 3, 3, 4, 5})) {
    case 0: {
        const char separator = rng.chance(0.85) ? ';' : "\t x"[rng.below(3)];
        return guid(rng) + separator + randomName(rng);
    }
    case 1:
        return {};
    case 2:
        return guid(rng).substr(0, size_t(rng.between(1, 35)));
    case 3:
        return guid(rng) + ';';
    case 4:
        return "&";
    case 5:
        return "[AutoRun]";
    case 6:
        return guid(rng) + "-x1;" + randomName(rng);
    default:
        return randomName(rng, 40);
    }
}

inline Bytes catalogFile(Rng &rng, int records)
{
    std::vector<Bytes> lines;
    for (int i = 0; i < records; ++i)
        lines.push_back(catalogLine(rng));
    return joinLines(lines, rng);
}

// A registry file as the device writes it, with every kind of damage now and then: an empty
// line inside a section, a section without its name line, odd headers and name lines.
inline Bytes registryFile(Rng &rng)
{
    static const char *const between[] = {
        "", "", "[AutoRun]", "X = 1", "Name = stray", " [indented", "nothing"};
    static const char *const inside[] = {
        "Path = \\Storage\\app.exe", "Version = 1", "[AutoRun]", "name = small", "Icon = 2",
        " Name = blank first"};
    int sections = 0;
    double damage = 0;
    switch (rng.weighted({40, 15, 8, 10, 10})) {
    case 0:
        sections = rng.between(0, 8);
        damage = 0.05;
        break;
    case 1:
        sections = rng.between(20, 120);
        damage = 0.004;
        break;
    case 2:
        sections = rng.between(150, 260);
        break;
    case 3:
        sections = rng.between(1, 4);
        damage = 0.5;
        break;
    default: {
        // No section at all: empty, line breaks only, or noise.
        std::vector<Bytes> lines;
        for (int i = rng.between(0, 6); i > 0; --i)
            lines.push_back(between[rng.below(std::size(between))]);
        return joinLines(lines, rng);
    }
    }

    std::vector<Bytes> lines;
    for (int s = 0; s < sections; ++s) {
        for (int i = rng.between(0, 2); i > 0; --i)
            lines.push_back(between[rng.below(std::size(between))]);
        switch (rng.weighted({80, 5, 5, 3, 3, 2, 2})) {
        case 0:
            lines.push_back('[' + guid(rng) + ']');
            break;
        case 1:
            lines.push_back('[' + hexDigits(rng, rng.between(1, 10)) + ']');
            break;
        case 2:
            lines.push_back('[' + guid(rng) + hexDigits(rng, 4) + ']');
            break;
        case 3:
            lines.push_back("[");
            break;
        case 4:
            lines.push_back("[AutoRun] ");
            break;
        case 5:
            lines.push_back("[autorun]");
            break;
        default:
            lines.push_back('[' + guid(rng));
        }
        for (int i = rng.between(0, 3); i > 0; --i)
            lines.push_back(rng.chance(0.1) ? '[' + guid(rng) + ']'
                                            : Bytes(inside[rng.below(std::size(inside))]));
        if (rng.chance(damage))
            lines.push_back({});
        if (rng.chance(damage))
            continue;
        switch (rng.weighted({85, 3, 3, 3, 3, 3})) {
        case 0:
            lines.push_back("Name = " + randomName(rng));
            break;
        case 1:
            lines.push_back("N");
            break;
        case 2:
            lines.push_back("Name = x");
            break;
        case 3:
            lines.push_back("NAME = " + randomName(rng));
            break;
        case 4:
            lines.push_back("Nx");
            break;
        default:
            lines.push_back("N\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7");
        }
    }
    return joinLines(lines, rng);
}

// Text the user types into a field: Latin, Cyrillic, signs, and now and then a character
// that Windows-1251 cannot hold.
inline QString randomTyping(Rng &rng, int maxLength)
{
    QString text;
    for (int i = rng.between(0, maxLength); i > 0; --i) {
        switch (rng.weighted({5, 3, 1, 1})) {
        case 0:
            text += QChar(char16_t(rng.between(0x20, 0x7E)));
            break;
        case 1:
            text += QChar(char16_t(rng.between(0x410, 0x44F)));
            break;
        case 2:
            text += QChar(u"\u0401\u0451\u2116"[rng.below(3)]);
            break;
        default:
            text += QChar(u"\u4E2D\u00E9\u00DF"[rng.below(3)]);
        }
    }
    return text;
}

// A short text of any byte but CR, LF and NUL, which every line may hold.
inline Bytes anyText(Rng &rng, int minLength, int maxLength)
{
    static const Bytes alphabet = "abcdefXYZ0189 -_;=[]N\t\x01\x7F"
                                  "\xC0\xCA\xE0\xEB\xFF\x98\xB8";
    Bytes result;
    for (int i = rng.between(minLength, maxLength); i > 0; --i)
        result += alphabet[size_t(rng.below(alphabet.size()))];
    return result;
}

// An Id: mostly a GUID, sometimes empty, short or too long.
inline Bytes identifier(Rng &rng)
{
    switch (rng.between(0, 9)) {
    case 0:
        return "";
    case 1:
        return anyText(rng, 1, 6);
    case 2:
        return guid(rng) + anyText(rng, 1, 8);
    default:
        return guid(rng);
    }
}

// A remembered row: mostly a row in use, often an edge, sometimes anything from -1 to past
// the capacity, now and then an extreme value.
inline int32_t selection(Rng &rng, int32_t count, int32_t capacity)
{
    switch (rng.between(0, 11)) {
    case 0:
        return -1;
    case 1:
        return count;
    case 2:
        return count - 1;
    case 3:
        return rng.chance(0.5) ? capacity : capacity - 1;
    case 4:
        return rng.between(-1, 205);
    case 5:
        return rng.chance(0.5) ? INT32_MAX : INT32_MIN;
    default:
        return count > 0 ? rng.between(0, count - 1) : 0;
    }
}
