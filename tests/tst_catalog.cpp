/*
 * Checks how Catalog edits its groups and its application pool. AddToGroup copies pool row SelApp
 * onto the end of group SelGrp. MoveEntryUp and MoveEntryDown swap entry SelGrpApp with a
 * neighbour and report whether anything moved. RemoveFromGroup, DeleteFromPool and ClearPool
 * remove rows. makeCatalog builds small fixtures from one-character Ids, and entries() and
 * poolText() turn the rows back into strings that can be compared. Before each operation a test
 * copies the whole Catalog and then uses the difference helpers to show that nothing outside the
 * intended rows changed.
 */
#include "TestSupport.h"

#include "CatalogDiff.h"
#include "Messages.h"
#include "Outcome.h"

#include "catalog/Catalog.h"
#include "files/LineList.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "text/Errors.h"

#include <QtTest>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The outcome text that outcomeOf is expected to report when AddToGroup meets a full group: the
// error kind, then the GroupFull message converted with cp1251Of.
const QByteArray GroupFullOutcome =
    "CapacityError: " + QByteArray::fromStdString(cp1251Of(GroupFull));

// Applications are named by short Ids; the Name is derived from the Id, so a row whose Id and
// Name were not moved together shows up in entries() and poolText().
AppItem app(const std::string &id)
{
    return {id, "name of " + id};
}

// A catalog with one group for each string of groupEntries (each character one entry) and
// one pool application for each character of pool.
std::unique_ptr<Catalog> makeCatalog(const std::vector<std::string> &groupEntries,
                                     const std::string &pool)
{
    // GrpCount serves as the next free row and is raised only after the row is filled, so each
    // group's Id matches its row. For example, {"XY", "ABC"} gives G0 holding X and Y and G1
    // holding A, B and C. Nothing checks the table capacity, so callers pass at most that many
    // groups.
    auto catalog = std::make_unique<Catalog>();
    for (const std::string &entries : groupEntries) {
        GrpItem &group = catalog->GrpTable[catalog->GrpCount];
        group.Id = "G" + std::to_string(catalog->GrpCount);
        group.Name = "group " + group.Id;
        for (char id : entries)
            group.Apps[group.AppCount++] = app(std::string(1, id));
        ++catalog->GrpCount;
    }
    for (char id : pool)
        catalog->AppPool[catalog->PoolCount++] = app(std::string(1, id));
    return catalog;
}

// Joins the Ids of the first count rows and puts "!" after any row whose Name is not the one app()
// derives from its Id. So "AB!" means row 1 has Id B but the wrong Name. Rows past count are never
// read, and a count of zero or less gives "".
std::string rowsText(const AppItem *rows, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text += rows[i].Id;
        if (rows[i].Name != "name of " + rows[i].Id)
            text += "!";
    }
    return text;
}

// Reads only the first AppCount entries of group g, so stale rows past the count never show.
std::string entries(const Catalog &catalog, int32_t g)
{
    return rowsText(catalog.GrpTable[g].Apps.data(), catalog.GrpTable[g].AppCount);
}

// Reads only the first PoolCount pool rows.
std::string poolText(const Catalog &catalog)
{
    return rowsText(catalog.AppPool.data(), catalog.PoolCount);
}

} // namespace

// QtTest runs the private slots in the order they are declared, and each *_data slot supplies the
// rows for the test slot of the same name.
class TestCatalog : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyWithEverySelectionAtZero();
    void groupEditSequences_data();
    void groupEditSequences();
    void poolDeleteSequences_data();
    void poolDeleteSequences();
    void clearPoolKeepsGroupsAndSelection();
    void addWithoutSelectedApplicationAddsNothing_data();
    void addWithoutSelectedApplicationAddsNothing();
    void groupOperationsWithoutSelectedGroupDoNothing_data();
    void groupOperationsWithoutSelectedGroupDoNothing();
    void fullGroupRefusesAddition_data();
    void fullGroupRefusesAddition();
    void groupOneShortOfFullTakesLastEntry();
    void entryOutlivesItsPoolApplication();
    void clearedPoolRefillsFromRowZero();
    void entryPositionCarriesOverToAnotherGroup();
};

