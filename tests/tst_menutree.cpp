/*
 * Tests writing the menu tree file UserMenuTree.txt from a Catalog and reading it back into one.
 * WriteMenuTree emits a top section whose list names every group, then one section per group
 * listing its entries' Ids. ReadMenuTree parses such a file, written by this program or by hand,
 * into the catalog's groups, taking names from the pool, and fills a MenuTreeReadBack with the top
 * Id, the Placed and Read flags and counts of what it could not place. Helpers build catalogs in
 * memory and turn results into byte strings, so each case compares exact bytes. The file is named
 * by a relative path, so every test first sets up a WorkingDirectory; cases about permissions run
 * in a child process that drops root privileges before touching the file.
 */
#include "ChildProcess.h"
#include "Messages.h"
#include "Outcome.h"
#include "TestSupport.h"
#include "Users.h"

#include "catalog/Catalog.h"
#include "files/LineList.h"
#include "files/MenuTree.h"
#include "text/Errors.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

// Names carry this marker (and Cyrillic letters that no identifier of these tests uses), so
// that a name written into the file shows up.
const QByteArray NameMarker = "@name\xC3\xF0\xF3\xEF\xEF\xE0@";

// One group: its Id first, then the Ids of its entries in order.
using GroupIds = QByteArrayList;

// A catalog of the given groups. Every name holds NameMarker, and the row after the last
// group and the row after each group's last entry hold stale data that must not be written.
std::unique_ptr<Catalog> makeCatalog(const QList<GroupIds> &groups)
{
    // A fresh Catalog has GrpCount zero (noGroupsIs50Bytes writes no groups from one), so GrpCount
    // serves as the index of the next free group slot while the loop fills it.
    auto catalog = std::make_unique<Catalog>();
    for (const GroupIds &ids : groups) {
        // value(0) yields an empty QByteArray for an empty GroupIds, so such a group gets an empty
        // Id instead of failing.
        GrpItem &group = catalog->GrpTable[catalog->GrpCount];
        group.Id = ids.value(0).toStdString();
        // Group names are numbered by slot and carry NameMarker, so a writer that put names into
        // the file would show the marker there.
        group.Name = (NameMarker + "group " + QByteArray::number(catalog->GrpCount)).toStdString();
        for (qsizetype i = 1; i < ids.size(); ++i) {
            // Entries go in at AppCount, which starts at zero in the fresh group; each name is
            // NameMarker plus "app " and the Id.
            group.Apps[group.AppCount] = {ids[i].toStdString(),
                                          (NameMarker + "app " + ids[i]).toStdString()};
            ++group.AppCount;
        }
        // A full group has no spare row, so only a group below MaxGroupApps gets the stale row
        // just past its last entry. For {"g1", "a", "b"} the stale row is Apps[2].
        if (group.AppCount < MaxGroupApps)
            group.Apps[group.AppCount] = {"STALE-ENTRY", "stale entry"};
        ++catalog->GrpCount;
    }
    // The stale group sits at GrpCount with AppCount 1, so a writer that walked past GrpCount
    // would emit "STALE-GROUP", which layout checks for.
    if (catalog->GrpCount < MaxGroups) {
        GrpItem &stale = catalog->GrpTable[catalog->GrpCount];
        stale.Id = "STALE-GROUP";
        stale.AppCount = 1;
        stale.Apps[0] = {"STALE-GROUP-ENTRY", "stale"};
    }
    return catalog;
}

// Reads the file from the current directory, which the test's WorkingDirectory has set up.
QByteArray menuTreeFile()
{
    return readBytes(QStringLiteral("UserMenuTree.txt"));
}

// Joins the scratch lines with their line ends, so the result can be compared byte for byte with
// the file.
QByteArray workListText(const LineList &workList)
{
    return QByteArray::fromStdString(workList.GetText());
}

// A catalog whose groups and pool have these Ids; each pool name is "pool " and its Id.
std::unique_ptr<Catalog> catalogOf(const QByteArrayList &groups, const QByteArrayList &pool)
{
    // Groups get only an Id, with no entries and no name. Pool names follow the pattern "pool "
    // plus the Id, which placedOf uses to tell a name taken from the pool from one that fell back
    // to the Id.
    auto catalog = std::make_unique<Catalog>();
    for (const QByteArray &id : groups)
        catalog->GrpTable[catalog->GrpCount++].Id = id.toStdString();
    for (const QByteArray &id : pool)
        catalog->AppPool[catalog->PoolCount++] = {id.toStdString(), "pool " + id.toStdString()};
    return catalog;
}

// What a read-back could not place, in words: each count that is not zero.
QByteArray lossesInWords(const MenuTreeLosses &lost)
{
    // Counts appear in a fixed order as "name=n", joined by single spaces, so an empty result
    // means every count was zero; PastFull[1] == 3 alone gives "pastFull1=3".
    QByteArrayList words;
    const auto count = [&words](const char *what, int64_t n) {
        // The parentheses build a QByteArray before the char pointer joins it; what + '=' alone
        // would be pointer arithmetic on the name.
        if (n != 0)
            words << what + ('=' + QByteArray::number(n));
    };
    count("lacking", lost.GroupsLacking);
    count("unlisted", lost.SectionsUnlisted);
    count("ofThose", lost.EntriesOfThose);
    // PastFull and AmbiguousParts are kept per group slot, so their words carry the slot number,
    // as in "ambiguous0=3".
    for (int g = 0; g < MaxGroups; ++g) {
        count(("pastFull" + QByteArray::number(g)).constData(), lost.PastFull[size_t(g)]);
        count(("ambiguous" + QByteArray::number(g)).constData(), lost.AmbiguousParts[size_t(g)]);
    }
    count("topAmbiguous", lost.TopAmbiguous);
    count("order", lost.OrderDiffers);
    count("skipped", lost.SkippedLines);
    count("notATree", lost.NotAMenuTree);
    count("missing", lost.SectionsMissing);
    return words.join(' ');
}

