// Line lists: how bytes on disk become lines and lines become bytes, the text helpers that
// cut records into fields, the error kinds with their messages, and the Windows-1251 codec.
#include "files/LineList.h"
#include "files/LineReader.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include "ChildProcess.h"
#include "Messages.h"
#include "TestSupport.h"
#include "Users.h"

#include <QElapsedTimer>
#include <QSet>
#include <QtTest>

#include <fcntl.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <optional>
#include <typeinfo>

using Lines = QList<QByteArray>;
using Operation = std::function<void()>;
// Registers std::function<void()> with Qt's meta-type system so that errorKinds_data can keep an
// operation to run in a QTest data column, next to the kind and message it should raise.
Q_DECLARE_METATYPE(Operation)

namespace {

// Reads the list through its public calls only, by index from 0 to Count() - 1, so that a whole
// list can be compared with the expected lines in one QCOMPARE.
Lines linesOf(const LineList &list)
{
    Lines lines;
    for (int32_t i = 0; i < list.Count(); ++i)
        lines << bytesOf(list.Get(i));
    return lines;
}

// Builds a list by calling Add once for each line, in order. QByteArray::toStdString copies by
// size, so a line that holds a NUL, such as "g\0h", keeps all three bytes.
LineList listOf(const Lines &lines)
{
    LineList list;
    for (const QByteArray &line : lines)
        list.Add(line.toStdString());
    return list;
}

// How a caller takes each line from a reader: whole, as its first bytes and then the rest,
// or as its first bytes only, passing over the rest.
enum class Taking { Whole, HeadThenRest, HeadOnly };

// Every line a reader gives, taken as `taking` says; a head is at most `most` bytes. With
// askAtEnd, whether another line follows is asked after each head, before the rest.
Lines readAll(LineReader &reader, Taking taking, size_t most, bool askAtEnd)
{
    Lines lines;
    Text head;
    Text rest;
    bool atEnd = false;
    // The bound `most` is passed only for heads. A Whole read asks for LineReader::WholeLine, so
    // the same loop serves all three ways of taking lines.
    while (reader.ReadLine(head, taking == Taking::Whole ? LineReader::WholeLine : most)) {
        // atEnd still holds what AtEnd said after the previous head. If AtEnd claimed the end and
        // yet another line came, a marker line is added, so the comparison fails and shows where
        // it happened.
        if (atEnd)
            lines << "<a line after AtEnd>";
        // AtEnd is asked after the head and before the rest. This means the reader must answer
        // correctly while it stands in the middle of a line whose rest has not been read yet.
        if (askAtEnd)
            atEnd = reader.AtEnd();
        // With HeadOnly the rest is never asked for. The next ReadLine must then pass over it by
        // itself, or the tail of one line would come back as a line of its own.
        if (taking == Taking::HeadThenRest)
            reader.ReadRest(rest);
        lines << bytesOf(head) + bytesOf(rest);
        // Cleared on each pass, so that the rest of one line is never glued onto the head of the
        // next one when that line is taken whole or as a head only.
        rest.clear();
    }
    // Checked only when lines were read, since AtEnd is never asked on an empty file. Once the
    // last line has been taken, AtEnd must already have said true.
    if (askAtEnd && !lines.isEmpty() && !atEnd)
        lines << "<no AtEnd before the end>";
    // After the last line, a further ReadLine must fail and leave head empty, and AtEnd must be
    // true. A breach of any of these adds a marker line instead of stopping the test.
    if (reader.ReadLine(head) || !head.empty() || !reader.AtEnd())
        lines << "<a line after the end>";
    return lines;
}

// The lines a reader should give when taken as `taking` says.
Lines expectedTaking(const Lines &lines, Taking taking, size_t most)
{
    // Whole and HeadThenRest both give each line in full. HeadOnly cuts each line to `most` bytes:
    // with most 2, "ABCD" becomes "AB", and with most 0 every line is still there but empty.
    if (taking != Taking::HeadOnly)
        return lines;
    Lines heads;
    for (const QByteArray &line : lines)
        heads << line.left(qsizetype(most));
    return heads;
}

// Reads file.txt in pieces of every size given, and the same bytes in memory, taking the
// lines in every way; a mismatch is reported with how the lines were read.
void checkReader(const QByteArray &file, const Lines &lines, const QList<size_t> &pieceSizes)
{
    // Three ways of taking lines, times four head bounds, times every piece size, times asking
    // AtEnd or not. Each combination uses a fresh reader, so no state carries from one run to the
    // next.
    for (const Taking taking : {Taking::Whole, Taking::HeadThenRest, Taking::HeadOnly}) {
        for (const size_t most : {size_t(0), size_t(1), size_t(2), size_t(5)}) {
            const Lines expected = expectedTaking(lines, taking, most);
            // The taking is printed as its enum value: 0 for Whole, 1 for HeadThenRest and 2 for
            // HeadOnly.
            const QByteArray how = " (taking " + QByteArray::number(int(taking)) + ", most " +
                                   QByteArray::number(qulonglong(most)) + ")";
            for (const size_t pieceSize : pieceSizes) {
                for (const bool askAtEnd : {false, true}) {
                    // Opened by its relative name, so it is the file the test wrote through dir.
                    // The piece size sets how many bytes the reader takes from the file at a time.
                    LineReader reader("file.txt", pieceSize);
                    const Lines got = readAll(reader, taking, most, askAtEnd);
                    QVERIFY2(got == expected,
                             "pieces of " + QByteArray::number(qulonglong(pieceSize)) + how +
                                 (askAtEnd ? " asking AtEnd" : "") + ": " + got.join('|'));
                }
            }
            // The same bytes read from memory must give the same lines as the file read in pieces.
            // Here AtEnd is always asked.
            LineReader inMemory =
                LineReader::OfBytes(std::string_view(file.constData(), size_t(file.size())));
            const Lines got = readAll(inMemory, taking, most, true);
            QVERIFY2(got == expected, "in memory" + how + ": " + got.join('|'));
            // Whole passes WholeLine whatever `most` is, so running the three other bounds would
            // only repeat the first run.
            if (taking == Taking::Whole)
                break; // most does not matter
        }
    }
}

// What a reader gives when it is asked again and again to skip to the next line that
// starts with `first` and then reads that line; with thenNext it also reads the line after
// each, whatever it holds. Ends with the number of lines the reader then counts.
Lines skipAll(LineReader &reader, char first, bool thenNext)
{
    Lines lines;
    Text line;
    // Each skip that succeeds must leave the reader at the start of a matching line. If the
    // ReadLine right after it fails, the result ends at once with a marker.
    while (reader.SkipToLineStartingWith(first)) {
        if (!reader.ReadLine(line))
            return lines << "<no line after a skip>";
        lines << bytesOf(line);
        // The extra line is read whatever its first byte is. The next skip therefore starts after
        // it: with the lines "[A", "[B" and skipping to '[', the result is "[A" then "+[B", and
        // "[B" is not found again.
        if (thenNext && reader.ReadLine(line))
            lines << "+" + bytesOf(line);
    }
    // Once no skip succeeds, nothing may be left to read and AtEnd must say so.
    if (reader.ReadLine(line) || !reader.AtEnd())
        lines << "<a line after the last skip>";
    // Counting is done after all the skipping. It must still give every line of the file, not only
    // the lines that were left.
    return lines << "count " + QByteArray::number(qlonglong(reader.CountLines()));
}

// Mirrors skipAll on the expected lines. With thenNext, ++i uses up the following line, so that
// line is not tested as a skip target. For example, "[A", "[B", "C" with '[' and thenNext gives
// "[A", "+[B", "count 3".
Lines expectedSkipping(const Lines &lines, char first, bool thenNext)
{
    Lines expected;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(first))
            continue;
        expected << lines[i];
        if (thenNext && ++i < lines.size())
            expected << "+" + lines[i];
    }
    return expected << "count " + QByteArray::number(lines.size());
}

