// Every edit of the catalog can be taken back and made again: through the catalog's own
// edits, and in the window with Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z, checked by the bytes a
// save or a build then writes. In a text field the same keys are the field's own.

#include "Messages.h"
#include "SampleCatalog.h"
#include "WindowScene.h"
#include "WindowSupport.h"
#include "catalog/Edits.h"
#include "text/Cp1251.h"
#include "text/Errors.h"
#include "ui/EditHistory.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// --- The catalog's edits ------------------------------------------------------------------

AppItem item(const char *id, const char *name)
{
    return {id, name};
}

// Groups G0 (A, B, C), G1 (empty), G2 (D); pool P, Q, R, S; G0's entry 1 and pool row 2
// chosen.
std::unique_ptr<Catalog> sampleCatalog()
{
    // Each count is raised by post-increment as its row is written, so group 0 ends with 3
    // entries, group 2 with 1 and the pool with 4. Group 1 keeps the empty entry list it was
    // given.
    auto catalog = std::make_unique<Catalog>();
    catalog->GrpCount = 3;
    for (int g = 0; g < 3; ++g)
        catalog->GrpTable[g] = {"g" + std::to_string(g), "G" + std::to_string(g), 0, {}};
    for (const char *name : {"A", "B", "C"})
        catalog->GrpTable[0].Apps[catalog->GrpTable[0].AppCount++] = item(name, name);
    catalog->GrpTable[2].Apps[catalog->GrpTable[2].AppCount++] = item("D", "D");
    for (const char *name : {"P", "Q", "R", "S"})
        catalog->AppPool[catalog->PoolCount++] = item(name, name);
    // SelApp 2 is pool row R, SelGrp 0 is G0 and SelGrpApp 1 is its entry B. The edit names
    // expected in the table («R», «B») rest on these three.
    catalog->SelApp = 2;
    catalog->SelGrp = 0;
    catalog->SelGrpApp = 1;
    return catalog;
}

// The catalog in words: each group's entries, the pool, the three remembered rows.
QString described(const Catalog &catalog)
{
    // Names are joined with no separator, so the sample reads "G0:ABC G1: G2:D pool:PQRS sel
    // 2/0/1". The sel triple is SelApp/SelGrp/SelGrpApp in that order.
    QStringList parts;
    for (int g = 0; g < catalog.GrpCount; ++g) {
        QString entries;
        for (int i = 0; i < catalog.GrpTable[g].AppCount; ++i)
            entries += QString::fromStdString(catalog.GrpTable[g].Apps[i].Name);
        parts << QStringLiteral("G%1:%2").arg(g).arg(entries);
    }
    QString pool;
    for (int i = 0; i < catalog.PoolCount; ++i)
        pool += QString::fromStdString(catalog.AppPool[i].Name);
    parts << QStringLiteral("pool:") + pool;
    parts << QStringLiteral("sel %1/%2/%3")
                 .arg(catalog.SelApp)
                 .arg(catalog.SelGrp)
                 .arg(catalog.SelGrpApp);
    return parts.join(u' ');
}

using MakeEdit = std::function<Edit(const Catalog &)>;

} // namespace
// Q_DECLARE_METATYPE has to stand at global scope, so the anonymous namespace is closed around it.
// QTest::addColumn<MakeEdit> needs it to keep these functions in data rows.
Q_DECLARE_METATYPE(MakeEdit)
namespace {

// --- The window ---------------------------------------------------------------------------

const QString TreeFile = QStringLiteral("UserMenuTree.txt");
const QString AppsFile = QStringLiteral("KApps.txt");

// The window over the sample catalogs, started.
struct Scene : WindowScene
{
    // start() runs in the initializer list and ok records whether the window came up. Each test
    // checks ok before it touches w().
    Scene() : ok(start()) {}
    TMainForm &w() { return *form; }
    Catalog &catalog() { return *WindowScene::catalog; }
    // The buttons test expects this text to be Отменить followed by the step's name.
    QString undoText() { return w().editHistory().undoAction()->text(); }