// The entries of the groups, each as its Id, and "(Id)" for one that the pool lacks.
QList<QByteArrayList> placedOf(const Catalog &catalog)
{
    // Each entry is classified by its name. A name of "pool " plus the Id came from a pool
    // application built by catalogOf, a name equal to the Id means the pool held no such Id, and
    // any other name is reported as it stands so QCOMPARE shows it.
    QList<QByteArrayList> groups;
    for (int32_t g = 0; g < catalog.GrpCount; ++g) {
        QByteArrayList entries;
        const GrpItem &group = catalog.GrpTable[size_t(g)];
        for (int32_t j = 0; j < group.AppCount; ++j) {
            const AppItem &entry = group.Apps[size_t(j)];
            const QByteArray id = QByteArray::fromStdString(entry.Id);
            if (entry.Name == "pool " + entry.Id)
                entries << id;
            else if (entry.Name == entry.Id)
                entries << '(' + id + ')';
            else
                entries << "wrong name " + QByteArray::fromStdString(entry.Name);
        }
        groups << entries;
    }
    return groups;
}

// What ReadMenuTree throws, by the kinds the window tells apart.
QByteArray readBackKind(Catalog &catalog, MenuTreeReadBack &found)
{
    // The two named kinds are caught first and reported by name; any other Error is reported by
    // kindOf and its message. found stays filled after a throw, and readBack checks it whatever
    // came back.
    FileSession session;
    try {
        ReadMenuTree(catalog, session, found);
        return "no error";
    } catch (const NotPlacedError &) {
        return "NotPlacedError";
    } catch (const NotAMenuTreeError &) {
        return "NotAMenuTreeError";
    } catch (const Error &error) {
        return kindOf(error) + ": " + QByteArray::fromStdString(error.message());
    }
}

// Builds the expected contents of a full group, such as 100 copies of "a" in the "past 100" row.
QByteArrayList many(const QByteArray &id, int times)
{
    QByteArrayList ids;
    for (int i = 0; i < times; ++i)
        ids << id;
    return ids;
}

} // namespace

// Each slot is one QtTest case; a slot ending in _data supplies the rows for the slot of the same
// name without it.
class TestMenuTree : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void workedExampleIs298Bytes();
    void noGroupsIs50Bytes();
    void fullCatalog();
    void writingTwiceReplacesTheFile();
    void followsTheEditedOrder();
    void failedSaveKeepsBuiltLines();
    void whatWasWrittenReadsBackTheSame();
    void anUnreadableFileLeavesTheGroupsEmpty();
    void refusedSaveLeavesEarlierFile();
    void readBack_data();
    void readBack();
    void aMillionUnknownIdsAreCounted();
    void idsWithSemicolonsReadBackOrAreCounted();
};

// Each row gives the top Id, the groups (Id first, then entries) and the exact bytes expected.
// Every section is a "[Id]" line and an "Items = " line with each Id followed by ";", and every
// line ends in CRLF.
void TestMenuTree::layout_data()
{
    QTest::addColumn<QByteArray>("topId");
    QTest::addColumn<QList<GroupIds>>("groups");
    QTest::addColumn<QByteArray>("file");

    // The top list names the two groups; the second group has no entries, so its list is "Items =
    // " with nothing after it.
    QTest::newRow("worked example") << QByteArray(DefaultTopId)
                                    << QList<GroupIds>{{"6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a",
                                                        "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f",
                                                        "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e"},
                                                       {"9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b"}}
                                    << (QByteArray("[") + DefaultTopId +
                                        "]\r\n"
                                        "Items = 6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a;"
                                        "9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b;\r\n"
                                        "[6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a]\r\n"
                                        "Items = 1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f;"
                                        "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e;\r\n"
                                        "[9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b]\r\n"
                                        "Items = \r\n");
    // With no groups, only the top section is written, and its list is empty.
    QTest::newRow("no groups") << QByteArray(DefaultTopId) << QList<GroupIds>{}
                               << QByteArray("[") + DefaultTopId + "]\r\nItems = \r\n";
    QTest::newRow("only empty groups")
        << QByteArray("top") << QList<GroupIds>{{"g1"}, {"g2"}}
        << QByteArray("[top]\r\nItems = g1;g2;\r\n[g1]\r\nItems = \r\n[g2]\r\nItems = \r\n");
    // An empty top Id still gives a header, written as "[]".
    QTest::newRow("empty top identifier")
        << QByteArray() << QList<GroupIds>{{"g1", "a"}}
        << QByteArray("[]\r\nItems = g1;\r\n[g1]\r\nItems = a;\r\n");
    // Blanks, brackets and semicolons in the top Id are neither escaped nor trimmed.
    QTest::newRow("top identifier with blanks, brackets and semicolons")
        << QByteArray(" [top; id] ") << QList<GroupIds>{}
        << QByteArray("[ [top; id] ]\r\nItems = \r\n");
    QTest::newRow("top identifier of 40 characters")
        << QByteArray("0123456789012345678901234567890123456789") << QList<GroupIds>{}
        << QByteArray("[0123456789012345678901234567890123456789]\r\nItems = \r\n");
    // Duplicate entries are kept in place, not merged.
    QTest::newRow("entry listed twice in place")
        << QByteArray("t") << QList<GroupIds>{{"g", "a", "b", "a", "a"}}
        << QByteArray("[t]\r\nItems = g;\r\n[g]\r\nItems = a;b;a;a;\r\n");
    QTest::newRow("one application in several groups")
        << QByteArray("t") << QList<GroupIds>{{"g1", "a"}, {"g2", "b", "a"}, {"g3", "a"}}
        << QByteArray("[t]\r\nItems = g1;g2;g3;\r\n"
                      "[g1]\r\nItems = a;\r\n[g2]\r\nItems = b;a;\r\n[g3]\r\nItems = a;\r\n");
    // Empty Ids are written as nothing before their ";": a group with an empty Id and entries "",
    // "a", "" gives "[]" and "Items = ;a;;".
    QTest::newRow("empty identifiers") << QByteArray("t") << QList<GroupIds>{{"", "", "a", ""}}
                                       << QByteArray("[t]\r\nItems = ;\r\n[]\r\nItems = ;a;;\r\n");
    // Bytes above 127 and the separators "[", "]" and ";" inside Ids go out unchanged.
    QTest::newRow("identifiers are written as they are")
        << QByteArray("\xCA\xE0\xEB") << QList<GroupIds>{{"[g] ;", " a b ", "\xCA\xE0\xEB"}}
        << QByteArray(
               "[\xCA\xE0\xEB]\r\nItems = [g] ;;\r\n[[g] ;]\r\nItems =  a b ;\xCA\xE0\xEB;\r\n");
    // Groups follow the table order, not the order of their Ids.
    QTest::newRow("groups in table order")
        << QByteArray("t") << QList<GroupIds>{{"z", "3"}, {"a", "2"}, {"m", "1"}}
        << QByteArray("[t]\r\nItems = z;a;m;\r\n"
                      "[z]\r\nItems = 3;\r\n[a]\r\nItems = 2;\r\n[m]\r\nItems = 1;\r\n");
}

