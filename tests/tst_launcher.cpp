// The launcher's own work, in this process: which folder a path stands for, the folder
// dialog it shows when started from the menu (driven as a user does), and that it then
// becomes Zarimbo in the chosen folder, or ends having started nothing when the user
// cancels. tst_desktop runs the installed launcher as the desktop does.

#include "InstallSupport.h"
#include "TestSupport.h"
#include "desktop/Launcher.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The program the launcher starts in these tests: the Zarimbo of this build.
const QByteArray Program = realPath(ZARIMBO_PROGRAM);

// Puts text in at once, as a paste or an input method does.
void pasteText(QWidget *widget, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// Types text as a keyboard does, one key a character; QTest::keyClicks takes only Latin-1.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void folderOf_data();
    void folderOf();
    void startsInTheFolder_data();
    void startsInTheFolder();
    void askForFolder_data();
    void askForFolder();

private:
    QByteArray path(const QByteArray &relative) const
    {
        return QFile::encodeName(m_tmp->path()) + '/' + relative;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestLauncher::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    for (const char *folder : {"Меню", "Меню/Вложенная", "Другое меню", "Пустая"})
        QVERIFY(QDir().mkpath(QFile::decodeName(path(folder))));
    // Catalog folders hold one catalog or both; "Пустая" holds neither.
    for (const char *catalog : {"Меню/KGroups.txt", "Меню/KApps.txt", "Меню/Вложенная/KGroups.txt",
                                "Другое меню/KApps.txt"})
        QVERIFY(writeBytes(QFile::decodeName(path(catalog)), "x;y\r\n"));
    QVERIFY(QDir::setCurrent(m_tmp->path()));
}

void TestLauncher::folderOf_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("folder");

    QTest::newRow("a catalog") << QByteArray("Меню/KApps.txt") << QByteArray("Меню");
    QTest::newRow("a catalog here") << QByteArray("KGroups.txt") << QByteArray(".");
    QTest::newRow("a catalog in the root") << QByteArray("/KGroups.txt") << QByteArray("/");
    QTest::newRow("a folder") << QByteArray("Меню/Вложенная") << QByteArray("Меню/Вложенная");
    QTest::newRow("a folder with a slash") << QByteArray("Меню/") << QByteArray("Меню/");
    QTest::newRow("a missing folder with a slash") << QByteArray("Нет/") << QByteArray("Нет");
    QTest::newRow("the root") << QByteArray("/") << QByteArray("/");
    QTest::newRow("an empty path") << QByteArray() << QByteArray(".");
    QTest::newRow("named like an option") << QByteArray("--help") << QByteArray(".");
}

void TestLauncher::folderOf()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, folder);

    QCOMPARE(::folderOf(given), folder);
}

void TestLauncher::startsInTheFolder_data()
{
    QTest::addColumn<QByteArrayList>("paths"); // what the launcher was given
    QTest::addColumn<QByteArray>("answer");    // what the dialog gives when asked
    QTest::addColumn<QByteArray>("folder");    // where Zarimbo runs; empty: nowhere

    QTest::newRow("folder chosen") << QByteArrayList() << QByteArray("Меню") << QByteArray("Меню");
    QTest::newRow("dialog cancelled") << QByteArrayList() << QByteArray() << QByteArray();
    QTest::newRow("a catalog given: nothing asked")
        << QByteArrayList{"Другое меню/KApps.txt"} << QByteArray("Меню")
        << QByteArray("Другое меню");
    QTest::newRow("chosen folder missing")
        << QByteArrayList() << QByteArray("Нет такой папки") << QByteArray();
    // A colleague's folder one may enter but not list: cd enters it, and so does the
    // launcher (for root every folder is such).
    QTest::newRow("a folder one may only enter")
        << QByteArrayList{"Только вход/KApps.txt"} << QByteArray() << QByteArray("Только вход");
}

// The launcher's whole run in a child process, with the dialog's answer given: it becomes
// Zarimbo, with no arguments, in the folder, or ends having started nothing.
void TestLauncher::startsInTheFolder()
{
    QFETCH(QByteArrayList, paths);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, folder);

    QVERIFY(QDir().mkpath(QFile::decodeName(path("Только вход"))));
    QVERIFY(::chmod(path("Только вход").constData(), 0111) == 0);
    for (QByteArray &given : paths)
        given = path(given);
    if (!answer.isEmpty())
        answer = path(answer);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(openCatalogs(Program, paths, [&answer] { return answer; }));
    QVERIFY(child > 0);
    const auto reap = qScopeGuard([child] {
        ::kill(child, SIGKILL);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    });

    QElapsedTimer timer;
    timer.start();
    int status = 0;
    pid_t ended = 0;
    while (!runsProgram(child, Program) && timer.elapsed() < ProcessTimeoutMs) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        QThread::msleep(10);
    }
    if (folder.isEmpty()) {
        QCOMPARE(ended, child);
        QVERIFY(WIFEXITED(status));
        // A cancel is no failure; a folder that cannot be entered is.
        QCOMPARE(WEXITSTATUS(status), answer.isEmpty() ? 0 : 1);
        return;
    }
    QVERIFY2(ended != child, "the launcher ended instead of starting Zarimbo");
    QVERIFY2(runsProgram(child, Program), "Zarimbo did not start");
    const QByteArray proc = "/proc/" + QByteArray::number(child);
    QCOMPARE(linkTarget(proc + "/cwd"), realPath(path(folder)));
    QCOMPARE(readBytes(QFile::decodeName(proc + "/cmdline")), Program + '\0');
}

