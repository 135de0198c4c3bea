// The Debian source package and the binary package that one dpkg-buildpackage makes from a
// copy of the sources with a developer's build trees in it: what the source leaves out,
// the binary package's name, its files and their modes, its control fields and
// dependencies, the hardening of its programs, what Debian's checkers say of both, how its
// parts refer to each other and to the one version, and that dpkg installs it and removes
// every file again.

#include "InstallSupport.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDirIterator>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

namespace {

// Every file the package installs, with its mode; every folder is rwxr-xr-x.
const QStringList PackagedFiles = {
    QStringLiteral("-rwxr-xr-x ./usr/bin/zarimbo"),
    QStringLiteral("-rwxr-xr-x ./usr/bin/zarimbo-open"),
    QStringLiteral("-rw-r--r-- ./usr/share/applications/zarimbo.desktop"),
    QStringLiteral("-rw-r--r-- ./usr/share/doc/zarimbo/guide.md.gz"),
    QStringLiteral("-rw-r--r-- ./usr/share/doc/zarimbo/changelog.gz"),
    QStringLiteral("-rw-r--r-- ./usr/share/doc/zarimbo/copyright"),
    QStringLiteral("-rw-r--r-- ./usr/share/doc/zarimbo/examples/CardRegistry"),
    QStringLiteral("-rw-r--r-- ./usr/share/doc/zarimbo/examples/KApps.txt"),
    QStringLiteral("-rw-r--r-- ./usr/share/doc/zarimbo/examples/KGroups.txt"),
    QStringLiteral("-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/zarimbo.png"),
    QStringLiteral("-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/zarimbo.png"),
    QStringLiteral("-rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/zarimbo.png"),
    QStringLiteral("-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/zarimbo.png"),
    QStringLiteral("-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/zarimbo.png"),
    QStringLiteral("-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/zarimbo.svg"),
    QStringLiteral("-rw-r--r-- ./usr/share/man/man1/zarimbo-open.1.gz"),
    QStringLiteral("-rw-r--r-- ./usr/share/man/man1/zarimbo.1.gz"),
    QStringLiteral("-rw-r--r-- ./usr/share/metainfo/org.orvath.zarimbo.metainfo.xml"),
    QStringLiteral("-rw-r--r-- ./usr/share/mime/packages/zarimbo.xml"),
};

// The names of a package list such as Depends, without versions and alternatives.
QStringList packageNames(const QString &field)
{
    QStringList names;
    const QStringList entries = field.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &entry : entries)
        names << entry.section(QLatin1Char('|'), 0, 0).section(QLatin1Char('('), 0, 0).trimmed();
    return names;
}

// The texts of every element called name in an XML file, and of its attribute when given.
QStringList xmlValues(const QByteArray &xml, const QString &name,
                      const QString &attribute = QString())
{
    QStringList values;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != name)
            continue;
        if (attribute.isEmpty())
            values << reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            values << reader.attributes().value(attribute).toString();
    }
    return values;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileName();
    void files();
    void control_data();
    void control();
    void sourceLeavesOutBuildTrees();
    void buildRunsTheTests();
    void dependsCoverTheProgram();
    void recommends();
    void hardened_data();
    void hardened();
    void docsAndSamples_data();
    void docsAndSamples();
    void guideLinksLeadToInstalledFiles();
    void checkers_data();
    void checkers();
    void partsAgree();
    void commandsSayTheVersion_data();
    void commandsSayTheVersion();
    void installAndRemove();

private:
    QString field(const QString &name) const;
    QByteArray extracted(const QString &relative) const
    {
        return readBytes(m_tmp.filePath(QStringLiteral("root/") + relative));
    }

    QTemporaryDir m_tmp;
    QString m_source;          // the copy of the sources the package is built from
    QStringList m_sourceFiles; // the files of that copy, as git tracks them
    QByteArray m_buildLog;
    QString m_deb;
    QString m_changes;
    QString m_dsc;
    QString m_arch;
};

