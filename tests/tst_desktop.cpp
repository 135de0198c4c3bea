// Zarimbo installed into a prefix as `cmake --install` puts it there, and met as a desktop
// meets it: the catalogs are known by name, they open with Zarimbo, and Zarimbo then works
// in their folder, once a folder, whether a file manager opens them, the desktop entry's
// command runs or the user types the launcher's name. Started with no file, the launcher
// asks for the folder (tst_launcher drives that dialog). The way back, the uninstall,
// leaves the prefix as it was, and these tests never touch the install manifest that the
// README's uninstall reads.

#include "InstallSupport.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QMap>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

const QByteArray CatalogType = "application/x-zarimbo-catalog";

// Two lines of a catalog in Windows-1251, as the device's tools write it.
const QByteArray CatalogBytes = "6513270e-269e-4d37-b2a7-4de452e6b438;\xCE\xF4\xE8\xF1\r\n"
                                "d23f0824-128b-4f33-8c5c-7fd0a6a3a450;\xC8\xE3\xF0\xFB\r\n";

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

// Installs into prefix as `cmake --install` does, through the same install script, but
// with the manifest written to manifest: the one in the build folder is the README's,
// which its uninstall reads, and two runs of this test must not share one either.
bool installInto(const QByteArray &prefix, const QByteArray &manifest)
{
    const QString script = QStringLiteral(BUILD_DIR "/cmake_install.cmake");
    QByteArray text = readBytes(script);
    const QByteArray written = "file(WRITE \"" BUILD_DIR "/${CMAKE_INSTALL_MANIFEST}\"";
    if (text.count(written) != 1) {
        qWarning("%s no longer writes its manifest as %s", qPrintable(script), written.constData());
        return false;
    }
    text.replace(written, "file(WRITE \"${ZARIMBO_TEST_MANIFEST}\"");
    const QByteArray copy = manifest + ".cmake";
    if (!writeFile(copy, text))
        return false;
    const Ran install =
        run(QStringLiteral(CMAKE_COMMAND),
            {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + QFile::decodeName(prefix),
             QStringLiteral("-DZARIMBO_TEST_MANIFEST=") + QFile::decodeName(manifest),
             QStringLiteral("-P"), QFile::decodeName(copy)});
    if (!install.ok())
        qWarning("%s", install.all().constData());
    return install.ok();
}

// Every entry under root, folders marked with a final "/", with the bytes of each file.
QMap<QByteArray, QByteArray> treeOf(const QByteArray &root)
{
    QMap<QByteArray, QByteArray> tree;
    QDirIterator it(QFile::decodeName(root), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QByteArray relative = QFile::encodeName(entry.filePath()).mid(root.size());
        if (entry.isDir())
            tree.insert(relative + '/', QByteArray());
        else
            tree.insert(relative, readBytes(entry.filePath()));
    }
    return tree;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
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
    void severalCatalogsAtOnce_data();
    void severalCatalogsAtOnce();
    void menuStartWithoutDisplay();
    void commandLineOptions_data();
    void commandLineOptions();
    void uninstallRestoresThePrefix_data();
    void uninstallRestoresThePrefix();

private:
    QByteArray path(const QByteArray &relative) const { return m_root + '/' + relative; }
    // Checks that a started program is Zarimbo itself, with no arguments, in folder.
    void checkRunsIn(Launched &started, const QByteArray &folder);
    // Runs gio to start programs, as a file manager would, and gives its exit status.
    int startWithGio(const QByteArrayList &arguments, const QByteArray &workDir);
    QByteArray entryFile() const { return m_prefix + "/share/applications/zarimbo.desktop"; }
    // The processes of the installed Zarimbo and of its launcher: each launcher becomes a
    // window, or starts one and ends.
    QList<pid_t> zarimboProcesses() const
    {
        return processesRunning(m_program) + processesRunning(m_launcher);
    }

    QTemporaryDir m_tmp;
    QByteArray m_root;    // the test's own tree
    QByteArray m_prefix;  // where Zarimbo is installed
    QByteArray m_program; // the installed program
    QByteArray m_launcher;
    QProcessEnvironment m_env;
};