// Writes the row's catalog and checks the file, the scratch list, the catalog and the directory.
void TestMenuTree::layout()
{
    QFETCH(QByteArray, topId);
    QFETCH(QList<GroupIds>, groups);
    QFETCH(QByteArray, file);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    auto catalog = makeCatalog(groups);
    // A copy taken before writing lets the test check that the write changed no group.
    const Catalog before = *catalog;
    FileSession session;
    LineList workList;
    // A line already in the scratch list shows that writing clears the list first.
    workList.Add("left over");

    WriteMenuTree(*catalog, session, workList, topId.toStdString());

    const QByteArray written = menuTreeFile();
    QCOMPARE(written, file);
    QVERIFY(written.endsWith("\r\n"));
    // Two lines for the top section and two per group: the worked example's two groups give 6
    // CRLFs.
    QCOMPARE(written.count("\r\n"), 2 + 2 * groups.size());
    QVERIFY(!written.contains(NameMarker));
    // Part of the marker is checked as well, so a name cut short would still be caught.
    QVERIFY(!written.contains("\xC3\xF0\xF3"));
    // Neither the stale entry rows nor the stale group past GrpCount may reach the file.
    QVERIFY(!written.contains("STALE"));
    // The scratch list is left holding exactly the lines written.
    QCOMPARE(workList.Count(), int32_t(2 + 2 * groups.size()));
    QCOMPARE(workListText(workList), file);
    // Writing reads the catalog only.
    QCOMPARE(catalog->GrpCount, before.GrpCount);
    // Every slot up to MaxGroups is compared, including those past GrpCount.
    for (int32_t g = 0; g < MaxGroups; ++g) {
        QCOMPARE(catalog->GrpTable[g].AppCount, before.GrpTable[g].AppCount);
        QCOMPARE(catalog->GrpTable[g].Name, before.GrpTable[g].Name);
    }
    // Only the menu file may remain in the directory, with no temporary or backup files beside it.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("UserMenuTree.txt")});
}

// The 298 bytes add up from a 36-byte DefaultTopId (see noGroupsIs50Bytes): header 40, top list 8
// + 37 + 37 + 2 = 84, first group header 40, its list 84, second header 40, its empty list 10.
void TestMenuTree::workedExampleIs298Bytes()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    FileSession session;
    auto catalog = makeCatalog(
        {{"6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a", "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f",
          "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e"},
         {"9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b"}});
    LineList workList;
    WriteMenuTree(*catalog, session, workList, DefaultTopId);
    const QByteArray written = menuTreeFile();
    QCOMPARE(written.size(), 298);
    // The empty second group closes the file with an empty list.
    QVERIFY(written.endsWith("]\r\nItems = \r\n"));
}

// The 50 bytes are "[" and "]", two CRLFs and "Items = " (14 bytes) around a 36-byte DefaultTopId.
void TestMenuTree::noGroupsIs50Bytes()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    auto catalog = std::make_unique<Catalog>();
    FileSession session;
    LineList workList;
    WriteMenuTree(*catalog, session, workList, DefaultTopId);
    const QByteArray written = menuTreeFile();
    QCOMPARE(written.size(), 50);
    QCOMPARE(written, QByteArray("[") + DefaultTopId + "]\r\nItems = \r\n");
}

// Ten groups of 100 entries each: every entry, in order, in its group's line.
void TestMenuTree::fullCatalog()
{
    // Every slot of the catalog is filled: MaxGroups groups of MaxGroupApps entries each.
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    auto catalog = std::make_unique<Catalog>();
    FileSession session;
    for (int32_t g = 0; g < MaxGroups; ++g) {
        GrpItem &group = catalog->GrpTable[g];
        group.Id = "group-" + std::to_string(g);
        group.Name = NameMarker.toStdString();
        for (int32_t j = 0; j < MaxGroupApps; ++j)
            group.Apps[j] = {"g" + std::to_string(g) + "e" + std::to_string(j), group.Name};
        group.AppCount = MaxGroupApps;
    }
    catalog->GrpCount = MaxGroups;

    LineList workList;
    WriteMenuTree(*catalog, session, workList, DefaultTopId);
    const QByteArray written = menuTreeFile();
    QVERIFY(written.endsWith("\r\n"));
    // Splitting on '\n' leaves each line's '\r' at its end and an empty piece after the final line
    // end, which takeLast removes.
    QByteArrayList lines = written.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    // 22 lines: two for the top section and two for each of the ten groups.
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines[1], QByteArray("Items = group-0;group-1;group-2;group-3;group-4;group-5;"
                                  "group-6;group-7;group-8;group-9;\r"));
    for (int g = 0; g < MaxGroups; ++g) {
        QCOMPARE(lines[2 + 2 * g], "[group-" + QByteArray::number(g) + "]\r");
        QByteArray items = "Items = ";
        for (int j = 0; j < MaxGroupApps; ++j)
            items += "g" + QByteArray::number(g) + "e" + QByteArray::number(j) + ";";
        QCOMPARE(lines[3 + 2 * g], items + "\r");
    }
    QVERIFY(!written.contains(NameMarker));
}