void TestPackage::initTestCase()
{
    QVERIFY(m_tmp.isValid());

    // The sources as a fresh clone has them, edits not yet committed included, copied so
    // that the build writes nothing into the source tree.
    const Ran listed =
        run(QStringLiteral("git"),
            {QStringLiteral("-C"), QStringLiteral(SOURCE_DIR), QStringLiteral("ls-files"),
             QStringLiteral("-z"), QStringLiteral("--cached"), QStringLiteral("--others"),
             QStringLiteral("--exclude-standard")});
    QVERIFY2(listed.ok(), listed.all().constData());
    m_source = m_tmp.filePath(QStringLiteral("zarimbo-" PROJECT_VERSION));
    for (const QByteArray &name : listed.out.split('\0')) {
        const QString relative = QString::fromUtf8(name);
        const QFileInfo from(QStringLiteral(SOURCE_DIR "/") + relative);
        // A file deleted but not yet committed is no source any more.
        if (relative.isEmpty() || !from.isFile())
            continue;
        const QString to = m_source + QLatin1Char('/') + relative;
        QVERIFY(QDir().mkpath(QFileInfo(to).path()));
        QVERIFY2(QFile::copy(from.filePath(), to), qPrintable(relative));
        m_sourceFiles << relative;
    }
    QVERIFY2(m_sourceFiles.size() > 50, qPrintable(QString::number(m_sourceFiles.size())));

    // A developer's tree has been built, by scripts/build and scripts/hardening.
    for (const char *file : {"build/CMakeCache.txt", "build/ui/zarimbo", "build-asan/ui/zarimbo",
                             "build-fuzz/corpus/lines/0123"}) {
        const QString built = m_source + QLatin1Char('/') + QLatin1String(file);
        QVERIFY(QDir().mkpath(QFileInfo(built).path()));
        QVERIFY(writeBytes(built, QByteArray(100000, 'x')));
    }

    // As a Debian developer builds the source and the binary package, at once: the source
    // first, then the binary from the tree, without the tests, which are the neighbours of
    // this program (buildRunsTheTests shows that they are run otherwise).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On every processor, as dpkg-buildpackage -J does.
    env.insert(QStringLiteral("DEB_BUILD_OPTIONS"),
               QStringLiteral("nocheck parallel=%1").arg(QThread::idealThreadCount()));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    const Ran build = run(QStringLiteral("dpkg-buildpackage"),
                          {QStringLiteral("-us"), QStringLiteral("-uc")}, env, m_source, 1800000);
    QVERIFY2(build.ok(), build.all().right(8000).constData());
    m_buildLog = build.all();

    const Ran arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    QVERIFY2(arch.ok(), arch.all().constData());
    m_arch = QString::fromLatin1(arch.out.trimmed());

    // Beside the package, its debugging symbols, which are no part of what users install.
    QStringList debs = QDir(m_tmp.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    debs.removeIf([](const QString &name) { return name.contains(QLatin1String("-dbgsym_")); });
    QCOMPARE(debs.size(), 1);
    m_deb = m_tmp.filePath(debs.first());
    const QStringList changes =
        QDir(m_tmp.path()).entryList({QStringLiteral("*.changes")}, QDir::Files);
    QCOMPARE(changes.size(), 1);
    m_changes = m_tmp.filePath(changes.first());
    m_dsc = m_tmp.filePath(QStringLiteral("zarimbo_" PROJECT_VERSION ".dsc"));
    QVERIFY(QFileInfo::exists(m_dsc));

    const Ran unpack = run(QStringLiteral("dpkg-deb"),
                           {QStringLiteral("-x"), m_deb, m_tmp.filePath(QStringLiteral("root"))});
    QVERIFY2(unpack.ok(), unpack.all().constData());
}

QString TestPackage::field(const QString &name) const
{
    const Ran show = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, name});
    return show.ok() ? QString::fromUtf8(show.out).trimmed() : QStringLiteral("<no field>");
}

void TestPackage::fileName()
{
    QCOMPARE(QFileInfo(m_deb).fileName(),
             QStringLiteral("zarimbo_" PROJECT_VERSION "_") + m_arch + QStringLiteral(".deb"));
}

