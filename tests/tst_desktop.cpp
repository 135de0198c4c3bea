// Zarimbo installed into a prefix as `cmake --install` puts it there, and met as a desktop
// meets it: the catalogs are known by name, they open with Zarimbo, and Zarimbo then works
// in their folder, whether a file manager opens them, the desktop entry's command runs or
// the user types the launcher's name; started with no file it stays where it was started.

#include "InstallSupport.h"
#include "TestSupport.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

namespace {

const QByteArray CatalogType = "application/x-zarimbo-catalog";

// Two lines of a catalog in Windows-1251, as the device's tools write it.
const QByteArray CatalogBytes = "6513270e-269e-4d37-b2a7-4de452e6b438;\xCE\xF4\xE8\xF1\r\n"
                                "d23f0824-128b-4f33-8c5c-7fd0a6a3a450;\xC8\xE3\xF0\xFB\r\n";

// The value of a key of the [Desktop Entry] group, with the escapes of a desktop file's
// strings resolved.
QString desktopValue(const QByteArray &file, const QByteArray &key)
{
    bool inEntry = false;
    for (const QByteArray &rawLine : file.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith(key + '=')) {
            const QString value = QString::fromUtf8(line.mid(key.size() + 1));
            QString resolved;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
                    resolved += value[i];
                    continue;
                }
                const QChar next = value[++i];
                resolved += next == QLatin1Char('s')   ? QChar(QLatin1Char(' '))
                            : next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                            : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                            : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                                       : next;
            }
            return resolved;
        }
    }
    return QString();
}

// The command a desktop runs for an Exec line, given a local file or none: words split at
// blanks, double quotes group a word and \ escapes " ` $ and \ in them; %f and %F stand
// for the file's path, %u and %U for its URI, each dropped when there is no file; %% is %.
// Gives an empty list for a line it cannot read.
QByteArrayList execCommand(const QString &exec, const QByteArray &file)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec[++i];
            else
                word += c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == QLatin1Char('"'))
                quoted = true;
            else
                word += c;
        }
    }
    if (quoted)
        return {};
    if (inWord)
        words << word;

    QByteArrayList command;
    for (const QString &w : std::as_const(words)) {
        if (w == QLatin1String("%f") || w == QLatin1String("%F")) {
            if (!file.isEmpty())
                command << file;
        } else if (w == QLatin1String("%u") || w == QLatin1String("%U")) {
            if (!file.isEmpty())
                command << QUrl::fromLocalFile(QFile::decodeName(file)).toEncoded();
        } else {
            QString plain;
            for (qsizetype i = 0; i < w.size(); ++i) {
                if (w[i] != QLatin1Char('%')) {
                    plain += w[i];
                } else if (i + 1 < w.size() && w[i + 1] == QLatin1Char('%')) {
                    plain += w[++i];
                } else {
                    return {}; // a field code inside a word, or one this check does not know
                }
            }
            command << plain.toUtf8();
        }
    }
    return command;
}

// Makes a folder with a name of any bytes, and its parents.
bool makeFolder(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !QFileInfo::exists(QFile::decodeName(path.left(slash))) &&
        !makeFolder(path.left(slash)))
        return false;
    return ::mkdir(path.constData(), 0755) == 0 || errno == EEXIST;
}

bool writeFile(const QByteArray &path, const QByteArray &bytes)
{
    FILE *file = ::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    return ::fclose(file) == 0 && written;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void catalogsAreKnownByName_data();
    void catalogsAreKnownByName();
    void catalogsOpenWithZarimbo();
    void openFromFileManager_data();
    void openFromFileManager();
    void desktopEntryCommand_data();
    void desktopEntryCommand();
    void launcherFromTerminal_data();
    void launcherFromTerminal();
    void launcherRefusesMissingFolder();

private:
    QByteArray path(const QByteArray &relative) const { return m_root + '/' + relative; }
    // Checks that a started program is Zarimbo itself, with no arguments, in folder.
    void checkRunsIn(Launched &started, const QByteArray &folder);

    QTemporaryDir m_tmp;
    QByteArray m_root;    // the test's own tree
    QByteArray m_prefix;  // where Zarimbo is installed
    QByteArray m_program; // the installed program
    QProcessEnvironment m_env;
};