    bool ok;
};

// The data table stores these as int(AddEntry) and so on, and the test casts them back with
// Work(work).
enum Work { AddEntry, RemoveEntry, EntryUp, EntryDown, DeleteRecord, ClearPool, Import, Reload };

// A registry with two applications, and the file another program wrote over KApps.txt.
const QByteArray Registry = "[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\nName = Radio\r\n"
                            "[8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e]\r\nName = Clock\r\n";
// A one-record pool file that differs from what a save of the three-entry scene writes, so
// LoadList after it is a real change with a step of its own.
const QByteArray Rewritten = "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d;Radio\r\n";

// Does the work, on group 0 holding the pool's first three applications.
void doWork(Scene &scene, Work work)
{
    // A row is clicked before each button so the button has something to act on. AppList row 3 is
    // the first pool application not yet in group 0. Apps rows 1, 2 and 0 give Remove, Up and Down
    // a middle, last and first entry. The step names in the data rows use the same indexes.
    TMainForm &w = scene.w();
    switch (work) {
    case AddEntry:
        clickRow(w.AppList, 3);
        press(w.Add);
        break;
    case RemoveEntry:
        clickRow(w.Apps, 1);
        press(w.Remove);
        break;
    case EntryUp:
        clickRow(w.Apps, 2);
        press(w.Up);
        break;
    case EntryDown:
        clickRow(w.Apps, 0);
        press(w.Down);
        break;
    case DeleteRecord:
        clickRow(w.AppList, 1);
        press(w.Delete2Btn);
        break;
    case ClearPool:
        press(w.ClearButton);
        break;
    case Import:
        // The registry file is written just before the button, under the name the import step then
        // reports.
        writeBytes(QStringLiteral("CardRegistry"), Registry);
        press(w.CardButton);
        break;
    case Reload:
        writeBytes(AppsFile, Rewritten);
        press(w.LoadList);
        break;
    }
}

// What the work changed, as a save or a build writes it.
QByteArray written(Scene &scene, bool pool)
{
    // The comparison goes through what the window writes to disk, so an undo has to restore the
    // saved or built bytes, not just the lists on screen.
    press(pool ? scene.w().SaveList : scene.w().MakeButton);
    return readBytes(pool ? AppsFile : TreeFile);
}

// Ctrl+Z and the rest go to a list, in the window made active again after a box, as the
// user's click on it would.
void keyInAList(Scene &scene, Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    // A build's box can leave another window active, and the shortcut would then go there. Focus
    // on CatList puts the key outside any text field, where the keys act on the edit history.
    scene.w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&scene.w()));
    scene.w().CatList->setFocus();
    key(scene.w(), k, modifiers);
}

} // namespace

// Each _data slot feeds the slot of the same name without the suffix. The first three tests work
// on a bare Catalog, and the rest drive the started window.
class UndoTest : public QObject
{
    Q_OBJECT

private slots:
    void eachEditUndoneAndApplied_data();
    void eachEditUndoneAndApplied();
    void editsThatDoNothingAreNoSteps();
    void aFullGroupOrPoolTakesNoStep();

    void everyButtonUndoneAndRedone_data();
    void everyButtonUndoneAndRedone();
    void inATextFieldTheKeysAreTheFields_data();
    void inATextFieldTheKeysAreTheFields();
    void anUndoneAddChoosesNoEntryOutOfView();
    void anUndoShowsTheGroupItChanged();
    void clearIsTakenBackWithoutAQuestion();
    void theCaptionMarksWorkNotSaved();
};

