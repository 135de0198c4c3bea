#include "CatalogDiff.h"
#include "ChildProcess.h"
#include "Messages.h"
#include "ProcessFigures.h"
#include "TestSupport.h"
#include "Users.h"

#include "catalog/Catalog.h"
#include "files/LineReader.h"
#include "files/Registry.h"
#include "text/Errors.h"

#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

QByteArray bytesOf(const QString &text)
{
    return QByteArray::fromStdString(cp1251Of(text));
}

// A full pool stopped the import of CardRegistry at the section that begins at line.
QByteArray poolFullOutcome(int line)
{
    return "CapacityError: " + bytesOf(poolFullAt(QStringLiteral("CardRegistry"), line));
}

const QByteArray Id1 = "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f";
const QByteArray Id2 = "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e";

// The eight lines of the worked example of the registry format.
const QByteArray WorkedExample = "[AutoRun]\r\n"
                                 "X = 1\r\n"
                                 "[" +
                                 Id1 +
                                 "]\r\n"
                                 "Y = 2\r\n"
                                 "Name = Calculator\r\n"
                                 "\r\n"
                                 "[" +
                                 Id2 +
                                 "]\r\n"
                                 "Name = Notes\r\n";

// Every import starts from a pool that already holds two applications, so that appending
// at PoolCount, and leaving the rows before it alone, is checked each time.
std::unique_ptr<Catalog> catalogWithTwoApps()
{
    auto catalog = std::make_unique<Catalog>();
    catalog->AppPool[0] = {"old-0", "Old zero"};
    catalog->AppPool[1] = {"old-1", "Old one"};
    catalog->PoolCount = 2;
    catalog->GrpTable[0] = GrpItem{"grp", "Group", 1, {}};
    catalog->GrpTable[0].Apps[0] = {"entry", "Entry"};
    catalog->GrpCount = 1;
    catalog->SelApp = 7;
    catalog->SelGrp = 3;
    catalog->SelGrpApp = -1;
    return catalog;
}

// The pool rows from row `from` on, as "Id|Name" lines.
QByteArrayList poolRows(const Catalog &catalog, int32_t from = 2)
{
    QByteArrayList rows;
    for (int32_t i = from; i < catalog.PoolCount; ++i)
        rows << QByteArray::fromStdString(catalog.AppPool[i].Id + "|" + catalog.AppPool[i].Name);
    return rows;
}

// What differs from the two applications of catalogWithTwoApps(), its group and its
// selections, or nothing.
std::string startChanges(const Catalog &catalog)
{
    const auto start = catalogWithTwoApps();
    std::string diff = poolRowsDifference(catalog, *start, 0, 2);
    if (diff.empty())
        diff = groupsDifference(catalog, *start);
    if (diff.empty())
        diff = selectionsDifference(catalog, *start);
    return diff;
}

// Runs the import: "true"/"false", or "<kind>: <message>" of what it threw.
QByteArray importOutcome(Catalog &catalog, const std::string &name)
{
    return outcomeOf([&] { return ImportRegistry(catalog, name); });
}

// A line that every import skips, of `size` bytes with its line break, put before a file so
// that the file's byte `shift` is the first byte of a new piece of the file as it is read.
QByteArray fillerBefore(int shift)
{
    const int size = int(LineReader::DefaultPieceSize) - shift;
    return QByteArray(size - 2, 'X') + "\r\n";
}

// How an import of InstalledDB stopped: at an empty line (line) inside the section of line
// sectionLine, or at the end of the file of `lines` lines, where the section of sectionLine
// had no name line; after `filler` lines put before the file.
struct Malformed
{
    enum Kind { EmptyLine, NoNameLine } kind;
    int line = 0; // the empty line; the number of lines of the file for NoNameLine
    int sectionLine = 0;

    QByteArray outcome(int filler = 0) const
    {
        const QString file = QStringLiteral("InstalledDB");
        if (kind == EmptyLine)
            return "ERangeError: " + bytesOf(rangeError(file, line + filler, sectionLine + filler));
        return "EStringListError: " +
               bytesOf(listIndexError(line + filler, file, sectionLine + filler));
    }
};

} // namespace