void TestPackage::files()
{
    const Ran list = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb});
    QVERIFY2(list.ok(), list.all().constData());

    QStringList files;
    for (const QByteArray &line : list.out.trimmed().split('\n')) {
        const QStringList columns =
            QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(columns.size(), 6);
        QCOMPARE(columns[1], QStringLiteral("root/root"));
        if (columns[0].startsWith(QLatin1Char('d')))
            QCOMPARE(columns[0], QStringLiteral("drwxr-xr-x"));
        else
            files << columns[0] + QLatin1Char(' ') + columns[5];
    }
    QStringList expected = PackagedFiles;
    expected.sort();
    files.sort();
    QCOMPARE(files, expected);
}

void TestPackage::control_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("package") << "Package"
                             << "zarimbo";
    QTest::newRow("version") << "Version" << QStringLiteral(PROJECT_VERSION);
    QTest::newRow("section") << "Section"
                             << "utils";
    QTest::newRow("priority") << "Priority"
                              << "optional";
    QTest::newRow("maintainer") << "Maintainer"
                                << "[^<>]+ <[^<>@ ]+@[^<>@ ]+>";
    QTest::newRow("description")
        << "Description"
        << "compose the application menu file of a device\\n( .{1,78}\\n)* .{1,78}";
}

void TestPackage::control()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);

    if (name == QLatin1String("Version"))
        pattern = QRegularExpression::escape(pattern);
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    const QString value = field(name);
    QVERIFY2(whole.match(value).hasMatch(), qPrintable(name + QStringLiteral(": ") + value));
    if (name == QLatin1String("Package"))
        QCOMPARE(field(QStringLiteral("Architecture")), m_arch);
}

// The source package holds the files git tracks and nothing of the build trees beside
// them, whose bytes would make it a hundred times larger.
void TestPackage::sourceLeavesOutBuildTrees()
{
    const QString tarball = m_tmp.filePath(QStringLiteral("zarimbo_" PROJECT_VERSION ".tar.xz"));
    const Ran list = run(QStringLiteral("tar"), {QStringLiteral("-tJf"), tarball});
    QVERIFY2(list.ok(), list.all().constData());
    QStringList files;
    const QString top = QStringLiteral("zarimbo-" PROJECT_VERSION "/");
    for (const QByteArray &line : list.out.trimmed().split('\n')) {
        const QString entry = QString::fromUtf8(line);
        QVERIFY2(entry.startsWith(top), qPrintable(entry));
        if (!entry.endsWith(QLatin1Char('/')))
            files << entry.mid(top.size());
    }
    // dpkg-source leaves out git's own files of its own accord.
    QStringList expected = m_sourceFiles;
    expected.removeIf([](const QString &name) { return name.startsWith(QLatin1String(".git")); });
    expected.sort();
    files.sort();
    QCOMPARE(files, expected);
    QVERIFY2(QFileInfo(tarball).size() < 2 * 1024 * 1024,
             qPrintable(QString::number(QFileInfo(tarball).size())));
}

