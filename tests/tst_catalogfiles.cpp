// KGroups.txt and KApps.txt: records cut at fixed positions, the pool written back as
// Id;Name lines, missing files, capacities, and saves that fail without harming the file
// that was there before.
#include "catalog/Catalog.h"
#include "files/CatalogFiles.h"
#include "files/FileStamp.h"
#include "files/LineList.h"
#include "files/LineReader.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include "ChildProcess.h"
#include "FailingReads.h"
#include "Messages.h"
#include "ProcessFigures.h"
#include "TestSupport.h"
#include "Users.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// Opens of a file that a test makes fail, as a failing medium's (FailingReads::failOpens).
namespace {
NEXT(openat, int (*)(int, const char *, int, ...))
NEXT(openat64, int (*)(int, const char *, int, ...))
} // namespace
#define OPEN_FAILS [&] { return FailingReads::openFails(folder, path); }
INTERPOSED_OPENAT(openat, false, OPEN_FAILS)
INTERPOSED_OPENAT(openat64, false, OPEN_FAILS)

// Id and Name of one row.
using Record = QPair<QByteArray, QByteArray>;
using Records = QList<Record>;

namespace {

// Identifiers of the usual 36 characters.
const QByteArray IdA("5b3e2c10-8f4a-4d6e-9c21-0a7b3d9e4f01");
const QByteArray IdB("e0c4a7d2-1b3f-4a58-b6c9-2d8e7f6a5b4c");
// "Приложение" and "Калькулятор" in Windows-1251.
const QByteArray NameRu("\xCF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE5");
const QByteArray CalcRu("\xCA\xE0\xEB\xFC\xEA\xF3\xEB\xFF\xF2\xEE\xF0");

const QByteArray GroupsDoNotFit =
    "CapacityError: " + QByteArray::fromStdString(cp1251Of(TooManyGroups));
const QByteArray AppsDoNotFit =
    "CapacityError: " + QByteArray::fromStdString(cp1251Of(TooManyApps));

std::unique_ptr<Catalog> emptyCatalog()
{
    return std::make_unique<Catalog>();
}

Records poolOf(const Catalog &catalog)
{
    Records records;
    for (int32_t i = 0; i < catalog.PoolCount; ++i)
        records << Record(QByteArray::fromStdString(catalog.AppPool[i].Id),
                          QByteArray::fromStdString(catalog.AppPool[i].Name));
    return records;
}

Records groupsOf(const Catalog &catalog)
{
    Records records;
    for (int32_t i = 0; i < catalog.GrpCount; ++i)
        records << Record(QByteArray::fromStdString(catalog.GrpTable[i].Id),
                          QByteArray::fromStdString(catalog.GrpTable[i].Name));
    return records;
}

// The pool holds records, and behind them a row that is not in use and must never be saved.
void fillPool(Catalog &catalog, const Records &records)
{
    int32_t row = 0;
    for (const Record &record : records) {
        catalog.AppPool[row].Id = record.first.toStdString();
        catalog.AppPool[row].Name = record.second.toStdString();
        ++row;
    }
    catalog.PoolCount = row;
    if (row < MaxPoolApps)
        catalog.AppPool[row] = AppItem{"not-in-use", "Not in use"};
}

// A full pool whose KApps.txt is about 200 KB.
std::unique_ptr<Catalog> largePool()
{
    auto catalog = emptyCatalog();
    Records records;
    for (int i = 0; i < MaxPoolApps; ++i)
        records << Record(IdA, QByteArray(1000, char('a' + i % 26)));
    fillPool(*catalog, records);
    return catalog;
}

QByteArray savedBytes(const Records &records)
{
    QByteArray bytes;
    for (const Record &record : records)
        bytes += record.first + ';' + record.second + "\r\n";
    return bytes;
}

QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Writes head, then block over and over until the file holds at least size bytes.
bool writeLarge(const QString &path, const QByteArray &head, const QByteArray &block, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    while (file.size() < size)
        if (file.write(block) != block.size())
            return false;
    return true;
}

// Loads both catalogs of the working directory in a child, as the start-up does, and
// reports how they loaded ("groups", "apps": the outcomes; "groupCount", "poolCount"), how
// much the child's peak memory grew meanwhile ("peakGrowthKiB") and how many bytes it read
// ("bytesRead"). checkRows may look at the loaded pool in the child and give what it finds
// ("rows").
ChildReport loadInChild(const std::function<QByteArray(Catalog &, FileSession &)> &checkRows = {})
{
    return fieldsFromChild([&] {
        const long before = peakMemoryKiB();
        const long long readBefore = bytesReadSoFar();
        auto catalog = std::make_unique<Catalog>();
        FileSession session;
        const QByteArray groups = outcomeOf([&] { LoadGroups(*catalog); });
        const QByteArray apps = outcomeOf([&] { LoadApps(*catalog, session); });
        const long growth = peakMemoryKiB() - before;
        const long long read = bytesReadSoFar() - readBefore;
        ChildReport report;
        report.set(QStringLiteral("groups"), groups)
            .set(QStringLiteral("groupCount"), catalog->GrpCount)
            .set(QStringLiteral("apps"), apps)
            .set(QStringLiteral("poolCount"), catalog->PoolCount)
            .set(QStringLiteral("peakGrowthKiB"), qlonglong(growth))
            .set(QStringLiteral("bytesRead"), qlonglong(read));
        if (checkRows)
            report.set(QStringLiteral("rows"), checkRows(*catalog, session));
        return report;
    });
}

class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskGuard() { ::umask(m_previous); }
    UmaskGuard(const UmaskGuard &) = delete;
    UmaskGuard &operator=(const UmaskGuard &) = delete;

private:
    mode_t m_previous;
};

} // namespace

class TestCatalogFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadRecords_data();
    void loadRecords();
    void loadRecordsAcrossPieces_data();
    void loadRecordsAcrossPieces();
    void hugeCatalogsLoadOnlyWhatFits_data();
    void hugeCatalogsLoadOnlyWhatFits();
    void longNameIsKeptWhole();
    void saveLetsGoOfItsLines_data();
    void saveLetsGoOfItsLines();
    void loadGroupsStartsEveryGroupEmpty();
    void zeroByteGroupsThenApps();
    void missingFiles_data();
    void missingFiles();
    void capacities_data();
    void capacities();
    void saveKeepsRecordsNotLoaded_data();
    void saveKeepsRecordsNotLoaded();
    void saveAfterOutsideChange_data();
    void saveAfterOutsideChange();
    void fileNotReadWhole_data();
    void fileNotReadWhole();
    void digestOfPiecesOfAnySize();
    void recheckCannotLook_data();
    void recheckCannotLook();
    void catalogNotReadAtStart_data();
    void catalogNotReadAtStart();
    void menuTreeNotReadAtStart();
    void groupsNotReadSayWhy_data();
    void groupsNotReadSayWhy();
    void saveApps_data();
    void saveApps();
    void saveAndReload_data();
    void saveAndReload();
    void loadThenSave_data();
    void loadThenSave();
    void saveFailingForLackOfSpaceKeepsEarlierFile();
    void saveRefusedOnDirectory();
    void saveRefusedOnReadOnlyTarget_data();
    void saveRefusedOnReadOnlyTarget();
    void saveInFolderUserMayNotRead();
    void saveThroughSymbolicLink_data();
    void saveThroughSymbolicLink();
    void saveFollowsEveryLink_data();
    void saveFollowsEveryLink();
    void saveKeepsOtherHardLinks();
    void savedFilePermissions_data();
    void savedFilePermissions();
};

void TestCatalogFiles::initTestCase()
{
    QCOMPARE(IdA.size(), 36);
    QCOMPARE(IdB.size(), 36);
}

void TestCatalogFiles::loadRecords_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Records>("records");

    QTest::newRow("Id ; Name") << IdA + ";Calculator\r\n" << Records{{IdA, "Calculator"}};
    QTest::newRow("20 characters")
        << QByteArray("12345678901234567890\r\n") << Records{{"12345678901234567890", ""}};
    QTest::newRow("35 characters") << IdA.left(35) + "\r\n" << Records{{IdA.left(35), ""}};
    QTest::newRow("36 characters") << IdA + "\r\n" << Records{{IdA, ""}};
    QTest::newRow("37 characters") << IdA + ";\r\n" << Records{{IdA, ""}};
    QTest::newRow("37th dropped, whatever it is") << IdA + "X\r\n" << Records{{IdA, ""}};
    QTest::newRow("38 characters") << IdA + ";N\r\n" << Records{{IdA, "N"}};
    QTest::newRow("TAB at 37") << IdA + "\tName\r\n" << Records{{IdA, "Name"}};
    QTest::newRow("blank at 37") << IdA + " Name\r\n" << Records{{IdA, "Name"}};
    QTest::newRow("letter at 37") << IdA + "XName\r\n" << Records{{IdA, "Name"}};
    QTest::newRow("semicolons in the name") << IdA + ";a;b;\r\n" << Records{{IdA, "a;b;"}};
    QTest::newRow("blanks around the name") << IdA + ";  Name  \r\n" << Records{{IdA, "  Name  "}};
    QTest::newRow("name of blanks") << IdA + ";   \r\n" << Records{{IdA, "   "}};
    QTest::newRow("Cyrillic name") << IdA + ";" + NameRu + "\r\n" << Records{{IdA, NameRu}};
    QTest::newRow("Cyrillic Id") << QByteArray(36, '\xC0') + ";" + CalcRu + "\r\n"
                                 << Records{{QByteArray(36, '\xC0'), CalcRu}};
    QTest::newRow("empty line inside") << IdA + ";x\r\n\r\n" + IdB + ";y\r\n"
                                       << Records{{IdA, "x"}, {"", ""}, {IdB, "y"}};
    QTest::newRow("only CR LF") << QByteArray("\r\n") << Records{{"", ""}};
    QTest::newRow("zero bytes") << QByteArray() << Records{};
    QTest::newRow("last line without break")
        << IdA + ";x\r\n" + IdB + ";y" << Records{{IdA, "x"}, {IdB, "y"}};
    QTest::newRow("LF and CR breaks")
        << IdA + ";x\n" + IdB + ";y\r" + IdA + ";z" << Records{{IdA, "x"}, {IdB, "y"}, {IdA, "z"}};
    QTest::newRow("two equal Ids") << IdA + ";x\r\n" + IdA + ";y\r\n"
                                   << Records{{IdA, "x"}, {IdA, "y"}};
    QTest::newRow("byte-order mark is part of the Id")
        << "\xEF\xBB\xBF" + IdA + ";x\r\n"
        << Records{{"\xEF\xBB\xBF" + IdA.left(33), IdA.right(2) + ";x"}};
    QTest::newRow("long name") << IdA + ";" + QByteArray(5000, 'n') + "\r\n"
                               << Records{{IdA, QByteArray(5000, 'n')}};
    QTest::newRow("NUL ends the file") << IdA + ";x\r\n" + IdB + raw(";y\0z\r\n") + IdA + ";w\r\n"
                                       << Records{{IdA, "x"}, {IdB, "y"}};
    QTest::newRow("ten-character Id as written")
        << QByteArray("0123456789;Calculator of the device screen\r\n")
        << Records{{"0123456789;Calculator of the device ", "creen"}};
}