Q_DECLARE_METATYPE(Malformed)

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void sections_data();
    void sections();
    void lineEndsGiveTheSameEntries_data();
    void lineEndsGiveTheSameEntries();
    void malformedFileStopsTheImport_data();
    void malformedFileStopsTheImport();
    void sectionsAcrossPieces_data();
    void sectionsAcrossPieces();
    void malformedFileAcrossPieces_data();
    void malformedFileAcrossPieces();
    void largeRegistryKeepsMemoryBounded();
    void noFileDoesNothing_data();
    void noFileDoesNothing();
    void fifoIsRefusedAtOnce();
    void unreadableFileIsRefused();
    void importingTwiceAppendsTwice();
    void fullPoolStopsTheImport_data();
    void fullPoolStopsTheImport();
};

void TestRegistry::sections_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("entries");

    const QByteArray id36 = "0123456789abcdef0123456789abcdef0123";
    QCOMPARE(id36.size(), 36);

    QTest::newRow("worked example")
        << WorkedExample << QByteArrayList{Id1 + "|Calculator", Id2 + "|Notes"};
    QTest::newRow("empty file") << QByteArray() << QByteArrayList{};
    QTest::newRow("no header") << QByteArray("X = 1\r\nName = Stray\r\n\r\n ordinary line\r\nN\r\n")
                               << QByteArrayList{};
    QTest::newRow("only [AutoRun] and other lines")
        << QByteArray("[AutoRun]\r\nName = A\r\n[AutoRun]\r\n\r\nY = 2\r\n") << QByteArrayList{};
    QTest::newRow("[AutoRun] with a trailing blank is a header")
        << QByteArray("[AutoRun] \r\nName = A\r\n") << QByteArrayList{"AutoRun] |A"};
    QTest::newRow("[autorun] is a header")
        << QByteArray("[autorun]\r\nName = A\r\n") << QByteArrayList{"autorun]|A"};
    QTest::newRow("[AUTORUN] is a header")
        << QByteArray("[AUTORUN]\r\nName = A\r\n") << QByteArrayList{"AUTORUN]|A"};
    QTest::newRow("[AutoRun] after a blank is skipped like any line")
        << QByteArray(" [AutoRun]\r\nName = A\r\n") << QByteArrayList{};
    QTest::newRow("36-character identifier") << "[" + id36 + "]\r\nName = A\r\n"
                                             << QByteArrayList{id36 + "|A"};
    QTest::newRow("what follows character 37 is not read")
        << "[" + id36 + "] ; trailing text\r\nName = A\r\n"
        << QByteArrayList{id36 + "|A"};
    QTest::newRow("3-character identifier keeps its bracket")
        << QByteArray("[abc]\r\nName = A\r\n") << QByteArrayList{"abc]|A"};
    QTest::newRow("longer identifier is cut to 36") << "[" + id36 + "XYZW]\r\nName = A\r\n"
                                                    << QByteArrayList{id36 + "|A"};
    QTest::newRow("37 characters after the bracket") << "[" + id36 + "]]\r\nName = A\r\n"
                                                     << QByteArrayList{id36 + "|A"};
    QTest::newRow("[ alone gives an empty Id")
        << QByteArray("[\r\nName = A\r\n") << QByteArrayList{"|A"};
    QTest::newRow("[] gives ]") << QByteArray("[]\r\nName = A\r\n") << QByteArrayList{"]|A"};
    QTest::newRow("blank before [ is no header")
        << QByteArray(" [abc]\r\nName = A\r\n[def]\r\nName = B\r\n") << QByteArrayList{"def]|B"};
    QTest::newRow("tab before [ is no header")
        << QByteArray("\t[abc]\r\nName = A\r\n") << QByteArrayList{};
    QTest::newRow("[ inside a line between sections is no header")
        << QByteArray("X = [1]\r\nA[B]\r\nName = Q[\r\n[def]\r\nName = B\r\n")
        << QByteArrayList{"def]|B"};
    QTest::newRow("header after an LF CR")
        << QByteArray("X = 1\n\r[abc]\r\nName = A\n\r[def]\rName = B")
        << QByteArrayList{"abc]|A", "def]|B"};
    QTest::newRow("section without name line takes the next one")
        << QByteArray("[first]\r\nX = 1\r\n[second]\r\nY = 2\r\nName = Both\r\n")
        << QByteArrayList{"first]|Both"};
    QTest::newRow("[AutoRun] inside a section is passed over")
        << QByteArray("[abc]\r\n[AutoRun]\r\nName = A\r\n") << QByteArrayList{"abc]|A"};
    QTest::newRow("name line of one character")
        << QByteArray("[abc]\r\nN\r\n") << QByteArrayList{"abc]|"};
    QTest::newRow("name line of seven characters")
        << QByteArray("[abc]\r\nName = \r\n") << QByteArrayList{"abc]|"};
    QTest::newRow("name line of exactly eight characters")
        << QByteArray("[abc]\r\nName = X\r\n") << QByteArrayList{"abc]|X"};
    QTest::newRow("characters 2 to 7 are never read")
        << QByteArray("[abc]\r\nN------Value\r\n[def]\r\nNo name here\r\n")
        << QByteArrayList{"abc]|Value", "def]| here"};
    QTest::newRow("small n is no name line")
        << QByteArray("[abc]\r\nname = wrong\r\nName = Right\r\n") << QByteArrayList{"abc]|Right"};
    QTest::newRow("name keeps blanks, semicolons and Cyrillic")
        << QByteArray("[abc]\r\nName =  \xCA\xE0\xEB\xFC\xEA; x \r\n")
        << QByteArrayList{"abc]| \xCA\xE0\xEB\xFC\xEA; x "};
    QTest::newRow("empty lines after a name line are harmless")
        << QByteArray("[abc]\r\nName = A\r\n\r\n\r\n[def]\r\nName = B\r\n\r\n")
        << QByteArrayList{"abc]|A", "def]|B"};
    QTest::newRow("line starting with N between sections is skipped")
        << QByteArray("Name = Stray\r\n[abc]\r\nName = A\r\nNote = x\r\nName = B\r\n")
        << QByteArrayList{"abc]|A"};
    QTest::newRow("scan goes on after the name line")
        << QByteArray("[abc]\r\n[def]\r\nName = A\r\n[ghi]\r\nName = B\r\n")
        << QByteArrayList{"abc]|A", "ghi]|B"};
    QTest::newRow("the same Id twice gives two entries")
        << "[" + Id1 + "]\r\nName = A\r\n[" + Id1 + "]\r\nName = A\r\n"
        << QByteArrayList{Id1 + "|A", Id1 + "|A"};
    QTest::newRow("last line without a line break")
        << QByteArray("[abc]\r\nName = A") << QByteArrayList{"abc]|A"};
    QTest::newRow("NUL ends the text")
        << QByteArray("[abc]\r\nName = A\r\n\0[def]\r\n\r\n", 23) << QByteArrayList{"abc]|A"};
    QTest::newRow("byte-order mark makes the first line no header")
        << QByteArray("\xEF\xBB\xBF[abc]\r\nName = A\r\n[def]\r\nName = B\r\n")
        << QByteArrayList{"def]|B"};
}

