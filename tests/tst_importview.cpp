// An import in a pool longer than the list shows: it ends with the new rows in view and the
// first of them chosen, nothing chosen out of view; Ctrl+Z gives back the choice before it,
// in view again, and Ctrl+Y the import's.
#include "CatalogFixtures.h"
#include "WindowSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// Whether row lies whole inside the list's visible part.
bool inView(const QListWidget *list, int row)
{
    return list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
}

} // namespace

class ImportViewTest : public QObject
{
    Q_OBJECT

private slots:
    void newRowsInView_data();
    void newRowsInView();
};

void ImportViewTest::newRowsInView_data()
{
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("chosenBefore");

    // The user chose the top row, far above the pool's end; or a row near the end.
    QTest::newRow("two sections, the top row chosen") << 2 << 0;
    QTest::newRow("two sections, a row near the end chosen") << 2 << 145;
    QTest::newRow("forty sections, more than the list shows") << 40 << 0;
}

void ImportViewTest::newRowsInView()
{
    QFETCH(int, sections);
    QFETCH(int, chosenBefore);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const int poolRows = 150;
    QByteArray apps;
    for (int i = 0; i < poolRows; ++i)
        apps += record(i, "App " + QByteArray::number(i));
    QByteArray registry;
    for (int i = 0; i < sections; ++i)
        registry += section(500 + i, "New " + QByteArray::number(i));
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), record(1, "Games")));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), apps));
    QVERIFY(writeBytes(QStringLiteral("CardRegistry"), registry));
    Window w;
    QVERIFY(showActive(w.form.get()));
    QListWidget *list = w->AppList;
    list->scrollToItem(list->item(chosenBefore));
    clickRow(list, chosenBefore);
    QVERIFY(inView(list, chosenBefore));

    press(w->CardButton);
    QCOMPARE(w.closer.boxes.size(), 0);
    QCOMPARE(list->count(), poolRows + sections);
    // The first new row is chosen and in view, and the new rows from it on fill the list as
    // far as it reaches: all of them where they fit.
    QCOMPARE(highlighted(list), QList<int>{poolRows});
    QVERIFY(inView(list, poolRows));
    int shown = 0;
    for (int row = poolRows; row < list->count() && inView(list, row); ++row)
        ++shown;
    const int fit = list->viewport()->height() / list->visualItemRect(list->item(0)).height();
    QCOMPARE(shown, std::min(sections, fit));
    // The row chosen before is no longer chosen, wherever it is.
    QVERIFY(!list->item(chosenBefore)->isSelected());

    // Undone, the row chosen before the import is chosen again, and in view.
    key(*w.form, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(list->count(), poolRows);
    QCOMPARE(highlighted(list), QList<int>{chosenBefore});
    QVERIFY(inView(list, chosenBefore));
    // Redone, the import's choice again.
    key(*w.form, Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(list->count(), poolRows + sections);
    QCOMPARE(highlighted(list), QList<int>{poolRows});
    QVERIFY(inView(list, poolRows));
    QCOMPARE(w.closer.boxes.size(), 0);
}

QTEST_MAIN(ImportViewTest)
#include "tst_importview.moc"
