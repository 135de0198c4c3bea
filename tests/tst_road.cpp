// The usual session from start to the written menu tree, by mouse and keys, as a user works
// through it: groups filled and ordered, the pool grown from a registry, trimmed and saved,
// the top section named, the tree built. The two files are then checked byte for byte.

#include "Messages.h"
#include "SampleCatalog.h"
#include "WindowSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <fstream>
#include <memory>

class RoadTest : public QObject
{
    Q_OBJECT

private slots:
    void fromStartToTheMenuTree();
};

void RoadTest::fromStartToTheMenuTree()
{
    const QString &office = GroupNames[0], &games = GroupNames[1], &comms = GroupNames[2];
    const QString &calc = AppNames[0], &notes = AppNames[1], &mail = AppNames[2],
                  &chess = AppNames[3], &cards = AppNames[4];
    const QString weather = QStringLiteral("Погода"), radio = QStringLiteral("Радио");

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("KGroups.txt")), SampleGroups));
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), SampleApps));
    // The registry the user will name: "Архив", spelt in UTF-8 on disk as any file name.
    {
        std::ofstream registry("\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2", std::ios::binary);
        registry << "[AutoRun]\r\n"
                    "Type = 3\r\n"
                    "[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\n"
                    "Path = \\Storage\\weather.exe\r\n"
                    "Name = \xCF\xEE\xE3\xEE\xE4\xE0\r\n"
                    "\r\n"
                    "[8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e]\r\n"
                    "Name = \xD0\xE0\xE4\xE8\xEE\r\n";
        QVERIFY(registry.good());
    }

    Window window;
    QVERIFY2(window.start(), qPrintable(window.problem));
    TMainForm &w = *window.form;
    BoxCloser &closer = window.closer;
    QCOMPARE(rowsOf(w.CatList), (QStringList{office, games, comms}));
    QCOMPARE(rowsOf(w.AppList), (QStringList{calc, notes, mail, chess, cards}));

    // The group "Связь": Почта by mouse and the Add button.
    clickRow(w.CatList, 2);
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b"), comms}));
    QCOMPARE(rowsOf(w.Apps), QStringList());
    clickRow(w.AppList, 2);
    QCOMPARE(shown(w), (QStringList{QStringLiteral("3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e7f"), mail}));
    press(w.Add);
    QCOMPARE(rowsOf(w.Apps), QStringList{mail});

    // Заметки and Шахматы with the arrow keys in the pool and Alt+Д.
    clickRow(w.AppList, 0);
    key(w, Qt::Key_Down);
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e"), notes}));
    typeKey(w, u'д', Qt::AltModifier);
    QTRY_COMPARE(rowsOf(w.Apps), (QStringList{mail, notes}));
    QCOMPARE(QApplication::focusWidget(), w.AppList);
    key(w, Qt::Key_Down);
    key(w, Qt::Key_Down);
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("4d5e6f7a-8b9c-4d0e-9f1a-3b4c5d6e7f8a"), chess}));
    typeKey(w, u'д', Qt::AltModifier);
    QTRY_COMPARE(rowsOf(w.Apps), (QStringList{mail, notes, chess}));

    // Шахматы up by mouse, up with Alt+в, down with Alt+н, down by mouse.
    clickRow(w.Apps, 2);
    press(w.Up);
    QCOMPARE(rowsOf(w.Apps), (QStringList{mail, chess, notes}));
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    typeKey(w, u'в', Qt::AltModifier);
    QTRY_COMPARE(rowsOf(w.Apps), (QStringList{chess, mail, notes}));
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
    typeKey(w, u'н', Qt::AltModifier);
    QTRY_COMPARE(rowsOf(w.Apps), (QStringList{mail, chess, notes}));
    press(w.Down);
    QCOMPARE(rowsOf(w.Apps), (QStringList{mail, notes, chess}));
    QCOMPARE(highlighted(w.Apps), QList<int>{2});
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("4d5e6f7a-8b9c-4d0e-9f1a-3b4c5d6e7f8a"), chess}));

    // Почта out again with Alt+У; the labels show Заметки, now in its place.
    clickRow(w.Apps, 0);
    QCOMPARE(shown(w), (QStringList{QStringLiteral("3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e7f"), mail}));
    typeKey(w, u'у', Qt::AltModifier);
    QTRY_COMPARE(rowsOf(w.Apps), (QStringList{notes, chess}));
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e"), notes}));

    // The group "Офис": Карты, then an imported app.
    clickRow(w.CatList, 0);
    QCOMPARE(rowsOf(w.Apps), QStringList());
    clickRow(w.AppList, 4);
    press(w.Add);
    QCOMPARE(rowsOf(w.Apps), QStringList{cards});

    retype(w, w.LootBox->lineEdit(), QStringLiteral("Архив"));
    press(w.CardButton);
    QCOMPARE(boxesInWords(closer.boxes), QString());
    QCOMPARE(rowsOf(w.AppList), (QStringList{calc, notes, mail, chess, cards, weather, radio}));
    // The first imported row is the chosen one.
    QCOMPARE(highlighted(w.AppList), QList<int>{5});

    clickRow(w.AppList, 6);
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e"), radio}));
    typeKey(w, u'д', Qt::AltModifier);
    QTRY_COMPARE(rowsOf(w.Apps), (QStringList{cards, radio}));

    // Заметки leaves the pool but stays in "Связь"; the pool is saved.
    clickRow(w.AppList, 1);
    press(w.Delete2Btn);
    QCOMPARE(rowsOf(w.AppList), (QStringList{calc, mail, chess, cards, weather, radio}));
    QCOMPARE(highlighted(w.AppList), QList<int>{1});
    press(w.SaveList);
    clickRow(w.CatList, 2);
    QCOMPARE(rowsOf(w.Apps), (QStringList{notes, chess}));

    // The top section gets a Cyrillic name; Tab to Собрать and Enter build the tree, and
    // Enter closes the reminder.
    retype(w, w.UberSection, QStringLiteral("Корень-7"));
    key(w, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.MakeButton);
    key(w, Qt::Key_Return);
    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes[0].text, Reminder);
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(readBytes(dir.file(QStringLiteral("UserMenuTree.txt"))),
             QByteArray("[\xCA\xEE\xF0\xE5\xED\xFC-7]\r\n"
                        "Items = 6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a;"
                        "9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b;"
                        "0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b;\r\n"
                        "[6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a]\r\n"
                        "Items = 5e6f7a8b-9c0d-4e1f-8a2b-4c5d6e7f8a9b;"
                        "8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e;\r\n"
                        "[9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b]\r\n"
                        "Items = \r\n"
                        "[0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b]\r\n"
                        "Items = 2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e;"
                        "4d5e6f7a-8b9c-4d0e-9f1a-3b4c5d6e7f8a;\r\n"));
    const QByteArray savedPool =
        "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f;\xCA\xE0\xEB\xFC\xEA\xF3\xEB\xFF\xF2\xEE\xF0\r\n"
        "3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e7f;\xCF\xEE\xF7\xF2\xE0\r\n"
        "4d5e6f7a-8b9c-4d0e-9f1a-3b4c5d6e7f8a;\xD8\xE0\xF5\xEC\xE0\xF2\xFB\r\n"
        "5e6f7a8b-9c0d-4e1f-8a2b-4c5d6e7f8a9b;\xCA\xE0\xF0\xF2\xFB\r\n"
        "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d;\xCF\xEE\xE3\xEE\xE4\xE0\r\n"
        "8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e;\xD0\xE0\xE4\xE8\xEE\r\n";
    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt"))), savedPool);

    // More edits, then the window is closed: it asks first, and closes without writing
    // anything once the user says so.
    clickRow(w.AppList, 0);
    press(w.Delete2Btn);
    press(w.Add);
    QVERIFY(!w.close());
    QCOMPARE(closer.boxes.size(), 2);
    QCOMPARE(closer.boxes[1].text, closeQuestion(true, true));
    closer.answer = CloseButton;
    QVERIFY(w.close());
    window.form.reset();
    QCOMPARE(closer.boxes.size(), 3);
    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt"))), savedPool);
    QCOMPARE(readBytes(dir.file(QStringLiteral("KGroups.txt"))), SampleGroups);
}

QTEST_MAIN(RoadTest)
#include "tst_road.moc"