void TestRegistry::sections()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, entries);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("CardRegistry")), file));
    auto catalog = catalogWithTwoApps();

    QCOMPARE(importOutcome(*catalog, "CardRegistry"), QByteArray("true"));
    QCOMPARE(poolRows(*catalog), entries);
    QCOMPARE(catalog->PoolCount, int32_t(2 + entries.size()));
    QVERIFY_NO_DIFFERENCE(startChanges(*catalog));
    QCOMPARE(readBytes(dir.file(QStringLiteral("CardRegistry"))), file);
}

// The same registries with CR LF, LF and CR line ends, with and without a final line end.
void TestRegistry::lineEndsGiveTheSameEntries_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("finalLineEnd");

    for (const char *lineEnd : {"\r\n", "\n", "\r"}) {
        for (bool finalLineEnd : {true, false}) {
            QTest::addRow("%s%s", QByteArray(lineEnd).toPercentEncoding().constData(),
                          finalLineEnd ? "" : " without final line end")
                << QByteArray(lineEnd) << finalLineEnd;
        }
    }
}

void TestRegistry::lineEndsGiveTheSameEntries()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, finalLineEnd);

    const QByteArrayList lines{
        "[AutoRun]", "X = 1",      "[" + Id1 + "]", "Y = 2",        "Name = Calculator",
        "",          "",           "[" + Id2 + "]", "Name = Notes", "",
        "[abc]",     "Name = Last"};
    QByteArray file = lines.join(lineEnd);
    if (finalLineEnd)
        file += lineEnd;

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("SysRegistry")), file));
    auto catalog = catalogWithTwoApps();
    QCOMPARE(importOutcome(*catalog, "SysRegistry"), QByteArray("true"));
    QCOMPARE(poolRows(*catalog),
             (QByteArrayList{Id1 + "|Calculator", Id2 + "|Notes", "abc]|Last"}));
    QVERIFY_NO_DIFFERENCE(startChanges(*catalog));

    // Every line end counts one line: a header without a name line at the end reports the
    // number of lines of the file.
    QVERIFY(writeBytes(dir.file(QStringLiteral("SysRegistry")),
                       file + (finalLineEnd ? "" : lineEnd) + "[open]"));
    auto again = catalogWithTwoApps();
    const int last = int(lines.size()) + 1;
    QCOMPARE(importOutcome(*again, "SysRegistry"),
             "EStringListError: " +
                 bytesOf(listIndexError(last, QStringLiteral("SysRegistry"), last)));
    QCOMPARE(poolRows(*again), poolRows(*catalog));
}

