// Start-up with good, missing and oversized catalogs, the error box and the plain message
// box as the user meets them, failing saves, closing the window, and the program itself.

#include "CatalogFixtures.h"
#include "Messages.h"
#include "ProcessState.h"
#include "WindowSupport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

// Sentinel contents for place(). Any other value is written as the file's bytes, so a catalog
// whose real bytes equal one of these three could not be placed as a file.
const QByteArray Missing = "<missing>";
const QByteArray Directory = "<directory>";
const QByteArray Fifo = "<fifo>";

// count records named prefix1, prefix2, ...
QByteArray records(int count, const QByteArray &prefix)
{
    // A count of zero or less leaves the loop unrun and returns an empty array. records(3, "App")
    // gives record(1, "App1") + record(2, "App2") + record(3, "App3").
    QByteArray lines;
    for (int i = 1; i <= count; ++i)
        lines += record(i, prefix + QByteArray::number(i));
    return lines;
}

// Yields the row texts that records(count, prefix) should produce, numbered from 1 in the same
// way, so rowsOf results can be compared with names(n, prefix).
QStringList names(int count, const QString &prefix)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << prefix + QString::number(i);
    return list;
}

// Puts a file, a directory, a FIFO or nothing under name.
bool place(const QString &name, const QByteArray &content)
{
    // Nothing is created here; this succeeds only when nothing already exists under name.
    if (content == Missing)
        return !QFileInfo::exists(name);
    if (content == Directory)
        return QDir().mkdir(name);
    // A FIFO shows up in the directory listing but is no regular file; mkfifo returns 0 on
    // success, and the mode is still subject to the umask.
    if (content == Fifo)
        return ::mkfifo(QFile::encodeName(name).constData(), 0644) == 0;
    return writeBytes(name, content);
}

// The texts of boxes in one line, so that a failure shows them all, however many there are.
QString textsOf(const QList<SeenBox> &boxes)
{
    // Joined in order, so a comparison fails when the boxes come in another order, not only when a
    // text differs.
    QStringList texts;
    for (const SeenBox &box : boxes)
        texts << box.text;
    return texts.join(QStringLiteral(" | "));
}

// Joins expected texts exactly as the seen boxes are joined, so both sides of a QCOMPARE match in
// form.
QString textsOf(const QStringList &texts)
{
    return texts.join(QStringLiteral(" | "));
}

// Closes a message box that is still open long after the closer under test should have
// closed it, so that a box that ignores its key fails the test instead of hanging it.
class Watchdog : public QObject
{
public:
    Watchdog()
    {
        // Each timeout looks only at the active modal widget and ends it only if it is a
        // QMessageBox. done(0) returns from its exec, so the code that opened it can go on.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                fired = true;
                box->done(0);
            }
        });
        // The timer repeats every 3000 ms from construction until the Watchdog is destroyed, so
        // time spent before the box opens counts too.
        m_timer.start(3000);
    }
    // Set only by the timer and never reset, so one early close marks the whole test.
    bool fired = false;

private:
    QTimer m_timer;
};

// The box every failure shows; a notice of records past a table's capacity, which is no
// failure, wears the information icon.
void checkErrorBox(const SeenBox &box, const QString &text)
{
    // Caption, the single Ok button and the button count are the same for every box; only the icon
    // depends on which text is expected.
    QCOMPARE(box.text, text);
    QCOMPARE(box.caption, QStringLiteral("Zarimbo"));
    // The two notices are recognised by their whole text, so any other expected text must carry
    // the critical icon.
    const bool notice = text == TooManyGroups || text == TooManyApps;
    QCOMPARE(box.icon, notice ? QMessageBox::Information : QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonCount, 1);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void startup_data();
    void startup();
    void usableAfterFailedStart_data();
    void usableAfterFailedStart();
    void poolSurvivesFailedGroups();
    void errorBox_data();
    void errorBox();
    void reminder_data();
    void reminder();
    void closingWritesNothing();
    void program_data();
    void program();
};