// Skips through file.txt, read in pieces of every size given and in memory, to the lines
// that start with each byte that starts a line of it, and with "[" and "Z".
void checkSkipping(const QByteArray &file, const Lines &lines, const QList<size_t> &pieceSizes)
{
    // "[" and "Z" are always tried. "Z" starts no line in these cases, so skipping to it must run
    // to the end and find nothing.
    QByteArray firsts = "[Z";
    // Each distinct first byte is added once. Empty lines have no first byte and add nothing.
    for (const QByteArray &line : lines)
        if (!line.isEmpty() && !firsts.contains(line[0]))
            firsts += line[0];
    for (const char first : firsts) {
        for (const bool thenNext : {false, true}) {
            const Lines expected = expectedSkipping(lines, first, thenNext);
            const QByteArray how = QByteArray(" to ") + first + (thenNext ? " then next" : "");
            for (const size_t pieceSize : pieceSizes) {
                LineReader reader("file.txt", pieceSize);
                const Lines got = skipAll(reader, first, thenNext);
                // The joined result is cut to 300 bytes, because lines that fall on a buffer
                // boundary can be a megabyte long and would flood the failure message.
                QVERIFY2(got == expected, "pieces of " + QByteArray::number(qulonglong(pieceSize)) +
                                              how + ": " + got.join('|').left(300));
            }
            LineReader inMemory =
                LineReader::OfBytes(std::string_view(file.constData(), size_t(file.size())));
            const Lines got = skipAll(inMemory, first, thenNext);
            QVERIFY2(got == expected, "in memory" + how + ": " + got.join('|').left(300));
        }
    }
}

} // namespace

// A QtTest suite: each slot ending in _data fills the rows that QtTest runs through the slot of
// the same name without that suffix.
class TestLineList : public QObject
{
    Q_OBJECT

private slots:
    void loadSplitsLines_data();
    void loadSplitsLines();
    void loadReplacesEarlierLines();
    void loadAcrossReadBoundaries_data();
    void loadAcrossReadBoundaries();
    void readInPieces_data();
    void readInPieces();
    void readAcrossPieces_data();
    void readAcrossPieces();
    void countAfterReadingPartOfTheFile();
    void readFileChangedWhileRead_data();
    void readFileChangedWhileRead();
    void loadKeepsVeryLongLine();
    void loadIsLinear_data();
    void loadIsLinear();
    void loadRefuses_data();
    void loadRefuses();
    void saveWritesCrLf_data();
    void saveWritesCrLf();
    void loadThenSave_data();
    void loadThenSave();
    void addKeepsOrderDuplicatesAndEmptyLines();
    void getOutOfBounds_data();
    void getOutOfBounds();
    void subText_data();
    void subText();
    void charAt_data();
    void charAt();
    void errorKinds_data();
    void errorKinds();
    void fromCp1251Maps_data();
    void fromCp1251Maps();
    void fromCp1251CoversUpperHalf();
    void cp1251AgreesWithIconv();
    void toCp1251RoundTrips();
    void toCp1251Replaces_data();
    void toCp1251Replaces();
};

void TestLineList::loadSplitsLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Lines>("lines");

    QTest::newRow("CR LF") << raw("A\r\nB\r\n") << Lines{"A", "B"};
    QTest::newRow("lone LF") << raw("A\nB") << Lines{"A", "B"};
    QTest::newRow("lone CR") << raw("A\rB") << Lines{"A", "B"};
    // An LF followed by a CR is not one break. The LF ends "A", and the CR then ends an empty
    // line.
    QTest::newRow("LF CR is two breaks") << raw("A\n\rB") << Lines{"A", "", "B"};
    // The first CR ends "A". The CR LF that follows is one break, and it ends an empty line.
    QTest::newRow("CR CR LF is two breaks") << raw("A\r\r\nB") << Lines{"A", "", "B"};
    QTest::newRow("final CR LF adds no line") << raw("A\r\n") << Lines{"A"};
    QTest::newRow("CR LF CR LF") << raw("A\r\n\r\n") << Lines{"A", ""};
    QTest::newRow("LF LF in the middle") << raw("A\n\nB") << Lines{"A", "", "B"};
    // Each CR ends a line, so the second CR ends an empty line. No line follows the final break.
    QTest::newRow("CR CR at the end") << raw("A\r\r") << Lines{"A", ""};
    QTest::newRow("only CR LF") << raw("\r\n") << Lines{""};
    QTest::newRow("only LF") << raw("\n") << Lines{""};
    QTest::newRow("only CR") << raw("\r") << Lines{""};
    // An empty file gives no lines at all, not one empty line.
    QTest::newRow("zero bytes") << raw("") << Lines{};
    QTest::newRow("last line without break") << raw("A\r\nB") << Lines{"A", "B"};
    QTest::newRow("mixed breaks") << raw("A\r\nB\nC\rD\r\n") << Lines{"A", "B", "C", "D"};
    // A NUL ends all the data, together with the rest of its own line. "A" is kept, and both "B"
    // and the later "C" are dropped.
    QTest::newRow("NUL ends the data") << raw("A\0B\r\nC") << Lines{"A"};
    QTest::newRow("NUL at a line start") << raw("A\r\n\0B\r\nC") << Lines{"A"};
    // With a NUL as the very first byte, nothing at all is loaded, not even one empty line.
    QTest::newRow("NUL as first byte") << raw("\0A\r\nB\r\n") << Lines{};
    QTest::newRow("NUL right after CR") << raw("A\r\0\nB") << Lines{"A"};
    // The three leading bytes are not stripped. They stay as the first bytes of the first line.
    QTest::newRow("byte-order mark kept") << raw("\xEF\xBB\xBF"
                                                 "A\r\nB")
                                          << Lines{raw("\xEF\xBB\xBF"
                                                       "A"),
                                                   "B"};
    QTest::newRow("Windows-1251 bytes kept")
        << raw("\xCF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE5\r\n\xC0\xFF\xA8\xB8")
        << Lines{raw("\xCF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE5"), raw("\xC0\xFF\xA8\xB8")};
    QTest::newRow("bytes 128 to 255 kept")
        << raw("\x80\x98\xA0\xFF\r\n") << Lines{raw("\x80\x98\xA0\xFF")};
    QTest::newRow("TAB and control bytes kept")
        << raw("a\tb\x01\x1A\x1B\x7F\x0B\x0C\r\n") << Lines{raw("a\tb\x01\x1A\x1B\x7F\x0B\x0C")};
    QTest::newRow("blanks kept") << raw("  A  \r\n \r\n") << Lines{"  A  ", " "};
    QTest::newRow("equal lines kept") << raw("A\r\nA\r\nA") << Lines{"A", "A", "A"};
}