void TestCatalogFiles::loadRecords()
{
    QFETCH(QByteArray, file);
    QFETCH(Records, records);

    // Both files share the format; the group file holds at most ten of these records.
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("KGroups.txt")), file));
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), file));

    auto catalog = emptyCatalog();
    FileSession session;
    LoadGroups(*catalog);
    LoadApps(*catalog, session);

    QCOMPARE(groupsOf(*catalog), records);
    QCOMPARE(catalog->GrpCount, int32_t(records.size()));
    QCOMPARE(poolOf(*catalog), records);
    QCOMPARE(catalog->PoolCount, int32_t(records.size()));
}

// The files are read a piece at a time. Every case above again, behind a first record
// whose length puts the boundary between two pieces at each position of the file in turn:
// a record, a line break or a NUL cut in two must read as anywhere else.
void TestCatalogFiles::loadRecordsAcrossPieces_data()
{
    loadRecords_data();
}

void TestCatalogFiles::loadRecordsAcrossPieces()
{
    QFETCH(QByteArray, file);
    QFETCH(Records, records);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    for (const int shift : boundaryOffsets(int(file.size()))) {
        const QByteArray name(int(LineReader::DefaultPieceSize) - shift - 39, 'f');
        const QByteArray first = IdB + ';' + name + "\r\n";
        QVERIFY(writeBytes(dir.file(QStringLiteral("KGroups.txt")), first + file));
        QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), first + file));

        auto catalog = emptyCatalog();
        FileSession session;
        LoadGroups(*catalog);
        LoadApps(*catalog, session);
        const Records expected = Records{{IdB, name}} + records;
        const QByteArray where = "boundary before byte " + QByteArray::number(shift);
        QVERIFY2(groupsOf(*catalog) == expected, where);
        QVERIFY2(poolOf(*catalog) == expected, where);
    }
}

// Large catalogs load the records the tables hold, and the capacity notice, at the cost of
// those records: the rest of the file is not read. The peak memory of a child that loads
// them is measured from its own /proc; files of 8 MiB show a load that holds a file (the
// figures for a gigabyte are the bench's).
void TestCatalogFiles::hugeCatalogsLoadOnlyWhatFits_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("block");

    QByteArray records;
    for (int i = 0; i < 1000; ++i)
        records += IdA + ';' + NameRu + ' ' + QByteArray::number(i) + "\r\n";
    QTest::newRow("records") << QByteArray() << records;
    QTest::newRow("empty lines") << QByteArray() << QByteArray(1 << 20, '\n');
    QByteArray twoHundred;
    for (int i = 0; i < 200; ++i)
        twoHundred += IdA + ";x\r\n";
    QTest::newRow("one line after the records that fit") << twoHundred << QByteArray(1 << 20, 'n');
}

void TestCatalogFiles::hugeCatalogsLoadOnlyWhatFits()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, block);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    // Files of a size that the reader's own few MiB stay well below half of, also under
    // AddressSanitizer, whose allocator keeps some 4 MiB more.
    const qint64 size = qint64(16) << 20;
    QVERIFY(writeLarge(dir.file(QStringLiteral("KGroups.txt")), head, block, size));
    QVERIFY(writeLarge(dir.file(QStringLiteral("KApps.txt")), head, block, size));

    const ChildReport report = loadInChild();
    QVERIFY2(report.problem.isEmpty(), report.problem.constData());
    QCOMPARE(report.text(QStringLiteral("groups")), GroupsDoNotFit);
    QCOMPARE(report.number(QStringLiteral("groupCount")), 10LL);
    QCOMPARE(report.text(QStringLiteral("apps")), AppsDoNotFit);
    QCOMPARE(report.number(QStringLiteral("poolCount")), 200LL);
    const long long growthKiB = report.number(QStringLiteral("peakGrowthKiB"));
    const long long read = report.number(QStringLiteral("bytesRead"));
    qInfo("peak memory grew by %lld KiB and %lld bytes were read loading two files of %lld MiB",
          growthKiB, read, size >> 20);
    // Less than half of one file: a load that held either file whole would exceed it.
    QVERIFY2(growthKiB >= 0 && growthKiB < (size >> 10) / 2,
             qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(growthKiB)));
    // The files are read as far as the first line after what fits, and no further.
    QVERIFY2(read >= 0 && read < (1 << 20), qPrintable(QStringLiteral("%1 bytes read").arg(read)));
}

// A name of megabytes is kept whole, and memory grows by about that name, not by the file
// around it, eight times its size; saved and loaded again, it comes back byte for byte.
void TestCatalogFiles::longNameIsKeptWhole()
{
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QByteArray name(4 << 20, 'a');
    for (qsizetype i = 0; i < name.size(); i += 4093)
        name[i] = char(0x80 + i % 128);
    const QByteArray records = (IdB + ";x\r\n").repeated(1000);
    QVERIFY(writeBytes(dir.file(QStringLiteral("KGroups.txt")), IdA + ";Group\r\n"));
    QVERIFY(writeLarge(dir.file(QStringLiteral("KApps.txt")), IdA + ';' + name + "\r\n", records,
                       qint64(name.size()) * 8));
    const qint64 fileSize = QFileInfo(dir.file(QStringLiteral("KApps.txt"))).size();

    const ChildReport report =
        loadInChild([&](Catalog &catalog, FileSession &session) -> QByteArray {
            if (bytesOf(catalog.AppPool[0].Name) != name)
                return "name changed";
            LineList workList;
            SaveApps(catalog, session, workList, catalog.PoolCount);
            // The records beyond the pool are saved too: the file comes back as it was.
            if (QFileInfo(QStringLiteral("KApps.txt")).size() != fileSize)
                return "the file changed its size";
            auto reloaded = std::make_unique<Catalog>();
            FileSession reloadedSession;
            if (outcomeOf([&] { LoadApps(*reloaded, reloadedSession); }) != AppsDoNotFit)
                return "the records beyond the pool were lost";
            return bytesOf(reloaded->AppPool[0].Name) == name ? "saved and loaded whole"
                                                              : "name changed on the way";
        });
    QVERIFY2(report.problem.isEmpty(), report.problem.constData());
    QCOMPARE(report.text(QStringLiteral("groups")), QByteArray("no error"));
    QCOMPARE(report.number(QStringLiteral("groupCount")), 1LL);
    QCOMPARE(report.text(QStringLiteral("apps")), AppsDoNotFit);
    QCOMPARE(report.number(QStringLiteral("poolCount")), 200LL);
    QCOMPARE(report.text(QStringLiteral("rows")), QByteArray("saved and loaded whole"));
    const long long growthKiB = report.number(QStringLiteral("peakGrowthKiB"));
    qInfo("peak memory grew by %lld KiB for a name of %lld KiB", growthKiB,
          qint64(name.size()) >> 10);
    // Four times the name at most: a load that held the file would take eight.
    QVERIFY2(growthKiB >= name.size() / 1024 && growthKiB < name.size() / 1024 * 4,
             qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(growthKiB)));
}

// Memory after a save is back where it was before: the lines built for it copy the pool,
// and are let go whether the save succeeds or fails.
void TestCatalogFiles::saveLetsGoOfItsLines_data()
{
    QTest::addColumn<bool>("refused");

    QTest::newRow("saved") << false;
    QTest::newRow("refused: a directory in the file's place") << true;
}