void TestDesktop::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_root = realPath(QFile::encodeName(m_tmp.path()));
    m_prefix = path("usr");
    m_program = m_prefix + "/bin/zarimbo";
    m_launcher = m_prefix + "/bin/zarimbo-open";

    const QString readmeManifest = QStringLiteral(BUILD_DIR "/install_manifest.txt");
    const bool hadManifest = QFileInfo::exists(readmeManifest);
    const QByteArray manifest = readBytes(readmeManifest);
    QVERIFY(installInto(m_prefix, path("install_manifest.txt")));
    QVERIFY(QFileInfo(QFile::decodeName(m_program)).isExecutable());
    QCOMPARE(QFileInfo::exists(readmeManifest), hadManifest);
    QCOMPARE(readBytes(readmeManifest), manifest);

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

// A window that a failed check left running goes, so that the next test counts only its own.
void TestDesktop::cleanup()
{
    for (const pid_t pid : zarimboProcesses())
        killAndWait(pid);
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

int TestDesktop::startWithGio(const QByteArrayList &arguments, const QByteArray &workDir)
{
    // The arguments go as bytes, as a name in Windows-1251 is no text. What gio starts
    // inherits its output: a file here, never a pipe, which would kill the window with
    // SIGPIPE at its first warning once the pipe's reader is gone.
    const QByteArray gio = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("gio")));
    if (gio.isEmpty())
        return -1;
    Launched started(gio, QByteArrayList{"gio"} + arguments, m_env, workDir, path("gio.log"));
    return started.waitForExit();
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

    QCOMPARE(startWithGio({"open", path(file)}, path("elsewhere")), 0);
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
}

// The installed desktop entry's command, run as a desktop runs it with the file opened.
void TestDesktop::desktopEntryCommand()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, folder);

    QVERIFY(makeFolder(path("start")));
    QVERIFY(makeFolder(path(folder)));
    if (file.startsWith("Ссылки/")) {
        QVERIFY(makeFolder(path("Каталоги")));
        QVERIFY(writeFile(path("Каталоги/KGroups.txt"), CatalogBytes));
        QVERIFY(::symlink("../Каталоги/KGroups.txt", path(file).constData()) == 0 ||
                errno == EEXIST);
    } else if (file != folder) {
        QVERIFY(writeFile(path(file), CatalogBytes));
    }

    // GLib reads the entry and runs its command as every GLib desktop does.
    QCOMPARE(startWithGio({"launch", entryFile(), path(file)}, path("start")), 0);
    const pid_t pid = waitForProcessRunning(m_program, realPath(path(folder)));
    QVERIFY2(pid > 0, "Zarimbo did not start in its folder");
    QCOMPARE(readBytes(QFile::decodeName("/proc/" + QByteArray::number(pid) + "/cmdline")),
             m_program + '\0');
    QCOMPARE(zarimboProcesses().size(), 1);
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
    QTest::newRow("folder named like an option, after --")
        << onPath << QByteArrayList{"--", "-P/KApps.txt"} << QByteArray() << QByteArray("-P");
    QTest::newRow("folder named like an option, by a relative path")
        << onPath << QByteArrayList{"./-P/KApps.txt"} << QByteArray() << QByteArray("-P");
    QTest::newRow("a folder of the same name on CDPATH")
        << onPath << QByteArrayList{"Меню/KGroups.txt"} << QByteArray("elsewhere")
        << QByteArray("Меню");
    QTest::newRow("launcher by a relative path")
        << QByteArray("usr/bin/zarimbo-open") << QByteArrayList{"Меню/KGroups.txt"} << QByteArray()
        << QByteArray("Меню");
    QTest::newRow("both catalogs of a folder")
        << onPath << QByteArrayList{"Меню/KGroups.txt", "Меню/KApps.txt"} << QByteArray()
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