void TestLineList::loadSplitsLines()
{
    QFETCH(QByteArray, file);
    QFETCH(Lines, lines);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("lines.txt")), file));

    LineList list;
    // The file is opened by its relative name, the same file that writeBytes wrote through dir.
    list.LoadFromFile("lines.txt");
    QCOMPARE(linesOf(list), lines);
    QCOMPARE(list.Count(), int32_t(lines.size()));

    // Bytes already in memory split the same way, and replace what the list held.
    LineList fromText = listOf({"earlier"});
    // SetText takes the same byte rules as LoadFromFile, and "earlier" must be gone afterwards.
    fromText.SetText(std::string_view(file.constData(), size_t(file.size())));
    QCOMPARE(linesOf(fromText), lines);
}

void TestLineList::loadReplacesEarlierLines()
{
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("one.txt")), "A\r\n"));
    QVERIFY(writeBytes(dir.file(QStringLiteral("empty.txt")), ""));

    LineList list = listOf({"X", "Y", "Z"});
    list.LoadFromFile("one.txt");
    QCOMPARE(linesOf(list), Lines{"A"});

    // An empty file clears the list. It does not leave the old lines in place.
    list.LoadFromFile("empty.txt");
    QCOMPARE(list.Count(), 0);
}

void TestLineList::loadAcrossReadBoundaries_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Lines>("lines");

    // A file may be read in pieces: a line break, a NUL, or a line start, that falls where
    // one piece ends and the next begins must read as anywhere else. Each case puts the
    // second byte of interest at the given offset, around the usual buffer sizes.
    for (const int size : {4096, 65536, 262144, 1048576}) {
        for (const int shift : {-1, 0, 1}) {
            const int at = size + shift;
            const QByteArray head(at - 1, 'a');
            const QByteArray name = QByteArray::number(at);
            QTest::newRow((name + ": CR | LF").constData()) << head + "\r\nb" << Lines{head, "b"};
            QTest::newRow((name + ": LF | CR").constData())
                << head + "\n\rb" << Lines{head, "", "b"};
            QTest::newRow((name + ": CR | CR LF").constData())
                << head + "\r\r\nb" << Lines{head, "", "b"};
            QTest::newRow((name + ": CR | end").constData()) << head + "\r" << Lines{head};
            // The NUL right after the CR ends the data, so only the line before the CR survives,
            // and "b" is lost.
            QTest::newRow((name + ": CR | NUL").constData())
                << head + raw("\r\0b\r\n") << Lines{head};
            // The extra 'a' sits at offset at-1 and the NUL at offset at. The line keeps that 'a'
            // but nothing after the NUL.
            QTest::newRow((name + ": text | NUL").constData())
                << head + raw("a\0b\r\nc") << Lines{head + "a"};
            QTest::newRow((name + ": LF | NUL").constData()) << head + raw("\n\0b") << Lines{head};
            QTest::newRow((name + ": text | LF").constData())
                << head + "a\nb" << Lines{head + "a", "b"};
            QTest::newRow((name + ": CR | [").constData()) << head + "\r[b" << Lines{head, "[b"};
            QTest::newRow((name + ": LF | [").constData()) << head + "\n[b" << Lines{head, "[b"};
            // A '[' in the middle of a line does not start a line, even when it is the first byte
            // of a new piece.
            QTest::newRow((name + ": text | [").constData()) << head + "a[b" << Lines{head + "a[b"};
            QTest::newRow((name + ": CR | LF [").constData())
                << head + "\r\n[b" << Lines{head, "[b"};
        }
    }
}

void TestLineList::loadAcrossReadBoundaries()
{
    QFETCH(QByteArray, file);
    QFETCH(Lines, lines);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("file.txt")), file));

    LineList list;
    list.LoadFromFile("file.txt");
    // Compared by size first: a failure should not print a megabyte.
    QCOMPARE(list.Count(), int32_t(lines.size()));
    for (int32_t i = 0; i < list.Count(); ++i) {
        QCOMPARE(qsizetype(list.Get(i).size()), lines[i].size());
        QVERIFY2(bytesOf(list.Get(i)) == lines[i], QByteArray::number(i));
    }
    // Skipping is tried only with the default piece size here, because each of these files is at
    // least about 4 KB and reaching a megabyte.
    checkSkipping(file, lines, {LineReader::DefaultPieceSize});
}

// The reader takes a file a piece at a time. Every case of the line rules, and lines that
// start with "[" or hold one elsewhere, read in pieces so small that each line break, NUL
// and line falls across boundaries in every way; taken line by line, and skipping to the
// lines that start with a given byte.
void TestLineList::readInPieces_data()
{
    // Reuses every row of loadSplitsLines_data, which has the same two columns, and then adds rows
    // about lines that start with '['.
    loadSplitsLines_data();
    QTest::newRow("[ as first byte") << raw("[A\r\nB\r\n[C") << Lines{"[A", "B", "[C"};
    QTest::newRow("[ inside lines is no line start")
        << raw("A[\r\nB [\r\nC[D\n[E[") << Lines{"A[", "B [", "C[D", "[E["};
    QTest::newRow("[ after every kind of break")
        << raw("A\r[B\n[C\r\n[D\n\r[E\r\r\n[F") << Lines{"A", "[B", "[C", "[D", "", "[E", "", "[F"};
    QTest::newRow("[ after empty lines")
        << raw("\r\n\r\n[A\n\n[B") << Lines{"", "", "[A", "", "[B"};
    // The NUL ends the data, so the '[' after it starts no line, and "[C" is never reached.
    QTest::newRow("[ after a NUL is no text") << raw("A\r\n\0[B\r\n[C") << Lines{"A"};
    // The '[' before the NUL is kept as a line of its own, "[", and the NUL cuts off the rest.
    QTest::newRow("[ right before a NUL") << raw("A\n[\0\n[B") << Lines{"A", "["};
    QTest::newRow("[ alone on the last line") << raw("A\r\n[") << Lines{"A", "["};
    QTest::newRow("LF first and CR last") << raw("\nA\r") << Lines{"", "A"};
    QTest::newRow("[ lines one after another")
        << raw("[\n[\r[\r\n[[") << Lines{"[", "[", "[", "[["};
}