void TestCatalogFiles::saveLetsGoOfItsLines()
{
    QFETCH(bool, refused);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    if (refused)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("KApps.txt")));

    // A name of 8 MiB; blocks of a megabyte and more get pages of their own, which go back
    // to the system when let go, so that what is kept shows and what is not does not
    // (without this, the C library would keep blocks as large as one it let go).
    constexpr size_t nameSize = size_t(8) << 20;
    const ChildReport report = fieldsFromChild([] {
        ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
        auto catalog = emptyCatalog();
        FileSession session;
        catalog->AppPool[0] = {IdA.toStdString(), Text(nameSize, 'n')};
        catalog->PoolCount = 1;
        LineList workList;
        const long before = residentMemoryKiB();
        const QByteArray outcome = outcomeOf([&] { SaveApps(*catalog, session, workList, 1); });
        const long after = residentMemoryKiB();
        return ChildReport()
            .set(QStringLiteral("outcome"), outcome)
            .set(QStringLiteral("linesLeft"), workList.Count())
            .set(QStringLiteral("growthKiB"), qlonglong(after - before));
    });
    QVERIFY2(report.problem.isEmpty(), report.problem.constData());
    QCOMPARE(report.text(QStringLiteral("outcome")),
             refused
                 ? "EFCreateError: " + messageBytes(QStringLiteral("Cannot create file KApps.txt"),
                                                    CauseNotRegularFile)
                 : QByteArray("no error"));
    QCOMPARE(report.number(QStringLiteral("linesLeft")), 0LL);
    const long long growthKiB = report.number(QStringLiteral("growthKiB"));
    if (!FreedMemoryIsHeldBack)
        QVERIFY2(growthKiB < qlonglong(nameSize >> 10) / 2,
                 qPrintable(QStringLiteral("memory grew by %1 KiB").arg(growthKiB)));
    if (!refused)
        QCOMPARE(QFileInfo(dir.file(QStringLiteral("KApps.txt"))).size(),
                 IdA.size() + 1 + qint64(nameSize) + 2);
}

void TestCatalogFiles::loadGroupsStartsEveryGroupEmpty()
{
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("KGroups.txt")),
                       IdA + ";Games\r\n" + IdB + ";Office\r\n" + IdA + ";Tools\r\n"));

    auto catalog = emptyCatalog();
    for (int g = 0; g < 3; ++g) {
        catalog->GrpTable[g].AppCount = g == 2 ? MaxGroupApps : 4;
        catalog->GrpTable[g].Apps[0] = AppItem{"earlier", "entry"};
    }
    LoadGroups(*catalog);

    QCOMPARE(groupsOf(*catalog), (Records{{IdA, "Games"}, {IdB, "Office"}, {IdA, "Tools"}}));
    for (int g = 0; g < 3; ++g)
        QCOMPARE(catalog->GrpTable[g].AppCount, 0);
}

void TestCatalogFiles::zeroByteGroupsThenApps()
{
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("KGroups.txt")), ""));
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), IdA + ";x\r\n" + IdB + ";y\r\n"));

    auto catalog = emptyCatalog();
    FileSession session;
    QCOMPARE(outcomeOf([&] { LoadGroups(*catalog); }), QByteArray("no error"));
    QCOMPARE(catalog->GrpCount, 0);
    LoadApps(*catalog, session);
    QCOMPARE(poolOf(*catalog), (Records{{IdA, "x"}, {IdB, "y"}}));
}

void TestCatalogFiles::missingFiles_data()
{
    // What stands in the place of each file: a "file", "nothing" or a "directory".
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("apps");
    QTest::addColumn<QByteArray>("groupsFailure");
    QTest::addColumn<int>("grpCount");
    QTest::addColumn<QByteArray>("appsFailure");
    QTest::addColumn<int>("poolCount");

    const QString file = QStringLiteral("file");
    const QString nothing = QStringLiteral("nothing");
    const QString directory = QStringLiteral("directory");
    const QString groupsName = QStringLiteral("KGroups.txt");
    const QString appsName = QStringLiteral("KApps.txt");
    const QByteArray noGroups = openFailure(groupsName, CauseNoFile);
    const QByteArray noApps = openFailure(appsName, CauseNoFile);
    const QByteArray fine("no error");

    QTest::newRow("neither file") << nothing << nothing << noGroups << 0 << noApps << 0;
    QTest::newRow("no KGroups.txt") << nothing << file << noGroups << 0 << fine << 2;
    QTest::newRow("KGroups.txt is a directory")
        << directory << file << openFailure(groupsName, CauseNotRegularFile) << 0 << fine << 2;
    QTest::newRow("no KApps.txt") << file << nothing << fine << 2 << noApps << 0;
    QTest::newRow("KApps.txt is a directory")
        << file << directory << fine << 2 << openFailure(appsName, CauseNotRegularFile) << 0;
}

void TestCatalogFiles::missingFiles()
{
    QFETCH(QString, groups);
    QFETCH(QString, apps);
    QFETCH(QByteArray, groupsFailure);
    QFETCH(int, grpCount);
    QFETCH(QByteArray, appsFailure);
    QFETCH(int, poolCount);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QByteArray records = IdA + ";x\r\n" + IdB + ";y\r\n";
    for (const auto &[name, kind] : {std::pair(QStringLiteral("KGroups.txt"), groups),
                                     std::pair(QStringLiteral("KApps.txt"), apps)}) {
        if (kind == QLatin1String("file"))
            QVERIFY(writeBytes(dir.file(name), records));
        else if (kind == QLatin1String("directory"))
            QVERIFY(QDir(dir.path()).mkdir(name));
    }

    auto catalog = emptyCatalog();
    FileSession session;
    QCOMPARE(outcomeOf([&] { LoadGroups(*catalog); }), groupsFailure);
    QCOMPARE(catalog->GrpCount, grpCount);
    QCOMPARE(outcomeOf([&] { LoadApps(*catalog, session); }), appsFailure);
    QCOMPARE(catalog->PoolCount, poolCount);
    // Nothing was created in place of a missing file.
    QCOMPARE(QFileInfo::exists(dir.file(QStringLiteral("KGroups.txt"))),
             groups != QLatin1String("nothing"));
    QCOMPARE(QFileInfo::exists(dir.file(QStringLiteral("KApps.txt"))),
             apps != QLatin1String("nothing"));
}

void TestCatalogFiles::capacities_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("failure");

    const QString groups = QStringLiteral("KGroups.txt");
    const QString apps = QStringLiteral("KApps.txt");
    const QByteArray fine("no error");

    QTest::newRow("10 groups fit") << groups << 10 << 10 << fine;
    QTest::newRow("11 groups") << groups << 11 << 10 << GroupsDoNotFit;
    QTest::newRow("500 groups") << groups << 500 << 10 << GroupsDoNotFit;
    QTest::newRow("200 applications fit") << apps << 200 << 200 << fine;
    QTest::newRow("201 applications") << apps << 201 << 200 << AppsDoNotFit;
    QTest::newRow("230 applications") << apps << 230 << 200 << AppsDoNotFit;
}

void TestCatalogFiles::capacities()
{
    QFETCH(QString, fileName);
    QFETCH(int, lines);
    QFETCH(int, count);
    QFETCH(QByteArray, failure);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QByteArray file;
    for (int i = 0; i < lines; ++i)
        file += "id-" + QByteArray::number(i) + "\r\n";
    QVERIFY(writeBytes(dir.file(fileName), file));

    auto catalog = emptyCatalog();
    FileSession session;
    const bool isGroups = fileName == QLatin1String("KGroups.txt");
    QCOMPARE(outcomeOf([&] {
                 if (isGroups)
                     LoadGroups(*catalog);
                 else
                     LoadApps(*catalog, session);
             }),
             failure);

    // The first lines fill the table in order, and the count stops at the capacity.
    const Records loaded = isGroups ? groupsOf(*catalog) : poolOf(*catalog);
    QCOMPARE(isGroups ? catalog->GrpCount : catalog->PoolCount, count);
    QCOMPARE(int(loaded.size()), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(loaded[i].first, "id-" + QByteArray::number(i));
}

// What happens to a KApps.txt of more records than the pool takes between its load and
// its save.
enum class Meanwhile { Nothing, SecondName, SavedTwice, LinkedSince, Appended, Replaced, Removed };
Q_DECLARE_METATYPE(Meanwhile)

void TestCatalogFiles::saveKeepsRecordsNotLoaded_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<bool>("refused");
    // Whether the CR LF after the last record loaded is cut by the end of the first piece
    // that the reader reads.
    QTest::addColumn<bool>("acrossPieces");

    // The records beyond the pool follow its rows as they stand, whether a new file takes
    // the name or the file is written in place, and again at the next save.
    QTest::newRow("nothing") << Meanwhile::Nothing << false << false;
    QTest::newRow("CR LF across two pieces") << Meanwhile::Nothing << false << true;
    QTest::newRow("a second name: written in place") << Meanwhile::SecondName << false << false;
    QTest::newRow("saved twice") << Meanwhile::SavedTwice << false << false;
    // A second name given since moves the change time only: the bytes the load read are the
    // same, so the records past them are the file's own, and are kept.
    QTest::newRow("another program gave it a second name since")
        << Meanwhile::LinkedSince << false << false;
    // Once the file is no longer the one loaded, nothing tells what its records are.
    QTest::newRow("another program appended a record") << Meanwhile::Appended << true << false;
    QTest::newRow("another program put an equal file in its place")
        << Meanwhile::Replaced << true << false;
    QTest::newRow("the file was removed") << Meanwhile::Removed << true << false;
}