// A fresh Catalog has no groups, no pool and every selection at 0, and every row of both tables is
// blank.
void TestCatalog::startsEmptyWithEverySelectionAtZero()
{
    auto catalog = std::make_unique<Catalog>();
    QCOMPARE(catalog->GrpCount, 0);
    QCOMPARE(catalog->PoolCount, 0);
    QCOMPARE(catalog->SelApp, 0);
    QCOMPARE(catalog->SelGrp, 0);
    QCOMPARE(catalog->SelGrpApp, 0);
    for (const GrpItem &group : catalog->GrpTable) {
        QVERIFY(group.Id.empty() && group.Name.empty());
        QCOMPARE(group.AppCount, 0);
        for (const AppItem &entry : group.Apps)
            QVERIFY(entry.Id.empty() && entry.Name.empty());
    }
    for (const AppItem &application : catalog->AppPool)
        QVERIFY(application.Id.empty() && application.Name.empty());

    // Before any click, Add takes pool row 0 into group row 0.
    auto loaded = makeCatalog({"", "A"}, "PQ");
    // SelGrp, SelApp and SelGrpApp are all 0 here, so P is added to G0 and G1 stays as it was.
    loaded->AddToGroup();
    QCOMPARE(entries(*loaded, 0), std::string("P"));
    QCOMPARE(entries(*loaded, 1), std::string("A"));
}

// Group G1 of the fixture is edited; G0, G2 and the pool must stay as they are. The pool is
// P, Q, R with SelApp 1, so Add appends Q.
//
// A step reads "<op><result> <entries>@<SelGrpApp>": op U (up), D (down), R (remove) or
// A (add); result + (moved) or - (not moved) for U and D, "." otherwise; then the group's
// entries and SelGrpApp after the step.
void TestCatalog::groupEditSequences_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("selGrpApp");
    QTest::addColumn<QByteArrayList>("steps");

    // Worked case: ABC with SelGrpApp 2 moves C above B to give ACB@1, then CAB@0. At row 0 the
    // move is refused.
    QTest::newRow("up three times from the third entry")
        << QByteArray("ABC") << 2 << QByteArrayList{"U+ ACB@1", "U+ CAB@0", "U- CAB@0"};
    QTest::newRow("down three times from the first entry")
        << QByteArray("ABC") << 0 << QByteArrayList{"D+ BAC@1", "D+ BCA@2", "D- BCA@2"};
    QTest::newRow("down on the last entry") << QByteArray("ABC") << 2 << QByteArrayList{"D- ABC@2"};
    QTest::newRow("up on the first entry") << QByteArray("ABC") << 0 << QByteArrayList{"U- ABC@0"};
    QTest::newRow("up and down in an empty group")
        << QByteArray("") << 0 << QByteArrayList{"U- @0", "D- @0"};
    QTest::newRow("up then down puts the entry back")
        << QByteArray("ABC") << 1 << QByteArrayList{"U+ BAC@0", "D+ ABC@1"};
    QTest::newRow("down through a two-entry group")
        << QByteArray("AB") << 0 << QByteArrayList{"D+ BA@1", "D- BA@1"};
    // Removing keeps SelGrpApp, which then names the entry that slid into that row. Once it lies
    // past the end, further removals do nothing.
    QTest::newRow("remove the second entry twice")
        << QByteArray("ABC") << 1 << QByteArrayList{"R. AC@1", "R. A@1", "R. A@1"};
    QTest::newRow("remove the first entry until empty")
        << QByteArray("ABC") << 0 << QByteArrayList{"R. BC@0", "R. C@0", "R. @0", "R. @0"};
    QTest::newRow("remove the only entry")
        << QByteArray("A") << 0 << QByteArrayList{"R. @0", "R. @0"};
    // After the last entry leaves, SelGrpApp names the row just past the end, which still
    // holds the removed entry: nothing may bring it back.
    QTest::newRow("remove the last entry, then edit past the end")
        << QByteArray("ABC") << 2 << QByteArrayList{"R. AB@2", "U- AB@2", "D- AB@2", "R. AB@2"};
    // Add makes the new entry the chosen one.
    QTest::newRow("add twice appends twice")
        << QByteArray("AB") << 0 << QByteArrayList{"A. ABQ@2", "A. ABQQ@3"};
    QTest::newRow("add to an empty group")
        << QByteArray("") << 0 << QByteArrayList{"A. Q@0", "D- Q@0"};
    QTest::newRow("an added entry moves like the others")
        << QByteArray("AB") << 1 << QByteArrayList{"A. ABQ@2", "U+ AQB@1", "U+ QAB@0", "R. AB@0"};
    QTest::newRow("the duplicate of an entry is an entry of its own")
        << QByteArray("QA") << 0 << QByteArrayList{"A. QAQ@2", "U+ QQA@1", "D+ QAQ@2", "D- QAQ@2"};

    // A selection that names no entry in use is no selection; Add still adds, and chooses the
    // new entry.
    const QByteArrayList nothing{"U- ABC@%1", "D- ABC@%1", "R. ABC@%1", "A. ABCQ@3", "R. ABC@3"};
    // The values cover negative rows, the row just past the count, rows near and past the group
    // capacity, and the int extremes. Worked case: A appends Q at row 3 and sets SelGrpApp to 3. R
    // then removes that row, giving ABC@3, and 3 is again past the end.
    for (int sel : {-1, -2, 4, 5, 50, 99, 100, 101, 205, INT_MAX, INT_MIN}) {
        QByteArrayList steps;
        for (QByteArray step : nothing)
            steps << step.replace("%1", QByteArray::number(sel));
        QTest::addRow("entry selection %d", sel) << QByteArray("ABC") << sel << steps;
    }
    // With the selection at the count, the row there becomes an entry once one is added.
    QTest::newRow("entry selection at the count")
        << QByteArray("ABC") << 3
        << QByteArrayList{"U- ABC@3", "D- ABC@3", "R. ABC@3", "A. ABCQ@3", "U+ ABQC@2"};
    QTest::newRow("entry selection in an empty group")
        << QByteArray("") << 1 << QByteArrayList{"U- @1", "D- @1", "R. @1"};
}