void TestLineList::readInPieces()
{
    QFETCH(QByteArray, file);
    QFETCH(Lines, lines);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("file.txt")), file));
    // With pieces of 1, 2, 3 and 7 bytes, every line break, NUL and line start falls at some point
    // where one piece ends and the next begins. The default piece size checks the usual case.
    checkReader(file, lines, {1, 2, 3, 7, LineReader::DefaultPieceSize});
    checkSkipping(file, lines, {1, 2, 3, 7, LineReader::DefaultPieceSize});
}

void TestLineList::readAcrossPieces_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Lines>("lines");

    // "|" in a name marks where one piece ends and the next begins.
    QTest::newRow("A CR | LF B") << 2 << raw("A\r\nB") << Lines{"A", "B"};
    QTest::newRow("A CR | CR LF | B") << 2 << raw("A\r\r\nB") << Lines{"A", "", "B"};
    QTest::newRow("A LF | CR B") << 2 << raw("A\n\rB") << Lines{"A", "", "B"};
    QTest::newRow("A CR | end") << 2 << raw("A\r") << Lines{"A"};
    // "ABC\r" fills the first 4-byte piece. The LF comes alone in the second piece, and the data
    // ends right after it.
    QTest::newRow("ABC CR | LF end") << 4 << raw("ABC\r\n") << Lines{"ABC"};
    QTest::newRow("A CR | NUL B") << 2 << raw("A\r\0B") << Lines{"A"};
    QTest::newRow("A CR | LF NUL") << 2 << raw("A\r\n\0") << Lines{"A"};
    QTest::newRow("AB | NUL C") << 2 << raw("AB\0C") << Lines{"AB"};
    QTest::newRow("A LF | NUL B") << 2 << raw("A\n\0B") << Lines{"A"};
    // "AB" fills the first 2-byte piece and "C\0" the second. The line runs on across the boundary
    // and stops at the NUL.
    QTest::newRow("AB | C NUL") << 2 << raw("ABC\0") << Lines{"ABC"};
    QTest::newRow("line of exactly one piece | CR LF")
        << 4 << raw("ABCD\r\nE") << Lines{"ABCD", "E"};
    QTest::newRow("line of exactly one piece, last") << 4 << raw("ABCD") << Lines{"ABCD"};
    QTest::newRow("line of exactly two pieces") << 2 << raw("ABCD\nE") << Lines{"ABCD", "E"};
    QTest::newRow("line across three pieces")
        << 3 << raw("ABCDEFGH\r\nI") << Lines{"ABCDEFGH", "I"};
    QTest::newRow("empty lines one byte a piece")
        << 1 << raw("\r\n\r\n\n\r") << Lines{"", "", "", ""};
    // A 41-byte line read in pieces of 7 bytes spans six pieces before its CR LF.
    QTest::newRow("a record across pieces")
        << 7 << raw("5b3e2c10-8f4a-4d6e-9c21-0a7b3d9e4f01;Name\r\nx")
        << Lines{"5b3e2c10-8f4a-4d6e-9c21-0a7b3d9e4f01;Name", "x"};
}

void TestLineList::readAcrossPieces()
{
    QFETCH(int, pieceSize);
    QFETCH(QByteArray, file);
    QFETCH(Lines, lines);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("file.txt")), file));
    checkReader(file, lines, {size_t(pieceSize)});
}

// Counting goes back to the start: the lines already read and those not yet read count
// alike, whatever piece the reader had come to.
void TestLineList::countAfterReadingPartOfTheFile()
{
    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QByteArray file;
    // The line break depends on i. When i is not a multiple of 3 it is CR LF. Otherwise it is LF
    // for odd i and CR for even i, so i = 0 gets CR, 3 gets LF and 6 gets CR. Every line ends with
    // a break, so the file holds exactly 3000 lines.
    for (int i = 0; i < 3000; ++i)
        file += "line " + QByteArray::number(i) + (i % 3 ? "\r\n" : i % 2 ? "\n" : "\r");
    QVERIFY(writeBytes(dir.file(QStringLiteral("file.txt")), file));

    // The reader is stopped after none, one, half, all but one, and all of the lines.
    for (const int read : {0, 1, 1500, 2999, 3000}) {
        for (const size_t pieceSize : {size_t(7), size_t(4096)}) {
            LineReader reader("file.txt", pieceSize);
            Text line;
            for (int i = 0; i < read; ++i)
                QVERIFY(reader.ReadLine(line, 2));
            QCOMPARE(reader.CountLines(), int64_t(3000));
            // After CountLines the reader stands at the end, however far it had read before.
            QVERIFY(reader.AtEnd());
            QVERIFY(!reader.ReadLine(line));
        }
    }
}

// A line that began in an earlier piece is read again from the file when it is asked for.
// If the file has changed by then, the line still never holds a line break or a NUL, and
// the reader goes on where it was.
void TestLineList::readFileChangedWhileRead_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("rest");

    // The file becomes "AAAAA\nAAAA\r\nB\r\n". The rest after the head "AA" stops at the LF now at
    // offset 5, giving the A's at offsets 2 to 4. The next line is still "B".
    QTest::newRow("a line break written into the line")
        << 5 << QByteArray("\n") << -1 << QByteArray("AAA");
    QTest::newRow("a CR LF written into the line")
        << 3 << QByteArray("\r\n") << -1 << QByteArray("A");
    QTest::newRow("a NUL written into the line") << 2 << raw("\0") << -1 << QByteArray();
    // The file is cut to "AAAAAA", so the rest is the four A's at offsets 2 to 5, and no line
    // follows.
    QTest::newRow("the file cut short in the line") << 0 << QByteArray() << 6 << QByteArray("AAAA");
    QTest::newRow("the file emptied") << 0 << QByteArray() << 0 << QByteArray();
}

void TestLineList::readFileChangedWhileRead()
{
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(int, size);
    QFETCH(QByteArray, rest);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("file.txt")), "AAAAAAAAAA\r\nB\r\n"));

    // With 4-byte pieces, the ten A's of the first line reach into the third piece, so the rest
    // after the 2-byte head must be read again from the file.
    LineReader reader("file.txt", 4);
    Text head;
    QVERIFY(reader.ReadLine(head, 2));
    QCOMPARE(head, Text("AA"));

    QFile file(dir.file(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(at));
    QCOMPARE(file.write(bytes), bytes.size());
    // A size of -1 keeps the file's length. Any other value cuts the file to that many bytes after
    // the write.
    if (size >= 0)
        QVERIFY(file.resize(size));
    file.close();

    Text got;
    reader.ReadRest(got);
    QCOMPARE(bytesOf(got), rest);
    // What follows is read on from where the reader stood.
    const bool more = reader.ReadLine(head);
    // "B" lies past offset 6, so it is still there only when the file was not cut.
    QCOMPARE(more, size < 0);
    QCOMPARE(bytesOf(head), QByteArray(size < 0 ? "B" : ""));
    QVERIFY(!reader.ReadLine(head));
}