void TestCatalogFiles::saveKeepsRecordsNotLoaded()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(bool, refused);
    QFETCH(bool, acrossPieces);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(QStringLiteral("KApps.txt"));
    QByteArray loaded;
    for (int i = 1; i < MaxPoolApps; ++i)
        loaded += "id-" + QByteArray::number(i) + "\r\n";
    // The first name is long enough for the last CR to end the first piece, where asked.
    const qsizetype first = qsizetype(LineReader::DefaultPieceSize) + 1 - loaded.size();
    loaded.prepend(acrossPieces ? IdA + ";" + QByteArray(first - 39, 'n') + "\r\n"
                                : QByteArray("id-0\r\n"));
    if (acrossPieces) // the CR is the last byte of the piece, the LF the first of the next
        QCOMPARE(loaded.indexOf("\r\n", LineReader::DefaultPieceSize - 2),
                 qsizetype(LineReader::DefaultPieceSize) - 1);
    // Line breaks of every kind, a long record and a last line without one.
    const QByteArray rest =
        "id-200\nid-201\r" + IdB + ";" + QByteArray(100000, 'n') + "\r\n\r\nid-204\n\rid-206";
    QVERIFY(writeBytes(path, loaded + rest));
    if (meanwhile == Meanwhile::SecondName)
        QCOMPARE(::link("KApps.txt", "other.txt"), 0);

    auto catalog = emptyCatalog();
    FileSession session;
    QCOMPARE(outcomeOf([&] { LoadApps(*catalog, session); }), AppsDoNotFit);
    catalog->AppPool[0].Name = "First";
    QByteArray pool = bytesOf(catalog->AppPool[0].Id) + ";First\r\n";
    for (int i = 1; i < MaxPoolApps; ++i)
        pool += "id-" + QByteArray::number(i) + ";\r\n";

    const QByteArray appended = loaded + rest + "\r\nid-207";
    switch (meanwhile) {
    case Meanwhile::Nothing:
    case Meanwhile::SecondName:
    case Meanwhile::SavedTwice:
        break;
    case Meanwhile::LinkedSince:
        QCOMPARE(::link("KApps.txt", "other.txt"), 0);
        break;
    case Meanwhile::Appended:
        QVERIFY(writeBytes(path, appended));
        break;
    case Meanwhile::Replaced:
        QVERIFY(writeBytes(dir.file(QStringLiteral("new.txt")), loaded + rest));
        QCOMPARE(::rename("new.txt", "KApps.txt"), 0);
        break;
    case Meanwhile::Removed:
        QCOMPARE(::unlink("KApps.txt"), 0);
        break;
    }
    const QByteArray before = readBytes(path);
    LineList workList;
    const auto save = [&] {
        return outcomeOf([&] { SaveApps(*catalog, session, workList, MaxPoolApps); });
    };
    QCOMPARE(save(), refused ? "EFCreateError: " +
                                   messageBytes(QStringLiteral("Cannot create file KApps.txt"),
                                                CauseChangedSinceRead)
                             : QByteArray("no error"));
    if (meanwhile == Meanwhile::SavedTwice) {
        catalog->AppPool[1].Name = "Second";
        pool.replace("id-1;\r\n", "id-1;Second\r\n");
        QCOMPARE(save(), QByteArray("no error"));
    }
    QCOMPARE(readBytes(path), refused ? before : pool + rest);
    if (meanwhile == Meanwhile::SecondName)
        QCOMPARE(readBytes(dir.file(QStringLiteral("other.txt"))), pool + rest);
    QStringList entries{QStringLiteral("KApps.txt")};
    if (meanwhile == Meanwhile::SecondName || meanwhile == Meanwhile::LinkedSince)
        entries << QStringLiteral("other.txt");
    if (meanwhile == Meanwhile::Removed)
        entries.clear();
    QCOMPARE(entriesOf(dir.path()), entries);
}

// What another program does to KApps.txt after the pool was loaded.
enum class Outside {
    Nothing,
    ModeChanged,
    RewrittenTimeSetBack, // the same size, the modification time set back (touch -d)
    EqualFilePutInPlace,  // renamed over it: another inode of a file system that keeps them
    Removed,
    MadeWhereNone,   // there was no file at the load
    RewrittenUnseen, // as where no stamp shows a rewrite: a record now begins elsewhere
    SecondName       // a hard link made to it
};
Q_DECLARE_METATYPE(Outside)

namespace {

// Records "id-N;AppN" from `from` to `to`, CR LF each, each name padded with `pad` bytes.
QByteArray numberedRecords(int from, int to, int pad = 0)
{
    QByteArray bytes;
    for (int n = from; n <= to; ++n)
        bytes += "id-" + QByteArray::number(n) + ";App" + QByteArray::number(n) +
                 QByteArray(pad, 'x') + "\r\n";
    return bytes;
}

// Waits until the clock that stamps files has moved past `time`.
bool clockPast(const timespec &time)
{
    QDeadlineTimer deadline(10000);
    timespec now{};
    while (::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !deadline.hasExpired()) {
        if (now.tv_sec > time.tv_sec || (now.tv_sec == time.tv_sec && now.tv_nsec > time.tv_nsec))
            return true;
        QThread::usleep(500);
    }
    return false;
}

} // namespace

void TestCatalogFiles::saveAfterOutsideChange_data()
{
    QTest::addColumn<Outside>("outside");
    QTest::addColumn<int>("records");
    // Bytes added to each name: 3000 make the records past the pool's capacity lie beyond
    // what the load reads.
    QTest::addColumn<int>("pad");
    // What the check before a save finds: a question, and records not loaded that are lost.
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("restLost");

    QTest::newRow("nothing") << Outside::Nothing << 3 << 0 << false << false;
    QTest::newRow("nothing, 230 records") << Outside::Nothing << 230 << 3000 << false << false;
    // Only the change time moved: the text read whole tells that it is the same, the records
    // not loaded included where the load read them with the rest.
    QTest::newRow("mode changed") << Outside::ModeChanged << 3 << 0 << false << false;
    QTest::newRow("mode changed, 230 short records")
        << Outside::ModeChanged << 230 << 0 << false << false;
    // The bytes the load read are the same: the records past them are the file's own, and
    // are kept as they stand.
    QTest::newRow("mode changed, 230 records")
        << Outside::ModeChanged << 230 << 3000 << false << false;
    QTest::newRow("a second name") << Outside::SecondName << 3 << 0 << false << false;
    QTest::newRow("a second name, 230 records")
        << Outside::SecondName << 230 << 3000 << false << false;
    QTest::newRow("rewritten, time set back")
        << Outside::RewrittenTimeSetBack << 3 << 0 << true << false;
    QTest::newRow("rewritten, time set back, 230 records")
        << Outside::RewrittenTimeSetBack << 230 << 3000 << true << true;
    QTest::newRow("an equal file put in its place")
        << Outside::EqualFilePutInPlace << 3 << 0 << true << false;
    // Nothing stands there to replace; only records not loaded would be lost.
    QTest::newRow("removed") << Outside::Removed << 3 << 0 << false << false;
    QTest::newRow("removed, 230 records") << Outside::Removed << 230 << 3000 << true << true;
    QTest::newRow("made where there was none") << Outside::MadeWhereNone << 0 << 0 << true << false;
    QTest::newRow("rewritten where no stamp shows it, 230 records")
        << Outside::RewrittenUnseen << 230 << 3000 << true << true;
}

// A save asks before it replaces what another program changed since the load, and keeps the
// records not loaded only while they are provably the ones that were read. Refused, the file
// stays; replaced, it holds the pool, and the records not loaded only where they were kept.
void TestCatalogFiles::saveAfterOutsideChange()
{
    QFETCH(Outside, outside);
    QFETCH(int, records);
    QFETCH(int, pad);
    QFETCH(bool, asks);
    QFETCH(bool, restLost);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(QStringLiteral("KApps.txt"));
    const QByteArray earlier = numberedRecords(1, records, pad);
    if (outside != Outside::MadeWhereNone)
        QVERIFY(writeBytes(path, earlier));
    struct stat loadedInfo
    {};
    ::stat("KApps.txt", &loadedInfo);

    auto catalog = emptyCatalog();
    FileSession session;
    const QByteArray loaded = outcomeOf([&] { LoadApps(*catalog, session); });
    QCOMPARE(loaded, outside == Outside::MadeWhereNone
                         ? openFailure(QStringLiteral("KApps.txt"), CauseNoFile)
                     : records > MaxPoolApps ? AppsDoNotFit
                                             : QByteArray("no error"));
    // The system stamps files by a coarse clock: a change right after the load must show.
    QVERIFY(clockPast(loadedInfo.st_ctim));

    QByteArray rewritten = earlier;
    if (!rewritten.isEmpty())
        rewritten[rewritten.indexOf("App2")] = 'Z';
    switch (outside) {
    case Outside::Nothing:
        break;
    case Outside::ModeChanged:
        QCOMPARE(::chmod("KApps.txt", 0600), 0);
        break;
    case Outside::RewrittenTimeSetBack: {
        QVERIFY(writeBytes(path, rewritten));
        const timespec times[2] = {loadedInfo.st_atim, loadedInfo.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, "KApps.txt", times, 0), 0);
        break;
    }
    case Outside::EqualFilePutInPlace:
        QVERIFY(writeBytes(dir.file(QStringLiteral("new.txt")), earlier));
        QCOMPARE(::rename("new.txt", "KApps.txt"), 0);
        break;
    case Outside::Removed:
        QCOMPARE(::unlink("KApps.txt"), 0);
        break;
    case Outside::SecondName:
        QCOMPARE(::link("KApps.txt", "other.txt"), 0);
        break;
    case Outside::MadeWhereNone:
        QVERIFY(writeBytes(path, numberedRecords(1, 2)));
        break;
    case Outside::RewrittenUnseen: {
        // One byte less in the last record loaded, one more in the first one not loaded: the
        // size stays, and the rest now begins inside a record.
        QByteArray moved = earlier;
        moved.remove(moved.indexOf("\r\nid-201;") - 1, 1);
        moved.insert(moved.indexOf("id-201;") + 7, 'Z');
        QCOMPARE(moved.size(), earlier.size());
        QVERIFY(writeBytes(path, moved));
        const timespec times[2] = {loadedInfo.st_atim, loadedInfo.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, "KApps.txt", times, 0), 0);
        // A file system whose stamp shows nothing of it (coarse times, a FUSE driver).
        struct stat now
        {};
        QCOMPARE(::stat("KApps.txt", &now), 0);
        session.AppsFile.stamp = stampOf(now);
        break;
    }
    }

    const SaveCheck check = CheckAppsSave(session);
    QCOMPARE(check.ask(), asks);
    QCOMPARE(check.restLost, restLost);
    QVERIFY(!check.unreadRest);

    const QByteArray before = readBytes(path);
    catalog->AppPool[0].Name = "First";
    const QByteArray pool = savedBytes(poolOf(*catalog));
    const QByteArray rest =
        records > MaxPoolApps ? numberedRecords(MaxPoolApps + 1, records, pad) : QByteArray();
    LineList workList;
    const auto save = [&](IfChanged ifChanged) {
        return outcomeOf(
            [&] { SaveApps(*catalog, session, workList, catalog->PoolCount, ifChanged); });
    };
    if (asks) {
        // Without the user's word, nothing is replaced.
        QCOMPARE(save(IfChanged::Refuse),
                 "EFCreateError: " + messageBytes(QStringLiteral("Cannot create file KApps.txt"),
                                                  CauseChangedSinceRead));
        QCOMPARE(readBytes(path), before);
    }
    QCOMPARE(save(IfChanged::Replace), QByteArray("no error"));
    QCOMPARE(readBytes(path), restLost ? pool : pool + rest);
    // The file as saved is the one seen: the next save asks nothing and keeps what it kept.
    QVERIFY(!CheckAppsSave(session).ask());
    QCOMPARE(save(IfChanged::Refuse), QByteArray("no error"));
    QCOMPARE(readBytes(path), restLost ? pool : pool + rest);
}