void TestCatalog::groupEditSequences()
{
    QFETCH(QByteArray, start);
    QFETCH(int, selGrpApp);
    QFETCH(QByteArrayList, steps);

    // G1 is the group under test. G0 (XY), G2 (Z) and the pool PQR are there to show that edits do
    // not leak into them.
    auto catalog = makeCatalog({"XY", start.toStdString(), "Z"}, "PQR");
    catalog->SelGrp = 1;
    catalog->SelApp = 1;
    catalog->SelGrpApp = selGrpApp;

    for (const QByteArray &step : steps) {
        // A step such as "U+ ACB@1" splits into op 'U', result '+', expected entries "ACB" and
        // expected selection 1. For "R. @0" the '@' is at index 0, so the expected entries are "".
        const QByteArrayList parts = step.split(' ');
        QCOMPARE(parts.size(), 2);
        const char op = parts[0][0];
        const char result = parts[0][1];
        const qsizetype at = parts[1].indexOf('@');
        const std::string expectedEntries = parts[1].left(at).toStdString();
        const int expectedSel = parts[1].mid(at + 1).toInt();

        // Catalog is copied by value, so this snapshot keeps every row, including stale ones past
        // the counts.
        const Catalog before = *catalog;
        if (op == 'U') {
            // The boolean the move returns must match the '+' or '-' in the step.
            QCOMPARE(catalog->MoveEntryUp(), result == '+');
        } else if (op == 'D') {
            QCOMPARE(catalog->MoveEntryDown(), result == '+');
        } else if (op == 'R') {
            catalog->RemoveFromGroup();
        } else {
            // Any op letter other than U, D or R must be A. Otherwise QCOMPARE fails and the test
            // stops.
            QCOMPARE(op, 'A');
            catalog->AddToGroup();
        }

        const QByteArray &where = step;
        // On failure the message names the step and shows the entries actually produced.
        QVERIFY2(entries(*catalog, 1) == expectedEntries,
                 (where + " gave " + QByteArray::fromStdString(entries(*catalog, 1))).constData());
        QCOMPARE(catalog->GrpTable[1].AppCount, int32_t(expectedEntries.size()));
        QCOMPARE(catalog->SelGrpApp, expectedSel);
        QCOMPARE(catalog->SelGrp, 1);
        QCOMPARE(catalog->SelApp, 1);
        // The third argument leaves G1 out of the comparison, since it is the group being edited.
        // The other groups must match the snapshot.
        QVERIFY_NO_DIFFERENCE_AT(where, groupsDifference(*catalog, before, 1));
        QVERIFY_NO_DIFFERENCE_AT(where, poolDifference(*catalog, before));
        // Edits change a group's entries but never its own Id or Name.
        QCOMPARE(catalog->GrpTable[1].Id, std::string("G1"));
        QCOMPARE(catalog->GrpTable[1].Name, std::string("group G1"));
        // An operation that reports no move has done nothing at all.
        if (result == '-')
            QVERIFY_NO_DIFFERENCE_AT(where,
                                     groupDifference(1, catalog->GrpTable[1], before.GrpTable[1]));
    }
}