// make builds the edit from the catalog before it is applied. name is the step's name, stored in
// Cp1251 and decoded to compare. after is the description once applied.
void UndoTest::eachEditUndoneAndApplied_data()
{
    QTest::addColumn<MakeEdit>("make");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("undone"); // when not as before: the group changed is shown

    // Before: "G0:ABC G1: G2:D pool:PQRS sel 2/0/1".
    QTest::newRow("add") << MakeEdit(AddToGroupEdit) << QStringLiteral("Добавление «R» в «G0»")
                         << QStringLiteral("G0:ABCR G1: G2:D pool:PQRS sel 2/0/3") << QString();
    // Removing B leaves SelGrpApp at 1, which is now C, the entry that moved up into B's row.
    QTest::newRow("remove") << MakeEdit(RemoveFromGroupEdit)
                            << QStringLiteral("Удаление «B» из «G0»")
                            << QStringLiteral("G0:AC G1: G2:D pool:PQRS sel 2/0/1") << QString();
    // The choice follows the moved entry: B goes from row 1 to row 0, so SelGrpApp goes from 1 to
    // 0. Down sends it to 2.
    QTest::newRow("up") << MakeEdit(MoveEntryUpEdit) << QStringLiteral("Перемещение «B» вверх")
                        << QStringLiteral("G0:BAC G1: G2:D pool:PQRS sel 2/0/0") << QString();
    QTest::newRow("down") << MakeEdit(MoveEntryDownEdit) << QStringLiteral("Перемещение «B» вниз")
                          << QStringLiteral("G0:ACB G1: G2:D pool:PQRS sel 2/0/2") << QString();
    // Deleting pool row 2 (R) leaves SelApp at 2, which is now S.
    QTest::newRow("delete from the pool")
        << MakeEdit(DeleteFromPoolEdit) << QStringLiteral("Удаление «R» из списка приложений")
        << QStringLiteral("G0:ABC G1: G2:D pool:PQS sel 2/0/1") << QString();
    // SelApp stays 2 on an empty pool, and the undo has to restore PQRS with that row chosen.
    QTest::newRow("clear the pool")
        << MakeEdit(ClearPoolEdit) << QStringLiteral("Очистка списка приложений")
        << QStringLiteral("G0:ABC G1: G2:D pool: sel 2/0/1") << QString();
    // From the results, the arguments are pool row, group and position. Here P goes before entry 1
    // of G0, giving APBC with SelGrpApp left at 1.
    QTest::newRow("a pool row dropped before an entry")
        << MakeEdit([](const Catalog &c) { return InsertEntryEdit(c, 0, 0, 1); })
        << QStringLiteral("Добавление «P» в «G0»")
        << QStringLiteral("G0:APBC G1: G2:D pool:PQRS sel 2/0/1") << QString();
    // A position of -1 appends: S ends G2 and SelGrp becomes 2. The undo keeps G2 shown and
    // chooses no entry in it (-1), so it is not the sample's state.
    QTest::newRow("a pool row dropped on another group")
        << MakeEdit([](const Catalog &c) { return InsertEntryEdit(c, 3, 2, -1); })
        << QStringLiteral("Добавление «S» в «G2»")
        << QStringLiteral("G0:ABC G1: G2:DS pool:PQRS sel 2/2/1")
        << QStringLiteral("G0:ABC G1: G2:D pool:PQRS sel 2/2/-1");
    // The target counts gaps before the entry is taken out. Moving row 0 to gap 3 lands it at row
    // 2, and the choice follows it there.
    QTest::newRow("an entry dragged to the end")
        << MakeEdit([](const Catalog &c) { return MoveEntryEdit(c, 0, 0, 3); })
        << QStringLiteral("Перемещение «A» на новое место")
        << QStringLiteral("G0:BCA G1: G2:D pool:PQRS sel 2/0/2") << QString();
    // Row 2 to gap 0 gives CAB and the choice goes to row 0.
    QTest::newRow("an entry dragged to the top")
        << MakeEdit([](const Catalog &c) { return MoveEntryEdit(c, 0, 2, 0); })
        << QStringLiteral("Перемещение «C» на новое место")
        << QStringLiteral("G0:CAB G1: G2:D pool:PQRS sel 2/0/0") << QString();
    // The imported rows are appended, and SelApp becomes 4, the first of them.
    QTest::newRow("an import") << MakeEdit([](const Catalog &c) {
        return ImportEdit(c, {item("X", "X"), item("Y", "Y")}, "CardRegistry");
    }) << QStringLiteral("Добавление из «CardRegistry»")
                               << QStringLiteral("G0:ABC G1: G2:D pool:PQRSXY sel 4/0/1")
                               << QString();
    // A typed record is appended as row 4 and chosen.
    QTest::newRow("a record typed in")
        << MakeEdit([](const Catalog &c) { return TypeInEdit(c, item("T", "T")); })
        << QStringLiteral("Ввод «T»") << QStringLiteral("G0:ABC G1: G2:D pool:PQRST sel 4/0/1")
        << QString();
    // The pool becomes exactly the rows given, ZP, and the selection triple is left as it was.
    QTest::newRow("a reload") << MakeEdit([](const Catalog &c) {
        return ReloadEdit(c, {item("Z", "Z"), item("P", "P")});
    }) << QStringLiteral("Загрузка KApps.txt")
                              << QStringLiteral("G0:ABC G1: G2:D pool:ZP sel 2/0/1") << QString();
}