void TestLineList::loadKeepsVeryLongLine()
{
    // 8 MB of every byte that may stand in a line, then a second line.
    QByteArray line;
    line.reserve(8 << 20);
    // i runs through 0 to 255 over and over, and NUL, CR and LF are left out, so each round adds
    // 253 bytes. One byte is added per step, so the line ends at exactly 8 << 20 = 8,388,608
    // bytes.
    for (int i = 0; line.size() < (8 << 20); ++i) {
        const char c = static_cast<char>(i % 256);
        if (c != '\0' && c != '\r' && c != '\n')
            line += c;
    }

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("long.txt")), line + "\r\nend"));

    LineList list;
    list.LoadFromFile("long.txt");
    QCOMPARE(list.Count(), 2);
    QVERIFY(bytesOf(list.Get(0)) == line);
    QCOMPARE(bytesOf(list.Get(1)), QByteArray("end"));
}

void TestLineList::loadIsLinear_data()
{
    QTest::addColumn<QByteArray>("lineBreak");

    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

void TestLineList::loadIsLinear()
{
    QFETCH(QByteArray, lineBreak);

    // About 20 MB of short lines. Splitting them takes a fraction of a second; a load that
    // rescans or shifts the text for every line, or searches all the rest of the text for
    // a kind of line break that never comes, takes far longer. The bound is loose on
    // purpose: the machine that runs the tests may be slow and busy.
    constexpr int LineCount = 1 << 20;
    QByteArray file;
    // Each line is "line " (5 bytes), 13 digits and a break of 1 or 2 bytes, so 20 bytes a line is
    // enough for every break kind.
    file.reserve(LineCount * 20);
    for (int i = 0; i < LineCount; ++i)
        file += "line " + QByteArray::number(i).rightJustified(13, '0') + lineBreak;
    // With a 1-byte break, 19 bytes × 1,048,576 lines = 19,922,944 bytes, which just clears this
    // bound.
    QVERIFY(file.size() > 19 * 1000 * 1000);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("big.txt")), file));

    LineList list;
    QElapsedTimer timer;
    timer.start();
    list.LoadFromFile("big.txt");
    const qint64 elapsed = timer.elapsed();

    QCOMPARE(list.Count(), LineCount);
    QCOMPARE(bytesOf(list.Get(0)), QByteArray("line 0000000000000"));
    QCOMPARE(bytesOf(list.Get(LineCount - 1)),
             "line " + QByteArray::number(LineCount - 1).rightJustified(13, '0'));
    // The time covers LoadFromFile alone. Writing the file happens before the timer starts.
    QVERIFY2(elapsed < 5000, QByteArray::number(elapsed) + " ms for 20 MB");
}

void TestLineList::loadRefuses_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("asNobody");
    // The second line of the message: why the file could not be read.
    QTest::addColumn<QString>("cause");

    QTest::newRow("missing file") << QByteArray("KApps.txt") << false << CauseNoFile;
    QTest::newRow("missing, name kept as passed")
        << QByteArray("./no/../KApps.txt") << false << CauseNoFile;
    QTest::newRow("missing directory")
        << QByteArray("no/such/dir/KApps.txt") << false << CauseNoFile;
    QTest::newRow("directory") << QByteArray("folder") << false << CauseNotRegularFile;
    QTest::newRow("FIFO without writer") << QByteArray("fifo") << false << CauseNotRegularFile;
    QTest::newRow("FIFO with an idle writer")
        << QByteArray("busy fifo") << false << CauseNotRegularFile;
    // An absolute name outside the working directory, for a device whose reads never come to an
    // end.
    QTest::newRow("endless device") << QByteArray("/dev/zero") << false << CauseNotRegularFile;
    QTest::newRow("file the user may not read")
        << QByteArray("secret.txt") << true << CauseNoReadPermission;
}

void TestLineList::loadRefuses()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, asNobody);
    QFETCH(QString, cause);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeBytes(dir.file(QStringLiteral("folder/KApps.txt")), "inside\r\n"));
    QCOMPARE(::mkfifo("fifo", 0666), 0);
    QCOMPARE(::mkfifo("busy fifo", 0666), 0);
    // Holding the FIFO open for writing: a reader would then wait for bytes that never come.
    const int writer = ::open("busy fifo", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer >= 0);
    QVERIFY(writeBytes(dir.file(QStringLiteral("secret.txt")), "secret\r\n"));
    if (asNobody) {
        // QSKIP returns from the test, so the FIFO writer is closed first or it would stay open.
        if (::geteuid() != 0) {
            ::close(writer);
            QSKIP("dropping privileges needs root");
        }
        // Anyone may look into the directory, only the owner (root) may read the file.
        QCOMPARE(::chmod(".", 0755), 0);
        QCOMPARE(::chmod("secret.txt", 0600), 0);
        QVERIFY(writeBytes(dir.file(QStringLiteral("readable.txt")), "open\r\n"));
        QCOMPARE(::chmod("readable.txt", 0644), 0);
    }

    const QByteArray report = reportFromChild(
        [&] {
            if (asNobody) {
                // The child drops its privileges before doing anything else. If it cannot, that
                // text becomes the report, and the final comparison fails on it.
                if (!dropToNobody())
                    return QByteArray("cannot drop privileges");
                // The lesser user can read what anyone may read: only the file's bits stop it.
                LineList readable;
                if (outcomeOf([&] { readable.LoadFromFile("readable.txt"); }) != "no error" ||
                    linesOf(readable) != Lines{"open"})
                    return QByteArray("cannot read a readable file");
            }
            // The child may not eat the machine's memory if something reads an endless file.
            const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
#if !defined(__SANITIZE_ADDRESS__)
            ::setrlimit(RLIMIT_AS, &memory);
#else
            Q_UNUSED(memory);
#endif
            // The list starts with three lines, one of them empty. A refused load must leave all
            // three, which the report shows as "kept//lines", the empty line giving the second
            // slash.
            LineList list = listOf({"kept", "", "lines"});
            const QByteArray failure = outcomeOf([&] { list.LoadFromFile(name.toStdString()); });
            return failure + " | " + linesOf(list).join('/');
        },
        20000);
    ::close(writer);

    // The report joins the text of the failure and the lines that are left, with " | " between
    // them. openFailure builds the expected text from the name as passed and the cause.
    QCOMPARE(report, openFailure(QString::fromLatin1(name), cause) + " | kept//lines");
}

void TestLineList::saveWritesCrLf_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QByteArray>("file");

    // Each line is followed by CR LF, the last one included, so an empty last line still adds its
    // own CR LF.
    QTest::newRow("a line and an empty line") << Lines{"A", ""} << raw("A\r\n\r\n");
    QTest::newRow("empty list") << Lines{} << raw("");
    QTest::newRow("one empty line") << Lines{""} << raw("\r\n");
    QTest::newRow("several lines") << Lines{"A", "B", "C"} << raw("A\r\nB\r\nC\r\n");
    // Line bytes are written as they are. A CR, LF or NUL inside a line is not changed, and CR LF
    // is only added after each line.
    QTest::newRow("caller's line breaks and NUL kept")
        << Lines{"a\rb", "c\nd", "e\r\nf", raw("g\0h")}
        << raw("a\rb\r\nc\nd\r\ne\r\nf\r\ng\0h\r\n");
    QTest::newRow("no byte-order mark added, a given one kept") << Lines{raw("\xEF\xBB\xBF"
                                                                             "A")}
                                                                << raw("\xEF\xBB\xBF"
                                                                       "A\r\n");
    QTest::newRow("Windows-1251, TAB and control bytes")
        << Lines{raw("\xCF\xF0\xE8\tx\x01\x7F\x98\xFF")}
        << raw("\xCF\xF0\xE8\tx\x01\x7F\x98\xFF\r\n");
    QTest::newRow("blanks kept") << Lines{"  A  ", " "} << raw("  A  \r\n \r\n");
}