// Each press deletes pool row SelApp; states holds the pool after each press.
void TestCatalog::poolDeleteSequences_data()
{
    QTest::addColumn<QByteArray>("pool");
    QTest::addColumn<int>("selApp");
    QTest::addColumn<QByteArrayList>("states");

    // Deleting row 0 shifts the remaining rows up. When the pool is empty, a further press does
    // nothing.
    QTest::newRow("first row three times, then once more")
        << QByteArray("PQR") << 0 << QByteArrayList{"QR", "R", "", ""};
    QTest::newRow("middle row") << QByteArray("PQR") << 1 << QByteArrayList{"PR", "P", "P"};
    QTest::newRow("last row") << QByteArray("PQR") << 2 << QByteArrayList{"PQ", "PQ"};
    QTest::newRow("empty pool") << QByteArray("") << 0 << QByteArrayList{"", ""};
    // Any SelApp outside 0..PoolCount-1 deletes nothing.
    for (int sel : {-1, 3, 4, 199, 200, 205, INT_MAX, INT_MIN})
        QTest::addRow("selection %d", sel)
            << QByteArray("PQR") << sel << QByteArrayList{"PQR", "PQR"};
}

void TestCatalog::poolDeleteSequences()
{
    QFETCH(QByteArray, pool);
    QFETCH(int, selApp);
    QFETCH(QByteArrayList, states);

    // The groups hold copies of pool Ids, so deleting from the pool must leave these matching
    // entries untouched.
    auto catalog = makeCatalog({"PQ", "R", "RRP"}, pool.toStdString());
    catalog->SelApp = selApp;
    catalog->SelGrp = 2;
    catalog->SelGrpApp = 1;

    for (const QByteArray &state : states) {
        const Catalog before = *catalog;
        catalog->DeleteFromPool();
        QCOMPARE(poolText(*catalog), state.toStdString());
        QCOMPARE(catalog->PoolCount, int32_t(state.size()));
        // DeleteFromPool never moves SelApp, even when it ends up past the new count. In "middle
        // row", SelApp stays 1 once only P is left, so the third press deletes nothing.
        QCOMPARE(catalog->SelApp, selApp);
        QCOMPARE(catalog->SelGrp, 2);
        QCOMPARE(catalog->SelGrpApp, 1);
        QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, before));
    }
}