void TestMenuTree::writingTwiceReplacesTheFile()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    // The earlier file, 4015 bytes, is longer than any tree written here, so a write that did not
    // truncate would leave its tail behind.
    QVERIFY(writeBytes(dir.file(QStringLiteral("UserMenuTree.txt")),
                       QByteArray(4000, 'x') + "an earlier file"));
    auto catalog = makeCatalog({{"g1", "a", "b"}, {"g2", "c"}});
    FileSession session;
    LineList workList;

    WriteMenuTree(*catalog, session, workList, "t");
    const QByteArray first = menuTreeFile();
    QCOMPARE(first, QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = a;b;\r\n"
                               "[g2]\r\nItems = c;\r\n"));
    // A second write of the same catalog gives the same bytes.
    WriteMenuTree(*catalog, session, workList, "t");
    QCOMPARE(menuTreeFile(), first);

    // A smaller tree replaces the larger one whole.
    catalog->GrpCount = 1;
    WriteMenuTree(*catalog, session, workList, "t");
    QCOMPARE(menuTreeFile(), QByteArray("[t]\r\nItems = g1;\r\n[g1]\r\nItems = a;b;\r\n"));
}

// The file lists the entries as they stand after the edits of the session.
void TestMenuTree::followsTheEditedOrder()
{
    // g0 starts as A, B, C and g1 is empty; the pool holds P and Q.
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    auto catalog = makeCatalog({{"g0", "A", "B", "C"}, {"g1"}});
    FileSession session;
    catalog->AppPool[0] = {"P", "pool P"};
    catalog->AppPool[1] = {"Q", "pool Q"};
    catalog->PoolCount = 2;
    LineList workList;

    // Moving C up twice gives C, A, B, and the first file shows that order.
    catalog->SelGrpApp = 2;
    QVERIFY(catalog->MoveEntryUp());
    QVERIFY(catalog->MoveEntryUp());
    WriteMenuTree(*catalog, session, workList, "t");
    QCOMPARE(menuTreeFile(),
             QByteArray("[t]\r\nItems = g0;g1;\r\n[g0]\r\nItems = C;A;B;\r\n[g1]\r\nItems = \r\n"));

    // Q is added twice to g0 and the entry at position 1, A, is removed, giving C, B, Q, Q. Then
    // g1 gets P and Q, and moving its first entry down gives Q, P.
    catalog->SelApp = 1;
    catalog->AddToGroup();
    catalog->AddToGroup();
    catalog->SelGrpApp = 1;
    catalog->RemoveFromGroup();
    catalog->SelGrp = 1;
    catalog->SelApp = 0;
    catalog->AddToGroup();
    catalog->SelApp = 1;
    catalog->AddToGroup();
    catalog->SelGrpApp = 0;
    QVERIFY(catalog->MoveEntryDown());
    // Q leaves the pool, but the entries already in groups stay, and the file lists them by Id.
    catalog->DeleteFromPool();
    WriteMenuTree(*catalog, session, workList, "t");
    QCOMPARE(menuTreeFile(), QByteArray("[t]\r\nItems = g0;g1;\r\n[g0]\r\nItems = C;B;Q;Q;\r\n"
                                        "[g1]\r\nItems = Q;P;\r\n"));
}

// Any catalog written and read back into its groups and pool gives the same entries, and a
// build then writes the same file: groups of one Id, entries that are no pool application,
// empty Ids, full groups and a pool of repeated Ids included.
void TestMenuTree::whatWasWrittenReadsBackTheSame()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QRandomGenerator random(24);
    // anId(kinds) picks 0 for an empty Id, 1 for a single blank, and otherwise a fixed-form Id
    // numbered n; a small kinds value makes repeated Ids common.
    const auto anId = [&random](int kinds) -> Text {
        const int n = int(random.bounded(kinds));
        if (n == 0)
            return {};
        if (n == 1)
            return " ";
        return "0000000" + std::to_string(n) + "-0000-4000-8000-000000000000";
    };
    for (int round = 0; round < 100; ++round) {
        auto catalog = std::make_unique<Catalog>();
        FileSession session;
        // bounded(MaxPoolApps + 1) can give 0 as well as a full pool.
        catalog->PoolCount = int32_t(random.bounded(MaxPoolApps + 1));
        for (int32_t i = 0; i < catalog->PoolCount; ++i)
            catalog->AppPool[i] = {anId(40), "app " + std::to_string(i)};
        // The group count likewise ranges from none to MaxGroups.
        catalog->GrpCount = int32_t(random.bounded(MaxGroups + 1));
        for (int32_t g = 0; g < catalog->GrpCount; ++g) {
            GrpItem &group = catalog->GrpTable[g];
            group.Id = anId(6);
            // Every tenth round fills each group to MaxGroupApps; the rest have 0 to 11 entries.
            group.AppCount = round % 10 == 0 ? MaxGroupApps : int32_t(random.bounded(12));
            for (int32_t j = 0; j < group.AppCount; ++j)
                group.Apps[j] = {anId(50), "entry"};
        }
        const Text top = anId(4);
        LineList workList;
        WriteMenuTree(*catalog, session, workList, top);
        const QByteArray written = menuTreeFile();

        // A copy of the catalog with every AppCount zeroed keeps the group Ids and the pool, so
        // ReadMenuTree must rebuild each group's entries from the file.
        auto readBack = std::make_unique<Catalog>(*catalog);
        for (GrpItem &group : readBack->GrpTable)
            group.AppCount = 0;
        MenuTreeReadBack found;
        QCOMPARE(outcomeOf([&] { ReadMenuTree(*readBack, session, found); }),
                 QByteArray("no error"));
        QVERIFY(found.Read && found.Placed);
        QCOMPARE(found.TopId, top);
        for (int32_t g = 0; g < catalog->GrpCount; ++g) {
            const GrpItem &expected = catalog->GrpTable[g], &got = readBack->GrpTable[g];
            QCOMPARE(got.AppCount, expected.AppCount);
            for (int32_t j = 0; j < got.AppCount; ++j) {
                const Text &id = expected.Apps[j].Id;
                QCOMPARE(got.Apps[j].Id, id);
                // The first pool application of that Id, or the Id alone.
                Text name = id;
                // The scan runs from the end of the pool, so the last assignment made is by the
                // first matching application.
                for (int32_t i = catalog->PoolCount - 1; i >= 0; --i)
                    if (catalog->AppPool[i].Id == id)
                        name = catalog->AppPool[i].Name;
                QCOMPARE(got.Apps[j].Name, name);
            }
        }
        // Writing the read-back catalog under the top Id it found must give the same bytes again.
        WriteMenuTree(*readBack, session, workList, found.TopId);
        QCOMPARE(menuTreeFile(), written);
    }
}