void TestDesktop::severalCatalogsAtOnce_data()
{
    QTest::addColumn<QByteArrayList>("files"); // chosen together in the file manager
    QTest::addColumn<QByteArrayList>("folders");

    QTest::newRow("both catalogs of a folder")
        << QByteArrayList{"Один/KGroups.txt", "Один/KApps.txt"} << QByteArrayList{"Один"};
    QTest::newRow("a folder and a catalog in it")
        << QByteArrayList{"Один", "Один/KApps.txt"} << QByteArrayList{"Один"};
    QTest::newRow("one folder by two paths")
        << QByteArrayList{"Один/KGroups.txt", "Ссылка на один/KApps.txt"} << QByteArrayList{"Один"};
    QTest::newRow("catalogs of two folders")
        << QByteArrayList{"Один/KGroups.txt", "Два/KApps.txt", "Один/KApps.txt"}
        << QByteArrayList{"Один", "Два"};
}

// Catalogs opened together start one window a folder: two windows on one folder would each
// save the pool over the other's.
void TestDesktop::severalCatalogsAtOnce()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArrayList, folders);

    for (const char *name : {"Один", "Два"})
        QVERIFY(makeFolder(path(name)));
    for (const char *name : {"Один/KGroups.txt", "Один/KApps.txt", "Два/KApps.txt"})
        QVERIFY(writeFile(path(name), CatalogBytes));
    QVERIFY(::symlink("Один", path("Ссылка на один").constData()) == 0 || errno == EEXIST);

    QByteArrayList arguments = {"launch", entryFile()};
    for (const QByteArray &file : std::as_const(files))
        arguments << path(file);
    // gio has started every command the entry asks for when it ends.
    QCOMPARE(startWithGio(arguments, m_root), 0);
    for (const QByteArray &folder : std::as_const(folders))
        QVERIFY2(waitForProcessRunning(m_program, realPath(path(folder))) > 0, folder.constData());
    // Any other window would be on its way by now, as a launcher or as Zarimbo.
    QCOMPARE(zarimboProcesses().size(), folders.size());
}

// Started from the menu, the launcher asks for the folder. Where there is no display to ask
// on, it ends with Qt's message and an error, and starts nothing.
void TestDesktop::menuStartWithoutDisplay()
{
    QProcessEnvironment env = m_env;
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    const Ran launch = run(QFile::decodeName(m_launcher), {}, env, QFile::decodeName(m_root));
    QVERIFY2(!launch.ok(), launch.all().constData());
    QVERIFY2(launch.err.contains("could not connect to display"), launch.all().constData());
    QVERIFY(processesRunning(m_program).isEmpty());
}

void TestDesktop::commandLineOptions_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out"); // how standard output begins
    QTest::addColumn<QByteArray>("err"); // all of standard error

    const QByteArray version = " " PROJECT_VERSION "\n";
    const QStringList help = {QStringLiteral("--help")};
    QTest::newRow("help") << QByteArray("zarimbo") << help << 0 << QByteArray("Usage: zarimbo\n")
                          << QByteArray();
    QTest::newRow("version") << QByteArray("zarimbo") << QStringList{QStringLiteral("--version")}
                             << 0 << QByteArray("zarimbo" + version) << QByteArray();
    QTest::newRow("launcher help")
        << QByteArray("zarimbo-open") << help << 0
        << QByteArray("Usage: zarimbo-open [--] [PATH...]\n") << QByteArray();
    QTest::newRow("launcher version")
        << QByteArray("zarimbo-open") << QStringList{QStringLiteral("--version")} << 0
        << QByteArray("zarimbo-open" + version) << QByteArray();
    // The first option counts, wherever it is; a path before it starts nothing.
    QTest::newRow("launcher help after a path")
        << QByteArray("zarimbo-open") << QStringList{QStringLiteral("KApps.txt"), help[0]} << 0
        << QByteArray("Usage: zarimbo-open") << QByteArray();
    QTest::newRow("help after arguments")
        << QByteArray("zarimbo") << QStringList{QStringLiteral("KApps.txt"), help[0]} << 0
        << QByteArray("Usage: zarimbo\n") << QByteArray();
    QTest::newRow("unknown option")
        << QByteArray("zarimbo") << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")}
        << 2 << QByteArray()
        << QByteArray("zarimbo: unknown option '-platform'\nTry 'zarimbo --help'.\n");
    QTest::newRow("launcher unknown option")
        << QByteArray("zarimbo-open") << QStringList{QStringLiteral("-h")} << 2 << QByteArray()
        << QByteArray("zarimbo-open: unknown option '-h'\nTry 'zarimbo-open --help'.\n");
    QTest::newRow("option misspelt")
        << QByteArray("zarimbo-open") << QStringList{QStringLiteral("--versions")} << 2
        << QByteArray()
        << QByteArray("zarimbo-open: unknown option '--versions'\nTry 'zarimbo-open --help'.\n");
}