void TestCatalog::clearPoolKeepsGroupsAndSelection()
{
    auto catalog = makeCatalog({"AB", "", "C"}, "");
    // Every pool row up to MaxPoolApps is filled, so the test clears a completely full pool.
    for (int32_t i = 0; i < MaxPoolApps; ++i)
        catalog->AppPool[i] = app("app" + std::to_string(i));
    catalog->PoolCount = MaxPoolApps;
    catalog->SelApp = 150;
    catalog->SelGrp = 2;
    catalog->SelGrpApp = 7;

    const Catalog before = *catalog;
    // ClearPool only resets the pool count. It leaves the selections and every group as they were.
    catalog->ClearPool();
    QCOMPARE(catalog->PoolCount, 0);
    QCOMPARE(catalog->SelApp, 150);
    QCOMPARE(catalog->SelGrp, 2);
    QCOMPARE(catalog->SelGrpApp, 7);
    QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, before));

    // Clearing an empty pool again and deleting from it, at SelApp 150 and then at 0, must all do
    // nothing.
    catalog->ClearPool();
    QCOMPARE(catalog->PoolCount, 0);
    catalog->DeleteFromPool();
    QCOMPARE(catalog->PoolCount, 0);
    catalog->SelApp = 0;
    catalog->DeleteFromPool();
    QCOMPARE(catalog->PoolCount, 0);
    QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, before));
}

// The pool rows past PoolCount still hold the applications that stood there; Add must take
// none of them.
void TestCatalog::addWithoutSelectedApplicationAddsNothing_data()
{
    QTest::addColumn<int>("selApp");
    QTest::addColumn<QByteArray>("before");

    QTest::newRow("row 0 after clearing the pool") << 0 << QByteArray("clear");
    QTest::newRow("row 2 after clearing the pool") << 2 << QByteArray("clear");
    QTest::newRow("deleted last row") << 2 << QByteArray("delete");
    QTest::newRow("every row deleted") << 0 << QByteArray("delete3");
    // These selections lie outside the three loaded rows, or are negative, or reach the capacity
    // or the int extremes.
    for (int sel : {-1, 3, 199, 200, 205, INT_MAX, INT_MIN})
        QTest::addRow("selection %d", sel) << sel << QByteArray("");
}

void TestCatalog::addWithoutSelectedApplicationAddsNothing()
{
    QFETCH(int, selApp);
    QFETCH(QByteArray, before);

    // Group 1 holds only B, so any stray addition would show up in entries(*catalog, 1).
    auto catalog = makeCatalog({"A", "B"}, "PQR");
    catalog->SelApp = selApp;
    catalog->SelGrp = 1;
    if (before == "clear") {
        catalog->ClearPool();
    } else if (before == "delete") {
        catalog->DeleteFromPool();
        QCOMPARE(poolText(*catalog), std::string("PQ"));
    } else if (before == "delete3") {
        for (int i = 0; i < 3; ++i)
            catalog->DeleteFromPool();
        QCOMPARE(catalog->PoolCount, 0);
    }

    const Catalog snapshot = *catalog;
    // Add is called twice so that neither the first call nor a repeat reaches a stale row.
    catalog->AddToGroup();
    catalog->AddToGroup();
    QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, snapshot));
    QVERIFY_NO_DIFFERENCE(poolDifference(*catalog, snapshot));
    QCOMPARE(entries(*catalog, 1), std::string("B"));
    // A refused addition leaves SelApp unchanged.
    QCOMPARE(catalog->SelApp, selApp);
}

// Rows past GrpCount are not groups. The row SelGrp names, when it lies in the table, gets a
// stale entry count and entries, so that an operation reaching it would show.
void TestCatalog::groupOperationsWithoutSelectedGroupDoNothing_data()
{
    QTest::addColumn<int>("grpCount");
    QTest::addColumn<int>("selGrp");

    QTest::newRow("no group loaded") << 0 << 0;
    QTest::newRow("no group loaded, row 5") << 0 << 5;
    QTest::newRow("-1") << 3 << -1;
    QTest::newRow("at the count") << 3 << 3;
    QTest::newRow("last row of the table") << 3 << 9;
    QTest::newRow("capacity") << 3 << 10;
    QTest::newRow("past the capacity") << 3 << 205;
    QTest::newRow("full table, at the count") << 10 << 10;
    QTest::newRow("INT_MAX") << 3 << INT_MAX;
    QTest::newRow("INT_MIN") << 3 << INT_MIN;
}

