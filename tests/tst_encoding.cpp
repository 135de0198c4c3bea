// A catalog written in UTF-8 by another editor loads as before, and the window says once
// which file looks like UTF-8 and that the program reads and writes Windows-1251.

#include "SampleCatalog.h"
#include "WindowScene.h"

#include "text/Utf8Guess.h"

#include <QtTest>

namespace {

// The sample catalogs as an editor that writes UTF-8 saves them.
QByteArray inUtf8(const QByteArray &cp1251)
{
    // The Windows-1251 bytes are rewritten one by one, so the result grows by a byte for each byte
    // from 0x80 up. For example, 0xE1 becomes U+0431 (0x0430 + 0xE1 − 0xE0), two bytes in UTF-8.
    QByteArray utf8;
    for (const char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 mean the same in both encodings and are copied as they are.
        if (byte < 0x80)
            utf8 += c;
        else
            utf8 += QString(QChar(byte >= 0xE0   ? 0x0430 + byte - 0xE0
                                  : byte >= 0xC0 ? 0x0410 + byte - 0xC0
                                                 : 0x0401))
                        .toUtf8();
    }
    return utf8;
}

// The UTF-8 byte order mark, put in front of some texts to check that a marked file is recognised
// even when all that follows is ASCII.
const QByteArray Bom = "\xEF\xBB\xBF";

// Builds the text the start-up box is expected to show. `several` picks the plural first sentence,
// which is used when the names of both files are joined into `files`.
QString notice(const QString &files, bool several = false)
{
    return (several ? QStringLiteral("Файлы %1 похожи на текст в UTF-8.")
                    : QStringLiteral("Файл %1 похож на текст в UTF-8."))
               .arg(files) +
           QStringLiteral("\nZarimbo читает и пишет Windows-1251: русские буквы из такого файла "
                          "показаны неверно, и «< Сохранить» запишет список в Windows-1251. "
                          "Пересохраните файл в Windows-1251 в редакторе, если он должен "
                          "читаться правильно.");
}

} // namespace

// Tests the detector on bare bytes first, then the notice that a window built over the same kinds
// of bytes shows when it starts.
class EncodingTest : public QObject
{
    Q_OBJECT

private slots:
    void guess_data();
    void guess();
    void noticeAtStart_data();
    void noticeAtStart();
};

void EncodingTest::guess_data()
{
    QTest::addColumn<QByteArray>("text");
    // With `cutShort` set, the text is only the head of a longer file, so a letter cut off at its
    // end is no proof against UTF-8. The two "cut inside a letter" rows differ only in this flag
    // and get opposite results.
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("the sample pool") << SampleApps << false << false;
    QTest::newRow("the sample pool in UTF-8") << inUtf8(SampleApps) << false << true;
    QTest::newRow("the sample groups in UTF-8") << inUtf8(SampleGroups) << false << true;
    QTest::newRow("a BOM, then ASCII") << Bom + "00000000-0000-4000-8000-000000000001;Calc\r\n"
                                       << false << true;
    QTest::newRow("ASCII only") << QByteArray("00000000-0000-4000-8000-000000000001;Calc\r\n")
                                << false << false;
    QTest::newRow("a Latin name in UTF-8") << QByteArray("x;Caf\xC3\xA9\r\n") << false << true;
    // Ш and и are Р, Ё, Р, ё in Windows-1251: letters, but no word.
    QTest::newRow("Шифр in UTF-8")
        << QByteArray("x;\xD0\xA8\xD0\xB8\xD1\x84\xD1\x80\r\n") << false << true;
    QTest::newRow("Windows-1251 with ё")
        << QByteArray("x;\xC2\xF1\xB8 \xE5\xF9\xB8\r\n") << false << false;
    // Valid UTF-8 by chance (С then ё: U+0478 and so on), but a Russian word in Windows-1251.
    QTest::newRow("Windows-1251 that is valid UTF-8 and makes a word")
        << QByteArray("x;\xD1\xB8\xD1\xB8\xCF\xA8\r\n") << false << false;
    QTest::newRow("UTF-8 cut inside a letter, at the end of a head")
        << inUtf8(SampleApps) + "x;\xD0" << true << true;
    QTest::newRow("UTF-8 cut inside a letter, a whole file")
        << inUtf8(SampleApps) + "x;\xD0" << false << false;
    // 0xC0 0xAF encodes '/' in two bytes where one would do, and UTF-8 forbids such overlong
    // forms, so the row must not count as UTF-8.
    QTest::newRow("an overlong slash") << QByteArray("x;\xC0\xAF\r\n") << false << false;
    // Empty text never counts as UTF-8.
    QTest::newRow("empty") << QByteArray() << false << false;
}

void EncodingTest::guess()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, cutShort);
    QFETCH(bool, utf8);

    QCOMPARE(LooksLikeUtf8(std::string_view(text.constData(), size_t(text.size())), cutShort),
             utf8);
}

void EncodingTest::noticeAtStart_data()
{
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QByteArray>("apps");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("both in Windows-1251") << SampleGroups << SampleApps << QStringList();
    QTest::newRow("the pool in UTF-8 with a BOM")
        << SampleGroups << Bom + inUtf8(SampleApps)
        << QStringList{notice(QStringLiteral("KApps.txt"))};
    QTest::newRow("the groups in UTF-8, no BOM")
        << inUtf8(SampleGroups) << SampleApps << QStringList{notice(QStringLiteral("KGroups.txt"))};
    QTest::newRow("both in UTF-8")
        << inUtf8(SampleGroups) << Bom + inUtf8(SampleApps)
        << QStringList{notice(QStringLiteral("KGroups.txt и KApps.txt"), true)};
}

void EncodingTest::noticeAtStart()
{
    QFETCH(QByteArray, groups);
    QFETCH(QByteArray, apps);
    QFETCH(QStringList, boxes);

    // The pool's bytes come first and the groups' second.
    WindowScene s(apps, groups);
    QVERIFY(s.window);
    QStringList seen;
    // Each start-up box must be an information box with the program's caption, and their texts
    // must match the expected notices in order.
    for (const SeenBox &box : s.window->startBoxes) {
        seen << box.text;
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.caption, QStringLiteral("Zarimbo"));
    }
    QCOMPARE(seen, boxes);
    // Loaded as before: every record, byte for byte.
    QCOMPARE(s.catalog->PoolCount, 5);
    QCOMPARE(s.catalog->GrpCount, 3);
    // The loader does not strip a BOM: a marked pool keeps those three bytes at the start of its
    // first record's Id, and an unmarked one starts with "1c2".
    QCOMPARE(QByteArray::fromStdString(s.catalog->AppPool[0].Id).left(3),
             apps.startsWith(Bom) ? Bom : QByteArray("1c2"));
    // Once: showing the window, and a save, say nothing more.
    s.form->show();
    QVERIFY(QTest::qWaitForWindowActive(s.form));
    press(s.form->SaveList);
    // The closer's box count must still equal the number of notices expected at start, so neither
    // showing the window nor saving adds a box.
    QCOMPARE(s.window->closer.boxes.size(), boxes.size());
}

QTEST_MAIN(EncodingTest)
#include "tst_encoding.moc"