void TestLineList::saveWritesCrLf()
{
    QFETCH(Lines, lines);
    QFETCH(QByteArray, file);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    const LineList list = listOf(lines);

    // GetText gives the same bytes that SaveToFile writes.
    QCOMPARE(QByteArray::fromStdString(list.GetText()), file);

    // A new file is created...
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("out.txt"))));
    list.SaveToFile("out.txt");
    QCOMPARE(readBytes(dir.file(QStringLiteral("out.txt"))), file);

    // ...and an existing, longer one replaced with nothing of it left behind.
    QVERIFY(writeBytes(dir.file(QStringLiteral("old.txt")), QByteArray(5000, 'o') + "\r\n"));
    list.SaveToFile("old.txt");
    QCOMPARE(readBytes(dir.file(QStringLiteral("old.txt"))), file);

    // The list itself is not changed by saving.
    QCOMPARE(linesOf(list), lines);
}

void TestLineList::loadThenSave_data()
{
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("LF breaks") << raw("A\nB\n") << raw("A\r\nB\r\n");
    QTest::newRow("CR breaks") << raw("A\rB") << raw("A\r\nB\r\n");
    // "D\n\rE": the LF ends "D", the CR ends an empty line, and "E" has no break. The saved bytes
    // are therefore "D\r\n\r\nE\r\n".
    QTest::newRow("mixed breaks") << raw("A\nB\rC\r\nD\n\rE")
                                  << raw("A\r\nB\r\nC\r\nD\r\n\r\nE\r\n");
    // "B" is kept because it comes before the NUL. "C" and its break are dropped.
    QTest::newRow("text after NUL dropped") << raw("A\r\nB\0C\r\n") << raw("A\r\nB\r\n");
    QTest::newRow("zero bytes") << raw("") << raw("");
}

void TestLineList::loadThenSave()
{
    QFETCH(QByteArray, loaded);
    QFETCH(QByteArray, saved);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("file.txt")), loaded));

    LineList list;
    list.LoadFromFile("file.txt");
    // The file is saved over the one it was loaded from, so the loaded lines must no longer depend
    // on the file's bytes.
    list.SaveToFile("file.txt");
    QCOMPARE(readBytes(dir.file(QStringLiteral("file.txt"))), saved);
}

void TestLineList::addKeepsOrderDuplicatesAndEmptyLines()
{
    LineList list;
    for (const char *line : {"b", "a", "", "b", "a", ""})
        list.Add(line);
    QCOMPARE(linesOf(list), (Lines{"b", "a", "", "b", "a", ""}));

    // Get hands out the line; changing the copy leaves the list alone.
    Text copy(list.Get(0));
    copy += "changed";
    QCOMPARE(bytesOf(list.Get(0)), QByteArray("b"));

    // Clear leaves no lines, so index 0 is out of bounds. The message carries the index that was
    // asked for.
    list.Clear();
    QCOMPARE(list.Count(), 0);
    QCOMPARE(outcomeOf([&] { list.Get(0); }),
             QByteArray("EStringListError: List index out of bounds (0)"));
}

void TestLineList::getOutOfBounds_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("Count on three lines") << 3 << 3 << QByteArray("List index out of bounds (3)");
    QTest::newRow("Count on no lines") << 0 << 0 << QByteArray("List index out of bounds (0)");
    QTest::newRow("-1") << 3 << -1 << QByteArray("List index out of bounds (-1)");
    QTest::newRow("far past the end") << 3 << 1000 << QByteArray("List index out of bounds (1000)");
    QTest::newRow("largest index")
        << 3 << INT_MAX << QByteArray("List index out of bounds (2147483647)");
    QTest::newRow("smallest index")
        << 3 << INT_MIN << QByteArray("List index out of bounds (-2147483648)");
}

void TestLineList::getOutOfBounds()
{
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QByteArray, message);

    Lines lines;
    for (int i = 0; i < count; ++i)
        lines << "line " + QByteArray::number(i);
    const LineList list = listOf(lines);

    // The failed Get is raised as EStringListError. The following lines check that it left the
    // list unchanged, last line included.
    QCOMPARE(outcomeOf([&] { list.Get(index); }), "EStringListError: " + message);
    QCOMPARE(linesOf(list), lines);
    if (count > 0)
        QCOMPARE(bytesOf(list.Get(count - 1)), lines.last());
}

void TestLineList::subText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("field");

    // From is a 1-based byte position. The result is at most count bytes starting there, so for
    // "abc", from 2 and count 5, only the two bytes "bc" remain.
    QTest::newRow("from 2, count 5: the last two")
        << QByteArray("abc") << 2 << 5 << QByteArray("bc");
    QTest::newRow("from 4: past the end") << QByteArray("abc") << 4 << 1 << QByteArray();
    // A from below 1 gives nothing. It is not moved up to 1.
    QTest::newRow("from 0") << QByteArray("abc") << 0 << 3 << QByteArray();
    QTest::newRow("from -1") << QByteArray("abc") << -1 << 3 << QByteArray();
    QTest::newRow("count -1") << QByteArray("abc") << 1 << -1 << QByteArray();
    QTest::newRow("count 0") << QByteArray("abc") << 1 << 0 << QByteArray();
    QTest::newRow("whole text") << QByteArray("abc") << 1 << 3 << QByteArray("abc");
    QTest::newRow("first character") << QByteArray("abc") << 1 << 1 << QByteArray("a");
    QTest::newRow("middle character") << QByteArray("abc") << 2 << 1 << QByteArray("b");
    QTest::newRow("last character") << QByteArray("abc") << 3 << 1 << QByteArray("c");
    QTest::newRow("huge count") << QByteArray("abc") << 2 << INT_MAX << QByteArray("bc");
    QTest::newRow("huge from") << QByteArray("abc") << INT_MAX << INT_MAX << QByteArray();
    QTest::newRow("smallest from") << QByteArray("abc") << INT_MIN << 3 << QByteArray();
    QTest::newRow("empty text, from 1") << QByteArray() << 1 << 1 << QByteArray();
    QTest::newRow("empty text, from 0") << QByteArray() << 0 << 5 << QByteArray();
    QTest::newRow("empty text, count -1") << QByteArray() << 1 << -1 << QByteArray();
    // The first 36 bytes are digits and the ';' is byte 37, so "Name" starts at position 38. A
    // count of 5 finds only 4 bytes left.
    QTest::newRow("record name field")
        << QByteArray("012345678901234567890123456789012345;Name") << 38 << 5 << QByteArray("Name");
    // The four bytes from position 2 come back as they are, the NUL among them, because
    // toStdString keeps the full size.
    QTest::newRow("bytes kept") << raw("x\xCF\xF0\0\xE8") << 2 << 4 << raw("\xCF\xF0\0\xE8");
}