void TestCatalog::groupOperationsWithoutSelectedGroupDoNothing()
{
    QFETCH(int, grpCount);
    QFETCH(int, selGrp);

    // Loads grpCount groups, each holding A, B and C. With grpCount 0 no group is loaded at all.
    auto catalog = makeCatalog(std::vector<std::string>(size_t(grpCount), "ABC"), "PQR");
    // Stale data is planted only where SelGrp lies inside the table yet past the loaded groups.
    // Negative rows and rows past the capacity are left alone.
    if (selGrp >= grpCount && selGrp < MaxGroups) {
        GrpItem &stale = catalog->GrpTable[selGrp];
        stale.AppCount = 2;
        stale.Apps[0] = app("S");
        stale.Apps[1] = app("T");
    }
    catalog->SelGrp = selGrp;
    catalog->SelApp = 1;

    // Each entry selection, including -1, runs all four operations, and together they must change
    // nothing.
    for (int sel : {0, 1, 2, -1}) {
        catalog->SelGrpApp = sel;
        const Catalog before = *catalog;
        catalog->AddToGroup();
        catalog->RemoveFromGroup();
        QVERIFY(!catalog->MoveEntryUp());
        QVERIFY(!catalog->MoveEntryDown());
        QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, before));
        QVERIFY_NO_DIFFERENCE(poolDifference(*catalog, before));
        QCOMPARE(catalog->SelGrpApp, sel);
        QCOMPARE(catalog->SelGrp, selGrp);
    }
}

void TestCatalog::fullGroupRefusesAddition_data()
{
    QTest::addColumn<int>("grpCount");
    QTest::addColumn<int>("selGrp");

    QTest::newRow("first of two groups") << 2 << 0;
    QTest::newRow("last row of a full table") << 10 << 9;
}

void TestCatalog::fullGroupRefusesAddition()
{
    QFETCH(int, grpCount);
    QFETCH(int, selGrp);

    // The selected group is filled with E0 to E99 up to MaxGroupApps. SelGrpApp 99 then names its
    // last entry.
    auto catalog = makeCatalog(std::vector<std::string>(size_t(grpCount), "XY"), "PQR");
    GrpItem &group = catalog->GrpTable[selGrp];
    for (int32_t i = 0; i < MaxGroupApps; ++i)
        group.Apps[i] = app("E" + std::to_string(i));
    group.AppCount = MaxGroupApps;
    catalog->SelGrp = selGrp;
    catalog->SelApp = 2;
    catalog->SelGrpApp = 99;

    const Catalog before = *catalog;
    // The refusal is checked twice, to show that a refused call leaves everything as it was and
    // refuses again.
    QCOMPARE(outcomeOf([&] { catalog->AddToGroup(); }), GroupFullOutcome);
    QCOMPARE(outcomeOf([&] { catalog->AddToGroup(); }), GroupFullOutcome);
    QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, before));
    QVERIFY_NO_DIFFERENCE(poolDifference(*catalog, before));
    QCOMPARE(catalog->SelApp, 2);
    QCOMPARE(catalog->SelGrp, selGrp);
    QCOMPARE(catalog->SelGrpApp, 99);

    // Moving and removing still work in a full group; after a removal there is room again.
    QVERIFY(!catalog->MoveEntryDown());
    QVERIFY(catalog->MoveEntryUp());
    QCOMPARE(group.Apps[98].Id, std::string("E99"));
    QCOMPARE(group.Apps[99].Id, std::string("E98"));
    catalog->SelGrpApp = 99;
    catalog->RemoveFromGroup();
    QCOMPARE(group.AppCount, 99);
    // SelApp is 2, so pool row R fills row 99 and the group is full again.
    catalog->AddToGroup();
    QCOMPARE(group.AppCount, 100);
    QCOMPARE(group.Apps[99].Id, std::string("R"));
    QCOMPARE(group.Apps[99].Name, std::string("name of R"));
    QCOMPARE(outcomeOf([&] { catalog->AddToGroup(); }), GroupFullOutcome);
    QCOMPARE(group.AppCount, 100);
    // Only the selected group may differ from the first snapshot.
    QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, before, selGrp));
}