void TestStartup::startup_data()
{
    // Catalog bytes or a sentinel for each file, the expected start-up box texts in the order
    // shown, and the expected rows of the group list and the pool list.
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QByteArray>("apps");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("groupRows");
    QTest::addColumn<QStringList>("poolRows");

    const QByteArray twoGroups = records(2, "Group");
    const QStringList twoGroupRows = names(2, QStringLiteral("Group"));
    const QByteArray threeApps = records(3, "App");
    const QStringList threeAppRows = names(3, QStringLiteral("App"));
    const QString groupsMissing = cannotOpen(QStringLiteral("KGroups.txt"), CauseNoFile);
    const QString appsMissing = cannotOpen(QStringLiteral("KApps.txt"), CauseNoFile);

    QTest::newRow("both present") << twoGroups << threeApps << QStringList() << twoGroupRows
                                  << threeAppRows;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << QStringList() << QStringList()
                                << QStringList();
    QTest::newRow("both missing") << Missing << Missing << QStringList{groupsMissing, appsMissing}
                                  << QStringList() << QStringList();
    QTest::newRow("apps missing") << twoGroups << Missing << QStringList{appsMissing}
                                  << twoGroupRows << QStringList();
    // The pool loads although the groups failed.
    QTest::newRow("groups missing")
        << Missing << threeApps << QStringList{groupsMissing} << QStringList() << threeAppRows;
    QTest::newRow("groups a directory")
        << Directory << threeApps
        << QStringList{cannotOpen(QStringLiteral("KGroups.txt"), CauseNotRegularFile)}
        << QStringList() << threeAppRows;
    QTest::newRow("apps a directory")
        << twoGroups << Directory
        << QStringList{cannotOpen(QStringLiteral("KApps.txt"), CauseNotRegularFile)} << twoGroupRows
        << QStringList();
    // Ten groups and 200 applications load without any box; the rows below add one or more past
    // that and expect only the first 10 or 200 to remain.
    QTest::newRow("10 groups, 200 applications")
        << records(10, "G") << records(200, "A") << QStringList() << names(10, QStringLiteral("G"))
        << names(200, QStringLiteral("A"));
    QTest::newRow("11 groups") << records(11, "G") << threeApps << QStringList{TooManyGroups}
                               << names(10, QStringLiteral("G")) << threeAppRows;
    QTest::newRow("230 applications") << twoGroups << records(230, "A") << QStringList{TooManyApps}
                                      << twoGroupRows << names(200, QStringLiteral("A"));
    QTest::newRow("11 groups and 230 applications")
        << records(11, "G") << records(230, "A") << QStringList{TooManyGroups, TooManyApps}
        << names(10, QStringLiteral("G")) << names(200, QStringLiteral("A"));
    // The groups notice comes before the applications error, in the order the catalogs are read.
    QTest::newRow("11 groups, applications missing")
        << records(11, "G") << Missing << QStringList{TooManyGroups, appsMissing}
        << names(10, QStringLiteral("G")) << QStringList();
}

void TestStartup::startup()
{
    QFETCH(QByteArray, groups);
    QFETCH(QByteArray, apps);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, groupRows);
    QFETCH(QStringList, poolRows);

    WorkingDirectory dir;
    QVERIFY(place(QStringLiteral("KGroups.txt"), groups));
    QVERIFY(place(QStringLiteral("KApps.txt"), apps));
    // Taken after placing the catalogs, so the final comparison catches any file that start-up
    // creates, removes or replaces.
    const QStringList files = directoryListing();

    Window w;
    // Refers to the closer inside w, so its box list keeps growing for the rest of the test.
    const BoxCloser &closer = w.closer;
    // Every box was shown, and closed, while the window was being made.
    QCOMPARE(textsOf(w.startBoxes), textsOf(boxes));
    for (const SeenBox &box : w.startBoxes)
        checkErrorBox(box, box.text);
    QVERIFY(!w->isVisible());

    QCOMPARE(rowsOf(w->CatList), groupRows);
    QCOMPARE(rowsOf(w->AppList), poolRows);
    QCOMPARE(w->Apps->count(), 0);
    // The catalog counts must follow the capped rows: 11 groups placed still gives GrpCount 10.
    QCOMPARE(w.catalog->GrpCount, groupRows.size());
    QCOMPARE(w.catalog->PoolCount, poolRows.size());
    QCOMPARE(w->Tag->text(), QStringLiteral("???"));
    QCOMPARE(w->Name->text(), QStringLiteral("???"));

    // The window opens as usual, and start-up wrote nothing.
    QVERIFY(showActive(w.form.get()));
    // Showing the window adds no box to those start-up showed.
    QCOMPARE(closer.boxes.size(), boxes.size());
    QCOMPARE(directoryListing(), files);
}