void UndoTest::eachEditUndoneAndApplied()
{
    QFETCH(MakeEdit, make);
    QFETCH(QString, name);
    QFETCH(QString, after);
    QFETCH(QString, undone);

    const auto catalog = sampleCatalog();
    // Where undone is given, the undo is held to that state instead of the untouched sample.
    const QString before = undone.isEmpty() ? described(*catalog) : undone;
    Edit edit = make(*catalog);
    // A null Edit means the change would do nothing and is no step.
    QVERIFY(edit);
    QCOMPARE(QString::fromStdU16String(fromCp1251(edit->name())), name);
    edit->apply(*catalog);
    QCOMPARE(described(*catalog), after);
    // Rows chosen since in the other lists stay chosen through an undo and a redo.
    for (int round = 0; round < 2; ++round) {
        edit->undo(*catalog);
        QCOMPARE(described(*catalog), before);
        edit->apply(*catalog);
        QCOMPARE(described(*catalog), after);
    }
}

// A null result here means no step is put in the history for that change.
void UndoTest::editsThatDoNothingAreNoSteps()
{
    const auto catalog = sampleCatalog();
    catalog->SelGrpApp = 0;
    QVERIFY(!MoveEntryUpEdit(*catalog));
    catalog->SelGrpApp = 2;
    QVERIFY(!MoveEntryDownEdit(*catalog));
    catalog->SelGrpApp = 3; // past the entries
    QVERIFY(!RemoveFromGroupEdit(*catalog));
    // A move up from a row past the end is no step either.
    QVERIFY(!MoveEntryUpEdit(*catalog));
    catalog->SelApp = -1;
    QVERIFY(!AddToGroupEdit(*catalog));
    QVERIFY(!DeleteFromPoolEdit(*catalog));
    // For entry 1, gaps 1 and 2 are both its own place, so neither is a move.
    QVERIFY(!MoveEntryEdit(*catalog, 0, 1, 1));
    QVERIFY(!MoveEntryEdit(*catalog, 0, 1, 2));   // just below itself is where it stands
    QVERIFY(!InsertEntryEdit(*catalog, 0, 3, 0)); // no such group
    // An import of no rows, or a reload of the pool's own rows, changes nothing.
    QVERIFY(!ImportEdit(*catalog, {}, "CardRegistry"));
    QVERIFY(!ReloadEdit(*catalog, PoolRows(*catalog)));
    catalog->PoolCount = 0;
    QVERIFY(!ClearPoolEdit(*catalog));
}

// Group 1 is filled to MaxGroupApps. The add can still be built, but apply throws CapacityError.
void UndoTest::aFullGroupOrPoolTakesNoStep()
{
    const auto catalog = sampleCatalog();
    GrpItem &group = catalog->GrpTable[1];
    for (; group.AppCount < MaxGroupApps; ++group.AppCount)
        group.Apps[group.AppCount] = item("F", "F");
    catalog->SelGrp = 1;
    Edit add = AddToGroupEdit(*catalog);
    QVERIFY(add);
    QVERIFY_THROWS_EXCEPTION(CapacityError, add->apply(*catalog));
    // The count is unchanged after the throw, so the failed apply added nothing.
    QCOMPARE(group.AppCount, MaxGroupApps);

    catalog->PoolCount = MaxPoolApps;
    Edit typed = TypeInEdit(*catalog, item("T", "T"));
    QVERIFY_THROWS_EXCEPTION(CapacityError, typed->apply(*catalog));
    QCOMPARE(catalog->PoolCount, MaxPoolApps);
    // The pool's count and its chosen row both survive the failed typed-in record.
    QCOMPARE(catalog->SelApp, 2);
}

// work is kept as an int. step is the text that follows Отменить or Повторить in the action's
// caption.
void UndoTest::everyButtonUndoneAndRedone_data()
{
    QTest::addColumn<int>("work");
    QTest::addColumn<bool>("pool"); // what it changes: the pool, or the groups
    QTest::addColumn<QString>("step");

    const QString in = QStringLiteral(" в «") + GroupNames[0] + QStringLiteral("»");
    QTest::newRow("Add") << int(AddEntry) << false
                         << QStringLiteral("добавление «") + AppNames[3] + QStringLiteral("»") + in;
    QTest::newRow("Remove")
        << int(RemoveEntry) << false
        << QStringLiteral("удаление «%1» из «%2»").arg(AppNames[1], GroupNames[0]);
    QTest::newRow("Up") << int(EntryUp) << false
                        << QStringLiteral("перемещение «%1» вверх").arg(AppNames[2]);
    QTest::newRow("Down") << int(EntryDown) << false
                          << QStringLiteral("перемещение «%1» вниз").arg(AppNames[0]);
    QTest::newRow("a pool delete")
        << int(DeleteRecord) << true
        << QStringLiteral("удаление «%1» из списка приложений").arg(AppNames[1]);
    QTest::newRow("Clear") << int(ClearPool) << true << QStringLiteral("очистка списка приложений");
    QTest::newRow("an import") << int(Import) << true
                               << QStringLiteral("добавление из «CardRegistry»");
    QTest::newRow("a reload") << int(Reload) << true << QStringLiteral("загрузка KApps.txt");
}