enum class NotWhole { NulBlock, NulBlockPastCapacity, ReadError };
Q_DECLARE_METATYPE(NotWhole)

void TestCatalogFiles::fileNotReadWhole_data()
{
    QTest::addColumn<NotWhole>("how");
    QTest::newRow("a zeroed block") << NotWhole::NulBlock;
    QTest::newRow("a zeroed block right after the 200th record") << NotWhole::NulBlockPastCapacity;
    QTest::newRow("a read error part-way") << NotWhole::ReadError;
}

// A zeroed block of a failing medium ends the text at its first NUL: what lies from there on
// is kept after the pool's rows, as the records past the pool's capacity are. A read error
// part-way loads the rows before it and says so; a save then replaces the file only once the
// user agrees, and writes the pool alone.
void TestCatalogFiles::fileNotReadWhole()
{
    QFETCH(NotWhole, how);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(QStringLiteral("KApps.txt"));
    QByteArray file = numberedRecords(1, how == NotWhole::NulBlockPastCapacity ? 230 : 150);
    // The block starts inside a record, as a block of the medium does; or, past the pool's
    // capacity, right where the records not loaded begin.
    const qsizetype cut = how == NotWhole::NulBlockPastCapacity ? file.indexOf("id-201;")
                                                                : file.indexOf("id-46;") + 3;
    if (how != NotWhole::ReadError)
        file.replace(cut, 512, QByteArray(512, '\0'));
    QVERIFY(writeBytes(path, file));
    const auto heal = qScopeGuard([] { FailingReads::heal(); });
    if (how == NotWhole::ReadError)
        QVERIFY(FailingReads::failFile(path, cut));

    auto catalog = emptyCatalog();
    FileSession session;
    const QByteArray loaded = outcomeOf([&] { LoadApps(*catalog, session); });
    FailingReads::heal();
    LineList workList;
    const auto save = [&](IfChanged ifChanged) {
        return outcomeOf(
            [&] { SaveApps(*catalog, session, workList, catalog->PoolCount, ifChanged); });
    };
    QByteArray pool;
    for (const Record &record : poolOf(*catalog))
        pool += record.first + ';' + record.second + "\r\n";

    switch (how) {
    case NotWhole::NulBlock:
        // Records 1 to 45, and what stands of the 46th before the NUL.
        QCOMPARE(loaded, QByteArray("no error"));
        QCOMPARE(catalog->PoolCount, 46);
        QCOMPARE(catalog->AppPool[45].Id, std::string("id-"));
        QVERIFY(!CheckAppsSave(session).ask());
        QCOMPARE(save(IfChanged::Refuse), QByteArray("no error"));
        QCOMPARE(readBytes(path), pool + file.mid(cut));
        // And again at the next save, with a row fewer.
        catalog->SelApp = 0;
        catalog->DeleteFromPool();
        QCOMPARE(save(IfChanged::Refuse), QByteArray("no error"));
        QCOMPARE(readBytes(path), pool.mid(pool.indexOf('\n') + 1) + file.mid(cut));
        break;
    case NotWhole::NulBlockPastCapacity:
        // The text ends with the 200th record: the pool holds all of it.
        QCOMPARE(loaded, QByteArray("no error"));
        QCOMPARE(catalog->PoolCount, MaxPoolApps);
        QCOMPARE(save(IfChanged::Refuse), QByteArray("no error"));
        QCOMPARE(readBytes(path), pool + file.mid(cut));
        break;
    case NotWhole::ReadError: {
        QCOMPARE(loaded, openFailure(QStringLiteral("KApps.txt"), readCut(CauseDiskFailed)));
        QCOMPARE(catalog->PoolCount, 45);
        const SaveCheck check = CheckAppsSave(session);
        QVERIFY(check.ask());
        QVERIFY(check.unreadRest);
        QVERIFY(!check.changed());
        QCOMPARE(save(IfChanged::Refuse),
                 "EFCreateError: " + messageBytes(QStringLiteral("Cannot create file KApps.txt"),
                                                  CauseChangedSinceRead));
        QCOMPARE(readBytes(path), file);
        QCOMPARE(save(IfChanged::Replace), QByteArray("no error"));
        QCOMPARE(readBytes(path), pool);
        // Once written whole, the file is the one seen.
        QVERIFY(!CheckAppsSave(session).ask());
        break;
    }
    }
}

// The digest of the bytes a load read is the same however the reads cut them, and differs
// where one byte, or the length, differs: a check reads again in other pieces than the load.
void TestCatalogFiles::digestOfPiecesOfAnySize()
{
    QByteArray bytes(1000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 13);
    const auto digestOf = [](const QByteArray &text, qsizetype piece) {
        TextDigest digest;
        for (qsizetype at = 0; at < text.size(); at += piece)
            digest.add(text.constData() + at, size_t(std::min(piece, text.size() - at)));
        return digest;
    };
    const TextDigest whole = digestOf(bytes, bytes.size());
    QCOMPARE(whole.length(), uint64_t(1000));
    for (const qsizetype piece : {1, 3, 7, 31, 32, 33, 64, 999})
        QVERIFY2(digestOf(bytes, piece) == whole, qPrintable(QString::number(piece)));
    for (const qsizetype at : {0, 7, 8, 31, 32, 500, 991, 999}) {
        QByteArray other = bytes;
        other[at] = char(other[at] ^ 1);
        QVERIFY2(digestOf(other, 64) != whole, qPrintable(QString::number(at)));
    }
    QVERIFY(digestOf(bytes.left(999), 64) != whole);
    QVERIFY(digestOf(bytes + '\0', 64) != whole);
    // A stripe's bytes in another order are another text.
    QByteArray swapped = bytes;
    std::swap(swapped[0], swapped[8]);
    QVERIFY(digestOf(swapped, 64) != whole);
}

enum class LookFails { Open, HeadAfterModeChange, WhereTheRestBegins };
Q_DECLARE_METATYPE(LookFails)

void TestCatalogFiles::recheckCannotLook_data()
{
    QTest::addColumn<LookFails>("fails");
    QTest::newRow("the open fails once") << LookFails::Open;
    QTest::newRow("a read of the head fails, after a chmod") << LookFails::HeadAfterModeChange;
    QTest::newRow("the read where the rest begins fails") << LookFails::WhereTheRestBegins;
}

// A check before a save that cannot look at the file (a failing medium: EIO) cannot tell
// whether another program changed it: the save asks, and never writes fewer records than the
// file held unless the user removed them. Where the records past the pool cannot be read
// either, the save fails and the file stays whole.
void TestCatalogFiles::recheckCannotLook()
{
    QFETCH(LookFails, fails);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(QStringLiteral("KApps.txt"));
    // Records past the pool lie beyond what the load reads.
    const QByteArray file = numberedRecords(1, 230, 3000);
    QVERIFY(writeBytes(path, file));
    struct stat loadedInfo
    {};
    QCOMPARE(::stat("KApps.txt", &loadedInfo), 0);
    auto catalog = emptyCatalog();
    FileSession session;
    QCOMPARE(outcomeOf([&] { LoadApps(*catalog, session); }), AppsDoNotFit);
    // The user removes the first record: 199 rows and the 30 records not loaded.
    catalog->SelApp = 0;
    catalog->DeleteFromPool();
    const QByteArray kept = savedBytes(poolOf(*catalog)) + numberedRecords(201, 230, 3000);
    const auto heal = qScopeGuard([] { FailingReads::heal(); });
    const auto fail = [&] {
        switch (fails) {
        case LookFails::Open:
            return FailingReads::failOpens(path, 1);
        case LookFails::HeadAfterModeChange:
            return FailingReads::failFile(path, 1000);
        case LookFails::WhereTheRestBegins:
            return FailingReads::failFile(path, file.indexOf("id-201;") - 1);
        }
        return false;
    };
    if (fails == LookFails::HeadAfterModeChange) {
        QVERIFY(clockPast(loadedInfo.st_ctim));
        QCOMPARE(::chmod("KApps.txt", 0640), 0);
    }

    QVERIFY(fail());
    const SaveCheck check = CheckAppsSave(session);
    QVERIFY(check.ask());
    QVERIFY(!check.restLost);
    LineList workList;
    const auto save = [&](IfChanged ifChanged) {
        return outcomeOf(
            [&] { SaveApps(*catalog, session, workList, catalog->PoolCount, ifChanged); });
    };
    // Without the user's word, nothing is replaced.
    QVERIFY(fail());
    QCOMPARE(save(IfChanged::Refuse),
             "EFCreateError: " + messageBytes(QStringLiteral("Cannot create file KApps.txt"),
                                              CauseChangedSinceRead));
    FailingReads::heal();
    QCOMPARE(readBytes(path), file);

    QVERIFY(fail());
    if (fails == LookFails::Open) {
        // The save's own open works: the records not loaded follow the rows.
        QCOMPARE(save(IfChanged::Replace), QByteArray("no error"));
        QCOMPARE(readBytes(path), kept);
    } else {
        // The records past the pool cannot be read: the save fails, the file stays.
        QCOMPARE(save(IfChanged::Replace),
                 "EWriteError: " +
                     messageBytes(QStringLiteral("Stream write error"), CauseDiskFailed));
        FailingReads::heal();
        QCOMPARE(readBytes(path), file);
        // Once the medium reads again, the file is the one read, and nothing is asked.
        QVERIFY(!CheckAppsSave(session).ask());
        QCOMPARE(save(IfChanged::Refuse), QByteArray("no error"));
        QCOMPARE(readBytes(path), kept);
    }
    QVERIFY(!CheckAppsSave(session).ask());
}