// The import stops at the failing line; the entries read before stay and are counted.
void TestRegistry::malformedFileStopsTheImport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Malformed>("stop");
    QTest::addColumn<QByteArrayList>("entries");

    using M = Malformed;
    QTest::newRow("empty line right after the header")
        << QByteArray("[abc]\r\n\r\nName = A\r\n") << M{M::EmptyLine, 2, 1} << QByteArrayList{};
    QTest::newRow("empty line after a passed-over line")
        << QByteArray("[abc]\r\nX = 1\r\n\r\nName = A\r\n") << M{M::EmptyLine, 3, 1}
        << QByteArrayList{};
    QTest::newRow("empty line in the second section")
        << QByteArray("[abc]\r\nName = A\r\n[def]\r\n\r\nName = B\r\n[ghi]\r\nName = C\r\n")
        << M{M::EmptyLine, 4, 3} << QByteArrayList{"abc]|A"};
    QTest::newRow("empty line after the header in the worked example")
        << QByteArray(WorkedExample).replace("Y = 2\r\n", "\r\n") << M{M::EmptyLine, 4, 3}
        << QByteArrayList{};
    QTest::newRow("empty line at line 7, LF ends")
        << QByteArray("X = 1\n\n[abc]\nName = A\n[def]\nY = 2\n\nName = B\n")
        << M{M::EmptyLine, 7, 5} << QByteArrayList{"abc]|A"};
    QTest::newRow("header on the only line")
        << QByteArray("[abc]") << M{M::NoNameLine, 1, 1} << QByteArrayList{};
    QTest::newRow("header on the last line") << QByteArray("[abc]\r\nName = A\r\n[def]\r\n")
                                             << M{M::NoNameLine, 3, 3} << QByteArrayList{"abc]|A"};
    QTest::newRow("header on the last line without line break")
        << QByteArray("[abc]\r\nName = A\r\n\r\n[def]") << M{M::NoNameLine, 4, 4}
        << QByteArrayList{"abc]|A"};
    QTest::newRow("no name line up to the end")
        << QByteArray("[abc]\r\nName = A\r\n[def]\r\nX = 1\r\n[ghi]\r\nname = small\r\n")
        << M{M::NoNameLine, 6, 3} << QByteArrayList{"abc]|A"};
    QTest::newRow("NUL cuts the name line off")
        << QByteArray("[abc]\r\n\0Name = A\r\n", 18) << M{M::NoNameLine, 1, 1} << QByteArrayList{};
}