void TestLineList::subText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(QByteArray, field);

    QCOMPARE(QByteArray::fromStdString(SubText(text.toStdString(), from, count)), field);
}

void TestLineList::charAt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("result");

    // CharAt is 1-based. Any position outside 1 to the text's length, an empty text included,
    // raises ERangeError.
    QTest::newRow("empty text") << QByteArray() << 1
                                << QByteArray("ERangeError: Range check error");
    QTest::newRow("one character") << QByteArray("x") << 1 << QByteArray("x");
    QTest::newRow("last of three") << QByteArray("abc") << 3 << QByteArray("c");
    QTest::newRow("past the end") << QByteArray("abc") << 4
                                  << QByteArray("ERangeError: Range check error");
    QTest::newRow("position 0") << QByteArray("abc") << 0
                                << QByteArray("ERangeError: Range check error");
    QTest::newRow("position -1") << QByteArray("abc") << -1
                                 << QByteArray("ERangeError: Range check error");
    QTest::newRow("largest position")
        << QByteArray("abc") << INT_MAX << QByteArray("ERangeError: Range check error");
    QTest::newRow("Windows-1251 byte") << raw("a\xC0") << 2 << raw("\xC0");
}

void TestLineList::charAt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, position);
    QFETCH(QByteArray, result);

    QByteArray got;
    const QByteArray failure =
        outcomeOf([&] { got = QByteArray(1, CharAt(text.toStdString(), position)); });
    // On success the byte returned is compared. On failure the "kind: message" text is compared
    // instead.
    QCOMPARE(failure == "no error" ? got : failure, result);
}

void TestLineList::errorKinds_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("message");

    // Each kind as the operations raise it, in a working directory that holds a folder
    // "Dir" and nothing else.
    QTest::newRow("open: missing file")
        << Operation([] { LineList().LoadFromFile("KGroups.txt"); }) << QByteArray("EFOpenError")
        << messageBytes(QStringLiteral("Cannot open file KGroups.txt"), CauseNoFile);
    QTest::newRow("open: name as passed")
        << Operation([] { LineList().LoadFromFile("./Dir/../none.txt"); })
        << QByteArray("EFOpenError")
        << messageBytes(QStringLiteral("Cannot open file ./Dir/../none.txt"), CauseNoFile);
    QTest::newRow("open: absolute name")
        << Operation([] { LineList().LoadFromFile("/nonexistent/KApps.txt"); })
        << QByteArray("EFOpenError")
        << messageBytes(QStringLiteral("Cannot open file /nonexistent/KApps.txt"), CauseNoFile);
    // "Dir" exists as a directory, so it cannot be created as a file, and the cause given is that
    // the path is not a regular file.
    QTest::newRow("create: directory in the way")
        << Operation([] { listOf({"A"}).SaveToFile("Dir"); }) << QByteArray("EFCreateError")
        << messageBytes(QStringLiteral("Cannot create file Dir"), CauseNotRegularFile);
    QTest::newRow("create: missing directory")
        << Operation([] { listOf({"A"}).SaveToFile("none/./out.txt"); })
        << QByteArray("EFCreateError")
        << messageBytes(QStringLiteral("Cannot create file none/./out.txt"), CauseMissingFolder);
    QTest::newRow("list index") << Operation([] {
        listOf({"A", "B"}).Get(2);
    }) << QByteArray("EStringListError")
                                << QByteArray("List index out of bounds (2)");
    QTest::newRow("negative list index")
        << Operation([] { LineList().Get(-7); }) << QByteArray("EStringListError")
        << QByteArray("List index out of bounds (-7)");
    // Position 1 is out of range for an empty text.
    QTest::newRow("range") << Operation([] { CharAt(Text(), 1); }) << QByteArray("ERangeError")
                           << QByteArray("Range check error");
}

void TestLineList::errorKinds()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, message);

    const WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Dir")));

    // outcomeOf gives the error kind, ": " and then the message.
    QCOMPARE(outcomeOf(operation), kind + ": " + message);
    // Nothing was created on the way.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Dir")});
}

void TestLineList::fromCp1251Maps_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("character");

    QTest::newRow("A") << 0x41 << 0x0041;
    QTest::newRow("NUL") << 0x00 << 0x0000;
    QTest::newRow("DEL") << 0x7F << 0x007F;
    QTest::newRow("Cyrillic capital A") << 0xC0 << 0x0410;
    QTest::newRow("Cyrillic capital Ve") << 0xC2 << 0x0412;
    QTest::newRow("Cyrillic capital Ya") << 0xDF << 0x042F;
    QTest::newRow("Cyrillic small a") << 0xE0 << 0x0430;
    QTest::newRow("Cyrillic small ya") << 0xFF << 0x044F;
    QTest::newRow("Cyrillic capital Yo") << 0xA8 << 0x0401;
    QTest::newRow("Cyrillic small yo") << 0xB8 << 0x0451;
    QTest::newRow("euro sign") << 0x88 << 0x20AC;
    QTest::newRow("numero sign") << 0xB9 << 0x2116;
    QTest::newRow("Cyrillic capital Dje") << 0x80 << 0x0402;
    QTest::newRow("no-break space") << 0xA0 << 0x00A0;
    QTest::newRow("Cyrillic capital Ghe with upturn") << 0xA5 << 0x0490;
    QTest::newRow("Cyrillic small yi") << 0xBF << 0x0457;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    // 0x98 is the one upper-half byte whose result is U+FFFD.
    QTest::newRow("0x98 has no character") << 0x98 << 0xFFFD;
}

void TestLineList::fromCp1251Maps()
{
    QFETCH(int, byte);
    QFETCH(int, character);

    const std::string text(1, static_cast<char>(byte));
    QCOMPARE(QString::fromStdU16String(fromCp1251(text)), QString(QChar(character)));
}

void TestLineList::fromCp1251CoversUpperHalf()
{
    // Every byte but 0x98 is a character of its own, none of them ASCII.
    QSet<int> seen;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (byte == 0x98)
            continue;
        const std::u16string text = fromCp1251(std::string(1, static_cast<char>(byte)));
        QCOMPARE(text.size(), size_t(1));
        QVERIFY2(text[0] >= 0x80 && text[0] != 0xFFFD, QByteArray::number(byte, 16));
        seen.insert(text[0]);
    }
    // 128 upper-half bytes minus 0x98 leave 127. Seeing 127 distinct values means no two bytes map
    // to the same character.
    QCOMPARE(seen.size(), 127);

    // Every byte below 0x80, NUL included, maps to the code of the same value.
    for (int byte = 0; byte < 0x80; ++byte)
        QCOMPARE(QString::fromStdU16String(fromCp1251(std::string(1, static_cast<char>(byte)))),
                 QString(QChar(byte)));
}