// --help and --version as every command-line tool has them: on standard output, with
// status 0 and no display; an unknown option is refused on standard error. No window
// starts either way.
void TestDesktop::commandLineOptions()
{
    QFETCH(QByteArray, command);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    QProcessEnvironment env = m_env;
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    QVERIFY(writeFile(path("KApps.txt"), CatalogBytes));
    const Ran ran = run(QFile::decodeName(m_prefix + "/bin/" + command), arguments, env,
                        QFile::decodeName(m_root));
    QCOMPARE(ran.status, status);
    QVERIFY2(ran.out.startsWith(out), ran.out.constData());
    QCOMPARE(ran.out.isEmpty(), out.isEmpty());
    QCOMPARE(ran.err, err);
    QVERIFY(zarimboProcesses().isEmpty());
}

void TestDesktop::uninstallRestoresThePrefix_data()
{
    QTest::addColumn<bool>("otherProgram"); // a program installed there before

    QTest::newRow("a fresh prefix") << false;
    QTest::newRow("beside another program") << true;
}

// What the README's uninstall runs, on a manifest of the test's own: every file goes, and
// so do the folders it left empty and the indexes' mention of Zarimbo; the rest stays.
void TestDesktop::uninstallRestoresThePrefix()
{
    QFETCH(bool, otherProgram);

    const QByteArray prefix = path(otherProgram ? "local-shared" : "local");
    // As a fresh Debian system has /usr/local.
    for (const char *folder : {"/bin", "/share/man"})
        QVERIFY(makeFolder(prefix + folder));
    if (otherProgram) {
        QVERIFY(makeFolder(prefix + "/share/applications"));
        QVERIFY(makeFolder(prefix + "/share/mime/packages"));
        QVERIFY(writeFile(prefix + "/share/applications/other.desktop",
                          "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\n"
                          "MimeType=application/x-other;\n"));
        QVERIFY(writeFile(prefix + "/share/mime/packages/other.xml",
                          "<?xml version=\"1.0\"?>\n<mime-info "
                          "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "<mime-type type=\"application/x-other\"><glob pattern=\"*.other\"/>"
                          "</mime-type>\n</mime-info>\n"));
        const Ran mime = run(QStringLiteral("update-mime-database"),
                             {QFile::decodeName(prefix + "/share/mime")});
        QVERIFY2(mime.ok(), mime.all().constData());
        const Ran desktop = run(QStringLiteral("update-desktop-database"),
                                {QFile::decodeName(prefix + "/share/applications")});
        QVERIFY2(desktop.ok(), desktop.all().constData());
    }
    const QMap<QByteArray, QByteArray> before = treeOf(prefix);

    const QByteArray manifest = prefix + "-manifest.txt";
    QVERIFY(installInto(prefix, manifest));
    QVERIFY(QFileInfo(QFile::decodeName(prefix + "/bin/zarimbo")).isExecutable());
    QVERIFY(treeOf(prefix).size() > before.size() + 20);

    const Ran uninstall =
        run(QStringLiteral(CMAKE_COMMAND),
            {QStringLiteral("-D"), QStringLiteral("MANIFEST=") + QFile::decodeName(manifest),
             QStringLiteral("-P"), QStringLiteral(SOURCE_DIR "/desktop/Uninstall.cmake")});
    QVERIFY2(uninstall.ok(), uninstall.all().constData());

    const QMap<QByteArray, QByteArray> after = treeOf(prefix);
    QCOMPARE(after.keys(), before.keys());
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() == before.value(it.key()))
            continue;
        // Only an index may differ, rebuilt without Zarimbo.
        const bool index = it.key().contains("/share/mime/") || it.key().endsWith("mimeinfo.cache");
        QVERIFY2(index && !it.value().contains("zarimbo"), it.key().constData());
    }
}

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