enum class NotRead { OpenFails, NoReadPermission, GoneSince };
Q_DECLARE_METATYPE(NotRead)

void TestCatalogFiles::catalogNotReadAtStart_data()
{
    QTest::addColumn<NotRead>("how");
    QTest::newRow("the open fails (EIO)") << NotRead::OpenFails;
    QTest::newRow("mode 0200, then given back") << NotRead::NoReadPermission;
    // Nothing stands there to lose: no question.
    QTest::newRow("the open fails, and the file is gone since") << NotRead::GoneSince;
}

// A KApps.txt that stood there but could not be opened at the load leaves an empty pool. A
// save after an import would replace its records with the one imported: it asks first, as
// the text was never read.
void TestCatalogFiles::catalogNotReadAtStart()
{
    QFETCH(NotRead, how);

    const bool root = ::geteuid() == 0;
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(QStringLiteral("KApps.txt"));
    const QByteArray file = numberedRecords(1, 150);
    QVERIFY(writeBytes(path, file));
    QVERIFY(writeBytes(dir.file(QStringLiteral("CardRegistry")),
                       "[" + IdA + "]\r\nName = Imported\r\n"));
    const QByteArray imported = IdA + ";Imported\r\n";
    const auto heal = qScopeGuard([] { FailingReads::heal(); });

    // Loaded, imported, saved without a word, then saved once the user agrees; in a child of
    // nobody's where root would read a file of mode 0200 all the same.
    if (how == NotRead::NoReadPermission) {
        QCOMPARE(::chmod(".", 0777), 0);
        QCOMPARE(::chmod("KApps.txt", 0200), 0);
        if (root)
            QCOMPARE(::chown("KApps.txt", Nobody, Nobody), 0);
    } else {
        QVERIFY(FailingReads::failOpens(path, 1));
    }
    const QByteArray report = reportFromChild([&] {
        if (how == NotRead::NoReadPermission && root && !dropToNobody())
            return QByteArray("cannot become nobody");
        auto catalog = emptyCatalog();
        FileSession session;
        QByteArray outcomes = outcomeOf([&] { LoadApps(*catalog, session); });
        if (how == NotRead::NoReadPermission && ::chmod("KApps.txt", 0600) != 0)
            return QByteArray("cannot give the mode back");
        if (how == NotRead::GoneSince && ::unlink("KApps.txt") != 0)
            return QByteArray("cannot remove the file");
        outcomes += " | " + outcomeOf([&] { ImportRegistry(*catalog, "CardRegistry"); });
        outcomes += CheckAppsSave(session).ask() ? " | asks" : " | asks nothing";
        LineList workList;
        outcomes += " | " + outcomeOf([&] { SaveApps(*catalog, session, workList, 1); });
        outcomes += " | " + readBytes(QStringLiteral("KApps.txt")).left(16);
        outcomes += " | " + outcomeOf([&] {
                        SaveApps(*catalog, session, workList, 1, IfChanged::Replace);
                    });
        return outcomes;
    });
    const QByteArray opened =
        openFailure(QStringLiteral("KApps.txt"),
                    how == NotRead::NoReadPermission ? CauseNoReadPermission : CauseDiskFailed) +
        " | no error";
    if (how == NotRead::GoneSince)
        QCOMPARE(report,
                 opened + " | asks nothing | no error | " + imported.left(16) + " | no error");
    else
        QCOMPARE(report, opened + " | asks | EFCreateError: " +
                             messageBytes(QStringLiteral("Cannot create file KApps.txt"),
                                          CauseChangedSinceRead) +
                             " | " + file.left(16) + " | no error");
    QCOMPARE(readBytes(path), imported);
}

// KGroups.txt that cannot be read says why on the second line: a file the user may not read
// (a child of nobody's, where root would read it all the same), a read that fails part-way.
void TestCatalogFiles::groupsNotReadSayWhy_data()
{
    QTest::addColumn<bool>("noPermission");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("grpCount");

    QTest::newRow("mode 0200 (EACCES)") << true << CauseNoReadPermission << 0;
    QTest::newRow("a read error part-way (EIO)") << false << readCut(CauseDiskFailed) << 0;
}

void TestCatalogFiles::groupsNotReadSayWhy()
{
    QFETCH(bool, noPermission);
    QFETCH(QString, cause);
    QFETCH(int, grpCount);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(QStringLiteral("KGroups.txt"));
    QVERIFY(writeBytes(path, numberedRecords(1, 3)));
    const auto heal = qScopeGuard([] { FailingReads::heal(); });
    if (noPermission) {
        QCOMPARE(::chmod(".", 0777), 0);
        QCOMPARE(::chmod("KGroups.txt", 0200), 0);
        if (::geteuid() == 0)
            QCOMPARE(::chown("KGroups.txt", Nobody, Nobody), 0);
    } else {
        // The first piece already fails: nothing of the file is read.
        QVERIFY(FailingReads::failFile(path, 0));
    }
    const QByteArray report = reportFromChild([&] {
        if (noPermission && ::geteuid() == 0 && !dropToNobody())
            return QByteArray("cannot become nobody");
        auto catalog = emptyCatalog();
        const QByteArray outcome = outcomeOf([&] { LoadGroups(*catalog); });
        return outcome + " | " + QByteArray::number(catalog->GrpCount);
    });
    QCOMPARE(report, openFailure(QStringLiteral("KGroups.txt"), cause) + " | " +
                         QByteArray::number(grpCount));
}

// UserMenuTree.txt that stood there but could not be opened at start was never read: a build
// asks before it replaces it.
void TestCatalogFiles::menuTreeNotReadAtStart()
{
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(QStringLiteral("UserMenuTree.txt"));
    const QByteArray tree = "[top]\r\nItems = g1;\r\n[g1]\r\nItems = a;b;\r\n";
    QVERIFY(writeBytes(path, tree));
    const auto heal = qScopeGuard([] { FailingReads::heal(); });
    QVERIFY(FailingReads::failOpens(path, 1));

    auto catalog = emptyCatalog();
    FileSession session;
    catalog->GrpCount = 1;
    catalog->GrpTable[0].Id = "g1";
    MenuTreeReadBack readBack;
    QCOMPARE(outcomeOf([&] { ReadMenuTree(*catalog, session, readBack); }),
             openFailure(QStringLiteral("UserMenuTree.txt"), CauseDiskFailed));
    QVERIFY(CheckMenuTreeSave(session).ask());
    LineList workList;
    QCOMPARE(outcomeOf([&] { WriteMenuTree(*catalog, session, workList, "top"); }),
             "EFCreateError: " + messageBytes(QStringLiteral("Cannot create file UserMenuTree.txt"),
                                              CauseChangedSinceRead));
    QCOMPARE(readBytes(path), tree);
    QCOMPARE(
        outcomeOf([&] { WriteMenuTree(*catalog, session, workList, "top", IfChanged::Replace); }),
        QByteArray("no error"));
    QCOMPARE(readBytes(path), QByteArray("[top]\r\nItems = g1;\r\n[g1]\r\nItems = \r\n"));
    QVERIFY(!CheckMenuTreeSave(session).ask());
}

void TestCatalogFiles::saveApps_data()
{
    QTest::addColumn<Records>("pool");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("file");

    const Records two{{IdA, "Calculator"}, {IdB, NameRu}};
    const QByteArray both = IdA + ";Calculator\r\n" + IdB + ";" + NameRu + "\r\n";

    QTest::newRow("every row") << two << 2 << both;
    QTest::newRow("first row only") << two << 1 << IdA + ";Calculator\r\n";
    QTest::newRow("no rows") << two << 0 << QByteArray();
    QTest::newRow("negative rows") << two << -1 << QByteArray();
    QTest::newRow("more rows than the pool holds") << two << 5 << both;
    QTest::newRow("empty pool") << Records{} << 0 << QByteArray();
    QTest::newRow("empty Id and Name") << Records{{"", ""}} << 1 << QByteArray(";\r\n");
    QTest::newRow("ten-character Id")
        << Records{{"0123456789", "Calculator of the device screen"}} << 1
        << QByteArray("0123456789;Calculator of the device screen\r\n");
    QTest::newRow("Id longer than 36") << Records{{IdA + "xyz", "N"}} << 1 << IdA + "xyz;N\r\n";
    QTest::newRow("semicolons and blanks") << Records{{IdA, " a;b "}} << 1 << IdA + "; a;b \r\n";
    QTest::newRow("Cyrillic name") << Records{{IdA, CalcRu}} << 1 << IdA + ";" + CalcRu + "\r\n";
    QTest::newRow("empty name") << Records{{IdA, ""}} << 1 << IdA + ";\r\n";
}