// The package build runs every test but the two that install and package Zarimbo, and
// DEB_BUILD_OPTIONS=nocheck builds none: this build with nocheck configured without them,
// and the tests that the rules choose are those of the development build with the label.
void TestPackage::buildRunsTheTests()
{
    QVERIFY2(m_buildLog.contains("-DBUILD_TESTING=OFF"), m_buildLog.left(4000).constData());
    QVERIFY2(!m_buildLog.contains("ctest"), m_buildLog.right(4000).constData());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DEB_BUILD_OPTIONS"));
    const Ran rules =
        run(QStringLiteral("make"),
            {QStringLiteral("-s"), QStringLiteral("-n"), QStringLiteral("-f"),
             QStringLiteral("debian/rules"), QStringLiteral("override_dh_auto_configure"),
             QStringLiteral("override_dh_auto_test")},
            env, m_source);
    QVERIFY2(rules.ok(), rules.all().constData());
    QVERIFY2(!rules.out.contains("BUILD_TESTING"), rules.out.constData());
    const QRegularExpression exclusion(QStringLiteral("--label-exclude (\\w+)"));
    const QString label = exclusion.match(QString::fromUtf8(rules.out)).captured(1);
    QVERIFY2(!label.isEmpty(), rules.out.constData());

    // ctest writes the log of its last run into the folder whose tests it lists, even with
    // -N: it lists a copy of the build's test lists, so that the log of the run going on
    // now, which scripts/test reads for the skipped rows, stays whole.
    const QString lists = m_tmp.filePath(QStringLiteral("test-lists"));
    const QDir build(QStringLiteral(BUILD_DIR));
    QDirIterator found(build.path(), {QStringLiteral("CTestTestfile.cmake")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString list = found.next();
        const QString copy = lists + QLatin1Char('/') + build.relativeFilePath(list);
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
        QVERIFY(QFile::copy(list, copy));
    }
    const auto tests = [&lists](const QStringList &options) {
        const Ran listed = run(QStringLiteral("ctest"), QStringList{QStringLiteral("-N")} + options,
                               QProcessEnvironment::systemEnvironment(), lists);
        QStringList names;
        const QRegularExpression test(QStringLiteral("Test +#\\d+: (\\S+)"));
        for (auto it = test.globalMatch(QString::fromUtf8(listed.out)); it.hasNext();)
            names << it.next().captured(1);
        return names;
    };
    const QStringList all = tests({});
    const QStringList run = tests({QStringLiteral("--label-exclude"), label});
    QVERIFY2(all.size() > 10, qPrintable(all.join(QLatin1Char(' '))));
    QStringList left = all;
    left.removeIf([&run](const QString &name) { return run.contains(name); });
    QCOMPARE(left, (QStringList{QStringLiteral("tst_desktop"), QStringLiteral("tst_package")}));
}

// Every library the packaged program loads comes from a package it depends on, with the
// least version it needs.
void TestPackage::dependsCoverTheProgram()
{
    const QString depends = field(QStringLiteral("Depends"));
    const QStringList names = packageNames(depends);
    for (const char *qt : {"libqt6core6", "libqt6gui6", "libqt6widgets6"})
        QVERIFY2(names.contains(QLatin1String(qt)), qPrintable(depends));

    // The libraries the program names itself, and where the system finds them.
    const QString program = m_tmp.filePath(QStringLiteral("root/usr/bin/zarimbo"));
    const Ran dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    QVERIFY2(dynamic.ok(), dynamic.all().constData());
    const Ran ldd = run(QStringLiteral("ldd"), {program});
    QVERIFY2(ldd.ok(), ldd.all().constData());
    const QRegularExpression needed(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
    int libraries = 0;
    for (const QByteArray &line : dynamic.out.split('\n')) {
        const QRegularExpressionMatch match = needed.match(QString::fromLatin1(line));
        if (!match.hasMatch())
            continue;
        // "libQt6Widgets.so.6 => /lib/x86_64-linux-gnu/libQt6Widgets.so.6 (0x...)"
        const QRegularExpression found(QRegularExpression::escape(match.captured(1)) +
                                       QStringLiteral(" => (/\\S+)"));
        const QString library = found.match(QString::fromLatin1(ldd.out)).captured(1);
        QVERIFY2(!library.isEmpty(), qPrintable(match.captured(1)));
        // dpkg knows a library by the path it was packaged under: /lib or /usr/lib.
        const QString other = library.startsWith(QLatin1String("/usr/"))
                                  ? library.mid(4)
                                  : QStringLiteral("/usr") + library;
        Ran owner = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), library});
        if (!owner.ok())
            owner = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), other});
        QVERIFY2(owner.ok(), owner.all().constData());
        const QString package = QString::fromUtf8(owner.out).section(QLatin1Char(':'), 0, 0);
        const qsizetype at = names.indexOf(package);
        QVERIFY2(at >= 0, qPrintable(package + QStringLiteral(" is missing from ") + depends));
        QVERIFY2(depends.split(QLatin1Char(','))[at].contains(QLatin1String("(>=")),
                 qPrintable(depends));
        ++libraries;
    }
    QVERIFY2(libraries >= 4, dynamic.out.constData());
}

