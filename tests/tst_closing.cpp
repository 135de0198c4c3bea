// Work not saved is never lost without the user's word: closing the window, and reading
// KApps.txt again with "< Загрузить", ask first and save when told. Driven through the real
// window; the files are checked byte for byte.

#include "Messages.h"
#include "SampleCatalog.h"
#include "WindowSupport.h"
#include "ui/EditHistory.h"

#include <QDir>
#include <QtTest>

#include <optional>

namespace {

const QString AppsFile = QStringLiteral("KApps.txt");
const QString TreeFile = QStringLiteral("UserMenuTree.txt");
const QByteArray TopId = "11111111-2222-4333-8444-555555555555";

QByteArray line(int app)
{
    return AppIds[app].toLatin1() + ';' + SampleApps.split('\n')[app].mid(37).chopped(1) + "\r\n";
}

// The pool's file with these applications of the sample.
QByteArray poolOf(std::initializer_list<int> apps)
{
    QByteArray bytes;
    for (int app : apps)
        bytes += line(app);
    return bytes;
}

// The menu a build writes of the sample groups, group 0 holding these applications.
QByteArray menuOf(const QByteArray &top, std::initializer_list<int> apps)
{
    QByteArray items;
    for (int app : apps)
        items += AppIds[app].toLatin1() + ';';
    QByteArray menu = '[' + top + "]\r\nItems = ";
    for (const QString &group : GroupIds)
        menu += group.toLatin1() + ';';
    menu += "\r\n";
    for (int g = 0; g < 3; ++g)
        menu += '[' + GroupIds[g].toLatin1() + "]\r\nItems = " + (g == 0 ? items : QByteArray()) +
                "\r\n";
    return menu;
}

struct Scene
{
    explicit Scene(int closeKey = Qt::Key_Return)
    {
        ok = dir.isValid() && writeBytes(QStringLiteral("KGroups.txt"), SampleGroups) &&
             writeBytes(AppsFile, SampleApps);
        if (ok) {
            window.emplace(closeKey);
            ok = window->start();
        }
    }
    TMainForm &w() { return *window->form; }
    BoxCloser &closer() { return window->closer; }
    QStringList texts() const
    {
        QStringList texts;
        for (const SeenBox &box : window->closer.boxes)
            texts << box.text;
        return texts;
    }

    WorkingDirectory dir;
    bool ok = false;
    std::optional<Window> window;
};

// Work of all three kinds: an entry added to group 0, pool row 1 deleted, a top section typed.
void allKindsOfWork(TMainForm &w)
{
    clickRow(w.CatList, 0);
    clickRow(w.AppList, 3);
    press(w.Add);
    clickRow(w.AppList, 1);
    press(w.Delete2Btn);
    retype(w, w.UberSection, QString::fromLatin1(TopId));
}

enum Answer { SaveAnswer, DiscardAnswer, CancelAnswer };

// The rows of a question's answers: each button, named by its caption (the one that drops
// the work is discard), then Esc.
void answerRows(const QString &discard)
{
    QTest::addColumn<int>("closeKey");  // what answers: a key, or
    QTest::addColumn<QString>("click"); // a click on this button
    QTest::addColumn<int>("answer");

    QTest::newRow("Сохранить") << 0 << SaveButton << int(SaveAnswer);
    QTest::newRow(discard.toUtf8().constData()) << 0 << discard << int(DiscardAnswer);
    QTest::newRow("Отмена") << 0 << CancelButton << int(CancelAnswer);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << QString() << int(CancelAnswer);
}

} // namespace

class ClosingTest : public QObject
{
    Q_OBJECT

private slots:
    void closeAsksAndSaves_data();
    void closeAsksAndSaves();
    void aSaveThatFailsKeepsTheWindow_data();
    void aSaveThatFailsKeepsTheWindow();
    void reloadWithNothingUnsaved();
    void reloadAsksFirst_data();
    void reloadAsksFirst();
    void reloadOfAFileThatIsGoneChangesNothing();
};

void ClosingTest::closeAsksAndSaves_data()
{
    answerRows(CloseButton);
    QTest::newRow("Enter, the default") << int(Qt::Key_Return) << QString() << int(CancelAnswer);
}

void ClosingTest::closeAsksAndSaves()
{
    QFETCH(int, closeKey);
    QFETCH(QString, click);
    QFETCH(int, answer);

    Scene scene(closeKey ? closeKey : Qt::Key_Return);
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    allKindsOfWork(w);
    QVERIFY(w.isWindowModified());
    scene.closer().answer = click;

    const bool closed = w.close();
    QCOMPARE(closed, answer != CancelAnswer);
    QStringList expected{closeQuestion(true, true, true)};
    if (answer == SaveAnswer)
        expected << Reminder;
    QCOMPARE(scene.texts(), expected);
    const SeenBox &question = scene.closer().boxes.first();
    QCOMPARE(question.caption, QStringLiteral("Zarimbo"));
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QStringList buttons = question.buttonTexts;
    buttons.sort();
    QStringList named{SaveButton, CloseButton, CancelButton};
    named.sort();
    QCOMPARE(buttons, named);

    if (answer == SaveAnswer) {
        QCOMPARE(readBytes(AppsFile), poolOf({0, 2, 3, 4}));
        QCOMPARE(readBytes(TreeFile), menuOf(TopId, {3}));
    } else {
        QCOMPARE(readBytes(AppsFile), SampleApps);
        QVERIFY(!QFile::exists(TreeFile));
    }
    QCOMPARE(w.isVisible(), !closed);
    QCOMPARE(w.isWindowModified(), answer != SaveAnswer);
}