void TestLauncher::askForFolder_data()
{
    QTest::addColumn<QByteArrayList>("answers"); // one a dialog: typed into its name box,
                                                 // or empty for Esc
    QTest::addColumn<bool>("pasted");            // all at once, not key by key
    QTest::addColumn<QByteArray>("chosen");

    // A row's folders are in the test's folder, where the dialog starts; "/" stands for it.
    QTest::newRow("a folder's whole path pasted")
        << QByteArrayList{"/Меню"} << true << QByteArray("Меню");
    QTest::newRow("a folder's name typed, with only KApps.txt")
        << QByteArrayList{"Другое меню"} << false << QByteArray("Другое меню");
    // Pasted: typed key by key, the "/" would open the folder while the rest is typed.
    QTest::newRow("a folder inside a folder pasted, with only KGroups.txt")
        << QByteArrayList{"Меню/Вложенная"} << true << QByteArray("Меню/Вложенная");
    QTest::newRow("Esc") << QByteArrayList{QByteArray()} << false << QByteArray();
    // A folder without catalogs is refused, and the dialog asks again from there.
    QTest::newRow("a folder without catalogs, then Esc")
        << QByteArrayList{"/Пустая", QByteArray()} << true << QByteArray();
    QTest::newRow("a folder without catalogs, then a catalog folder")
        << QByteArrayList{"/Пустая", "/Меню"} << true << QByteArray("Меню");
}

// The dialog a user meets when starting Zarimbo from the menu: it asks for a folder, not a
// file, says which, starts where the launcher was started, and gives the folder chosen;
// Esc gives nothing. A folder that holds no catalog is refused in a box, in Russian.
void TestLauncher::askForFolder()
{
    QFETCH(QByteArrayList, answers);
    QFETCH(bool, pasted);
    QFETCH(QByteArray, chosen);

    for (QByteArray &typed : answers)
        if (typed.startsWith('/'))
            typed = path(typed.mid(1));
    if (!chosen.isEmpty())
        chosen = path(chosen);
    QStringList seen; // what each dialog and box showed, or why it could not be answered
    QStringList expected;
    qsizetype next = 0;
    QString start = QDir(m_tmp->path()).canonicalPath();
    for (const QByteArray &typed : std::as_const(answers)) {
        expected << QStringLiteral("Папка с KGroups.txt и KApps.txt|") + start +
                        QStringLiteral("|Отмена");
        if (typed.isEmpty() || QFile::decodeName(typed).endsWith(QStringLiteral("Пустая"))) {
            if (typed.isEmpty())
                break;
            start = QDir(QFile::decodeName(typed)).canonicalPath();
            expected << QStringLiteral("Zarimbo|Warning|В папке «") + start +
                            QStringLiteral("» нет ни KGroups.txt, ни KApps.txt. Выберите папку, "
                                           "в которой они лежат.");
        }
    }
    QTimer driver;
    driver.setInterval(10);
    QPointer<QWidget> answered;
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == answered)
            return;
        answered = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen << box->windowTitle() + QStringLiteral("|") +
                        (box->icon() == QMessageBox::Warning ? QStringLiteral("Warning")
                                                             : QStringLiteral("other icon")) +
                        QStringLiteral("|") + box->text();
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        QString shown =
            dialog->windowTitle() + QLatin1Char('|') + dialog->directory().absolutePath();
        // Qt's own texts speak the window's language too.
        const auto *buttons = dialog->findChild<QDialogButtonBox *>();
        const QPushButton *cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
        shown += QLatin1Char('|') + (cancel ? cancel->text() : QStringLiteral("no Cancel button"));
        if (dialog->fileMode() != QFileDialog::Directory)
            shown += QStringLiteral("|not a folder dialog");
        QPointer<QFileDialog> alive(dialog);
        const QByteArray typed = next < answers.size() ? answers.at(next) : QByteArray();
        ++next;
        if (typed.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // A user types once the folder's contents show: until then the dialog's
            // completer, fed by a thread of its own, may still change what is typed.
            auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
            const qsizetype folders =
                dialog->directory().entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
            const auto ready = [list, folders] {
                return list && list->rootIndex().isValid() &&
                       list->model()->rowCount(list->rootIndex()) >=
                           std::min<qsizetype>(folders, 2);
            };
            QElapsedTimer waited;
            waited.start();
            while (!ready() && waited.elapsed() < ProcessTimeoutMs)
                QTest::qWait(10);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!ready())
                shown += QStringLiteral("|the folder's contents never showed");
            if (!name)
                shown += QStringLiteral("|no name box");
            else {
                // Enter takes the folder named in the box.
                if (pasted)
                    pasteText(name, QFile::decodeName(typed));
                else
                    typeText(name, QFile::decodeName(typed));
                QTest::keyClick(name, Qt::Key_Return);
            }
        }
        seen << shown;
        // Whatever went wrong, the test goes on; a dialog that closed keeps its answer.
        if (alive && alive->isVisible())
            alive->reject();
    });
    driver.start();

    const QByteArray result = ::askForFolder(m_tmp->path());
    QCOMPARE(seen, expected);
    QCOMPARE(result, chosen);
}

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