void TestCatalogFiles::saveApps()
{
    QFETCH(Records, pool);
    QFETCH(int, rows);
    QFETCH(QByteArray, file);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    auto catalog = emptyCatalog();
    FileSession session;
    fillPool(*catalog, pool);
    // Whatever an earlier operation left in the work list is not saved.
    LineList workList;
    workList.Add("left over");

    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("KApps.txt"))));
    SaveApps(*catalog, session, workList, rows);
    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt"))), file);
    QCOMPARE(poolOf(*catalog), pool);

    // An existing, longer file that another program wrote since is replaced whole, once the
    // user agrees.
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), QByteArray(4096, 'o')));
    SaveApps(*catalog, session, workList, rows, IfChanged::Replace);
    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt"))), file);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("KApps.txt")});
}

void TestCatalogFiles::saveAndReload_data()
{
    QTest::addColumn<Records>("pool");
    QTest::addColumn<Records>("reloaded");

    const Records usual{{IdA, "Calculator"}, {IdB, NameRu}, {IdA, " a;b "}, {IdB, ""}, {IdA, "\t"}};
    QTest::newRow("36-character Ids come back unchanged") << usual << usual;
    QTest::newRow("ten-character Id cut at fixed positions")
        << Records{{"0123456789", "Calculator of the device screen"}}
        << Records{{"0123456789;Calculator of the device ", "creen"}};
    QTest::newRow("short Id and name")
        << Records{{"0123456789", "Calc"}} << Records{{"0123456789;Calc", ""}};
    QTest::newRow("empty row comes back as a lone ;") << Records{{"", ""}} << Records{{";", ""}};
}

void TestCatalogFiles::saveAndReload()
{
    QFETCH(Records, pool);
    QFETCH(Records, reloaded);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    auto saved = emptyCatalog();
    FileSession session;
    fillPool(*saved, pool);
    LineList workList;
    SaveApps(*saved, session, workList, saved->PoolCount);

    auto loaded = emptyCatalog();
    LoadApps(*loaded, session);
    QCOMPARE(poolOf(*loaded), reloaded);
}

void TestCatalogFiles::loadThenSave_data()
{
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("empty line saved as ;")
        << IdA + ";x\r\n\r\n" + IdB + ";y" << IdA + ";x\r\n;\r\n" + IdB + ";y\r\n";
    QTest::newRow("LF breaks become CR LF") << IdA + ";x\n" + IdB + ";y\n"
                                            << IdA + ";x\r\n" + IdB + ";y\r\n";
    QTest::newRow("TAB separator becomes ;") << IdA + "\tx\r\n" << IdA + ";x\r\n";
    QTest::newRow("short line gains ;") << QByteArray("short\r\n") << QByteArray("short;\r\n");
    QTest::newRow("Cyrillic and blanks kept") << IdA + ";  " + NameRu + " ;\r\n"
                                              << IdA + ";  " + NameRu + " ;\r\n";
    QTest::newRow("zero bytes") << QByteArray() << QByteArray();
}

void TestCatalogFiles::loadThenSave()
{
    QFETCH(QByteArray, loaded);
    QFETCH(QByteArray, saved);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), loaded));

    auto catalog = emptyCatalog();
    FileSession session;
    LineList workList;
    LoadApps(*catalog, session);
    SaveApps(*catalog, session, workList, catalog->PoolCount);
    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt"))), saved);
}

void TestCatalogFiles::saveFailingForLackOfSpaceKeepsEarlierFile()
{
    FileSession session;
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const QByteArray earlier = IdA + ";Calculator\r\n" + IdB + ";" + NameRu + "\r\n";
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), earlier));
    const auto catalog = largePool();

    // The child may write files of 16 KB at most: the disk is full after that.
    const QByteArray report = reportFromChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return QByteArray("cannot limit the file size");
        LineList workList;
        return outcomeOf([&] { SaveApps(*catalog, session, workList, catalog->PoolCount); });
    });

    QCOMPARE(report,
             "EWriteError: " + messageBytes(QStringLiteral("Stream write error"), CauseDiskFull));
    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt"))), earlier);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("KApps.txt")});

    // With room on the disk the same save goes through.
    LineList workList;
    SaveApps(*catalog, session, workList, catalog->PoolCount);
    const QByteArray full = readBytes(dir.file(QStringLiteral("KApps.txt")));
    QCOMPARE(full.size(), MaxPoolApps * (36 + 1 + 1000 + 2));
    QCOMPARE(full, savedBytes(poolOf(*catalog)));
}

void TestCatalogFiles::saveRefusedOnDirectory()
{
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("KApps.txt")));
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt/inside.txt")), "inside\r\n"));

    auto catalog = emptyCatalog();
    FileSession session;
    fillPool(*catalog, {{IdA, "Calculator"}});
    LineList workList;
    QCOMPARE(outcomeOf([&] { SaveApps(*catalog, session, workList, 1); }),
             "EFCreateError: " +
                 messageBytes(QStringLiteral("Cannot create file KApps.txt"), CauseNotRegularFile));

    QVERIFY(QFileInfo(dir.file(QStringLiteral("KApps.txt"))).isDir());
    QCOMPARE(entriesOf(dir.file(QStringLiteral("KApps.txt"))),
             QStringList{QStringLiteral("inside.txt")});
    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt/inside.txt"))), QByteArray("inside\r\n"));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("KApps.txt")});
}

void TestCatalogFiles::saveRefusedOnReadOnlyTarget_data()
{
    QTest::addColumn<uint>("directoryOwner");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("refused");

    // The saving user is nobody (or, for a test run by another user than root, that user).
    // In a directory of its own it may create and rename files, so only the target's owner
    // and permission bits can stop the save; a file it may not give a new file is written
    // in place, and keeps its owner. In root's directory it can create nothing, not even
    // the copy of the earlier text that a save in place needs, so the save is refused.
    QTest::newRow("root's file, writable by root only") << uint(Nobody) << uint(0) << 0644u << true;
    QTest::newRow("root's read-only file") << uint(Nobody) << uint(0) << 0444u << true;
    QTest::newRow("own read-only file") << uint(Nobody) << uint(Nobody) << 0444u << true;
    QTest::newRow("own writable file") << uint(Nobody) << uint(Nobody) << 0644u << false;
    QTest::newRow("root's file, writable by all") << uint(Nobody) << uint(0) << 0666u << false;
    QTest::newRow("root's directory, root's file") << uint(0) << uint(0) << 0644u << true;
    QTest::newRow("root's directory, own writable file")
        << uint(0) << uint(Nobody) << 0644u << true;
    QTest::newRow("root's directory, root's file writable by all")
        << uint(0) << uint(0) << 0666u << true;
}

void TestCatalogFiles::saveRefusedOnReadOnlyTarget()
{
    QFETCH(uint, directoryOwner);
    QFETCH(uint, owner);
    QFETCH(uint, mode);
    QFETCH(bool, refused);

    // Another user than root saves its own files as itself.
    const bool root = ::geteuid() == 0;
    if (!root && (directoryOwner != Nobody || owner != Nobody))
        QSKIP("the file or its folder is another user's: giving it to one needs root");
    const uint saver = root ? uint(Nobody) : uint(::geteuid());
    const uint fileOwner = owner == Nobody ? saver : owner;

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(".", 0755), 0);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    if (root)
        QCOMPARE(::chown("shared", directoryOwner, directoryOwner), 0);
    const QString target = dir.file(QStringLiteral("shared/KApps.txt"));
    const QByteArray earlier = IdA + ";Calculator\r\n";
    QVERIFY(writeBytes(target, earlier));
    if (root)
        QCOMPARE(::chown("shared/KApps.txt", owner, owner), 0);
    QCOMPARE(::chmod("shared/KApps.txt", mode), 0);

    auto catalog = emptyCatalog();
    FileSession session;
    fillPool(*catalog, {{IdB, NameRu}});
    const QByteArray report = reportFromChild([&] {
        if (::chdir("shared") != 0 || (root && !dropToNobody()))
            return QByteArray("cannot become nobody");
        LineList workList;
        return outcomeOf([&] { SaveApps(*catalog, session, workList, 1); });
    });

    QCOMPARE(report, refused ? "EFCreateError: " +
                                   messageBytes(QStringLiteral("Cannot create file KApps.txt"),
                                                CauseNoPermission)
                             : QByteArray("no error"));
    QCOMPARE(readBytes(target), refused ? earlier : IdB + ";" + NameRu + "\r\n");
    // Saved or not, the file keeps its owner and permission bits.
    struct stat info
    {};
    QCOMPARE(::stat("shared/KApps.txt", &info), 0);
    QCOMPARE(uint(info.st_uid), fileOwner);
    QCOMPARE(uint(info.st_mode & 07777), mode);
    QCOMPARE(entriesOf(dir.file(QStringLiteral("shared"))),
             QStringList{QStringLiteral("KApps.txt")});
}