// Group 0 first gets the pool's first three applications, so doWork's row numbers point at real
// entries.
void UndoTest::everyButtonUndoneAndRedone()
{
    QFETCH(int, work);
    QFETCH(bool, pool);
    QFETCH(QString, step);

    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    clickRow(w.CatList, 0);
    for (int i = 0; i < 3; ++i) {
        clickRow(w.AppList, i);
        press(w.Add);
    }
    const QByteArray before = written(scene, pool);
    // After a build the window is not marked modified. A pool save is not held to that.
    QVERIFY(!w.isWindowModified() || pool);

    doWork(scene, Work(work));
    QCOMPARE(scene.undoText(), QStringLiteral("Отменить ") + step);
    const QByteArray after = written(scene, pool);
    // The work has to change the written bytes, or the later comparisons with before would prove
    // nothing.
    QVERIFY(after != before);

    // Each key in turn, from a list: back, forth, back, and forth with the other redo key.
    keyInAList(scene, Qt::Key_Z, Qt::ControlModifier);
    // After one undo, the same step is offered for redo.
    QCOMPARE(w.editHistory().redoAction()->text(), QStringLiteral("Повторить ") + step);
    QCOMPARE(written(scene, pool), before);
    keyInAList(scene, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(written(scene, pool), after);
    keyInAList(scene, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(written(scene, pool), before);
    keyInAList(scene, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(written(scene, pool), after);
    // Only the boxes of the builds: the reminder each time.
    for (const SeenBox &box : scene.window->closer.boxes)
        QCOMPARE(box.text, Reminder);
}

void UndoTest::inATextFieldTheKeysAreTheFields_data()
{
    QTest::addColumn<bool>("topSection"); // UberSection, or LootBox's field
    QTest::addColumn<int>("redoKey");
    QTest::addColumn<int>("redoModifiers");

    const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("UberSection, Ctrl+Y") << true << int(Qt::Key_Y) << ctrl;
    QTest::newRow("UberSection, Ctrl+Shift+Z") << true << int(Qt::Key_Z) << ctrlShift;
    QTest::newRow("LootBox, Ctrl+Y") << false << int(Qt::Key_Y) << ctrl;
    QTest::newRow("LootBox, Ctrl+Shift+Z") << false << int(Qt::Key_Z) << ctrlShift;
}

// A paste into the field is undone and redone by the field itself, and the edit history stays
// where it was.
void UndoTest::inATextFieldTheKeysAreTheFields()
{
    QFETCH(bool, topSection);
    QFETCH(int, redoKey);
    QFETCH(int, redoModifiers);

    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    // With no row clicked, Add still puts an entry in the group, giving the history one step.
    press(w.Add);
    QCOMPARE(w.Apps->count(), 1);

    // LootBox is a combo box, so its text is in its line edit.
    QLineEdit *field = topSection ? w.UberSection : w.LootBox->lineEdit();
    const QString was = field->text();
    const QString pasted = QStringLiteral("11111111-2222-4333-8444-555555555555");
    QGuiApplication::clipboard()->setText(pasted);
    QTest::mouseClick(field, Qt::LeftButton);
    // End then Ctrl+V appends the clipboard at the end of the field, so the expected text is was
    // followed by pasted.
    key(w, Qt::Key_End);
    key(w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), was + pasted);

    // The field's own undo and redo; the catalog keeps its entry.
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), was);
    QCOMPARE(w.Apps->count(), 1);
    key(w, Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
    QCOMPARE(field->text(), was + pasted);
    QCOMPARE(w.Apps->count(), 1);
    // Index 1 shows the field's keys neither undid nor redid the catalog's one step.
    QCOMPARE(w.editHistory().stack().index(), 1);

    // Back in a list, they are the catalog's.
    clickRow(w.AppList, 0);
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(scene.catalog().GrpTable[0].AppCount, 0);
    QCOMPARE(field->text(), was + pasted);
}

void UndoTest::anUndoneAddChoosesNoEntryOutOfView()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    Catalog &catalog = scene.catalog();
    clickRow(w.CatList, 0);
    for (int i = 0; i < 3; ++i) {
        clickRow(w.AppList, i);
        press(w.Add);
    }
    // The chosen entry is the one that moved up into the row of the one removed.
    clickRow(w.Apps, 1);
    press(w.Remove);
    QCOMPARE(shown(w), (QStringList{AppIds[2], AppNames[2]}));
    // Pool row 4 is appended after A and C, so SelGrpApp becomes 2.
    clickRow(w.AppList, 4);
    press(w.Add);
    QCOMPARE(catalog.SelGrpApp, 2);
    QCOMPARE(shown(w), (QStringList{AppIds[4], AppNames[4]}));

    // Undone, the Add gives back the choice made before it, in view.
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[2]}));
    // The undo gives back row 1, the choice made before the Add, and not row 2, which no longer
    // exists.
    QCOMPARE(catalog.SelGrpApp, 1);
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    QCOMPARE(shown(w), (QStringList{AppIds[2], AppNames[2]}));

    // Undone again, the entry removed is back, and chosen as it was.
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[1], AppNames[2]}));
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    QCOMPARE(shown(w), (QStringList{AppIds[1], AppNames[1]}));

    // An Add at the end of a group whose chosen row is past its end: undone, nothing is
    // chosen, and Remove removes nothing.
    clickRow(w.Apps, 2);
    press(w.Remove);
    // Removing the last of three entries leaves SelGrpApp at 2, past the end of the two left, so
    // nothing is highlighted.
    QCOMPARE(catalog.SelGrpApp, 2);
    QCOMPARE(highlighted(w.Apps), QList<int>());
    press(w.Add);
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[1]}));
    QCOMPARE(highlighted(w.Apps), QList<int>());
    QCOMPARE(shown(w), (QStringList{QStringLiteral("???"), QStringLiteral("???")}));
    press(w.Remove);
    QCOMPARE(w.Apps->count(), 2);
}