// A menu file there that cannot be read is no missing file: the start says so.
void TestMenuTree::anUnreadableFileLeavesTheGroupsEmpty()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(QStringLiteral("UserMenuTree.txt"),
                       "[t]\r\nItems = g;\r\n[g]\r\nItems = a;\r\n"));
    // Mode 0 takes every permission off the file, while the directory stays readable and
    // searchable, so the open itself fails.
    QVERIFY(::chmod("UserMenuTree.txt", 0) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QByteArray report = reportFromChild([] {
        // Root ignores file modes, so the child drops to nobody first; a failed drop returns a
        // report that cannot match the expected one.
        if (::geteuid() == 0 && !dropToNobody())
            return QByteArray("cannot drop privileges");
        auto catalog = std::make_unique<Catalog>();
        FileSession session;
        // Group g exists, so a read that went through would have placed entry a in it.
        catalog->GrpCount = 1;
        catalog->GrpTable[0].Id = "g";
        MenuTreeReadBack found;
        const QByteArray outcome = outcomeOf([&] { ReadMenuTree(*catalog, session, found); });
        return outcome + ' ' + QByteArray::number(catalog->GrpTable[0].AppCount) +
               (found.Placed ? " placed" : " not placed");
    });
    // The report expects the open failure for lack of read permission, no entry placed and Placed
    // false.
    QCOMPARE(report, openFailure(QStringLiteral("UserMenuTree.txt"), CauseNoReadPermission) +
                         " 0 not placed");
}

void TestMenuTree::failedSaveKeepsBuiltLines()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    // A directory at the file's name makes creating the file fail.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("UserMenuTree.txt")));
    auto catalog = makeCatalog({{"g1", "a"}});
    FileSession session;
    LineList workList;
    workList.Add("left over");

    QCOMPARE(outcomeOf([&] { WriteMenuTree(*catalog, session, workList, "top"); }),
             "EFCreateError: " + messageBytes(QStringLiteral("Cannot create file UserMenuTree.txt"),
                                              CauseNotRegularFile));
    // The scratch list holds the lines built before the failed save, and the earlier "left over"
    // line is gone.
    QCOMPARE(workListText(workList), QByteArray("[top]\r\nItems = g1;\r\n[g1]\r\nItems = a;\r\n"));
    QVERIFY(QFileInfo(dir.file(QStringLiteral("UserMenuTree.txt"))).isDir());
    // Nothing was written into the directory that stands in the file's place.
    QVERIFY(QDir(dir.file(QStringLiteral("UserMenuTree.txt"))).isEmpty());
    // No other entry appeared beside it either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("UserMenuTree.txt")});
}

// Root may write anywhere, so a child that has dropped to nobody writes into a directory
// it may not change, over an earlier file: the save is refused and the file stays.
void TestMenuTree::refusedSaveLeavesEarlierFile()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QByteArray earlier = "[old]\r\nItems = \r\n";
    QVERIFY(writeBytes(dir.file(QStringLiteral("UserMenuTree.txt")), earlier));
    QVERIFY(::chmod("UserMenuTree.txt", 0644) == 0);
    // Mode 0555 leaves the directory readable and searchable but not writable.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);

    const QByteArray report = reportFromChild([]() -> QByteArray {
        if (::geteuid() == 0 && !dropToNobody())
            return "cannot drop privileges";
        auto catalog = makeCatalog({{"g1", "a"}});
        FileSession session;
        LineList workList;
        return outcomeOf([&] { WriteMenuTree(*catalog, session, workList, "top"); });
    });
    // Write permission comes back before any comparison can end the test, so the directory is
    // writable again whatever the comparisons find.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0700) == 0);
    QCOMPARE(report,
             "EFCreateError: " + messageBytes(QStringLiteral("Cannot create file UserMenuTree.txt"),
                                              CauseNoPermission));
    // The earlier file is unchanged byte for byte.
    QCOMPARE(menuTreeFile(), earlier);
}

