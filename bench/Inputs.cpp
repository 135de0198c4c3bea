/*
 * Builds the benchmark's inputs: ids, CP1251 names, catalog and menu-tree files, files of short
 * lines, registries of chosen sizes, and a filled Catalog. Most generators seed a Random of their
 * own with a fixed number, and writeFullMenuTree replays seed 1 to rebuild the Ids writeCatalogs
 * drew. writeLarge streams blocks until a size is reached; writeManyRecords and writeLargeRegistry
 * build on it and count the lines it wrote.
 */
#include "Inputs.h"

#include "Bench.h"
#include "catalog/Catalog.h"
#include "files/CatalogFiles.h"
#include "files/MenuTree.h"
#include "text/Cp1251.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace bench {

Text guid(Random &random)
{
    static const char hex[] = "0123456789abcdef";
    Text id;
    // 36 characters with dashes at 8, 13, 18 and 23, giving the 8-4-4-4-12 layout of lowercase hex
    // digits.
    for (int i = 0; i < 36; ++i)
        id += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : hex[random.below(16)];
    return id;
}

namespace {

const std::u16string_view Words[] = {u"Калькулятор", u"Заметки", u"Календарь", u"Почта",
                                     u"Проводник",   u"Словарь", u"Погода",    u"Часы",
                                     u"Карты",       u"Музыка",  u"Фото",      u"Контакты",
                                     u"Задачи",      u"Браузер", u"Игры",      u"Настройки"};

} // namespace

Text appName(int i)
{
    // The 16 words repeat in turn and the number is i + 1, so i = 17 gives the second word
    // followed by " 18".
    return toCp1251(Words[static_cast<size_t>(i) % std::size(Words)]) + ' ' + std::to_string(i + 1);
}

Text groupName(int g)
{
    return toCp1251(u"Группа ") + std::to_string(g + 1);
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // flush() reports the stream's state, so a failed open or write also ends in fail().
    if (!file.flush())
        fail("cannot write " + path.string());
}

void writeCatalogs(const fs::path &dir)
{
    Random random(1);
    std::string groups;
    for (int g = 0; g < MaxGroups; ++g)
        groups += guid(random) + ';' + groupName(g) + "\r\n";
    std::string apps;
    for (int i = 0; i < MaxPoolApps; ++i)
        apps += guid(random) + ';' + appName(i) + "\r\n";
    writeFile(dir / GroupsFileName, groups);
    writeFile(dir / AppsFileName, apps);
}

void writeFullMenuTree(const fs::path &dir)
{
    // The Ids writeCatalogs gives, in its order.
    Random random(1);
    std::vector<Text> groups, apps;
    for (int g = 0; g < MaxGroups; ++g)
        groups.push_back(guid(random));
    for (int i = 0; i < MaxPoolApps; ++i)
        apps.push_back(guid(random));
    // The top section lists every group Id, each followed by ';'.
    std::string tree = "[2a58c0d6-05c6-45aa-8938-63059d41a4e9]\r\nItems = ";
    for (const Text &group : groups)
        tree += group + ';';
    tree += "\r\n";
    for (int g = 0; g < MaxGroups; ++g) {
        tree += '[' + groups[size_t(g)] + "]\r\nItems = ";
        for (int j = 0; j < MaxGroupApps; ++j)
            tree += apps[size_t(g * MaxGroupApps + j) % apps.size()] + ';';
        tree += "\r\n";
    }
    writeFile(dir / MenuTreeFileName, tree);
}