// The add goes into group 2 and then group 0 is shown. The undo switches back to group 2, which is
// now empty, and the redo shows its entry chosen.
void UndoTest::anUndoShowsTheGroupItChanged()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    clickRow(w.CatList, 2);
    clickRow(w.AppList, 1);
    press(w.Add);
    clickRow(w.CatList, 0);
    QCOMPARE(w.Apps->count(), 0);

    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(highlighted(w.CatList), QList<int>{2});
    QCOMPARE(rowsOf(w.Apps), QStringList());
    QCOMPARE(scene.catalog().SelGrp, 2);
    key(w, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[1]});
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
}

// Clear removes the pool's five rows. Its undo restores them with row 3 chosen and raises no box.
void UndoTest::clearIsTakenBackWithoutAQuestion()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    clickRow(w.AppList, 3);
    press(w.ClearButton);
    QCOMPARE(w.AppList->count(), 0);
    QVERIFY(w.isWindowModified());
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.AppList->count(), 5);
    QCOMPARE(highlighted(w.AppList), QList<int>{3});
    // The undo returns the history to its clean state, so the window is no longer marked modified.
    QVERIFY(!w.isWindowModified());
    QVERIFY(scene.window->closer.boxes.isEmpty());
    // Clear on an empty pool is no step.
    key(w, Qt::Key_Y, Qt::ControlModifier);
    press(w.ClearButton);
    QCOMPARE(w.editHistory().stack().count(), 1);
}

// The window's modified mark follows the history's clean state, and a build makes the current
// state clean.
void UndoTest::theCaptionMarksWorkNotSaved()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    QUndoStack &stack = w.editHistory().stack();
    QVERIFY(!w.isWindowModified());
    QVERIFY(stack.isClean());
    press(w.Add);
    QVERIFY(w.isWindowModified());
    QVERIFY(!stack.isClean());
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.isWindowModified());
    QVERIFY(stack.isClean());
    key(w, Qt::Key_Y, Qt::ControlModifier);
    press(w.MakeButton);
    QVERIFY(!w.isWindowModified());
    QVERIFY(stack.isClean());
    // A typed top section is work a build would write.
    retype(w, w.UberSection, QStringLiteral("x"));
    QVERIFY(w.isWindowModified());
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.UberSection->text(), QLatin1String(DefaultTopId));
    QVERIFY(!w.isWindowModified());
}

// QTEST_MAIN builds a main that creates the application object and runs every private slot in
// order.
QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