void TestRegistry::malformedFileStopsTheImport()
{
    QFETCH(QByteArray, file);
    QFETCH(Malformed, stop);
    QFETCH(QByteArrayList, entries);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("InstalledDB")), file));
    auto catalog = catalogWithTwoApps();

    QCOMPARE(importOutcome(*catalog, "InstalledDB"), stop.outcome());
    QCOMPARE(poolRows(*catalog), entries);
    QCOMPARE(catalog->PoolCount, int32_t(2 + entries.size()));
    QVERIFY_NO_DIFFERENCE(startChanges(*catalog));
}

// The file is read a piece at a time. Every table above again, behind a skipped line that
// puts the boundary between two pieces at each position of the file in turn: a header, a
// line break, a name line or a NUL cut in two must read as anywhere else.
void TestRegistry::sectionsAcrossPieces_data()
{
    sections_data();
}

void TestRegistry::sectionsAcrossPieces()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, entries);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    for (const int shift : boundaryOffsets(int(file.size()))) {
        QVERIFY(writeBytes(dir.file(QStringLiteral("CardRegistry")), fillerBefore(shift) + file));
        auto catalog = catalogWithTwoApps();
        const QByteArray where = "boundary before byte " + QByteArray::number(shift);
        QVERIFY2(importOutcome(*catalog, "CardRegistry") == "true", where);
        QVERIFY2(poolRows(*catalog) == entries, where + ": " + poolRows(*catalog).join(", "));
        QVERIFY_NO_DIFFERENCE(startChanges(*catalog));
    }
}

void TestRegistry::malformedFileAcrossPieces_data()
{
    malformedFileStopsTheImport_data();
}

void TestRegistry::malformedFileAcrossPieces()
{
    QFETCH(QByteArray, file);
    QFETCH(Malformed, stop);
    QFETCH(QByteArrayList, entries);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    for (const int shift : boundaryOffsets(int(file.size()))) {
        QVERIFY(writeBytes(dir.file(QStringLiteral("InstalledDB")), fillerBefore(shift) + file));
        auto catalog = catalogWithTwoApps();
        const QByteArray where = "boundary before byte " + QByteArray::number(shift);
        const QByteArray got = importOutcome(*catalog, "InstalledDB");
        // The filler is one line more before every line of the file.
        QVERIFY2(got == stop.outcome(1), where + ": " + got);
        QVERIFY2(poolRows(*catalog) == entries, where + ": " + poolRows(*catalog).join(", "));
        QVERIFY_NO_DIFFERENCE(startChanges(*catalog));
    }
}