void TestStartup::usableAfterFailedStart_data()
{
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QStringList>("boxes");

    // KApps.txt is never placed in this test, so it is missing in every row; only the groups
    // differ.
    QTest::newRow("applications missing")
        << records(2, "Group") << QStringList{cannotOpen(QStringLiteral("KApps.txt"), CauseNoFile)};
    QTest::newRow("both missing") << Missing
                                  << QStringList{
                                         cannotOpen(QStringLiteral("KGroups.txt"), CauseNoFile),
                                         cannotOpen(QStringLiteral("KApps.txt"), CauseNoFile)};
}

void TestStartup::usableAfterFailedStart()
{
    QFETCH(QByteArray, groups);
    QFETCH(QStringList, boxes);

    WorkingDirectory dir;
    QVERIFY(place(QStringLiteral("KGroups.txt"), groups));
    Window w;
    const BoxCloser &closer = w.closer;
    QCOMPARE(textsOf(closer.boxes), textsOf(boxes));
    QVERIFY(showActive(w.form.get()));
    // Recorded once; the steps below choose their branch by whether any group loaded.
    const bool haveGroups = w->CatList->count() > 0;

    // An import fills the pool.
    const QByteArray calculator = "\xCA\xE0\xEB\xFC\xEA\xF3\xEB\xFF\xF2\xEE\xF0";
    // Two sections with ids 21 and 22. The second name is given as raw bytes; the test expects its
    // pool row as text and the saved file to hold those same bytes.
    QVERIFY(writeBytes(QStringLiteral("Karta"), section(21, "Radio") + section(22, calculator)));
    retype(*w.form, w->LootBox->lineEdit(), QStringLiteral("Karta"));
    QTest::mouseClick(w->CardButton, Qt::LeftButton);
    QCOMPARE(rowsOf(w->AppList),
             (QStringList{QStringLiteral("Radio"), QStringLiteral("Калькулятор")}));

    // An application can be chosen and added to a group, where there is one.
    clickRow(w->AppList, 1);
    QCOMPARE(w->Name->text(), QStringLiteral("Калькулятор"));
    if (haveGroups) {
        // Row 1 of the group list is the second group, which matches GrpTable[1] below.
        clickRow(w->CatList, 1);
        QTest::mouseClick(w->Add, Qt::LeftButton);
        QCOMPARE(rowsOf(w->Apps), QStringList{QStringLiteral("Калькулятор")});
        QCOMPARE(w.catalog->GrpTable[1].AppCount, 1);
        // The stored id is the byte form of idOf(22), not the row text.
        QCOMPARE(w.catalog->GrpTable[1].Apps[0].Id, bytes(idOf(22)));
    } else {
        // With no group loaded, Add changes nothing and shows no box; the box count checked at the
        // end covers that.
        QTest::mouseClick(w->Add, Qt::LeftButton);
        QCOMPARE(w->Apps->count(), 0);
    }

    // The pool can be saved, which creates KApps.txt.
    QTest::mouseClick(w->SaveList, Qt::LeftButton);
    // Each record is written as id;name followed by CRLF, in pool order, with the name bytes as
    // they were read.
    QCOMPARE(readBytes(QStringLiteral("KApps.txt")),
             idOf(21) + ";Radio\r\n" + idOf(22) + ';' + calculator + "\r\n");

    // And the menu tree can be built.
    QTest::mouseClick(w->MakeButton, Qt::LeftButton);
    QVERIFY(QFileInfo::exists(QStringLiteral("UserMenuTree.txt")));
    // The tree names id 22 only when it was added to a group above.
    QCOMPARE(readBytes(QStringLiteral("UserMenuTree.txt")).contains(idOf(22)), haveGroups);
    // The only box after start-up is the reminder shown by MakeButton.
    QCOMPARE(textsOf(closer.boxes), textsOf(boxes + QStringList{Reminder}));
}