// What the program does without is only recommended: the window's font (any sans-serif
// stands in for it), what gives the launcher GNOME's own folder dialog (elsewhere Qt's
// stands in) and Qt's own Russian texts (without them, Qt's few texts are English).
void TestPackage::recommends()
{
    const QStringList recommended = {QStringLiteral("fonts-liberation2"),
                                     QStringLiteral("qt6-gtk-platformtheme"),
                                     QStringLiteral("qt6-translations-l10n")};
    QCOMPARE(packageNames(field(QStringLiteral("Recommends"))), recommended);
    const QString depends = field(QStringLiteral("Depends"));
    for (const QString &name : recommended)
        QVERIFY2(!packageNames(depends).contains(name), qPrintable(depends));
}

void TestPackage::hardened_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("properties"); // what hardening-check must find, "yes"

    // Both programs have calls the compiler checks (the options' messages, at least): the
    // fortify flags reach the compiler.
    const QStringList always = {
        QStringLiteral("Position Independent Executable"), QStringLiteral("Stack protected"),
        QStringLiteral("Read-only relocations"), QStringLiteral("Immediate binding"),
        QStringLiteral("Fortify Source functions")};
    QTest::newRow("program") << "zarimbo" << always;
    QTest::newRow("launcher") << "zarimbo-open" << always;
}

// The programs carry Debian's hardening, and no library search path of their own.
void TestPackage::hardened()
{
    QFETCH(QString, program);
    QFETCH(QStringList, properties);

    const QString file = m_tmp.filePath(QStringLiteral("root/usr/bin/") + program);
    const Ran check = run(QStringLiteral("hardening-check"), {file});
    QVERIFY2(check.status >= 0, check.all().constData());
    for (const QString &property : std::as_const(properties)) {
        const QRegularExpression line(QStringLiteral("^ ") + QRegularExpression::escape(property) +
                                          QStringLiteral(": yes\\b"),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(QString::fromUtf8(check.out)).hasMatch(), check.all().constData());
    }

    const Ran dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    QVERIFY2(dynamic.ok(), dynamic.all().constData());
    QVERIFY2(dynamic.out.contains("BIND_NOW"), dynamic.out.constData());
    QVERIFY2(!dynamic.out.contains("(RUNPATH)") && !dynamic.out.contains("(RPATH)"),
             dynamic.out.constData());

    // Every compiler run that makes an object got the flags, not just some.
    int compiles = 0;
    for (const QByteArray &line : m_buildLog.split('\n')) {
        if (!line.contains(" -o ") || !line.contains(" -c ") || !line.trimmed().endsWith(".cpp"))
            continue;
        ++compiles;
        for (const char *flag : {"-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", "-O2"})
            QVERIFY2(line.contains(flag), line.constData());
    }
    QVERIFY2(compiles >= 10, m_buildLog.right(4000).constData());
}

void TestPackage::docsAndSamples_data()
{
    QTest::addColumn<QString>("installed"); // under /usr/share/doc/zarimbo
    QTest::addColumn<QString>("source");

    QTest::newRow("guide") << "guide.md.gz"
                           << "docs/guide.md";
    QTest::newRow("groups") << "examples/KGroups.txt"
                            << "examples/KGroups.txt";
    QTest::newRow("pool") << "examples/KApps.txt"
                          << "examples/KApps.txt";
    QTest::newRow("registry") << "examples/CardRegistry"
                              << "examples/CardRegistry";
    QTest::newRow("licence") << "copyright"
                             << "debian/copyright";
}

// The guide and the samples reach the user byte for byte, Windows-1251 and CR LF included.
void TestPackage::docsAndSamples()
{
    QFETCH(QString, installed);
    QFETCH(QString, source);

    const QString path = QStringLiteral("usr/share/doc/zarimbo/") + installed;
    QByteArray bytes = extracted(path);
    if (installed.endsWith(QLatin1String(".gz"))) {
        const Ran unzip =
            run(QStringLiteral("gzip"),
                {QStringLiteral("-dc"), m_tmp.filePath(QStringLiteral("root/") + path)});
        QVERIFY2(unzip.ok(), unzip.all().constData());
        bytes = unzip.out;
    }
    const QByteArray original = readBytes(QStringLiteral(SOURCE_DIR "/") + source);
    QVERIFY(!original.isEmpty());
    QCOMPARE(bytes, original);
}