// How a menu tree is read back into the groups and the pool, as this program wrote it and as
// other tools and editors leave it. An Id of several ";"-separated parts is one Id where the
// catalog holds it; a list that can be split into the catalog's Ids in more than one way is
// not read. What cannot be placed is counted.
void TestMenuTree::readBack_data()
{
    QTest::addColumn<QByteArrayList>("groups"); // KGroups.txt's Ids
    QTest::addColumn<QByteArrayList>("pool");   // KApps.txt's Ids
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("kind"); // what ReadMenuTree throws, or "no error"
    QTest::addColumn<QByteArray>("top");  // the top section's Id placed
    QTest::addColumn<QList<QByteArrayList>>("placed");
    QTest::addColumn<QByteArray>("lost");

    // plain lists x, which the pool lacks, so x is placed with its Id as its name, shown as "(x)".
    const QByteArrayList g12{"g1", "g2"}, ab{"a", "b"};
    const QByteArray plain =
        "[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = a;x;\r\n[g2]\r\nItems = b;\r\n";
    const QList<QByteArrayList> plainPlaced{{"a", "(x)"}, {"b"}};

    QTest::newRow("as written") << g12 << ab << plain << QByteArray("no error") << QByteArray("t")
                                << plainPlaced << QByteArray();
    QByteArray lf = plain;
    lf.replace("\r\n", "\n");
    // A leading byte-order mark and LF line ends read like the plain file.
    QTest::newRow("a byte-order mark, LF ends")
        << g12 << ab << "\xEF\xBB\xBF" + lf << QByteArray("no error") << QByteArray("t")
        << plainPlaced << QByteArray();
    // Blanks and tabs at the end of a line are dropped, and a list without a final ";" still ends
    // its last Id.
    QTest::newRow("blanks and tabs at the ends of lines")
        << g12 << ab
        << QByteArray("[t] \r\nItems = g1;g2; \t\r\n[g1]\t\r\nItems = a;x  \r\n[g2]  \r\n"
                      "Items = b;\r\n")
        << QByteArray("no error") << QByteArray("t") << plainPlaced << QByteArray();
    // Only line ends are trimmed; blanks that open or close an Id stay part of it, as the top Id "
    // t " shows.
    QTest::newRow("blanks inside an Id stay")
        << QByteArrayList{" g "} << QByteArrayList{" a b "}
        << QByteArray("[ t ]\r\nItems =  g ;\r\n[ g ]\r\nItems =  a b ; c ;\r\n")
        << QByteArray("no error") << QByteArray(" t ") << QList<QByteArrayList>{{" a b ", "( c )"}}
        << QByteArray();
    // A comment line counts as skipped and makes the read throw NotPlacedError, though every entry
    // is still placed.
    QTest::newRow("a comment line first")
        << g12 << ab << "; written by another tool\r\n" + plain << QByteArray("NotPlacedError")
        << QByteArray("t") << plainPlaced << QByteArray("skipped=1");
    QTest::newRow("a comment between a header and its list")
        << g12 << ab
        << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\n# entries\r\nItems = a;x;\r\n[g2]\r\n"
                      "Items = b;\r\n")
        << QByteArray("NotPlacedError") << QByteArray("t") << plainPlaced
        << QByteArray("skipped=1");
    // A list with no header before it and a header without its "]" each count as one skipped line.
    QTest::newRow("a list after a list, a header not closed")
        << g12 << ab << plain + "Items = a;\r\n[g3\r\n"
        << QByteArray("NotPlacedError") << QByteArray("t") << plainPlaced
        << QByteArray("skipped=2");
    // Without any header, the two non-blank lines count as not being a menu tree; the blank line
    // is not counted, and no top Id is found.
    QTest::newRow("no header at all")
        << g12 << ab << QByteArray("\xEF\xBB\xBFhello\r\n\r\nItems = a;\r\n")
        << QByteArray("NotAMenuTreeError") << QByteArray() << QList<QByteArrayList>{{}, {}}
        << QByteArray("notATree=2");
    // A file of blank lines throws nothing but places nothing, so Placed stays false.
    QTest::newRow("blank lines only")
        << g12 << ab << QByteArray("\xEF\xBB\xBF \r\n\t\r\n") << QByteArray("no error")
        << QByteArray() << QList<QByteArrayList>{{}, {}} << QByteArray();

    // Ids with ";".
    const QByteArray office = "g1;Office";
    // "g1;Office;g2;" splits into the two group Ids the catalog holds, and the group's section
    // header is read as the whole Id.
    QTest::newRow("a group Id with ;") << QByteArrayList{office, "g2"} << ab
                                       << "[t]\r\nItems = " + office + ";g2;\r\n[" + office +
                                              "]\r\nItems = a;\r\n[g2]\r\n"
                                              "Items = b;\r\n"
                                       << QByteArray("no error") << QByteArray("t")
                                       << QList<QByteArrayList>{{"a"}, {"b"}} << QByteArray();
    // The top list "g1;g2;g1;g2;" can be split into the catalog's group Ids in more than one way,
    // so no group is placed. All three sections count as unlisted, and their one entry as ofThose.
    QTest::newRow("a group Id with ; whose parts are groups too")
        << QByteArrayList{"g1;g2", "g1", "g2"} << ab
        << QByteArray("[t]\r\nItems = g1;g2;g1;g2;\r\n[g1;g2]\r\nItems = a;\r\n[g1]\r\nItems = "
                      "\r\n[g2]\r\nItems = \r\n")
        << QByteArray("NotPlacedError") << QByteArray("t") << QList<QByteArrayList>{{}, {}, {}}
        << QByteArray("unlisted=3 ofThose=1 topAmbiguous=1");
    // "a;b;c;a;b;a;" reads as a;b, c, a;b and a lone a, which the pool lacks; g2's "a;b" with no
    // final ";" still reads as a;b.
    QTest::newRow("an entry Id with ; the pool holds")
        << g12 << QByteArrayList{"a;b", "c"}
        << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\n"
                      "Items = a;b;c;a;b;a;\r\n[g2]\r\nItems = "
                      "a;b\r\n")
        << QByteArray("no error") << QByteArray("t")
        << QList<QByteArrayList>{{"a;b", "c", "a;b", "(a)"}, {"a;b"}} << QByteArray();
    // Without a;b in the pool, the same text reads as two Ids, a and b.
    QTest::newRow("an entry Id with ; the pool lacks")
        << g12 << ab
        << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = a;b;\r\n[g2]\r\n"
                      "Items = \r\n")
        << QByteArray("no error") << QByteArray("t") << QList<QByteArrayList>{{"a", "b"}, {}}
        << QByteArray();
    // After c, the parts a and b can be one pool Id or two, so group 0 places nothing and its
    // three parts are counted; g2's lone a is placed.
    QTest::newRow("ambiguous: an Id with ; and its parts in the pool")
        << g12 << QByteArrayList{"a;b", "a", "b"}
        << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = c;a;b;\r\n[g2]\r\nItems = a;\r\n")
        << QByteArray("NotPlacedError") << QByteArray("t") << QList<QByteArrayList>{{}, {"a"}}
        << QByteArray("ambiguous0=3");
    // In g1 only b;c fits the pool, while g2's a;b;c splits as a;b plus c or as a plus b;c, so all
    // three parts of g2 are counted.
    QTest::newRow("ambiguous: two Ids with ; overlap")
        << g12 << QByteArrayList{"a;b", "b;c"}
        << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = b;c;\r\n[g2]\r\nItems = a;b;c;\r\n")
        << QByteArray("NotPlacedError") << QByteArray("t") << QList<QByteArrayList>{{"b;c"}, {}}
        << QByteArray("ambiguous1=3");
    // With c in the pool, only the split a;b plus c gives Ids the pool holds, so that reading is
    // taken.
    QTest::newRow("overlapping Ids decided by the pool")
        << g12 << QByteArrayList{"a;b", "b;c", "c"}
        << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = a;b;c;\r\n[g2]\r\nItems = \r\n")
        << QByteArray("no error") << QByteArray("t") << QList<QByteArrayList>{{"a;b", "c"}, {}}
        << QByteArray();
    // The parts read as a lone a, b, then a;b;c, b and a lone c, with the lone a and c kept under
    // their Ids.
    QTest::newRow("an Id of three parts among others")
        << g12 << QByteArrayList{"a;b;c", "b"}
        << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = a;b;a;b;c;b;c\r\n[g2]\r\nItems = "
                      "\r\n")
        << QByteArray("no error") << QByteArray("t")
        << QList<QByteArrayList>{{"(a)", "b", "a;b;c", "b", "(c)"}, {}} << QByteArray();

    // What finds no place.
    QTest::newRow("unknown Ids")
        << g12 << ab
        << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = x;y;\r\n[g2]\r\nItems = "
                      "z;\r\n")
        << QByteArray("no error") << QByteArray("t")
        << QList<QByteArrayList>{{"(x)", "(y)"}, {"(z)"}} << QByteArray();
    // gx is listed but not in the catalog (lacking=1), gy has a section but is not listed
    // (unlisted=1), and their entries a;b and a make ofThose=3.
    QTest::newRow("an unknown group")
        << g12 << ab
        << QByteArray("[t]\r\nItems = g1;gx;g2;\r\n[g1]\r\nItems = a;\r\n[gx]\r\nItems = a;b;\r\n"
                      "[g2]\r\nItems = b;\r\n[gy]\r\nItems = a;\r\n")
        << QByteArray("NotPlacedError") << QByteArray("t") << QList<QByteArrayList>{{"a"}, {"b"}}
        << QByteArray("lacking=1 unlisted=1 ofThose=3");
    // Groups listed in another order than the table are still placed, but the difference is
    // counted once.
    QTest::newRow("groups in another order")
        << g12 << ab
        << QByteArray("[t]\r\nItems = g2;g1;\r\n[g2]\r\nItems = b;\r\n[g1]\r\nItems = a;\r\n")
        << QByteArray("NotPlacedError") << QByteArray("t") << QList<QByteArrayList>{{"a"}, {"b"}}
        << QByteArray("order=1");
    // A catalog group that the file leaves out stays empty, and the groups listed keep the table's
    // order.
    QTest::newRow("a group left out keeps the order")
        << QByteArrayList{"g1", "g2", "g3"} << ab
        << QByteArray("[t]\r\nItems = g1;g3;\r\n[g1]\r\nItems = a;\r\n[g3]\r\nItems = b;\r\n")
        << QByteArray("no error") << QByteArray("t") << QList<QByteArrayList>{{"a"}, {}, {"b"}}
        << QByteArray();
    // 100 copies of a then 3 of x make 103 entries, 3 more than a group holds.
    QByteArray full = "Items = ";
    for (int i = 0; i < 103; ++i)
        full += i < 100 ? "a;" : "x;";
    // The first 100 fill group 1, and the 3 x entries past the limit are counted as pastFull1=3.
    QTest::newRow("past 100") << g12 << ab
                              << "[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = b;\r\n[g2]\r\n" + full +
                                     "\r\n"
                              << QByteArray("NotPlacedError") << QByteArray("t")
                              << QList<QByteArrayList>{{"b"}, many("a", 100)}
                              << QByteArray("pastFull1=3");
    // A listed group without its section is counted as missing, still throws NotPlacedError, yet
    // is not treated as lost (see the last check of readBack).
    QTest::newRow("a section missing is no loss")
        << g12 << ab << QByteArray("[t]\r\nItems = g1;g2;\r\n[g1]\r\nItems = a;\r\n")
        << QByteArray("NotPlacedError") << QByteArray("t") << QList<QByteArrayList>{{"a"}, {}}
        << QByteArray("missing=1");
}