void TestStartup::poolSurvivesFailedGroups()
{
    // Were the pool not loaded after the groups failed, the next save would empty KApps.txt.
    WorkingDirectory dir;
    // Only the pool catalog exists, so start-up reports the missing groups file and still loads
    // the pool.
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), records(3, "App")));
    Window w;
    const BoxCloser &closer = w.closer;
    QCOMPARE(textsOf(closer.boxes), cannotOpen(QStringLiteral("KGroups.txt"), CauseNoFile));
    QVERIFY(showActive(w.form.get()));
    QCOMPARE(rowsOf(w->AppList), names(3, QStringLiteral("App")));

    QTest::mouseClick(w->SaveList, Qt::LeftButton);
    // A save right after start-up writes back exactly the bytes that were read.
    QCOMPARE(readBytes(QStringLiteral("KApps.txt")), records(3, "App"));

    clickRow(w->AppList, 1);
    // Row 1 is App2; the save keeps records 1 and 3 with their original numbers.
    QTest::mouseClick(w->Delete2Btn, Qt::LeftButton);
    QTest::mouseClick(w->SaveList, Qt::LeftButton);
    QCOMPARE(readBytes(QStringLiteral("KApps.txt")), record(1, "App1") + record(3, "App3"));
    // Still only the start-up box: neither save nor the delete showed one.
    QCOMPARE(closer.boxes.size(), 1);
}

void TestStartup::errorBox_data()
{
    // Number of App records in the pool before the import, the file name typed into LootBox, what
    // is placed under that name, the expected box text, and the PoolCount expected after the
    // failure.
    QTest::addColumn<int>("poolSize");
    QTest::addColumn<QString>("registry");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("poolAfter");

    // A "." is added only after a last byte above "." (46), compared without sign: at the end
    // of the first line, before the second that says why or where.
    QTest::newRow("range check error")
        << 1 << QStringLiteral("Broken") << QByteArray("[" + idOf(21) + "]\r\nVersion = 1\r\n\r\n")
        << rangeError(QStringLiteral("Broken"), 3, 1) << 1;
    QTest::newRow("ends with )") << 1 << QStringLiteral("Broken")
                                 << QByteArray(
                                        "[" + idOf(21) + "]\r\nName = Radio\r\n[" + idOf(22) +
                                        "]\r\nVersion = 1\r\nPath = a\r\nIcon = b\r\nSize = 3\r\n")
                                 << listIndexError(7, QStringLiteral("Broken"), 3) << 2;
    // The second line names the file as typed and the line to look at.
    QTest::newRow("registry broken at line 7, named in Chinese")
        << 1 << QStringLiteral("注册表")
        << QByteArray("X = 1\r\n\r\n[" + idOf(21) + "]\r\nName = Radio\r\n[" + idOf(22) +
                      "]\r\nVersion = 1\r\n\r\nName = TV\r\n")
        << rangeError(QStringLiteral("注册表"), 7, 5) << 2;
    // The pool already holds 200, so the first entry cannot be added and the count stays at 200;
    // the text's own final "." gets no second one.
    QTest::newRow("ends with .") << 200 << QStringLiteral("Big") << section(21, "Radio")
                                 << poolFullAt(QStringLiteral("Big"), 1) << 200;
    // These rows place a FIFO and vary only the name's last character. The expected texts apply
    // the rule above: '-' is 45, so no "." is added, while '0' in a later row is 48, so "reg0."
    // gets one.
    QTest::newRow("name ends with -")
        << 1 << QStringLiteral("reg-") << Fifo
        << QStringLiteral("Cannot open file reg-\n") + CauseNotRegularFile << 1;
    QTest::newRow("name ends with .")
        << 1 << QStringLiteral("reg.") << Fifo
        << QStringLiteral("Cannot open file reg.\n") + CauseNotRegularFile << 1;
    QTest::newRow("name ends with )")
        << 1 << QStringLiteral("reg(1)") << Fifo
        << QStringLiteral("Cannot open file reg(1)\n") + CauseNotRegularFile << 1;
    QTest::newRow("name ends with !")
        << 1 << QStringLiteral("reg!") << Fifo
        << QStringLiteral("Cannot open file reg!\n") + CauseNotRegularFile << 1;
    QTest::newRow("name ends with a blank")
        << 1 << QStringLiteral("reg ") << Fifo
        << QStringLiteral("Cannot open file reg \n") + CauseNotRegularFile << 1;
    QTest::newRow("name ends with 0")
        << 1 << QStringLiteral("reg0") << Fifo
        << QStringLiteral("Cannot open file reg0.\n") + CauseNotRegularFile << 1;
    QTest::newRow("name ends with a Cyrillic letter")
        << 1 << QStringLiteral("Реестр") << Fifo
        << QStringLiteral("Cannot open file Реестр.\n") + CauseNotRegularFile << 1;
    // A name is shown as typed, also with characters that Windows-1251 lacks.
    QTest::newRow("name in Chinese")
        << 1 << QStringLiteral("文") << Fifo
        << QStringLiteral("Cannot open file 文.\n") + CauseNotRegularFile << 1;
    QTest::newRow("name in Cyrillic and Chinese")
        << 1 << QStringLiteral("Реестр 文件") << Fifo
        << QStringLiteral("Cannot open file Реестр 文件.\n") + CauseNotRegularFile << 1;
    QTest::newRow("name in Chinese ends with -")
        << 1 << QStringLiteral("文-") << Fifo
        << QStringLiteral("Cannot open file 文-\n") + CauseNotRegularFile << 1;
    QTest::newRow("name with an emoji")
        << 1 << QStringLiteral("reg😀") << Fifo
        << QStringLiteral("Cannot open file reg😀.\n") + CauseNotRegularFile << 1;
    // '?' is 63, above 46, so it is followed by ".".
    QTest::newRow("name with a question mark")
        << 1 << QStringLiteral("reg?") << Fifo
        << QStringLiteral("Cannot open file reg?.\n") + CauseNotRegularFile << 1;
}