// A registry of 20 MiB, nearly all of it lines of a megabyte that are skipped or passed
// over, and long headers of which only the Id is read. Importing it costs the entries it
// adds and a line at most, not the file: the peak memory of a child that imports it is
// measured from its own /proc (the figures for a gigabyte are the bench's).
void TestRegistry::largeRegistryKeepsMemoryBounded()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const int sections = 10;
    const QByteArray junk = QByteArray(1 << 20, 'j') + "\r\n";
    const QByteArray passedOver = QByteArray(1 << 19, 'p') + "\r\n";
    const QByteArray headerTail = QByteArray(1 << 19, 'h') + "]\r\n";
    {
        QFile file(dir.file(QStringLiteral("CardRegistry")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int s = 0; s < sections; ++s) {
            QVERIFY(file.write(junk) == junk.size());
            QVERIFY(file.write("[" + Id1.left(30) + QByteArray::number(100000 + s) + headerTail) >
                    0);
            QVERIFY(file.write(passedOver) == passedOver.size());
            QVERIFY(file.write("Name = App " + QByteArray::number(s) + "\r\n") > 0);
        }
    }
    const qint64 fileSize = QFileInfo(dir.file(QStringLiteral("CardRegistry"))).size();
    QVERIFY(fileSize > (20 << 20));

    const ChildReport report = fieldsFromChild([] {
        const long before = peakMemoryKiB();
        auto catalog = std::make_unique<Catalog>();
        const QByteArray outcome = importOutcome(*catalog, "CardRegistry");
        const long peak = peakMemoryKiB();
        QStringList rows;
        for (const QByteArray &row : poolRows(*catalog, 0))
            rows << QString::fromLatin1(row);
        return ChildReport()
            .set(QStringLiteral("imported"), outcome)
            .set(QStringLiteral("peakGrowthKiB"), qlonglong(peak - before))
            .set(QStringLiteral("rows"), rows);
    });
    QVERIFY2(report.problem.isEmpty(), report.problem.constData());
    QCOMPARE(report.text(QStringLiteral("imported")), QByteArray("true"));
    const long long growthKiB = report.number(QStringLiteral("peakGrowthKiB"));
    qInfo("peak memory grew by %lld KiB importing %lld MiB", growthKiB, fileSize >> 20);
    // Less than a quarter of the file: an import that held the file would exceed it.
    QVERIFY2(growthKiB >= 0 && growthKiB < (fileSize >> 10) / 4,
             qPrintable(QStringLiteral("peak grew by %1 KiB for a file of %2 MiB")
                            .arg(growthKiB)
                            .arg(fileSize >> 20)));

    QStringList expected;
    for (int s = 0; s < sections; ++s)
        expected << QString::fromLatin1(Id1.left(30) + QByteArray::number(100000 + s) + "|App " +
                                        QByteArray::number(s));
    QCOMPARE(report.list(QStringLiteral("rows")), expected);
}

void TestRegistry::noFileDoesNothing_data()
{
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("missing file") << QByteArray("CardRegistry");
    QTest::newRow("name with a trailing blank") << QByteArray("InstalledDB ");
    QTest::newRow("other capitals") << QByteArray("installeddb");
    QTest::newRow("directory") << QByteArray("folder");
    QTest::newRow("directory with a slash") << QByteArray("folder/");
    QTest::newRow("missing file in a directory") << QByteArray("folder/CardRegistry");
    QTest::newRow("empty name") << QByteArray();
}

void TestRegistry::noFileDoesNothing()
{
    QFETCH(QByteArray, name);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeBytes(dir.file(QStringLiteral("InstalledDB")), WorkedExample));
    auto catalog = catalogWithTwoApps();
    const Catalog before = *catalog;

    QCOMPARE(importOutcome(*catalog, name.toStdString()), QByteArray("false"));
    QCOMPARE(catalog->PoolCount, 2);
    QVERIFY_NO_DIFFERENCE(startChanges(*catalog));
    for (int32_t i = 0; i < MaxPoolApps; ++i) {
        QCOMPARE(catalog->AppPool[i].Id, before.AppPool[i].Id);
        QCOMPARE(catalog->AppPool[i].Name, before.AppPool[i].Name);
    }
}

// A FIFO exists and is no directory, but it is no file to read: the import must refuse it
// at once instead of waiting for a writer. The alarm ends a blocked run instead of the
// test run's time limit.
void TestRegistry::fifoIsRefusedAtOnce()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(::mkfifo("pipe registry", 0666) == 0);
    auto catalog = catalogWithTwoApps();

    const auto start = std::chrono::steady_clock::now();
    ::alarm(20);
    const QByteArray outcome = importOutcome(*catalog, "pipe registry");
    ::alarm(0);
    QCOMPARE(outcome, "EFOpenError: " + bytesOf(cannotOpen(QStringLiteral("pipe registry"),
                                                           CauseNotRegularFile)));
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    QCOMPARE(catalog->PoolCount, 2);
    QVERIFY_NO_DIFFERENCE(startChanges(*catalog));
}