void TestCatalogFiles::saveInFolderUserMayNotRead()
{
    // A folder that its owner may write and enter but not list is still a place to save.
    // The owner is nobody, or, for a test run by another user than root, that user.
    const bool root = ::geteuid() == 0;
    const uint saver = root ? uint(Nobody) : uint(::geteuid());

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(".", 0755), 0);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    const QString target = dir.file(QStringLiteral("shared/KApps.txt"));
    QVERIFY(writeBytes(target, IdA + ";Calculator\r\n"));
    QCOMPARE(::chmod("shared/KApps.txt", 0640), 0);
    if (root) {
        QCOMPARE(::chown("shared/KApps.txt", Nobody, Nobody), 0);
        QCOMPARE(::chown("shared", Nobody, Nobody), 0);
    }
    QCOMPARE(::chmod("shared", 0300), 0);

    auto catalog = emptyCatalog();
    FileSession session;
    fillPool(*catalog, {{IdB, NameRu}});
    const QByteArray report = reportFromChild([&] {
        if (::chdir("shared") != 0 || (root && !dropToNobody()))
            return QByteArray("cannot become nobody");
        LineList workList;
        return outcomeOf([&] { SaveApps(*catalog, session, workList, 1); });
    });

    if (!root)
        QCOMPARE(::chmod("shared", 0700), 0); // to look inside
    QCOMPARE(report, QByteArray("no error"));
    QCOMPARE(readBytes(target), IdB + ";" + NameRu + "\r\n");
    struct stat info
    {};
    QCOMPARE(::stat("shared/KApps.txt", &info), 0);
    QCOMPARE(uint(info.st_mode & 07777), 0640u);
    QCOMPARE(uint(info.st_uid), saver);
    QCOMPARE(entriesOf(dir.file(QStringLiteral("shared"))),
             QStringList{QStringLiteral("KApps.txt")});
}

void TestCatalogFiles::saveThroughSymbolicLink_data()
{
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<bool>("targetExists");
    // What each directory holds afterwards: no temporary file stays behind.
    QTest::addColumn<QStringList>("workingEntries");
    QTest::addColumn<QStringList>("dataEntries");

    const QString link = QStringLiteral("KApps.txt");
    const QString data = QStringLiteral("data");
    const QString real = QStringLiteral("real.txt");

    QTest::newRow("link to a file beside it")
        << real << true << QStringList{link, data, real} << QStringList{};
    QTest::newRow("link into another directory")
        << QStringLiteral("data/real.txt") << true << QStringList{link, data} << QStringList{real};
    QTest::newRow("link to a file not yet there")
        << QStringLiteral("data/real.txt") << false << QStringList{link, data} << QStringList{real};
}

void TestCatalogFiles::saveThroughSymbolicLink()
{
    QFETCH(QString, linkTarget);
    QFETCH(bool, targetExists);
    QFETCH(QStringList, workingEntries);
    QFETCH(QStringList, dataEntries);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
    if (targetExists)
        QVERIFY(writeBytes(dir.file(linkTarget), "earlier\r\n"));
    QCOMPARE(::symlink(QFile::encodeName(linkTarget).constData(), "KApps.txt"), 0);

    auto catalog = emptyCatalog();
    FileSession session;
    fillPool(*catalog, {{IdA, "Calculator"}, {IdB, NameRu}});
    LineList workList;
    SaveApps(*catalog, session, workList, 2);

    // The link is still a link, to the same name, and the file it names holds the pool.
    QVERIFY(QFileInfo(dir.file(QStringLiteral("KApps.txt"))).isSymLink());
    char pointsTo[256] = {};
    QVERIFY(::readlink("KApps.txt", pointsTo, sizeof pointsTo - 1) > 0);
    QCOMPARE(QFile::decodeName(pointsTo), linkTarget);
    QCOMPARE(readBytes(dir.file(linkTarget)), savedBytes({{IdA, "Calculator"}, {IdB, NameRu}}));
    QCOMPARE(entriesOf(dir.path()), workingEntries);
    QCOMPARE(entriesOf(dir.file(QStringLiteral("data"))), dataEntries);
}

void TestCatalogFiles::saveFollowsEveryLink_data()
{
    // Links as "name -> target", made in this order in a working directory that holds the
    // folders data/ and data/sub/; "<home>" stands for the working directory. Then the file
    // that the save writes, which holds "earlier" before.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("real");

    QTest::newRow("link to a link") << QStringList{QStringLiteral("KApps.txt -> one.txt"),
                                                   QStringLiteral("one.txt -> real.txt")}
                                    << QStringLiteral("real.txt");
    QTest::newRow("a link's target is read from the link's own folder")
        << QStringList{QStringLiteral("KApps.txt -> data/link"),
                       QStringLiteral("data/link -> real.txt")}
        << QStringLiteral("data/real.txt");
    QTest::newRow("absolute link")
        << QStringList{QStringLiteral("KApps.txt -> <home>/data/real.txt")}
        << QStringLiteral("data/real.txt");
    QTest::newRow("link through a linked folder")
        << QStringList{QStringLiteral("KApps.txt -> folder/real.txt"),
                       QStringLiteral("folder -> data/sub")}
        << QStringLiteral("data/sub/real.txt");
    QTest::newRow(".. after a linked folder goes up from where the folder is")
        << QStringList{QStringLiteral("KApps.txt -> folder/../real.txt"),
                       QStringLiteral("folder -> data/sub")}
        << QStringLiteral("data/real.txt");
}

void TestCatalogFiles::saveFollowsEveryLink()
{
    QFETCH(QStringList, links);
    QFETCH(QString, real);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data/sub")));
    QVERIFY(writeBytes(dir.file(real), "earlier\r\n"));
    QStringList made;
    for (const QString &link : links) {
        const QStringList parts = link.split(QStringLiteral(" -> "));
        QCOMPARE(parts.size(), 2);
        QString target = parts[1];
        target.replace(QStringLiteral("<home>"), dir.path());
        QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(parts[0]).constData()),
                 0);
        made << parts[0] + QStringLiteral(" -> ") + target;
    }
    QStringList before;
    QDirIterator all(dir.path(),
                     QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
    while (all.hasNext())
        before << all.next();
    // In name order: a folder lists its entries in whatever order its file system keeps
    // (ext4 by a hash of the name, tmpfs by when the name was made), and a save that made and
    // removed names may change it.
    before.sort();

    auto catalog = emptyCatalog();
    FileSession session;
    fillPool(*catalog, {{IdA, "Calculator"}});
    LineList workList;
    SaveApps(*catalog, session, workList, 1);

    // The file at the end of the links holds the pool; every link is still the same link,
    // and nothing else has come or gone.
    QCOMPARE(readBytes(dir.file(real)), IdA + ";Calculator\r\n");
    QVERIFY(QFileInfo(dir.file(real)).isFile());
    QVERIFY(!QFileInfo(dir.file(real)).isSymLink());
    for (const QString &link : made) {
        const QStringList parts = link.split(QStringLiteral(" -> "));
        QCOMPARE(QFileInfo(dir.file(parts[0])).symLinkTarget(),
                 QFileInfo(QDir(QFileInfo(dir.file(parts[0])).path()).filePath(parts[1]))
                     .absoluteFilePath());
    }
    QStringList after;
    QDirIterator again(dir.path(),
                       QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (again.hasNext())
        after << again.next();
    after.sort();
    QCOMPARE(after, before);
}

void TestCatalogFiles::saveKeepsOtherHardLinks()
{
    // A save changes the file's bytes and nothing else: its other names read the new text,
    // and stay names of the same file.
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), "earlier\r\n"));
    QCOMPARE(::link("KApps.txt", "copy.txt"), 0);

    auto catalog = emptyCatalog();
    FileSession session;
    fillPool(*catalog, {{IdA, "Calculator"}});
    LineList workList;
    SaveApps(*catalog, session, workList, 1);

    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt"))), IdA + ";Calculator\r\n");
    QCOMPARE(readBytes(dir.file(QStringLiteral("copy.txt"))), IdA + ";Calculator\r\n");
    struct stat saved
    {
    }, other{};
    QCOMPARE(::stat("KApps.txt", &saved), 0);
    QCOMPARE(::stat("copy.txt", &other), 0);
    QCOMPARE(saved.st_ino, other.st_ino);
    QCOMPARE(saved.st_nlink, nlink_t(2));
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{QStringLiteral("KApps.txt"), QStringLiteral("copy.txt")}));
}

void TestCatalogFiles::savedFilePermissions_data()
{
    QTest::addColumn<uint>("mask");
    QTest::addColumn<int>("earlierMode"); // -1: no earlier file
    QTest::addColumn<uint>("mode");

    QTest::newRow("new file, umask 022") << 022u << -1 << 0644u;
    QTest::newRow("new file, umask 002") << 002u << -1 << 0664u;
    QTest::newRow("new file, umask 077") << 077u << -1 << 0600u;
    QTest::newRow("earlier 0640 file stays 0640") << 022u << 0640 << 0640u;
    QTest::newRow("earlier 0600 file stays 0600") << 022u << 0600 << 0600u;
    QTest::newRow("earlier 0666 file stays 0666") << 022u << 0666 << 0666u;
}

void TestCatalogFiles::savedFilePermissions()
{
    QFETCH(uint, mask);
    QFETCH(int, earlierMode);
    QFETCH(uint, mode);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    if (earlierMode >= 0) {
        QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), "earlier\r\n"));
        QCOMPARE(::chmod("KApps.txt", mode_t(earlierMode)), 0);
    }

    auto catalog = emptyCatalog();
    FileSession session;
    fillPool(*catalog, {{IdA, "Calculator"}});
    {
        const UmaskGuard guard(mask);
        LineList workList;
        SaveApps(*catalog, session, workList, 1);
    }

    QCOMPARE(readBytes(dir.file(QStringLiteral("KApps.txt"))), IdA + ";Calculator\r\n");
    struct stat info
    {};
    QCOMPARE(::stat("KApps.txt", &info), 0);
    QCOMPARE(uint(info.st_mode & 07777), mode);
}

QTEST_GUILESS_MAIN(TestCatalogFiles)
#include "tst_catalogfiles.moc"