void TestStartup::errorBox()
{
    QFETCH(int, poolSize);
    QFETCH(QString, registry);
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(int, poolAfter);

    WorkingDirectory dir;
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), records(2, "Group")));
    // The pool size decides whether the import can add anything; 200 fills it.
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), records(poolSize, "App")));
    QVERIFY(place(registry, content));
    Window w;
    // start() must succeed before the import; problem gives the reason in the failure message.
    QVERIFY2(w.start(), qPrintable(w.problem));
    const BoxCloser &closer = w.closer;

    retype(*w.form, w->LootBox->lineEdit(), registry);
    // Checks that the typed name reached the combo box before the click uses it.
    QCOMPARE(w->LootBox->currentText(), registry);
    QTest::mouseClick(w->CardButton, Qt::LeftButton);

    QCOMPARE(closer.boxes.size(), 1);
    checkErrorBox(closer.boxes.first(), text);
    // What the import read before the failure stays in the pool.
    QCOMPARE(w.catalog->PoolCount, poolAfter);

    // The next click works as usual.
    clickRow(w->AppList, 0);
    QTest::mouseClick(w->Delete2Btn, Qt::LeftButton);
    QCOMPARE(w.catalog->PoolCount, poolAfter - 1);
    QCOMPARE(w->AppList->count(), poolAfter - 1);
    QCOMPARE(closer.boxes.size(), 1);
}

void TestStartup::reminder_data()
{
    // One int carries either a key code or Qt::LeftButton; it is handed to Window, and the row
    // names give the way the box is closed.
    QTest::addColumn<int>("closeWith");

    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("click on OK") << int(Qt::LeftButton);
}

void TestStartup::reminder()
{
    QFETCH(int, closeWith);

    WorkingDirectory dir;
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), records(2, "Group")));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), records(3, "App")));
    // Made before the window, so its 3000 ms run from here. If the closer's way of closing did not
    // close the box, the watchdog would close it and set fired.
    Watchdog watchdog;
    Window w(closeWith);
    QVERIFY2(w.start(), qPrintable(w.problem));
    const BoxCloser &closer = w.closer;

    QTest::mouseClick(w->MakeButton, Qt::LeftButton);
    QVERIFY(!watchdog.fired);
    QCOMPARE(closer.boxes.size(), 1);
    const SeenBox &box = closer.boxes.first();
    QCOMPARE(box.text, Reminder);
    QCOMPARE(box.caption, QStringLiteral("Zarimbo"));
    // Unlike every error box, the reminder has no icon.
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonCount, 1);
    QVERIFY(QFileInfo(QStringLiteral("UserMenuTree.txt")).isFile());

    // The handler has ended: the window takes the next click.
    QVERIFY(w->isVisible());
    // Row 2 is App3; the label changing shows that the window reacts again.
    clickRow(w->AppList, 2);
    QCOMPARE(w->Name->text(), QStringLiteral("App3"));
}