// Writes the row's file, reads it into a catalogOf catalog and compares the outcome kind, the
// flags, the top Id, the placed entries and the loss words.
void TestMenuTree::readBack()
{
    QFETCH(QByteArrayList, groups);
    QFETCH(QByteArrayList, pool);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, top);
    QFETCH(QList<QByteArrayList>, placed);
    QFETCH(QByteArray, lost);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(QStringLiteral("UserMenuTree.txt"), file));
    auto catalog = catalogOf(groups, pool);
    MenuTreeReadBack found;
    QCOMPARE(readBackKind(*catalog, found), kind);
    // Read is set in every row, whether or not the read threw.
    QVERIFY(found.Read);
    // Placed holds exactly when a top Id was found.
    QCOMPARE(found.Placed, !top.isEmpty());
    QCOMPARE(QByteArray::fromStdString(found.TopId), top);
    QCOMPARE(placedOf(*catalog), placed);
    QCOMPARE(lossesInWords(found.Lost), lost);
    // Lost.any() reports every count except SectionsMissing, so a row whose only loss is missing=1
    // expects false.
    QCOMPARE(found.Lost.any(), !lost.isEmpty() && lost != "missing=1");
}

// A menu of a million Ids that neither catalog holds: each group lacking, each section and
// entry counted, nothing of them kept.
void TestMenuTree::aMillionUnknownIdsAreCounted()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    constexpr int Unknown = 1000000;
    // The top list names g1 and 1,000,000 unknown groups, so lacking is 1000000.
    QByteArray file = "[t]\r\nItems = g1;";
    for (int i = 0; i < Unknown; ++i)
        file += "u" + QByteArray::number(i) + ';';
    // g1 lists a and 1,000,000 unknown entries: 1,000,001 in all, so 1,000,001 - 100 = 999,901
    // fall past the full group.
    file += "\r\n[g1]\r\nItems = a;";
    for (int i = 0; i < Unknown; ++i)
        file += "e" + QByteArray::number(i) + ';';
    file += "\r\n";
    // The 1000 sections for listed but unknown groups add two entries each, giving ofThose=2000.
    for (int i = 0; i < 1000; ++i)
        file += "[u" + QByteArray::number(i) + "]\r\nItems = a;b;\r\n";
    QVERIFY(writeBytes(QStringLiteral("UserMenuTree.txt"), file));

    auto catalog = catalogOf({"g1"}, {"a", "b;c"});
    MenuTreeReadBack found;
    FileSession session;
    // Only the start of the CapacityError message is checked.
    QVERIFY(
        outcomeOf([&] { ReadMenuTree(*catalog, session, found); }).startsWith("CapacityError: "));
    // The first 100 entries stay: a with its pool name, then e0 to e98, so slot 99 holds e98.
    QCOMPARE(catalog->GrpTable[0].AppCount, MaxGroupApps);
    QCOMPARE(catalog->GrpTable[0].Apps[0].Name, Text("pool a"));
    QCOMPARE(catalog->GrpTable[0].Apps[99].Id, Text("e98"));
    QCOMPARE(lossesInWords(found.Lost), QByteArray("lacking=1000000 ofThose=2000 pastFull0=") +
                                            QByteArray::number(Unknown + 1 - MaxGroupApps));
}