std::string shortLines(size_t size, std::string_view lineEnd, int32_t &lines)
{
    // The Cyrillic letters put bytes above 127 into the lines.
    static const std::string alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 =.\\_-" +
        toCp1251(u"абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    Random random(2);
    std::string text;
    text.reserve(size + 64);
    lines = 0;
    // The loop stops only once size is reached, so the text can pass it by up to one line;
    // reserving size + 64 leaves room for that.
    while (text.size() < size) {
        const uint32_t length = random.below(41);
        for (uint32_t i = 0; i < length; ++i)
            text += alphabet[random.below(static_cast<uint32_t>(alphabet.size()))];
        text += lineEnd;
        ++lines;
    }
    return text;
}

std::string otherRegistryLines(Random &random, int count)
{
    // The empty key makes some of the lines blank.
    static const char *const keys[] = {"Version = 1.0",
                                       "Icon = \\Windows\\Icons\\app.ico",
                                       "Flags = 0x00000012",
                                       "Size = 1048576",
                                       "",
                                       "Path = \\Storage Card\\Programs\\app.exe",
                                       "Installed = 2008-11-17",
                                       "Vendor = Unknown"};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(keys[random.below(std::size(keys))]) + "\r\n";
    return text;
}

std::string registrySection(Random &random, int s)
{
    return '[' + guid(random) + "]\r\nVersion = 2.1\r\nName = " + appName(s) +
           "\r\nPath = \\Storage Card\\Programs\\" + appName(s) + ".exe\r\n";
}

std::string registry(int sections, int otherLines, int32_t &lines)
{
    Random random(3);
    std::string text = "[AutoRun]\r\nPath = \\Storage Card\\autorun.exe\r\n";
    const int gap = otherLines / sections;
    for (int s = 0; s < sections; ++s)
        text += otherRegistryLines(random, (s + 1) * gap - std::max(2, s * gap)) +
                registrySection(random, s);
    // Whatever the integer division of gap dropped goes after the last section; max(2, …) keeps
    // the AutoRun lines counted when gap is 0.
    text += otherRegistryLines(random, otherLines - std::max(2, sections * gap));
    lines = otherLines + 4 * sections;
    return text;
}

int writeLarge(const fs::path &path, const std::string &head, size_t size,
               const std::function<std::string(int)> &makeBlock)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(head.data(), static_cast<std::streamsize>(head.size()));
    size_t written = head.size();
    int blocks = 0;
    // Whole blocks are written, so the file can pass size by up to one block; a failing stream
    // also ends the loop.
    while (written < size && file) {
        const std::string block = makeBlock(blocks++);
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    if (!file.flush())
        fail("cannot write " + path.string());
    return blocks;
}

int64_t writeManyRecords(const fs::path &path, const std::string &head, size_t size)
{
    Random random(5);
    std::string block;
    const int perBlock = 10000;
    for (int i = 0; i < perBlock; ++i)
        block += guid(random) + ';' + appName(i) + "\r\n";
    // The block of 10000 records is built once and repeated; a non-empty head counts as one more
    // record.
    return int64_t(writeLarge(path, head, size, [&](int) { return block; })) * perBlock +
           (head.empty() ? 0 : 1);
}

int64_t writeLargeRegistry(const fs::path &path, size_t size, const std::string &block,
                           int blockLines)
{
    Random random(7);
    int64_t lines = 0;
    writeLarge(path, std::string(), size, [&](int b) {
        lines += blockLines;
        // Only the first MaxPoolApps blocks carry a section of 4 lines, so a size too small for
        // that many blocks gives fewer sections.
        if (b >= MaxPoolApps)
            return block;
        lines += 4;
        return registrySection(random, b) + block;
    });
    return lines;
}

std::string junkLines(int count, size_t length)
{
    static const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 =.\\_-";
    Random random(8);
    std::string text;
    for (int i = 0; i < count; ++i) {
        for (size_t j = 0; j < length; ++j)
            text += alphabet[random.below(static_cast<uint32_t>(alphabet.size()))];
        // Each line has length characters plus CR LF, so a length of 4094 makes lines of 4096
        // bytes.
        text += "\r\n";
    }
    return text;
}

void fillCatalog(Catalog &catalog)
{
    Random random(4);
    for (int i = 0; i < MaxPoolApps; ++i)
        catalog.AppPool[static_cast<size_t>(i)] = {guid(random), appName(i)};
    catalog.PoolCount = MaxPoolApps;
    for (int g = 0; g < MaxGroups; ++g) {
        GrpItem &group = catalog.GrpTable[static_cast<size_t>(g)];
        group.Id = guid(random);
        group.Name = groupName(g);
        for (int j = 0; j < MaxGroupApps; ++j)
            group.Apps[static_cast<size_t>(j)] =
                catalog.AppPool[static_cast<size_t>((g * 37 + j) % MaxPoolApps)];
        group.AppCount = MaxGroupApps;
    }
    catalog.GrpCount = MaxGroups;
}

} // namespace bench
