#pragma once

#include "Messages.h"

#include "catalog/Catalog.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// One reference model of the catalog rules, kept with plain vectors. The catalog run, the
// window session and the writers' fuzzer check the program against it; none of them holds
// rules of its own. ModelDiff.h compares the program with it, RandomInputs.h drives both.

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

// Where line n (from 0) of a file starts, by the rules of linesOf(); npos when the file has
// no such line.
inline size_t offsetOfLine(const Bytes &bytes, size_t n)
{
    const size_t textEnd = std::min(bytes.find('\0'), bytes.size());
    size_t pos = 0;
    for (size_t line = 0; line < n; ++line) {
        const size_t end = bytes.find_first_of("\r\n", pos);
        if (end == Bytes::npos || end >= textEnd)
            return Bytes::npos;
        pos = end + 1;
        if (bytes[end] == '\r' && pos < textEnd && bytes[pos] == '\n')
            ++pos;
    }
    return pos < textEnd ? pos : Bytes::npos;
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
        // The new entry is the chosen one.
        selGrpApp = int64_t(g->entries.size()) - 1;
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

    // The sections of a registry file's lines, appended until the end or the first failure,
    // which names the file and its line.
    std::string import(const std::vector<Bytes> &lines, const QString &fileName)
    {
        const size_t count = lines.size();
        const auto line = [](size_t i) { return int(i) + 1; };
        for (size_t i = 0; i < count; ++i) {
            const Bytes &header = lines[i];
            if (header.empty() || header[0] != '[' || header == "[AutoRun]")
                continue;
            if (pool.size() == PoolCapacity)
                return "CapacityError: " + cp1251Of(poolFullAt(fileName, line(i)));
            size_t j = i + 1;
            for (;; ++j) {
                if (j == count)
                    return "EStringListError: " +
                           cp1251Of(listIndexError(int(count), fileName, line(i)));
                if (lines[j].empty())
                    return "ERangeError: " + cp1251Of(rangeError(fileName, line(j), line(i)));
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
