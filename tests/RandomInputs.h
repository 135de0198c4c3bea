#pragma once

#include "CatalogModel.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

// Random inputs for the model and the program alike: names, identifiers, catalog and
// registry files, typing, selections, all drawn from one seeded generator.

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

// Where one text joins pieces that each draw from rng, the pieces are drawn one statement at a
// time: the operands of + come in an order of the compiler's choosing (GCC's last first,
// clang's first first), and a seed must give the same inputs under either. The last is drawn
// first, as GCC did when the suite's seeds were chosen.
inline Bytes guid(Rng &rng)
{
    const Bytes e = hexDigits(rng, 12);
    const Bytes d = hexDigits(rng, 4);
    const Bytes c = hexDigits(rng, 4);
    const Bytes b = hexDigits(rng, 4);
    const Bytes a = hexDigits(rng, 8);
    return a + '-' + b + '-' + c + '-' + d + '-' + e;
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
        const Bytes name = randomName(rng);
        return guid(rng) + separator + name;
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
    case 6: {
        const Bytes name = randomName(rng);
        return guid(rng) + "-x1;" + name;
    }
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
        case 2: {
            const Bytes tail = hexDigits(rng, 4);
            lines.push_back('[' + guid(rng) + tail + ']');
            break;
        }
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
    case 2: {
        const Bytes tail = anyText(rng, 1, 8);
        return guid(rng) + tail;
    }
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