void ClosingTest::aSaveThatFailsKeepsTheWindow_data()
{
    QTest::addColumn<QString>("blocked"); // the file a directory takes the place of
    QTest::addColumn<QString>("error");

    QTest::newRow("the pool") << AppsFile
                              << withCause(QStringLiteral("Cannot create file KApps.txt"),
                                           CauseNotRegularFile);
    QTest::newRow("the menu") << TreeFile
                              << withCause(QStringLiteral("Cannot create file UserMenuTree.txt"),
                                           CauseNotRegularFile);
}

void ClosingTest::aSaveThatFailsKeepsTheWindow()
{
    QFETCH(QString, blocked);
    QFETCH(QString, error);

    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    allKindsOfWork(w);
    // Another program puts a folder where the file is to go.
    if (blocked == AppsFile)
        QVERIFY(QFile::remove(AppsFile));
    QVERIFY(QDir().mkdir(blocked));
    scene.closer().answer = SaveButton;

    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(w.isWindowModified());
    QCOMPARE(scene.texts(), (QStringList{closeQuestion(true, true, true), error}));
    // The pool is saved before the menu is built: a pool that failed builds nothing.
    QCOMPARE(QFileInfo(TreeFile).isFile(), false);
    if (blocked == TreeFile)
        QCOMPARE(readBytes(AppsFile), poolOf({0, 2, 3, 4}));

    // Once the folder is gone, the next close saves what is left and closes.
    QVERIFY(QDir().rmdir(blocked));
    QVERIFY(w.close());
    QCOMPARE(readBytes(AppsFile), poolOf({0, 2, 3, 4}));
    QCOMPARE(readBytes(TreeFile), menuOf(TopId, {3}));
}

void ClosingTest::reloadWithNothingUnsaved()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    clickRow(w.AppList, 1);
    // Another program writes the pool's file: three records, the first two swapped.
    const QByteArray other = poolOf({1, 0, 4});
    QVERIFY(writeBytes(AppsFile, other));

    press(w.LoadList);
    QCOMPARE(rowsOf(w.AppList), (QStringList{AppNames[1], AppNames[0], AppNames[4]}));
    // The chosen row stays, and shows what now stands there.
    QCOMPARE(highlighted(w.AppList), QList<int>{1});
    QCOMPARE(shown(w), (QStringList{AppIds[0], AppNames[0]}));
    QVERIFY(!w.isWindowModified());
    QVERIFY(scene.texts().isEmpty());

    // One step: Ctrl+Z brings the pool read before back, which the file now lacks.
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.AppList->count(), 5);
    QVERIFY(w.isWindowModified());
    // A save writes it over the file this window read last, without a question.
    press(w.SaveList);
    QCOMPARE(readBytes(AppsFile), SampleApps);
    QVERIFY(scene.texts().isEmpty());
    // A reload of a file as it was read is no step.
    const int steps = w.editHistory().stack().count();
    press(w.LoadList);
    QCOMPARE(w.editHistory().stack().count(), steps);
}

void ClosingTest::reloadAsksFirst_data()
{
    answerRows(ReplaceButtonOnReload);
}

void ClosingTest::reloadAsksFirst()
{
    QFETCH(int, closeKey);
    QFETCH(QString, click);
    QFETCH(int, answer);

    Scene scene(closeKey ? closeKey : Qt::Key_Return);
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    // The groups' work is no matter for a reload: only the pool's is asked about.
    allKindsOfWork(w);
    scene.closer().answer = click;

    press(w.LoadList);
    QCOMPARE(scene.texts(), QStringList{ReloadQuestion});
    const SeenBox &question = scene.closer().boxes.first();
    QCOMPARE(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QVERIFY(question.buttonTexts.contains(answer == DiscardAnswer ? click : ReplaceButtonOnReload));

    switch (answer) {
    case SaveAnswer:
        // Saved, and read back as saved.
        QCOMPARE(readBytes(AppsFile), poolOf({0, 2, 3, 4}));
        QCOMPARE(w.AppList->count(), 4);
        break;
    case DiscardAnswer:
        QCOMPARE(readBytes(AppsFile), SampleApps);
        QCOMPARE(w.AppList->count(), 5);
        // Ctrl+Z takes the reload back: the work is not lost.
        key(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.AppList->count(), 4);
        break;
    case CancelAnswer:
        QCOMPARE(readBytes(AppsFile), SampleApps);
        QCOMPARE(w.AppList->count(), 4);
        break;
    }
    // The groups and the top section stay as they were.
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[3]});
    QCOMPARE(w.UberSection->text(), QString::fromLatin1(TopId));
    QVERIFY(w.isWindowModified());
}

void ClosingTest::reloadOfAFileThatIsGoneChangesNothing()
{
    Scene scene;
    QVERIFY(scene.ok);
    TMainForm &w = scene.w();
    QVERIFY(QFile::remove(AppsFile));
    press(w.LoadList);
    QCOMPARE(scene.texts(), QStringList{cannotOpen(QStringLiteral("KApps.txt"), CauseNoFile)});
    QCOMPARE(w.AppList->count(), 5);
    QCOMPARE(w.editHistory().stack().count(), 0);
}

QTEST_MAIN(ClosingTest)
#include "tst_closing.moc"
