// Rows dragged with the mouse between the window's lists: a pool row onto the entries or a
// group, an entry within its group. Each drag is pressed on a row, moved past the
// platform's drag distance and let go, as a user drags; a drag shorter than the distance
// stays a click.

#include "Messages.h"
#include "SampleCatalog.h"
#include "WindowScene.h"
#include "WindowSupport.h"
#include "ui/EditHistory.h"
#include "ui/ListDragDrop.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QStyleHints>
#include <QWindow>
#include <QtTest>

namespace {

// A point of a list's rows area, in the window.
QPoint inWindow(const QListWidget *list, QPoint at)
{
    return list->viewport()->mapTo(list->window(), at);
}

QPoint rowCenter(const QListWidget *list, int row)
{
    return list->visualItemRect(list->item(row)).center();
}

// Where a drop lands: just above a row's middle line goes before it, on a row (for the
// groups) onto it, below the rows at the end.
QPoint aboveRow(const QListWidget *list, int row)
{
    return list->visualItemRect(list->item(row)).topLeft() + QPoint(20, 1);
}

QPoint belowRows(const QListWidget *list)
{
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    return {last.left() + 20, last.bottom() + 20};
}

// Where the drag being made goes, and what came of it. The offscreen platform has no drag
// loop of its own (a drag there ends at once, dropped nowhere); this stands in for the
// platform's: it delivers to the list under the pointer what the platform would, the
// drag's enter, a move and the drop, with the data the drag carries.
struct DropPlace
{
    QListWidget *list = nullptr;
    QPoint at;
    int drags = 0;
    bool taken = false; // the list took the drag where it was let go
};
DropPlace place;

void platformDragLoop(QDrag *drag, Qt::DropActions actions)
{
    ++place.drags;
    QWidget *rows = place.list->viewport();
    QDragEnterEvent enter(place.at, actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &enter);
    if (!enter.isAccepted())
        return;
    QDragMoveEvent move(place.at, actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(rows, &leave);
        return;
    }
    QDropEvent drop(place.at, move.dropAction(), drag->mimeData(), Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &drop);
    place.taken = drop.isAccepted();
}

// Presses on a row, moves past the drag distance and lets go over a point of a list (or of
// the same one). The mouse's events go in at the window, where the platform's go.
void dragRow(TMainForm &w, QListWidget *from, int row, QListWidget *to, QPoint at)
{
    place = {to, at, 0, false};
    QWindow *window = w.windowHandle();
    from->scrollToItem(from->item(row));
    const QPoint start = inWindow(from, rowCenter(from, row));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    // The view takes the first move as the start of a drag, and drags from the next one past
    // the distance.
    const int distance = QApplication::startDragDistance();
    QTest::mouseMove(window, start + QPoint(distance + 1, 0));
    QTest::mouseMove(window, start + QPoint(distance + 2, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(to, at));
}

// The window over the sample catalogs, started.
struct Scene : WindowScene
{
    Scene() : ok(start()) {}
    TMainForm &w() { return *form; }

    bool ok;
};

QStringList names(std::initializer_list<int> apps)
{
    QStringList rows;
    for (int i : apps)
        rows << AppNames[i];
    return rows;
}

} // namespace

class DragDropTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DragListBox::dragLoop() = platformDragLoop; }
    void poolRowDroppedAmongTheEntries_data();
    void poolRowDroppedAmongTheEntries();
    void entryDraggedWithinItsGroup_data();
    void entryDraggedWithinItsGroup();
    void poolRowDroppedOnAGroup();
    void dropIntoAFullGroupDoesWhatAddDoes();
    void aShortDragStaysAClick();
    void whatIsNotARowOfThisWindowIsNotTaken();
};

void DragDropTest::poolRowDroppedAmongTheEntries_data()
{
    QTest::addColumn<int>("app");    // the pool row dragged
    QTest::addColumn<int>("before"); // the entry it is dropped just above; -1 below the rows
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("above the first") << 4 << 0 << names({4, 0, 1, 2});
    QTest::newRow("above the last") << 4 << 2 << names({0, 1, 4, 2});
    QTest::newRow("below the rows") << 3 << -1 << names({0, 1, 2, 3});
}

void DragDropTest::poolRowDroppedAmongTheEntries()
{
    QFETCH(int, app);
    QFETCH(int, before);
    QFETCH(QStringList, entries);

    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    scene.fillGroup(0, {0, 1, 2});
    QCOMPARE(rowsOf(w.Apps), names({0, 1, 2}));

    dragRow(w, w.AppList, app, w.Apps, before < 0 ? belowRows(w.Apps) : aboveRow(w.Apps, before));
    QCOMPARE(place.drags, 1);
    QVERIFY(place.taken);
    QCOMPARE(rowsOf(w.Apps), entries);
    // The new entry is the chosen one, and the labels show it.
    const int at = before < 0 ? 3 : before;
    QCOMPARE(highlighted(w.Apps), QList<int>{at});
    QCOMPARE(scene.window->catalog->SelGrpApp, at);
    QCOMPARE(shown(w), (QStringList{AppIds[app], AppNames[app]}));
    QVERIFY(w.isWindowModified());
    QVERIFY(scene.window->closer.boxes.isEmpty());

    // One step: Ctrl+Z takes the drop back, and nothing before it.
    clickRow(w.AppList, 0);
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.Apps), names({0, 1, 2}));
    key(w, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.Apps), entries);
}

