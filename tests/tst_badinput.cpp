// Unusual but possible files: lines of megabytes, files of nothing but NUL or CR bytes, a
// registry of nothing but headers. Each is read by the same rules as any other file.
#include "ChildProcess.h"
#include "Messages.h"
#include "TestSupport.h"

#include "catalog/Catalog.h"
#include "files/CatalogFiles.h"
#include "files/Registry.h"

#include <QtTest>

#include <memory>

namespace {

const QByteArray Id = "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f";
// Three mebibytes, 3145728 bytes; longText stops at the first whole pass of its byte loop at or
// past this size.
const int Megabytes = 3 << 20;

// Several megabytes of every byte that may stand in a line.
QByteArray longText()
{
    // Each pass appends the 253 bytes 1 to 255 less CR and LF, so the text holds no NUL and no
    // line break: 12434 passes make 3145802 bytes.
    QByteArray text;
    text.reserve(Megabytes);
    while (text.size() < Megabytes)
        for (int b = 1; b < 256; ++b)
            if (b != '\r' && b != '\n')
                text.append(char(b));
    return text;
}

} // namespace

// Loads the pool file and the registry from hand-made bytes in a fresh working directory and
// compares what the catalog holds, the error raised and, for the pool, what a save writes back.
class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void catalogFile_data();
    void catalogFile();
    void registry_data();
    void registry();
};

void TestBadInput::catalogFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<QByteArray>("lastName");
    // What the save writes after the pool's rows: the records the pool did not load.
    QTest::addColumn<QByteArray>("rest");

    const QByteArray name = longText();
    // The line "next" holds no separator, and the row expects it as a second record with an empty
    // name.
    QTest::newRow("a line of megabytes")
        << Id + ";" + name + "\r\nnext" << 2 << QByteArray() << QByteArray("") << QByteArray();
    QTest::newRow("a name of megabytes, last")
        << "x\r\n" + Id + ";" + name << 2 << QByteArray() << name << QByteArray();
    QTest::newRow("only NUL bytes")
        << QByteArray(1 << 20, '\0') << 0 << QByteArray() << QByteArray() << QByteArray();
    // Every CR counts as a line, so the 5000 bytes overrun the pool: it stops at 200 records with
    // a CapacityError, and the save writes the 4800 CR bytes it never loaded after the pool's
    // rows.
    QTest::newRow("only CR bytes") << QByteArray(5000, '\r') << 200 << QByteArray("CapacityError")
                                   << QByteArray("") << QByteArray(4800, '\r');
    // Each LF ends one empty record: 150 of them, none over capacity.
    QTest::newRow("only LF bytes")
        << QByteArray(150, '\n') << 150 << QByteArray() << QByteArray("") << QByteArray();
}

// The pool file, loaded and saved back: every line is a record, however long or empty.
void TestBadInput::catalogFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    QFETCH(QByteArray, failure);
    QFETCH(QByteArray, lastName);
    QFETCH(QByteArray, rest);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), file));
    auto catalog = std::make_unique<Catalog>();
    FileSession session;
    LineList workList;
    // The failure is matched by its start only, as the message may go on; on a mismatch the first
    // 200 bytes of it are shown.
    const QByteArray outcome = outcomeOf([&] { LoadApps(*catalog, session); });
    QVERIFY2(outcome.startsWith(failure.isEmpty() ? QByteArray("no error") : failure),
             outcome.left(200).constData());
    QCOMPARE(catalog->PoolCount, count);
    if (count > 0)
        QCOMPARE(QByteArray::fromStdString(catalog->AppPool[count - 1].Name), lastName);

    SaveApps(*catalog, session, workList, catalog->PoolCount);
    const QByteArray saved = readBytes(dir.file(QStringLiteral("KApps.txt")));
    // Every record the save writes ends in CRLF, and none of the rows' rest holds one, so the
    // count of CRLF pairs is the count of records.
    QCOMPARE(saved.count("\r\n"), count);
    if (count > 0)
        QVERIFY(saved.endsWith(lastName + "\r\n" + rest));
}

void TestBadInput::registry_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<QByteArrayList>("entries");

    const QByteArray name = longText();
    QTest::newRow("a name line of megabytes")
        << "[" + Id + "]\r\nName = " + name + "\r\n"
        << QByteArray("no error") << QByteArrayList{Id + "|" + name};
    QTest::newRow("a header of megabytes") << "[" + Id + name + "]\nName = x\n"
                                           << QByteArray("no error") << QByteArrayList{Id + "|x"};
    QTest::newRow("a skipped line of megabytes")
        << "X" + name + "\r\n[" + Id + "]\r\n" + "Y" + name + "\r\nName = x\r\n"
        << QByteArray("no error") << QByteArrayList{Id + "|x"};
    QTest::newRow("only NUL bytes")
        << QByteArray(1 << 20, '\0') << QByteArray("no error") << QByteArrayList{};
    QTest::newRow("only CR bytes")
        << QByteArray(100000, '\r') << QByteArray("no error") << QByteArrayList{};
    // Five thousand headers "[0]" to "[4999]", each on its own CRLF line, and no name line
    // anywhere.
    QByteArray headers;
    for (int i = 0; i < 5000; ++i)
        headers += "[" + QByteArray::number(i) + "]\r\n";
    // The first header has no name line: every other line is a header passed over.
    QTest::newRow("only headers") << headers
                                  << "EStringListError: " +
                                         QByteArray::fromStdString(cp1251Of(listIndexError(
                                             5000, QStringLiteral("CardRegistry"), 1)))
                                  << QByteArrayList{};
}

void TestBadInput::registry()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, failure);
    QFETCH(QByteArrayList, entries);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("CardRegistry")), file));
    auto catalog = std::make_unique<Catalog>();
    // Unlike the pool, the registry's outcome is compared whole, "no error" included.
    QCOMPARE(outcomeOf([&] { ImportRegistry(*catalog, "CardRegistry"); }), failure);
    QByteArrayList imported;
    // Each imported record is set down as "Id|Name", the form the rows' entries use.
    for (int32_t i = 0; i < catalog->PoolCount; ++i)
        imported << QByteArray::fromStdString(catalog->AppPool[i].Id + "|" +
                                              catalog->AppPool[i].Name);
    QCOMPARE(imported, entries);
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