void TestDesktop::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_root = realPath(QFile::encodeName(m_tmp.path()));
    m_prefix = path("usr");
    m_program = m_prefix + "/bin/zarimbo";

    const Ran install = run(QStringLiteral(CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                             QStringLiteral("--prefix"), QFile::decodeName(m_prefix)});
    QVERIFY2(install.ok(), install.all().constData());
    QVERIFY(QFileInfo(QFile::decodeName(m_program)).isExecutable());

    // A text editor beside it, as every desktop has one.
    QVERIFY(makeFolder(path("other/applications")));
    QVERIFY(writeFile(path("other/applications/editor.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Editor\nExec=true %f\n"
                      "MimeType=text/plain;\n"));
    const Ran index = run(QStringLiteral("update-desktop-database"),
                          {QFile::decodeName(path("other/applications"))});
    QVERIFY2(index.ok(), index.all().constData());

    // The desktop sees this prefix, the system's types and the editor, and no settings of
    // the user who runs the test.
    QVERIFY(makeFolder(path("home")));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("HOME"), QFile::decodeName(path("home")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), QFile::decodeName(path("home/.local/share")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), QFile::decodeName(path("home/.config")));
    m_env.insert(QStringLiteral("XDG_CONFIG_DIRS"), QFile::decodeName(path("etc/xdg")));
    m_env.insert(QStringLiteral("XDG_DATA_DIRS"),
                 QFile::decodeName(m_prefix + "/share:" + path("other")) +
                     QStringLiteral(":/usr/share"));
    m_env.insert(QStringLiteral("PATH"),
                 QFile::decodeName(m_prefix + "/bin:") + m_env.value(QStringLiteral("PATH")));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_env.remove(QStringLiteral("CDPATH"));
}

void TestDesktop::cleanupTestCase()
{
    QVERIFY(removeTree(m_root));
}

void TestDesktop::catalogsAreKnownByName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("groups") << QByteArray("KGroups.txt") << CatalogType;
    QTest::newRow("pool") << QByteArray("KApps.txt") << CatalogType;
    QTest::newRow("another case") << QByteArray("kgroups.txt") << QByteArray("text/plain");
    QTest::newRow("capitals") << QByteArray("KAPPS.TXT") << QByteArray("text/plain");
    QTest::newRow("a copy") << QByteArray("Copy of KGroups.txt") << QByteArray("text/plain");
    QTest::newRow("longer") << QByteArray("KGroups.txt.txt") << QByteArray("text/plain");
    QTest::newRow("the menu") << QByteArray("UserMenuTree.txt") << QByteArray("text/plain");
}

void TestDesktop::catalogsAreKnownByName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);

    QVERIFY(makeFolder(path("types")));
    const QByteArray file = path("types/") + name;
    QVERIFY(writeFile(file, CatalogBytes));
    const Ran info = run(QStringLiteral("gio"),
                         {QStringLiteral("info"), QStringLiteral("-a"),
                          QStringLiteral("standard::content-type"), QFile::decodeName(file)},
                         m_env);
    QVERIFY2(info.ok(), info.all().constData());
    QCOMPARE(info.out.split(':').last().trimmed(), type);
}

// The desktop offers Zarimbo first for a catalog, and text editors after it, as a catalog
// is text; Zarimbo does not claim other text.
void TestDesktop::catalogsOpenWithZarimbo()
{
    const auto openers = [this](const QString &type) {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        const Ran mime = run(QStringLiteral("gio"), {QStringLiteral("mime"), type}, env);
        QByteArrayList lines = mime.out.split('\n');
        QByteArray first = lines.value(0);
        QByteArrayList registered;
        bool inList = false;
        for (const QByteArray &line : std::as_const(lines)) {
            if (line.startsWith("Registered applications"))
                inList = true;
            else if (inList && line.startsWith('\t'))
                registered << line.trimmed();
            else
                inList = false;
        }
        return std::make_pair(first.mid(first.lastIndexOf(": ") + 2), registered);
    };

    const auto [catalogDefault, catalogOpeners] = openers(QString::fromLatin1(CatalogType));
    QCOMPARE(catalogDefault, QByteArray("zarimbo.desktop"));
    QVERIFY2(catalogOpeners.contains("editor.desktop"), catalogOpeners.join(' ').constData());

    const auto [textDefault, textOpeners] = openers(QStringLiteral("text/plain"));
    QVERIFY2(!textOpeners.contains("zarimbo.desktop"), textOpeners.join(' ').constData());
    QVERIFY(textOpeners.contains("editor.desktop"));
}