namespace {

// One conversion by the C library's iconv, whose Windows-1251 table is its own; nullopt
// where iconv has no conversion for the character.
std::optional<QByteArray> iconvOne(iconv_t converter, const QByteArray &from)
{
    // Calling iconv with null arguments resets the converter's shift state, so each call starts
    // fresh whatever the previous one left.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    QByteArray in = from;
    // Eight bytes is enough room for one character in either direction that these tests use.
    char out[8];
    char *inPtr = in.data();
    char *outPtr = out;
    size_t inLeft = size_t(in.size());
    size_t outLeft = sizeof out;
    // A failed call, or input that was not used up, counts as no conversion.
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return std::nullopt;
    return QByteArray(out, qsizetype(outPtr - out));
}

} // namespace

// Both directions, every byte and every character of the Basic Multilingual Plane, against
// iconv's CP1251: a byte iconv cannot convert reads as U+FFFD, and a character iconv cannot
// convert is written as '?'.
void TestLineList::cp1251AgreesWithIconv()
{
    // iconv_open takes the target first. toUnicode therefore turns CP1251 bytes into UTF-16LE, and
    // fromUnicode does the reverse.
    const iconv_t toUnicode = iconv_open("UTF-16LE", "CP1251");
    const iconv_t fromUnicode = iconv_open("CP1251", "UTF-16LE");
    QVERIFY(toUnicode != iconv_t(-1) && fromUnicode != iconv_t(-1));
    QStringList differ;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const std::optional<QByteArray> unit = iconvOne(toUnicode, QByteArray(1, char(byte)));
        // UTF-16LE puts the low byte first, so output bytes 0x10 then 0x04 make the code unit
        // 0x0410. Any other output counts as U+FFFD.
        const char16_t expected = unit && unit->size() == 2
                                      ? char16_t(uchar(unit->at(0)) | uchar(unit->at(1)) << 8)
                                      : u'\xFFFD';
        const std::u16string got = fromCp1251(std::string(1, char(byte)));
        if (got != std::u16string(1, expected))
            differ << QStringLiteral("byte %1: U+%2, iconv U+%3")
                          .arg(byte, 2, 16, QLatin1Char('0'))
                          .arg(got.empty() ? 0 : int(got[0]), 4, 16, QLatin1Char('0'))
                          .arg(int(expected), 4, 16, QLatin1Char('0'));
    }
    for (int c = 0; c <= 0xFFFF; ++c) {
        // Surrogate code units are not characters on their own, so they are not compared against
        // iconv.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // The character goes to iconv as UTF-16LE, low byte first: c = 0x0410 is sent as 0x10,
        // 0x04.
        const char units[2] = {char(c & 0xFF), char(c >> 8)};
        const std::optional<QByteArray> bytes = iconvOne(fromUnicode, QByteArray(units, 2));
        // Only a result of exactly one byte counts as a conversion. Anything else is expected to
        // be written as '?'.
        const std::string expected =
            bytes && bytes->size() == 1 ? bytes->toStdString() : std::string("?");
        const std::string got = toCp1251(std::u16string(1, char16_t(c)));
        if (got != expected)
            differ << QStringLiteral("U+%1: %2, iconv %3")
                          .arg(c, 4, 16, QLatin1Char('0'))
                          .arg(QString::fromLatin1(QByteArray::fromStdString(got).toHex()))
                          .arg(QString::fromLatin1(QByteArray::fromStdString(expected).toHex()));
        // inCp1251 must be true exactly when iconv converts c. '?' is the exception: it converts
        // to "?", which would otherwise read as no conversion.
        if (inCp1251(char16_t(c)) != (expected != "?" || c == '?'))
            differ << QStringLiteral("U+%1: inCp1251 says %2")
                          .arg(c, 4, 16, QLatin1Char('0'))
                          .arg(inCp1251(char16_t(c)));
    }
    iconv_close(toUnicode);
    iconv_close(fromUnicode);
    // All differences are collected first and reported together, so one run shows every byte and
    // character on which the two disagree.
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QStringLiteral("; "))));
}

void TestLineList::toCp1251RoundTrips()
{
    std::string all;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        // 0x98 reads as U+FFFD, and writing U+FFFD gives '?', so that byte alone does not come
        // back as itself.
        QCOMPARE(toCp1251(fromCp1251(one)), byte == 0x98 ? std::string("?") : one);
        if (byte != 0x98)
            all += one;
    }
    // The 255 other bytes, from the NUL at the front to 0xFF, must come back as one string in the
    // same order.
    QCOMPARE(toCp1251(fromCp1251(all)), all);
}

void TestLineList::toCp1251Replaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Russian") << QStringLiteral("Приложение")
                             << raw("\xCF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE5");
    QTest::newRow("Yo and yo") << QStringLiteral("Ёё") << raw("\xA8\xB8");
    QTest::newRow("euro and numero signs") << QStringLiteral("€№") << raw("\x88\xB9");
    // Each character with no Windows-1251 byte becomes one '?', and the characters around it are
    // kept.
    QTest::newRow("CJK") << QStringLiteral("a中b") << raw("a?b");
    QTest::newRow("Latin-1 letter") << QStringLiteral("Àé") << raw("??");
    QTest::newRow("replacement character") << QString(QChar(0xFFFD)) << raw("?");
    QTest::newRow("ASCII and controls") << QStringLiteral("a\tb\r\n") << raw("a\tb\r\n");
    // A character outside the Basic Multilingual Plane is one character, in two UTF-16 units.
    QTest::newRow("emoji") << QStringLiteral("a\U0001F600b") << raw("a?b");
    QTest::newRow("two emoji") << QStringLiteral("\U0001F600\U0001F4C1") << raw("??");
    QTest::newRow("emoji between Cyrillic")
        << QStringLiteral("\u042F\U0001F600\u044F") << raw("\xDF?\xFF");
    // A surrogate that pairs with nothing is written as one '?'.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << raw("?");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << raw("?");
    QTest::newRow("high surrogate last") << QStringLiteral("a") + QChar(0xD83D) << raw("a?");
    // The lone high surrogate gives one '?'. The pair after it is one character and gives one
    // more, so the result is two bytes, not three.
    QTest::newRow("high surrogate, then a pair")
        << QString(QChar(0xD83D)) + QStringLiteral("\U0001F600") << raw("??");
    // A low surrogate before a high one does not form a pair, so each becomes its own '?'.
    QTest::newRow("low surrogate, then a high one")
        << QString(QChar(0xDE00)) + QChar(0xD83D) << raw("??");
}

void TestLineList::toCp1251Replaces()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(QByteArray::fromStdString(toCp1251(text.toStdU16String())), bytes);
}

// Builds main() for the suite without a GUI application object, and runs every private slot of
// TestLineList.
QTEST_GUILESS_MAIN(TestLineList)
#include "tst_linelist.moc"