// The installed guide is the user's, not the developers' README, and every link in it
// leads to a file installed beside it.
void TestPackage::guideLinksLeadToInstalledFiles()
{
    const QString folder = m_tmp.filePath(QStringLiteral("root/usr/share/doc/zarimbo"));
    const Ran unzip = run(QStringLiteral("gzip"),
                          {QStringLiteral("-dc"), folder + QStringLiteral("/guide.md.gz")});
    QVERIFY2(unzip.ok(), unzip.all().constData());
    const QString guide = QString::fromUtf8(unzip.out);
    QVERIFY(!guide.contains(QLatin1String("scripts/")));

    // [text](target) and ![text](target), and <target> for a bare address.
    const QRegularExpression link(QStringLiteral("\\]\\(([^)\\s]+)\\)|<([a-z]+:[^>]+)>"));
    int links = 0;
    for (auto it = link.globalMatch(guide); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString target = match.captured(1).section(QLatin1Char('#'), 0, 0);
        QVERIFY2(!target.isEmpty() && !target.contains(QLatin1Char(':')),
                 qPrintable(match.captured(0) + QStringLiteral(" leads off the system")));
        QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + target), qPrintable(target));
        ++links;
    }
    QVERIFY(links > 0);
}

void TestPackage::checkers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("desktop entry")
        << "desktop-file-validate"
        << QStringList{QStringLiteral("usr/share/applications/zarimbo.desktop")};
    QTest::newRow("AppStream metadata")
        << "appstreamcli"
        << QStringList{QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                       QStringLiteral("--pedantic"), QStringLiteral("--explain"),
                       QStringLiteral(".")};
    QTest::newRow("manual pages") << "man"
                                  << QStringList{
                                         QStringLiteral("--warnings"), QStringLiteral("-l"),
                                         QStringLiteral("usr/share/man/man1/zarimbo.1.gz"),
                                         QStringLiteral("usr/share/man/man1/zarimbo-open.1.gz")};
    // mandoc's linter, style remarks included, and the parser that feeds whatis and apropos.
    for (const char *page : {"zarimbo.1.gz", "zarimbo-open.1.gz"}) {
        const QString path = QStringLiteral("usr/share/man/man1/") + QLatin1String(page);
        QTest::newRow(qPrintable(QStringLiteral("mandoc lint, ") + QLatin1String(page)))
            << "mandoc"
            << QStringList{QStringLiteral("-T"), QStringLiteral("lint"), QStringLiteral("-W"),
                           QStringLiteral("style"), path};
        QTest::newRow(qPrintable(QStringLiteral("lexgrog, ") + QLatin1String(page)))
            << "lexgrog" << QStringList{path};
    }
    // The .changes names the source package and the binary one: lintian checks both.
    QTest::newRow("Debian policy, source and binary")
        << "lintian"
        << QStringList{QStringLiteral("--pedantic"), QStringLiteral("-I"),
                       QStringLiteral("--fail-on"), QStringLiteral("error,warning,info,pedantic"),
                       QStringLiteral("{changes}")};
}

// The checkers find nothing to report, not even a hint or a pedantic remark.
void TestPackage::checkers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    arguments.replaceInStrings(QStringLiteral("{changes}"), m_changes);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    const Ran check = run(program, arguments, env, m_tmp.filePath(QStringLiteral("root")));
    QVERIFY2(check.ok(), check.all().constData());
    // What a checker says of a clean file: appstreamcli cheers, man prints the page, lexgrog
    // the page's name and summary, and lintian, run as root, warns about that.
    const bool prints = program == QLatin1String("man") || program == QLatin1String("lexgrog");
    if (program == QLatin1String("lexgrog"))
        QVERIFY2(check.out.contains(": \"zarimbo"), check.out.constData());
    QByteArray said = prints ? check.err : check.all();
    said.replace("\xE2\x9C\x94 Validation was successful.", "");
    said.replace("running with root privileges is not recommended!", "");
    QVERIFY2(said.trimmed().isEmpty(), said.constData());
}