void DragDropTest::entryDraggedWithinItsGroup_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("before"); // -1: below the rows
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("the first to the end") << 0 << -1 << names({1, 2, 3, 0});
    QTest::newRow("the last to the top") << 3 << 0 << names({3, 0, 1, 2});
    QTest::newRow("the second above the fourth") << 1 << 3 << names({0, 2, 1, 3});
}

void DragDropTest::entryDraggedWithinItsGroup()
{
    QFETCH(int, from);
    QFETCH(int, before);
    QFETCH(QStringList, entries);

    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    scene.fillGroup(1, {0, 1, 2, 3});
    press(w.MakeButton);
    const QByteArray built = readBytes(QStringLiteral("UserMenuTree.txt"));
    QVERIFY(!w.isWindowModified());

    dragRow(w, w.Apps, from, w.Apps, before < 0 ? belowRows(w.Apps) : aboveRow(w.Apps, before));
    QCOMPARE(place.drags, 1);
    QCOMPARE(rowsOf(w.Apps), entries);
    // The moved entry stays the chosen one.
    const int at = entries.indexOf(AppNames[from]);
    QCOMPARE(scene.window->catalog->SelGrpApp, at);
    QCOMPARE(highlighted(w.Apps), QList<int>{at});
    QVERIFY(w.isWindowModified());
    QCOMPARE(w.editHistory().undoAction()->text(),
             QStringLiteral("Отменить перемещение «%1» на новое место").arg(AppNames[from]));

    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.Apps), names({0, 1, 2, 3}));
    QVERIFY(!w.isWindowModified());
    press(w.MakeButton);
    QCOMPARE(readBytes(QStringLiteral("UserMenuTree.txt")), built);
}

void DragDropTest::poolRowDroppedOnAGroup()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    clickRow(w.CatList, 2);
    clickRow(w.AppList, 0);
    press(w.Add);
    clickRow(w.CatList, 0);

    // Onto the third group, while the first is shown: it goes to the third's end, which is
    // then shown, with the new entry chosen.
    dragRow(w, w.AppList, 3, w.CatList, rowCenter(w.CatList, 2));
    QVERIFY(place.taken);
    QCOMPARE(rowsOf(w.Apps), names({0, 3}));
    QCOMPARE(highlighted(w.CatList), QList<int>{2});
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    QCOMPARE(scene.window->catalog->GrpTable[0].AppCount, 0);

    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.Apps), names({0}));
    QCOMPARE(scene.window->catalog->GrpTable[2].AppCount, 1);

    // Below the groups is no group: nothing is added.
    dragRow(w, w.AppList, 3, w.CatList, belowRows(w.CatList));
    QCOMPARE(place.drags, 1);
    QVERIFY(!place.taken);
    QCOMPARE(scene.window->catalog->GrpTable[0].AppCount +
                 scene.window->catalog->GrpTable[1].AppCount +
                 scene.window->catalog->GrpTable[2].AppCount,
             1);
    QVERIFY(scene.window->closer.boxes.isEmpty());
}

void DragDropTest::dropIntoAFullGroupDoesWhatAddDoes()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    clickRow(w.CatList, 1);
    clickRow(w.AppList, 0);
    for (int i = 0; i < 100; ++i)
        press(w.Add);
    QCOMPARE(w.Apps->count(), 100);
    const int steps = w.editHistory().stack().count();

    for (QListWidget *target : {w.Apps, w.CatList}) {
        const QPoint at = target == w.Apps ? aboveRow(w.Apps, 0) : rowCenter(w.CatList, 1);
        const qsizetype boxes = scene.window->closer.boxes.size();
        dragRow(w, w.AppList, 2, target, at);
        QTRY_COMPARE(scene.window->closer.boxes.size(), boxes + 1);
        QCOMPARE(scene.window->closer.boxes.last().text, GroupFull);
        QCOMPARE(scene.window->catalog->GrpTable[1].AppCount, 100);
        QCOMPARE(w.Apps->item(0)->text(), AppNames[0]);
        QCOMPARE(w.editHistory().stack().count(), steps);
    }
}

void DragDropTest::aShortDragStaysAClick()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    clickRow(w.CatList, 0);
    QWindow *window = w.windowHandle();
    QVERIFY(QApplication::startDragDistance() > 3);
    place = {w.Apps, QPoint(20, 5), 0, false};

    // 3 pixels down from the middle of pool row 1: a click on row 1, nothing dragged.
    const QPoint start = inWindow(w.AppList, rowCenter(w.AppList, 1));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(window, start + QPoint(1, 1));
    QTest::mouseMove(window, start + QPoint(0, 3));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 3));
    QCOMPARE(highlighted(w.AppList), QList<int>{1});
    QCOMPARE(scene.window->catalog->SelApp, 1);
    QCOMPARE(shown(w), (QStringList{AppIds[1], AppNames[1]}));
    QCOMPARE(place.drags, 0);
    QCOMPARE(w.editHistory().stack().count(), 0);
    QCOMPARE(w.Apps->count(), 0);
}

void DragDropTest::whatIsNotARowOfThisWindowIsNotTaken()
{
    // Another window (another folder's) drags a row of its own pool here: its row number
    // means nothing in this one.
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    clickRow(w.CatList, 0);
    QMimeData data;
    data.setData(QStringLiteral("application/x-zarimbo-row"),
                 QByteArray::number(QCoreApplication::applicationPid()) + " 1 AppList 1");
    const QPoint at(20, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.Apps->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.Apps->viewport(), &drop);
    QCOMPARE(w.Apps->count(), 0);
    QCOMPARE(w.editHistory().stack().count(), 0);
}

QTEST_MAIN(DragDropTest)
#include "tst_dragdrop.moc"