void TestCatalog::groupOneShortOfFullTakesLastEntry()
{
    auto catalog = makeCatalog({"A"}, "PQ");
    GrpItem &group = catalog->GrpTable[0];
    // Fills group 0 to one short of capacity, leaving exactly one free row at index 99.
    for (int32_t i = 0; i < MaxGroupApps - 1; ++i)
        group.Apps[i] = app("E" + std::to_string(i));
    group.AppCount = MaxGroupApps - 1;
    catalog->SelApp = 1;

    catalog->AddToGroup();
    QCOMPARE(group.AppCount, MaxGroupApps);
    // Pool row 1 (Q) lands in the last free row, and the entries before it keep their places.
    QCOMPARE(group.Apps[99].Id, std::string("Q"));
    QCOMPARE(group.Apps[98].Id, std::string("E98"));
}

// A group entry is a copy: what happens to the pool afterwards does not reach it, and the
// menu tree still lists it.
void TestCatalog::entryOutlivesItsPoolApplication()
{
    // The bare file names given to ImportRegistry and the UserMenuTree.txt read back at the end
    // all resolve inside dir.
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    LineList workList;

    auto catalog = makeCatalog({"A", ""}, "PQR");
    FileSession session;
    // Pool row 1 gets an Id and a Name unlike the ones app() derives, so each copy can be matched
    // byte for byte.
    catalog->AppPool[1] = {"1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f", "\xCA\xE0\xEB\xFC\xEA"};
    catalog->SelApp = 1;
    // SelGrp is still 0, so the copy goes after A. Then G1, which is empty, gets two copies of the
    // same application.
    catalog->AddToGroup();
    catalog->SelGrp = 1;
    catalog->AddToGroup();
    catalog->AddToGroup();
    // Taken before the pool changes, so it is the value every copy must keep.
    const AppItem copied = catalog->AppPool[1];

    auto checkEntries = [&] {
        QCOMPARE(catalog->GrpTable[0].AppCount, 2);
        QCOMPARE(catalog->GrpTable[1].AppCount, 2);
        QVERIFY_NO_DIFFERENCE(
            appDifference("entry 1 of group 0", catalog->GrpTable[0].Apps[1], copied));
        QVERIFY_NO_DIFFERENCE(
            appDifference("entry 0 of group 1", catalog->GrpTable[1].Apps[0], copied));
        QVERIFY_NO_DIFFERENCE(
            appDifference("entry 1 of group 1", catalog->GrpTable[1].Apps[1], copied));
    };

    // SelApp 1 removes the copied application from the pool, so only P and R remain.
    catalog->DeleteFromPool();
    QCOMPARE(poolText(*catalog), std::string("PR"));
    checkEntries();

    catalog->ClearPool();
    checkEntries();

    QVERIFY(writeBytes(dir.file(QStringLiteral("CardRegistry")),
                       "[1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f]\r\nName = Other\r\n"
                       "[abc]\r\nName = Third\r\n"));
    // The import refills the pool from row 0 with two rows and gives a matching Id a new Name. The
    // group entries must keep the old Name.
    QVERIFY(ImportRegistry(*catalog, "CardRegistry"));
    QCOMPARE(catalog->PoolCount, 2);
    QCOMPARE(catalog->AppPool[0].Name, std::string("Other"));
    checkEntries();

    // The expected tree lists the group Ids under the top section, then each group's entry Ids in
    // order. Every Id is followed by ';' and every line ends in CRLF.
    WriteMenuTree(*catalog, session, workList, "top");
    QCOMPARE(readBytes(dir.file(QStringLiteral("UserMenuTree.txt"))),
             QByteArray("[top]\r\n"
                        "Items = G0;G1;\r\n"
                        "[G0]\r\n"
                        "Items = A;1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f;\r\n"
                        "[G1]\r\n"
                        "Items = 1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f;"
                        "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f;\r\n"));
}