// Catalogs whose Ids hold ";", built and read back at random: the groups come back so that a
// build writes the same file again, or the read-back counts what it could not place; it
// never changes the menu unasked.
void TestMenuTree::idsWithSemicolonsReadBackOrAreCounted()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QRandomGenerator random(28);
    // Each Id joins one to three parts, taken from a, b, c and the empty part, with ";", so Ids
    // often overlap one another.
    const auto anId = [&random] {
        static const char *const parts[] = {"a", "b", "c", ""};
        Text id = parts[random.bounded(4)];
        for (int more = int(random.bounded(3)); more > 0; --more)
            id += ';' + Text(parts[random.bounded(4)]);
        return id;
    };
    int unchanged = 0, counted = 0;
    for (int round = 0; round < 120; ++round) {
        auto catalog = std::make_unique<Catalog>();
        catalog->PoolCount = int32_t(random.bounded(6));
        for (int32_t i = 0; i < catalog->PoolCount; ++i)
            catalog->AppPool[size_t(i)] = {anId(), "app"};
        catalog->GrpCount = int32_t(1 + random.bounded(3));
        for (int32_t g = 0; g < catalog->GrpCount; ++g) {
            GrpItem &group = catalog->GrpTable[size_t(g)];
            group.Id = anId();
            group.AppCount = int32_t(random.bounded(8));
            // About two entries in three copy a pool application; the others get a random Id named
            // "gone", which the pool may lack.
            for (int32_t j = 0; j < group.AppCount; ++j)
                group.Apps[size_t(j)] =
                    catalog->PoolCount > 0 && random.bounded(3) > 0
                        ? catalog->AppPool[random.bounded(uint32_t(catalog->PoolCount))]
                        : AppItem{anId(), "gone"};
        }
        LineList workList;
        FileSession session;
        WriteMenuTree(*catalog, session, workList, "t");
        const QByteArray written = menuTreeFile();

        // As in whatWasWrittenReadsBackTheSame, the copy keeps Ids and pool but zeroes every
        // AppCount.
        auto readBack = std::make_unique<Catalog>(*catalog);
        for (GrpItem &group : readBack->GrpTable)
            group.AppCount = 0;
        MenuTreeReadBack found;
        // NotPlacedError is expected when a list splits in more than one way; only that kind is
        // caught, so any other error escapes the test.
        try {
            ReadMenuTree(*readBack, session, found);
        } catch (const NotPlacedError &) {
        }
        // Every round writes top Id "t", so a top Id is always found.
        QVERIFY(found.Placed);
        WriteMenuTree(*readBack, session, workList, found.TopId);
        const QByteArray again = menuTreeFile();
        // A round with no loss counted must write the same bytes again.
        if (!found.Lost.any()) {
            QCOMPARE(again, written);
            ++unchanged;
        } else {
            ++counted;
        }
    }
    // Both kinds of round happened.
    QVERIFY2(unchanged > 30 && counted > 10,
             qPrintable(QStringLiteral("%1 unchanged, %2 counted").arg(unchanged).arg(counted)));
}

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMenuTree)
#include "tst_menutree.moc"