// Root reads every file, so a child that has dropped to nobody (when run as root) tries the
// import of a file that nobody may read.
void TestRegistry::unreadableFileIsRefused()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("SysRegistry")), WorkedExample));
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QVERIFY(::chmod("SysRegistry", 0) == 0);

    const QByteArray report = reportFromChild([] {
        if (::geteuid() == 0 && !dropToNobody())
            return QByteArray("cannot drop privileges");
        auto catalog = catalogWithTwoApps();
        QByteArray outcome = importOutcome(*catalog, "SysRegistry");
        if (const std::string diff =
                poolDifference(*catalog, *catalogWithTwoApps()) + startChanges(*catalog);
            !diff.empty())
            outcome += " (" + QByteArray::fromStdString(diff) + ")";
        return outcome;
    });
    QCOMPARE(report, "EFOpenError: " +
                         bytesOf(cannotOpen(QStringLiteral("SysRegistry"), CauseNoReadPermission)));
}

void TestRegistry::importingTwiceAppendsTwice()
{
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("CardRegistry")), WorkedExample));
    auto catalog = catalogWithTwoApps();

    QCOMPARE(importOutcome(*catalog, "CardRegistry"), QByteArray("true"));
    QCOMPARE(importOutcome(*catalog, "CardRegistry"), QByteArray("true"));
    QCOMPARE(poolRows(*catalog), (QByteArrayList{Id1 + "|Calculator", Id2 + "|Notes",
                                                 Id1 + "|Calculator", Id2 + "|Notes"}));
    QCOMPARE(catalog->PoolCount, 6);
    QVERIFY_NO_DIFFERENCE(startChanges(*catalog));
}

// The pool holds `filled` applications before a registry of `sections` sections is read.
void TestRegistry::fullPoolStopsTheImport_data()
{
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("refused");

    QTest::newRow("full pool, one section") << 200 << 1 << 0 << true;
    QTest::newRow("one free slot, two sections") << 199 << 2 << 1 << true;
    QTest::newRow("five free slots, nine sections") << 195 << 9 << 5 << true;
    QTest::newRow("two free slots, two sections") << 198 << 2 << 2 << false;
    QTest::newRow("empty pool, 200 sections") << 0 << 200 << 200 << false;
    QTest::newRow("empty pool, 201 sections") << 0 << 201 << 200 << true;
    QTest::newRow("full pool, no section") << 200 << 0 << 0 << false;
}

void TestRegistry::fullPoolStopsTheImport()
{
    QFETCH(int, filled);
    QFETCH(int, sections);
    QFETCH(int, stored);
    QFETCH(bool, refused);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QByteArray file = "[AutoRun]\r\nName = not a section\r\n";
    for (int i = 0; i < sections; ++i)
        file += "[new-" + QByteArray::number(i) + "]\r\nX = 1\r\nName = New " +
                QByteArray::number(i) + "\r\n\r\n";
    QVERIFY(writeBytes(dir.file(QStringLiteral("CardRegistry")), file));

    auto catalog = std::make_unique<Catalog>();
    for (int i = 0; i < filled; ++i)
        catalog->AppPool[i] = {"old-" + std::to_string(i), "Old " + std::to_string(i)};
    catalog->PoolCount = filled;
    catalog->SelApp = 199;

    const QByteArray outcome = importOutcome(*catalog, "CardRegistry");
    // The sections begin at line 3, four lines apart: the first one left out is named.
    QCOMPARE(outcome, refused ? poolFullOutcome(3 + 4 * stored) : QByteArray("true"));
    QCOMPARE(catalog->PoolCount, filled + stored);
    for (int i = 0; i < filled; ++i) {
        QCOMPARE(catalog->AppPool[i].Id, "old-" + std::to_string(i));
        QCOMPARE(catalog->AppPool[i].Name, "Old " + std::to_string(i));
    }
    for (int i = 0; i < stored; ++i) {
        QCOMPARE(catalog->AppPool[filled + i].Id, "new-" + std::to_string(i) + "]");
        QCOMPARE(catalog->AppPool[filled + i].Name, "New " + std::to_string(i));
    }
    QCOMPARE(catalog->SelApp, 199);

    // A full pool stays full: the next import is stopped at its first section.
    if (catalog->PoolCount == MaxPoolApps && sections > 0) {
        QCOMPARE(importOutcome(*catalog, "CardRegistry"), poolFullOutcome(3));
        QCOMPARE(catalog->PoolCount, MaxPoolApps);
    }
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