void TestStartup::closingWritesNothing()
{
    WorkingDirectory dir;
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), records(2, "Group")));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), records(3, "App")));
    // The test never types this name before clicking CardButton, yet it expects LootBox to show
    // CardRegistry at 457, so the click imports this file and the pool grows from 3 to 4.
    QVERIFY(writeBytes(QStringLiteral("CardRegistry"), section(21, "Radio")));
    const QStringList files = directoryListing();
    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    BoxCloser &closer = w.closer;

    // Edits to the groups, the pool and both typed texts.
    clickRow(w->CatList, 1);
    clickRow(w->AppList, 2);
    QTest::mouseClick(w->Add, Qt::LeftButton);
    QTest::mouseClick(w->CardButton, Qt::LeftButton);
    QCOMPARE(w->AppList->count(), 4);
    clickRow(w->AppList, 0);
    // Deleting row 0 brings the pool back to 3, though not to the rows it started with.
    QTest::mouseClick(w->Delete2Btn, Qt::LeftButton);
    QTest::mouseClick(w->UberSection, Qt::LeftButton);
    // End then Backspace removes the last character of DefaultTopId.
    key(*w.form, Qt::Key_End);
    key(*w.form, Qt::Key_Backspace);
    QCOMPARE(w->UberSection->text(), QLatin1String(DefaultTopId).chopped(1));
    QTest::mouseClick(w->LootBox->lineEdit(), Qt::LeftButton);
    key(*w.form, Qt::Key_End);
    type(*w.form, QStringLiteral("x"));
    QCOMPARE(w->LootBox->currentText(), QStringLiteral("CardRegistryx"));
    QCOMPARE(rowsOf(w->Apps), QStringList{QStringLiteral("App3")});
    QCOMPARE(w->AppList->count(), 3);

    // The close asks first; "Не сохранять" closes without writing anything.
    closer.answer = CloseButton;
    QVERIFY(w->close());
    QApplication::processEvents();
    QVERIFY(!w->isVisible());
    QCOMPARE(closer.boxes.size(), 1);
    // Asked once, with all three flags true after edits of every kind above.
    QCOMPARE(closer.boxes[0].text, closeQuestion(true, true, true));
    // The listing equals the one taken before start-up, so nothing was written or removed.
    QCOMPARE(directoryListing(), files);
}

void TestStartup::program_data()
{
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QByteArray>("apps");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("catalogs present") << records(2, "Group") << records(3, "App") << QStringList();
    // The error box waits for the user.
    QTest::newRow("catalogs missing") << Missing << Missing << QStringList();
    // Arguments are ignored, and so are Qt's own options after "--".
    QTest::newRow("arguments ignored")
        << records(2, "Group") << records(3, "App")
        << QStringList{QStringLiteral("KApps.txt"),     QStringLiteral("--"),
                       QStringLiteral("-platform"),     QStringLiteral("none"),
                       QStringLiteral("-qwindowtitle"), QStringLiteral("Other")};
}

void TestStartup::program()
{
    QFETCH(QByteArray, groups);
    QFETCH(QByteArray, apps);
    QFETCH(QStringList, arguments);

    // The program's path comes from the ZARIMBO_PROGRAM macro given at build time; a missing build
    // fails here with a message instead of at start.
    const QString program = QStringLiteral(ZARIMBO_PROGRAM);
    QVERIFY2(QFileInfo(program).isExecutable(),
             qPrintable(program + QStringLiteral(" is not built")));

    WorkingDirectory dir;
    QVERIFY(place(QStringLiteral("KGroups.txt"), groups));
    QVERIFY(place(QStringLiteral("KApps.txt"), apps));
    const QStringList files = directoryListing();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run with no display; it is set in the environment,
    // not by arguments.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // The program reads the catalogs placed in the temporary directory.
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    QVERIFY2(process.waitForStarted(5000), qPrintable(process.errorString()));

    // It comes up and waits for the user: its event loop, or the error box's, sleeps with
    // nothing left to do. A program that ended would say why on its standard error.
    QElapsedTimer waited;
    waited.start();
    // waitForFinished(10) both waits briefly and catches an early exit, in which case the
    // program's standard error becomes the failure message. Polling stops after 60000 ms.
    while (!waitsForEvents(process.processId()) && waited.elapsed() < 60000)
        QVERIFY2(!process.waitForFinished(10),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    // Checked again because the loop can also end by timeout.
    QVERIFY2(waitsForEvents(process.processId()), "the program never waited for the user");
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(directoryListing(), files);

    // Nothing was written while the program waited; terminate then asks it to end.
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    // The program printed nothing on standard output.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // Ending the program wrote no file either.
    QCOMPARE(directoryListing(), files);
}

// QTEST_MAIN supplies main, creates the application object and runs each slot once per data row.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
