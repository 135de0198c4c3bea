// The streaming readers against the line rules applied to the whole text at once: the
// line reader over pieces of many sizes, taking lines whole, as a head and the rest, or as
// a head only; and the registry import, with a piece boundary anywhere in the file,
// against a plain import over the whole text's lines.
//
// The input: one byte that chooses how lines are taken, two that choose where a piece
// boundary falls in the registry, one for how full the pool is, then the text.
#include "FuzzSupport.h"
#include "files/LineList.h"
#include "files/LineReader.h"
#include "files/Registry.h"
#include "text/Errors.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<Text>;

// The line rules, as plainly as they can be put: as long as the current byte is not NUL,
// the bytes up to the next CR, LF or NUL are a line; then one CR is stepped over if it
// comes next, and after that one LF.
Lines referenceLines(std::string_view bytes)
{
    Lines lines;
    size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\0') {
        size_t end = i;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0')
            ++end;
        lines.emplace_back(bytes.substr(i, end - i));
        i = end;
        if (i < bytes.size() && bytes[i] == '\r')
            ++i;
        if (i < bytes.size() && bytes[i] == '\n')
            ++i;
    }
    return lines;
}

// How the n-th line is taken: 0 whole, 1 a head and the rest, 2 a head only; whether the
// reader is asked after the head if another line follows; and whether the reader skips
// to the next line that starts with a byte, before it, and with which byte.
struct Taking
{
    uint8_t seed;
    int kind(size_t n) const { return static_cast<int>((seed + n * 7) % 3); }
    size_t most(size_t n) const { return (seed >> 2) % 8 + n % 3; }
    bool askAtEnd(size_t n) const { return (seed >> 5) & (1u << (n % 3)); }
    bool skips(size_t n) const { return (seed >> 4) & (1u << (n % 4)); }
    char skipTo(size_t n, const Lines &lines) const
    {
        // A byte that starts some line, or "[" for an empty one.
        const Text &line = lines[(n * 5 + seed) % lines.size()];
        return line.empty() ? '[' : line[0];
    }
};

void checkReader(LineReader &reader, const Lines &expected, Taking taking)
{
    Text head;
    Text rest;
    for (size_t n = 0; n < expected.size(); ++n) {
        if (taking.skips(n)) {
            const char first = taking.skipTo(n, expected);
            size_t next = n;
            while (next < expected.size() && (expected[next].empty() || expected[next][0] != first))
                ++next;
            FUZZ_CHECK(reader.SkipToLineStartingWith(first) == (next < expected.size()));
            if (next == expected.size())
                break;
            n = next;
        }
        const int kind = taking.kind(n);
        const size_t most = kind == 0 ? LineReader::WholeLine : taking.most(n);
        FUZZ_CHECK(reader.ReadLine(head, most));
        FUZZ_CHECK(head == expected[n].substr(0, most));
        if (taking.askAtEnd(n))
            FUZZ_CHECK(reader.AtEnd() == (n + 1 == expected.size()));
        if (kind == 1) {
            reader.ReadRest(rest);
            FUZZ_CHECK(head + rest == expected[n]);
        }
    }
    FUZZ_CHECK(reader.AtEnd());
    FUZZ_CHECK(!reader.ReadLine(head) && head.empty());
    FUZZ_CHECK(!reader.ReadLine(head) && head.empty());
    FUZZ_CHECK(!reader.SkipToLineStartingWith('['));
    FUZZ_CHECK(reader.CountLines() == static_cast<int64_t>(expected.size()));
    FUZZ_CHECK(reader.AtEnd());
}

// The import as plainly as it can be put, over the lines of the whole text: what it gives
// or throws, and the entries it appends to a pool that holds `filled` of them.
std::string referenceImport(const Lines &lines, int32_t filled,
                            std::vector<std::pair<Text, Text>> &entries)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const Text &header = lines[i];
        if (header.empty() || header == "[AutoRun]" || header[0] != '[')
            continue;
        if (filled + static_cast<int32_t>(entries.size()) == MaxPoolApps)
            return "CapacityError";
        size_t j = i;
        while (true) {
            if (j == lines.size())
                return "List index out of bounds (" + std::to_string(lines.size()) + ")";
            if (lines[j].empty())
                return "Range check error";
            if (lines[j][0] == 'N')
                break;
            ++j;
        }
        entries.emplace_back(header.substr(1, 36), lines[j].size() > 7 ? lines[j].substr(7) : "");
        i = j;
    }
    return "true";
}

void checkImport(std::string_view file, int32_t filled)
{
    writeFile("CardRegistry", file);
    auto catalog = std::make_unique<Catalog>();
    for (int32_t i = 0; i < filled; ++i)
        catalog->AppPool[i] = {"id" + std::to_string(i), "name"};
    catalog->PoolCount = filled;

    std::string outcome;
    try {
        outcome = ImportRegistry(*catalog, "CardRegistry") ? "true" : "false";
    } catch (const CapacityError &) {
        outcome = "CapacityError";
    } catch (const Error &error) {
        // The first line is the reference's, with the "." the window would have added where a
        // second line follows; that line says in which file to look (its words are
        // tst_registry's to check).
        const std::string &message = error.message();
        const size_t lineEnd = message.find('\n');
        outcome = message.substr(0, lineEnd);
        if (lineEnd != std::string::npos) {
            FUZZ_CHECK(message.find("CardRegistry", lineEnd) != std::string::npos);
            if (outcome.size() > 1 && outcome.back() == '.' &&
                static_cast<unsigned char>(outcome[outcome.size() - 2]) > '.')
                outcome.pop_back();
        }
    }

    std::vector<std::pair<Text, Text>> expected;
    FUZZ_CHECK(outcome == referenceImport(referenceLines(file), filled, expected));
    FUZZ_CHECK(catalog->PoolCount == filled + static_cast<int32_t>(expected.size()));
    for (size_t n = 0; n < expected.size(); ++n) {
        const AppItem &app = catalog->AppPool[static_cast<size_t>(filled) + n];
        FUZZ_CHECK(app.Id == expected[n].first && app.Name == expected[n].second);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enterScratchDirectory();
    if (size < 4)
        return 0;
    const Taking taking{data[0]};
    const size_t boundary = size_t(data[1]) << 8 | data[2];
    const int32_t filled = std::min<int32_t>(data[3], MaxPoolApps);
    const std::string_view text(reinterpret_cast<const char *>(data + 4), size - 4);
    const Lines expected = referenceLines(text);

    writeFile("lines.txt", text);
    for (const size_t pieceSize : {1, 2, 3, 7, 64, 4096, 65536}) {
        // A byte a piece costs a system call a byte: only short texts are read so.
        if (pieceSize < 7 && text.size() > 512)
            continue;
        LineReader reader("lines.txt", pieceSize);
        checkReader(reader, expected, taking);
    }
    LineReader inMemory = LineReader::OfBytes(text);
    checkReader(inMemory, expected, taking);

    LineList list;
    list.SetText(text);
    FUZZ_CHECK(list.Count() == static_cast<int32_t>(expected.size()));
    for (size_t n = 0; n < expected.size(); ++n)
        FUZZ_CHECK(list.Get(static_cast<int32_t>(n)) == expected[n]);

    // The registry as it is, and behind a skipped line that ends where a piece boundary
    // then falls before the text's byte `boundary`.
    checkImport(text, filled);
    const size_t shift = boundary % std::min(text.size() + 1, LineReader::DefaultPieceSize - 2);
    Text behind(LineReader::DefaultPieceSize - shift - 2, 'X');
    behind += "\r\n";
    behind += text;
    checkImport(behind, filled);
    return 0;
}
