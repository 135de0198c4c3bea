#include "files/CatalogFiles.h"

#include "files/LineReader.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// The fields of a record of KGroups.txt and KApps.txt, a line each, by 1-based character
// position: the Id (1 to IdLength, 36, or the whole line when it is shorter), a separator
// (37, normally ";", skipped whatever it is), then the Name (from NameStart, 38, to the
// line's end, however long).
constexpr int32_t NameStart = IdLength + 2;

// A group read from the file starts without entries.
void startEmpty(GrpItem &group)
{
    group.AppCount = 0;
}
void startEmpty(AppItem &) {}

// Fills the first rows of table from the records of fileName, and count with their
// number. The file is read only as far as the table goes: the start of one line more than
// it holds tells that the file does not fit, and then tooMany is thrown. Where seen is given,
// it learns what the file was, and rest where the records that were not loaded begin: past
// the table's capacity, or at a NUL that ended the text before the end of the file.
template <typename Row, size_t Capacity>
void loadRecords(std::array<Row, Capacity> &table, int32_t &count, const char *fileName,
                 std::u16string_view tooMany, SeenFile *seen = nullptr,
                 UnloadedRecords *rest = nullptr)
{
    std::unique_ptr<LineReader> opened;
    try {
        opened = std::make_unique<LineReader>(fileName);
    } catch (const EFOpenError &) {
        const int error = errno;
        if (seen)
            *seen = SeenUnopened(fileName, error);
        throw;
    }
    LineReader &reader = *opened;
    if (seen)
        reader.KeepDigest();
    // A read that fails part-way leaves the rows read so far, and a file not read whole.
    auto readFailed = qScopeGuard([&] {
        if (seen)
            *seen = SeenByReader(reader, false);
    });
    const auto seenSoFar = [&] {
        if (seen)
            *seen = SeenByReader(reader);
    };
    Text head;
    for (size_t i = 0; i < Capacity; ++i) {
        // The Id and the separator; the Name is the rest of the line, however long.
        if (!reader.ReadLine(head, NameStart - 1)) {
            readFailed.dismiss();
            seenSoFar();
            // What follows a NUL is no text, but it is the file's: it is kept as it stands.
            if (rest && reader.EndsAtNul() && reader.NulOffset() < reader.ByteCount())
                *rest = UnloadedRecords{true, reader.NulOffset(), true};
            return;
        }
        table[i].Id = SubText(head, 1, IdLength);
        reader.ReadRest(table[i].Name);
        startEmpty(table[i]);
        count = static_cast<int32_t>(i) + 1;
    }
    const bool atEnd = reader.AtEnd();
    readFailed.dismiss();
    seenSoFar();
    if (atEnd) {
        if (rest && reader.EndsAtNul() && reader.NulOffset() < reader.ByteCount())
            *rest = UnloadedRecords{true, reader.NulOffset(), true};
        return;
    }
    if (rest)
        *rest = UnloadedRecords{true, reader.NextLineOffset(), false};
    throw PartlyLoaded(toCp1251(tooMany));
}

} // namespace

void LoadGroups(Catalog &catalog)
{
    static_assert(MaxGroups == 10, "the message below names the capacity");
    loadRecords(catalog.GrpTable, catalog.GrpCount, GroupsFileName,
                u"В файле KGroups.txt больше 10 групп: загружены первые 10.");
}

void LoadApps(Catalog &catalog, FileSession &session)
{
    static_assert(MaxPoolApps == 200, "the message below names the capacity");
    loadRecords(catalog.AppPool, catalog.PoolCount, AppsFileName,
                u"В файле KApps.txt больше 200 приложений: загружены первые 200.",
                &session.AppsFile, &session.PoolRest);
}

SaveCheck CheckAppsSave(const FileSession &session)
{
    return CheckBeforeSave(AppsFileName, session.AppsFile, &session.PoolRest);
}

bool SaveApps(const Catalog &catalog, FileSession &session, LineList &workList, int32_t rows,
              const AskToReplace &askToReplace)
{
    // The pool's text is written from a string of its own, not from lines: workList is left
    // empty.
    workList.Clear();
    const SaveCheck check = CheckAppsSave(session);
    if (check.ask() && !askToReplace(AppsFileName, check))
        return false;
    const int32_t count = std::clamp<int32_t>(rows, 0, catalog.PoolCount);
    // The text is built in place, a field at a time: a pool of long names is held once more
    // while it is written, not twice (as lines and as their text).
    size_t size = 0;
    for (int32_t i = 0; i < count; ++i)
        size += catalog.AppPool[i].Id.size() + catalog.AppPool[i].Name.size() + 3;
    std::string text;
    text.reserve(size);
    for (int32_t i = 0; i < count; ++i) {
        text += catalog.AppPool[i].Id;
        text += ';';
        text += catalog.AppPool[i].Name;
        text += "\r\n";
    }
    // The records the pool did not load follow its rows, streamed from the file as loaded.
    SaveChecked(AppsFileName, text, check, session.AppsFile, &session.PoolRest);
    return true;
}

void SaveApps(const Catalog &catalog, FileSession &session, LineList &workList, int32_t rows,
              IfChanged ifChanged)
{
    SaveApps(catalog, session, workList, rows, Answer(ifChanged));
}