void TestCatalog::clearedPoolRefillsFromRowZero()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());

    auto catalog = makeCatalog({"AB"}, "");
    for (int32_t i = 0; i < MaxPoolApps; ++i)
        catalog->AppPool[i] = app("app" + std::to_string(i));
    catalog->PoolCount = MaxPoolApps;
    catalog->SelApp = 150;

    // Afterwards PoolCount is 0 and SelApp is still 150, while rows 2 and beyond keep their old
    // applications.
    catalog->ClearPool();
    QVERIFY(writeBytes(dir.file(QStringLiteral("InstalledDB")),
                       "[first]\r\nName = One\r\n[second]\r\nName = Two\r\n"));
    // With the count at 0, the import writes rows 0 and 1 and leaves row 150 as it was.
    QVERIFY(ImportRegistry(*catalog, "InstalledDB"));
    QCOMPARE(catalog->PoolCount, 2);
    QCOMPARE(catalog->AppPool[0].Id, std::string("first]"));
    QCOMPARE(catalog->AppPool[0].Name, std::string("One"));
    QCOMPARE(catalog->AppPool[1].Id, std::string("second]"));
    QCOMPARE(catalog->AppPool[1].Name, std::string("Two"));
    QCOMPARE(catalog->SelApp, 150);
    QCOMPARE(entries(*catalog, 0), std::string("AB"));

    // Row 150 still holds its old application, but it is no longer in the pool.
    catalog->AddToGroup();
    QCOMPARE(entries(*catalog, 0), std::string("AB"));
    // Row 1 is now the second imported application, so it is appended as the third entry of G0.
    catalog->SelApp = 1;
    catalog->AddToGroup();
    QCOMPARE(catalog->GrpTable[0].AppCount, 3);
    QCOMPARE(catalog->GrpTable[0].Apps[2].Id, std::string("second]"));
}

// SelGrpApp is a position, not an entry of one group.
void TestCatalog::entryPositionCarriesOverToAnotherGroup()
{
    // SelGrpApp is set while G0 is selected. It is only a number, so it applies unchanged after
    // SelGrp moves to G1.
    auto catalog = makeCatalog({"ABC", "DEFG", "HI"}, "P");
    catalog->SelGrp = 0;
    catalog->SelGrpApp = 2;

    catalog->SelGrp = 1;
    const Catalog before = *catalog;
    // Row 2 of G1 is E, so moving it up gives DFEG, and SelGrpApp follows to 1.
    QVERIFY(catalog->MoveEntryUp());
    QCOMPARE(entries(*catalog, 1), std::string("DFEG"));
    QCOMPARE(catalog->SelGrpApp, 1);
    QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, before, 1));

    // A group with fewer entries than the position has no entry there.
    catalog->SelGrp = 2;
    catalog->SelGrpApp = 2;
    const Catalog shorter = *catalog;
    QVERIFY(!catalog->MoveEntryUp());
    QVERIFY(!catalog->MoveEntryDown());
    catalog->RemoveFromGroup();
    QVERIFY_NO_DIFFERENCE(groupsDifference(*catalog, shorter));
    QCOMPARE(catalog->SelGrpApp, 2);

    // Back in G0, position 2 is C, so removing takes C and leaves the other groups as they were.
    catalog->SelGrp = 0;
    catalog->RemoveFromGroup();
    QCOMPARE(entries(*catalog, 0), std::string("AB"));
    QCOMPARE(entries(*catalog, 1), std::string("DFEG"));
    QCOMPARE(entries(*catalog, 2), std::string("HI"));
}

// Builds main() around a QCoreApplication. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