void TestDesktop::checkRunsIn(Launched &started, const QByteArray &folder)
{
    QVERIFY2(started.waitForProgram(m_program), "Zarimbo did not start");
    QCOMPARE(started.workingDirectory(), realPath(folder));
    // The program reads no arguments, and the launcher hands it none.
    QCOMPARE(started.commandLine(), QByteArrayList{m_program});
}

void TestDesktop::openFromFileManager_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("groups") << QByteArray("Меню устройства/KGroups.txt");
    QTest::newRow("pool") << QByteArray("Меню устройства/KApps.txt");
    QTest::newRow("folder named like an option") << QByteArray("-Меню --help/KGroups.txt");
}

// What a file manager does with a double click: the default program for the file's type,
// run through the desktop entry.
void TestDesktop::openFromFileManager()
{
    QFETCH(QByteArray, file);

    const QByteArray folder = path(file.left(file.lastIndexOf('/')));
    QVERIFY(makeFolder(folder));
    QVERIFY(writeFile(path(file), CatalogBytes));
    QVERIFY(makeFolder(path("elsewhere")));

    const Ran open =
        run(QStringLiteral("gio"), {QStringLiteral("open"), QFile::decodeName(path(file))}, m_env,
            QFile::decodeName(path("elsewhere")));
    QVERIFY2(open.ok(), open.all().constData());
    const pid_t pid = waitForProcessRunning(m_program);
    QVERIFY2(pid > 0, "Zarimbo did not start");
    const auto stop = qScopeGuard([pid] { killAndWait(pid); });
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    QCOMPARE(linkTarget(proc + "/cwd"), realPath(folder));
    QCOMPARE(readBytes(QFile::decodeName(proc + "/cmdline")), m_program + '\0');
}

void TestDesktop::desktopEntryCommand_data()
{
    QTest::addColumn<QByteArray>("file");   // what the desktop hands over, or nothing
    QTest::addColumn<QByteArray>("folder"); // where Zarimbo must run

    QTest::newRow("groups") << QByteArray("Меню устройства/KGroups.txt")
                            << QByteArray("Меню устройства");
    QTest::newRow("pool") << QByteArray("Меню устройства/KApps.txt")
                          << QByteArray("Меню устройства");
    QTest::newRow("a folder") << QByteArray("Меню устройства") << QByteArray("Меню устройства");
    QTest::newRow("folder name in Windows-1251")
        << QByteArray("\xCC\xE5\xED\xFE/KGroups.txt") << QByteArray("\xCC\xE5\xED\xFE");
    QTest::newRow("folder name ending in a line break")
        << QByteArray("Меню\n/KApps.txt") << QByteArray("Меню\n");
    QTest::newRow("folder named like an option")
        << QByteArray("-Меню --help/KApps.txt") << QByteArray("-Меню --help");
    QTest::newRow("quotes and dollars")
        << QByteArray("\"$HOME\" `x` 'y'/KGroups.txt") << QByteArray("\"$HOME\" `x` 'y'");
    QTest::newRow("a link to a catalog elsewhere")
        << QByteArray("Ссылки/KGroups.txt") << QByteArray("Ссылки");
    QTest::newRow("started from the menu") << QByteArray() << QByteArray("start");
}