// The desktop entry, the MIME type, the metadata, the icons, the manual pages and the
// changelog name one another and the package: a rename in one place shows here.
void TestPackage::partsAgree()
{
    const QByteArray entry = extracted(QStringLiteral("usr/share/applications/zarimbo.desktop"));
    const QByteArray mime = extracted(QStringLiteral("usr/share/mime/packages/zarimbo.xml"));
    const QByteArray meta =
        extracted(QStringLiteral("usr/share/metainfo/org.orvath.zarimbo.metainfo.xml"));

    const auto key = [&entry](const QByteArray &name) {
        for (const QByteArray &line : entry.split('\n'))
            if (line.startsWith(name + '='))
                return QString::fromUtf8(line.mid(name.size() + 1));
        return QString();
    };

    // The command and the icon are in the package.
    const QString command = key("Exec").section(QLatin1Char(' '), 0, 0);
    QVERIFY(QFileInfo(m_tmp.filePath(QStringLiteral("root/usr/bin/") + command)).isExecutable());
    const QString icon = key("Icon");
    for (const char *file : {"32x32/apps/%1.png", "48x48/apps/%1.png", "64x64/apps/%1.png",
                             "128x128/apps/%1.png", "256x256/apps/%1.png", "scalable/apps/%1.svg"})
        QVERIFY2(QFileInfo::exists(m_tmp.filePath(QStringLiteral("root/usr/share/icons/hicolor/") +
                                                  QString::fromLatin1(file).arg(icon))),
                 file);
    // Each bitmap has the size of the folder it is in.
    for (const int size : {32, 48, 64, 128, 256}) {
        const QString file =
            QStringLiteral("root/usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon);
        QCOMPARE(QImageReader(m_tmp.filePath(file)).size(), QSize(size, size));
    }

    // The types the entry opens are the ones the package defines and the metadata names.
    const QStringList defined =
        xmlValues(mime, QStringLiteral("mime-type"), QStringLiteral("type"));
    QCOMPARE(defined, QStringList{QStringLiteral("application/x-zarimbo-catalog")});
    QCOMPARE(key("MimeType").split(QLatin1Char(';'), Qt::SkipEmptyParts), defined);
    QCOMPARE(xmlValues(meta, QStringLiteral("mediatype")), defined);

    // The metadata is named after its id, launches this entry, and lists the commands that
    // are packaged, each with its manual page.
    const QStringList ids = xmlValues(meta, QStringLiteral("id"));
    QCOMPARE(ids.size(), 1);
    QCOMPARE(ids.first() + QStringLiteral(".metainfo.xml"),
             QStringLiteral("org.orvath.zarimbo.metainfo.xml"));
    QCOMPARE(xmlValues(meta, QStringLiteral("launchable")),
             QStringList{QStringLiteral("zarimbo.desktop")});
    const QStringList binaries = xmlValues(meta, QStringLiteral("binary"));
    QCOMPARE(binaries, QDir(m_tmp.filePath(QStringLiteral("root/usr/bin"))).entryList(QDir::Files));
    for (const QString &binary : binaries)
        QVERIFY2(QFileInfo::exists(m_tmp.filePath(QStringLiteral("root/usr/share/man/man1/") +
                                                  binary + QStringLiteral(".1.gz"))),
                 qPrintable(binary));

    // The newest release in the changelog is the packaged version, and the metadata and
    // the manual pages give it with its date.
    const Ran changelog =
        run(QStringLiteral("gzip"),
            {QStringLiteral("-dc"),
             m_tmp.filePath(QStringLiteral("root/usr/share/doc/zarimbo/changelog.gz"))});
    QVERIFY2(changelog.ok(), changelog.all().constData());
    QCOMPARE(QString::fromUtf8(changelog.out).section(QLatin1Char(' '), 0, 1),
             QStringLiteral("zarimbo (" PROJECT_VERSION ")"));
    const QRegularExpression trailer(QStringLiteral("^ -- .*>  (.+)$"),
                                     QRegularExpression::MultilineOption);
    const QString stamp = trailer.match(QString::fromUtf8(changelog.out)).captured(1);
    const QDateTime released = QDateTime::fromString(stamp, Qt::RFC2822Date);
    QVERIFY2(released.isValid(), qPrintable(stamp));
    const QString date = released.date().toString(Qt::ISODate);
    QCOMPARE(xmlValues(meta, QStringLiteral("release"), QStringLiteral("version")).value(0),
             QStringLiteral(PROJECT_VERSION));
    QCOMPARE(xmlValues(meta, QStringLiteral("release"), QStringLiteral("date")).value(0), date);
    for (const QString &binary : binaries) {
        const Ran page =
            run(QStringLiteral("gzip"),
                {QStringLiteral("-dc"), m_tmp.filePath(QStringLiteral("root/usr/share/man/man1/") +
                                                       binary + QStringLiteral(".1.gz"))});
        QVERIFY2(page.ok(), page.all().constData());
        const QString heading = QString::fromUtf8(page.out).section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(heading, QStringLiteral(".TH ") + binary.toUpper() + QStringLiteral(" 1 ") + date +
                              QStringLiteral(" \"Zarimbo " PROJECT_VERSION "\" \"User Commands\""));
    }
}

void TestPackage::commandsSayTheVersion_data()
{
    QTest::addColumn<QString>("program");

    QTest::newRow("program") << "zarimbo";
    QTest::newRow("launcher") << "zarimbo-open";
}

// Each packaged command tells its version as the changelog gives it, with no display.
void TestPackage::commandsSayTheVersion()
{
    QFETCH(QString, program);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    const Ran version = run(m_tmp.filePath(QStringLiteral("root/usr/bin/") + program),
                            {QStringLiteral("--version")}, env, m_tmp.path());
    QVERIFY2(version.ok(), version.all().constData());
    QCOMPARE(version.out, (program + QStringLiteral(" " PROJECT_VERSION "\n")).toUtf8());
    QCOMPARE(version.err, QByteArray());
}

// dpkg installs the package into an empty system of its own and removes every file of it
// again; the package brings no scripts, as Debian's triggers refresh the desktop's caches.
void TestPackage::installAndRemove()
{
    const QString system = m_tmp.filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(system + QStringLiteral("/var/lib/dpkg/info")));
    QVERIFY(QDir().mkpath(system + QStringLiteral("/var/lib/dpkg/updates")));
    QVERIFY(writeBytes(system + QStringLiteral("/var/lib/dpkg/status"), ""));
    const QStringList dpkg = {QStringLiteral("--root=") + system,
                              QStringLiteral("--force-not-root"), QStringLiteral("--force-depends"),
                              QStringLiteral("--log=/dev/null")};

    const Ran install =
        run(QStringLiteral("dpkg"), dpkg + QStringList{QStringLiteral("-i"), m_deb});
    QVERIFY2(install.ok(), install.all().constData());

    const Ran listed = run(QStringLiteral("dpkg"),
                           dpkg + QStringList{QStringLiteral("-L"), QStringLiteral("zarimbo")});
    QVERIFY2(listed.ok(), listed.all().constData());
    QStringList installedFiles;
    for (const QByteArray &line : listed.out.trimmed().split('\n'))
        if (!QFileInfo(system + QString::fromUtf8(line)).isDir())
            installedFiles << QString::fromUtf8(line);
    QCOMPARE(installedFiles.size(), PackagedFiles.size());
    for (const QString &file : std::as_const(installedFiles))
        QVERIFY2(QFileInfo(system + file).isFile(), qPrintable(file));
    QCOMPARE(QDir(system + QStringLiteral("/var/lib/dpkg/info"))
                 .entryList({QStringLiteral("zarimbo.*")}, QDir::Files),
             (QStringList{QStringLiteral("zarimbo.list"), QStringLiteral("zarimbo.md5sums")}));

    const Ran remove = run(QStringLiteral("dpkg"), dpkg + QStringList{QStringLiteral("--purge"),
                                                                      QStringLiteral("zarimbo")});
    QVERIFY2(remove.ok(), remove.all().constData());
    QCOMPARE(QDir(system).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("var")});
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