// The installed desktop entry's command, run as a desktop runs it with the file opened.
void TestDesktop::desktopEntryCommand()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, folder);

    const QByteArray entry =
        readBytes(QFile::decodeName(m_prefix + "/share/applications/zarimbo.desktop"));
    const QString exec = desktopValue(entry, "Exec");
    QVERIFY2(!exec.isEmpty(), entry.constData());

    QVERIFY(makeFolder(path("start")));
    QVERIFY(makeFolder(path(folder)));
    if (file.startsWith("Ссылки/")) {
        QVERIFY(makeFolder(path("Каталоги")));
        QVERIFY(writeFile(path("Каталоги/KGroups.txt"), CatalogBytes));
        QVERIFY(::symlink("../Каталоги/KGroups.txt", path(file).constData()) == 0 ||
                errno == EEXIST);
    } else if (!file.isEmpty() && file != folder) {
        QVERIFY(writeFile(path(file), CatalogBytes));
    }

    // A desktop hands over the absolute path and finds the command on its PATH.
    const QByteArrayList command = execCommand(exec, file.isEmpty() ? file : path(file));
    QVERIFY2(!command.isEmpty(), qPrintable(exec));
    QCOMPARE(command.size(), file.isEmpty() ? 1 : 2);
    const QString found = QStandardPaths::findExecutable(QFile::decodeName(command.first()),
                                                         {QFile::decodeName(m_prefix + "/bin")});
    QVERIFY2(!found.isEmpty(), command.first().constData());

    Launched started(QFile::encodeName(found), command, m_env, path("start"));
    checkRunsIn(started, path(folder));
}

void TestDesktop::launcherFromTerminal_data()
{
    QTest::addColumn<QByteArray>("launcher"); // as typed, from the test's tree
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("cdpath");
    QTest::addColumn<QByteArray>("folder");

    const QByteArray onPath = "zarimbo-open";
    QTest::newRow("relative file")
        << onPath << QByteArrayList{"Меню/KGroups.txt"} << QByteArray() << QByteArray("Меню");
    QTest::newRow("a file here") << onPath << QByteArrayList{"KApps.txt"} << QByteArray()
                                 << QByteArray(".");
    QTest::newRow("a folder with a slash")
        << onPath << QByteArrayList{"Меню/"} << QByteArray() << QByteArray("Меню");
    QTest::newRow("folder named -")
        << onPath << QByteArrayList{"-"} << QByteArray() << QByteArray("-");
    QTest::newRow("folder named like an option")
        << onPath << QByteArrayList{"-P/KApps.txt"} << QByteArray() << QByteArray("-P");
    QTest::newRow("a folder of the same name on CDPATH")
        << onPath << QByteArrayList{"Меню/KGroups.txt"} << QByteArray("elsewhere")
        << QByteArray("Меню");
    QTest::newRow("launcher by a relative path")
        << QByteArray("usr/bin/zarimbo-open") << QByteArrayList{"Меню/KGroups.txt"} << QByteArray()
        << QByteArray("Меню");
    QTest::newRow("more than one file")
        << onPath << QByteArrayList{"Меню/KGroups.txt", "-/KApps.txt"} << QByteArray()
        << QByteArray("Меню");
    QTest::newRow("an empty argument")
        << onPath << QByteArrayList{""} << QByteArray() << QByteArray(".");
}

// The launcher typed in a terminal in the test's tree, with the paths people type.
void TestDesktop::launcherFromTerminal()
{
    QFETCH(QByteArray, launcher);
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, cdpath);
    QFETCH(QByteArray, folder);

    for (const char *name : {"Меню", "-", "-P", "elsewhere/Меню"})
        QVERIFY(makeFolder(path(name)));
    for (const char *name : {"KApps.txt", "Меню/KGroups.txt", "-/KApps.txt", "-P/KApps.txt"})
        QVERIFY(writeFile(path(name), CatalogBytes));

    QProcessEnvironment env = m_env;
    if (!cdpath.isEmpty())
        env.insert(QStringLiteral("CDPATH"), QFile::decodeName(path(cdpath)));
    // As a shell runs a command: found on PATH, or relative to where the user is.
    const QByteArray program = launcher.contains('/') ? launcher : m_prefix + "/bin/" + launcher;
    Launched started(program, QByteArrayList{launcher} + arguments, env, m_root);
    checkRunsIn(started, path(folder));
}

// A folder that is not there starts nothing: Zarimbo would work in the wrong folder.
void TestDesktop::launcherRefusesMissingFolder()
{
    const QByteArray log = path("launcher.log");
    Launched started(m_prefix + "/bin/zarimbo-open",
                     {"zarimbo-open", path("Нет такой папки/KGroups.txt")}, m_env, m_root, log);
    const int status = started.waitForExit();
    QVERIFY2(status > 0, QByteArray::number(status).constData());
    QVERIFY2(readBytes(QFile::decodeName(log)).contains("Нет такой папки"),
             readBytes(QFile::decodeName(log)).constData());
    QVERIFY(processesRunning(m_program).isEmpty());
}

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
