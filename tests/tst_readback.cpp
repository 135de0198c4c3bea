// Work in the window is never lost: the menu an earlier run built comes back into the groups
// at start, and closing the window asks first when the groups or the pool hold work that no
// file has. Driven through the real window, as a user starts, edits and closes it.

#include "Messages.h"
#include "SampleCatalog.h"
#include "WindowSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QWindow>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

const QString TreeFile = QStringLiteral("UserMenuTree.txt");
const QByteArray TopId = "11111111-2222-4333-8444-555555555555";
const QByteArray G0 = GroupIds[0].toLatin1(), G1 = GroupIds[1].toLatin1(),
                 G2 = GroupIds[2].toLatin1();
QByteArray app(int n)
{
    return AppIds[n].toLatin1();
}
// An Id that no pool application has.
const QByteArray Stranger = "deadbeef-0000-4000-8000-000000000001";
// A group that KGroups.txt does not have.
const QByteArray NoGroup = "deadbeef-0000-4000-8000-0000000000aa";

QByteArray items(const QList<QByteArray> &ids)
{
    QByteArray line = "Items = ";
    for (const QByteArray &id : ids)
        line += id + ';';
    return line;
}

// A menu tree of the given lines, each ended with eol.
QByteArray treeOf(const QList<QByteArray> &lines, const QByteArray &eol = "\r\n")
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + eol;
    return bytes;
}

// The menu a build writes of the sample groups with these entries.
QByteArray built(const QByteArray &top, const QList<QByteArray> &g0, const QList<QByteArray> &g1,
                 const QList<QByteArray> &g2)
{
    return treeOf({'[' + top + ']', items({G0, G1, G2}), '[' + G0 + ']', items(g0), '[' + G1 + ']',
                   items(g1), '[' + G2 + ']', items(g2)});
}

const QByteArray Sample = built(TopId, {app(2), app(0)}, {}, {app(4), app(1)});

// What a list shows of the entries: the pool's name, or the Id of an entry the pool lacks.
QStringList shownAs(const QList<QByteArray> &ids)
{
    QStringList rows;
    for (const QByteArray &id : ids) {
        const auto known = std::find(std::begin(AppIds), std::end(AppIds), QString::fromLatin1(id));
        rows << (known == std::end(AppIds) ? QString::fromLatin1(id)
                                           : AppNames[known - std::begin(AppIds)]);
    }
    return rows;
}

QList<QByteArray> repeated(const QByteArray &id, int times)
{
    QList<QByteArray> ids;
    for (int i = 0; i < times; ++i)
        ids << id;
    return ids;
}

// The box that says what found no place.
QString notPlaced(const QStringList &lines)
{
    return QStringLiteral("Не всё из UserMenuTree.txt нашло место в группах:\n– ") +
           lines.join(QStringLiteral(";\n– ")) +
           QStringLiteral(".\nСледующее «Собрать» этого не запишет.");
}

QString notATree(int line, const QString &text, bool listOutOfPlace = false)
{
    return QStringLiteral("Файл UserMenuTree.txt не прочитан: строка %1 — ").arg(line) +
           (listOutOfPlace ? QStringLiteral("список «Items = » не после заголовка раздела")
                           : QStringLiteral("не заголовок раздела «[…]» и не список «Items = »")) +
           QStringLiteral(":\n«") + text + QStringLiteral("»\nГруппы оставлены пустыми.");
}

// The question a build asks before it replaces a menu file whose read-back left out what
// lost names; cause is the second line's, after the file's name.
QString buildQuestion(
    const QStringList &lost,
    const QString &cause = QStringLiteral("при запуске не всё из него нашло место в группах"))
{
    return QStringLiteral("«Собрать» заменит файл, и то, что в нём есть, но не нашло места в "
                          "группах, пропадёт.\nUserMenuTree.txt: ") +
           cause + QStringLiteral(".\nНовый файл не сохранит:\n– ") +
           lost.join(QStringLiteral(";\n– ")) + QStringLiteral(".\nЗаменить файл?");
}
const QString NoMenuTree =
    QStringLiteral("это не дерево меню: в нём нет ни одного заголовка раздела");

// What UserMenuTree.txt is at start.
enum TreeKind { RegularFile, Fifo, LinkToFifo, Directory, NoFile };

// The window over the sample catalogs, with a menu tree of the given kind in the folder.
struct Scene
{
    Scene(TreeKind kind, const QByteArray &tree)
    {
        ok = dir.isValid() && writeBytes(dir.file(QStringLiteral("KGroups.txt")), SampleGroups) &&
             writeBytes(dir.file(QStringLiteral("KApps.txt")), SampleApps);
        switch (kind) {
        case RegularFile:
            ok = ok && writeBytes(dir.file(TreeFile), tree);
            break;
        case Fifo:
            ok = ok && ::mkfifo("UserMenuTree.txt", 0600) == 0;
            break;
        case LinkToFifo:
            ok = ok && ::mkfifo("pipe", 0600) == 0 && ::symlink("pipe", "UserMenuTree.txt") == 0;
            break;
        case Directory:
            ok = ok && QDir().mkdir(TreeFile);
            break;
        case NoFile:
            break;
        }
        if (ok) {
            QElapsedTimer started;
            started.start();
            window.emplace();
            startMs = started.elapsed();
        }
    }

    WorkingDirectory dir;
    bool ok = false;
    std::optional<Window> window;
    qint64 startMs = 0;
};

QStringList textsOf(const QList<SeenBox> &boxes)
{
    QStringList texts;
    for (const SeenBox &box : boxes)
        texts << box.text;
    return texts;
}

} // namespace

class ReadBackTest : public QObject
{
    Q_OBJECT

private slots:
    void theMenuComesBack_data();
    void theMenuComesBack();
    void theBuildAsksBeforeDroppingWhatFoundNoPlace_data();
    void theBuildAsksBeforeDroppingWhatFoundNoPlace();
    void idsWithSemicolonsComeBackWhole();
    void whatIsNoFileIsNeitherReadNorWaitedFor_data();
    void whatIsNoFileIsNeitherReadNorWaitedFor();
    void closeAsksWhenWorkWouldBeLost_data();
    void closeAsksWhenWorkWouldBeLost();
    void theQuestionKeepsTheWindowUntilTheUserSaysClose_data();
    void theQuestionKeepsTheWindowUntilTheUserSaysClose();
};

void ReadBackTest::theMenuComesBack_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QString>("top");              // UberSection after the start
    QTest::addColumn<QList<QByteArray>>("group0"); // the entries each group gets, by Id
    QTest::addColumn<QList<QByteArray>>("group1");
    QTest::addColumn<QList<QByteArray>>("group2");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QByteArray>("rebuilt"); // what a build with no edits writes, once agreed
    QTest::addColumn<QString>("question");   // what the build asks first, if anything

    const QList<QByteArray> none;
    const QString defaultTop = QString::fromLatin1(DefaultTopId);
    const QString top = QString::fromLatin1(TopId);
    const QByteArray emptyTree = built(DefaultTopId, {}, {}, {});

    const QString asked; // no question
    QTest::newRow("as a build wrote it, CR LF")
        << Sample << top << QList{app(2), app(0)} << none << QList{app(4), app(1)} << QStringList()
        << Sample << asked;
    QByteArray lf = Sample;
    lf.replace("\r\n", "\n");
    QTest::newRow("after dos2unix, LF")
        << lf << top << QList{app(2), app(0)} << none << QList{app(4), app(1)} << QStringList()
        << Sample << asked;
    QByteArray cr = Sample;
    cr.replace("\r\n", "\r");
    QTest::newRow("CR alone") << cr << top << QList{app(2), app(0)} << none << QList{app(4), app(1)}
                              << QStringList() << Sample << asked;
    QTest::newRow("the last line without its line end")
        << Sample.chopped(2) << top << QList{app(2), app(0)} << none << QList{app(4), app(1)}
        << QStringList() << Sample << asked;
    QTest::newRow("the sample groups, no entries")
        << emptyTree << defaultTop << none << none << none << QStringList() << emptyTree << asked;

    // As other tools and editors leave it: read past without a question.
    QTest::newRow("a UTF-8 byte-order mark")
        << "\xEF\xBB\xBF" + Sample << top << QList{app(2), app(0)} << none << QList{app(4), app(1)}
        << QStringList() << Sample << asked;
    QByteArray blanks = Sample;
    blanks.replace("]\r\n", "]  \r\n");
    blanks.replace(";\r\n", "; \t\r\n");
    QTest::newRow("blanks at the ends of lines")
        << blanks << top << QList{app(2), app(0)} << none << QList{app(4), app(1)} << QStringList()
        << Sample << asked;

    const QByteArray stranger = built(TopId, {app(1), Stranger}, {}, {});
    QTest::newRow("an Id not in the pool") << stranger << top << QList{app(1), Stranger} << none
                                           << none << QStringList() << stranger << asked;
    const QByteArray twice = built(TopId, {app(3), app(3), app(0), app(3)}, {app(0)}, {});
    QTest::newRow("a repeated entry") << twice << top << QList{app(3), app(3), app(0), app(3)}
                                      << QList{app(0)} << none << QStringList() << twice << asked;
    const QByteArray empties = built(TopId, {"", app(0)}, {}, {});
    QTest::newRow("an empty Id") << empties << top << QList<QByteArray>{"", app(0)} << none << none
                                 << QStringList() << empties << asked;
    const QByteArray full = built(TopId, repeated(app(1), 100), {}, {app(2)});
    QTest::newRow("a full group") << full << top << repeated(app(1), 100) << none << QList{app(2)}
                                  << QStringList() << full << asked;

    // Order and spelling of the groups: the build writes KGroups.txt's order, every group.
    QTest::newRow("groups in another order, one left out")
        << treeOf({'[' + TopId + ']', items({G2, G0}), '[' + G2 + ']', items({app(1)}),
                   '[' + G0 + ']', items({app(0)})})
        << top << QList{app(0)} << none << QList{app(1)}
        << QStringList{notPlaced(
               {QStringLiteral("порядок групп в надсекции не тот, что в KGroups.txt")})}
        << built(TopId, {app(0)}, {}, {app(1)})
        << buildQuestion({QStringLiteral(
               "порядок групп надсекции: группы будут записаны в порядке KGroups.txt")});
    QTest::newRow("blank lines, Items without its blank or the last ;")
        << treeOf({"", '[' + TopId + ']', "Items = " + G0 + ';' + G1, "", '[' + G0 + ']',
                   "Items = " + app(0) + ';' + app(1), "  ", '[' + G1 + ']', "Items =", ""})
        << top << QList{app(0), app(1)} << none << none << QStringList()
        << built(TopId, {app(0), app(1)}, {}, {}) << asked;

    // What cannot be placed is left out, and one box says how much; the build asks first.
    QTest::newRow("a group KGroups.txt lacks")
        << treeOf({'[' + TopId + ']', items({G0, NoGroup}), '[' + G0 + ']', items({app(0)}),
                   '[' + NoGroup + ']', items({app(1), app(2)})})
        << top << QList{app(0)} << none << none
        << QStringList{notPlaced({QStringLiteral("групп, которых нет в KGroups.txt: 1"),
                                  QStringLiteral("приложений в этих группах и разделах: 2")})}
        << built(TopId, {app(0)}, {}, {})
        << buildQuestion({QStringLiteral("группы, которых нет в KGroups.txt: 1"),
                          QStringLiteral("приложения в этих группах и разделах: 2")});
    QList<QByteArray> hundredAndOne = repeated(app(4), 100);
    hundredAndOne << app(0) << app(1);
    QTest::newRow("a 101st and 102nd entry")
        << built(TopId, hundredAndOne, {app(3)}, {}) << top << repeated(app(4), 100)
        << QList{app(3)} << none
        << QStringList{notPlaced({QStringLiteral("приложений сверх 100 в группе: 2")})}
        << built(TopId, repeated(app(4), 100), {app(3)}, {})
        << buildQuestion({QStringLiteral("приложения группы «Офис» сверх 100: 2")});
    QTest::newRow("a section missing")
        << treeOf({'[' + TopId + ']', items({G0, G1}), '[' + G0 + ']', items({app(0)})}) << top
        << QList{app(0)} << none << none
        << QStringList{notPlaced({QStringLiteral("групп без своего раздела: 1")})}
        << built(TopId, {app(0)}, {}, {}) << asked;
    QTest::newRow("a group's section twice")
        << treeOf({'[' + TopId + ']', items({G0}), '[' + G0 + ']', items({app(0)}), '[' + G0 + ']',
                   items({app(1), app(2)})})
        << top << QList{app(0)} << none << none
        << QStringList{notPlaced(
               {QStringLiteral("разделов групп, которых нет в списке надсекции: 1"),
                QStringLiteral("приложений в этих группах и разделах: 2")})}
        << built(TopId, {app(0)}, {}, {})
        << buildQuestion({QStringLiteral("разделы групп, которых нет в списке надсекции: 1"),
                          QStringLiteral("приложения в этих группах и разделах: 2")});

    // A line of no section is skipped and counted; the rest comes back.
    const QStringList oneLineSkipped{notPlaced({QStringLiteral("строк вне разделов: 1")})};
    const QString askOneLine = buildQuestion({QStringLiteral("строки вне разделов: 1")});
    QTest::newRow("a comment line")
        << "; UserMenuTree.txt of another tool\r\n" + Sample << top << QList{app(2), app(0)} << none
        << QList{app(4), app(1)} << oneLineSkipped << Sample << askOneLine;
    QTest::newRow("a broken line")
        << treeOf({'[' + TopId + ']', items({G0}), '[' + G0 + ']', "Itms = " + app(0) + ';'}) << top
        << none << none << none << oneLineSkipped << built(TopId, {}, {}, {}) << askOneLine;
    QTest::newRow("a list after a list") << treeOf({'[' + TopId + ']', items({G0}), '[' + G0 + ']',
                                                    items({app(0)}), items({app(1)})})
                                         << top << QList{app(0)} << none << none << oneLineSkipped
                                         << built(TopId, {app(0)}, {}, {}) << askOneLine;

    // A file without a section header is no menu tree: the groups stay empty, and the box
    // says which line.
    QTest::newRow("a text file") << QByteArray("Hello\r\n") << defaultTop << none << none << none
                                 << QStringList{notATree(1, QStringLiteral("Hello"))} << emptyTree
                                 << buildQuestion(
                                        {QStringLiteral("весь его текст, непустых строк: 1")},
                                        NoMenuTree);
    QTest::newRow("a long line, named by its beginning")
        << QByteArray(500, 'x') << defaultTop << none << none << none
        << QStringList{notATree(1, QString(60, u'x') + QStringLiteral("…"))} << emptyTree
        << buildQuestion({QStringLiteral("весь его текст, непустых строк: 1")}, NoMenuTree);
}

void ReadBackTest::theMenuComesBack()
{
    QFETCH(QByteArray, tree);
    QFETCH(QString, top);
    QFETCH(QList<QByteArray>, group0);
    QFETCH(QList<QByteArray>, group1);
    QFETCH(QList<QByteArray>, group2);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, rebuilt);
    QFETCH(QString, question);

    Scene scene(RegularFile, tree);
    QVERIFY(scene.ok);
    Window &window = *scene.window;
    TMainForm &w = *window.form;
    QCOMPARE(textsOf(window.startBoxes), boxes);
    for (const SeenBox &box : window.startBoxes)
        QCOMPARE(box.caption, QStringLiteral("Zarimbo"));
    QVERIFY(showActive(&w));
    QCOMPARE(w.UberSection->text(), top);

    // Each group lists what it got, as the user picks it.
    const QList<QByteArray> groups[] = {group0, group1, group2};
    for (int g = 0; g < 3; ++g) {
        clickRow(w.CatList, g);
        QCOMPARE(rowsOf(w.Apps), shownAs(groups[g]));
    }
    // An entry is a copy of the pool application, or listed by its Id.
    if (!group0.isEmpty()) {
        clickRow(w.CatList, 0);
        clickRow(w.Apps, 0);
        QCOMPARE(shown(w), (QStringList{QString::fromLatin1(group0[0]), shownAs({group0[0]})[0]}));
    }
    QCOMPARE(window.closer.boxes.size(), boxes.size());

    // What came back is no unsaved work: the window closes at once... or would; the build
    // with no edits writes the menu again.
    // What found no place is lost only once the user agrees.
    QVERIFY(!w.isWindowModified());
    window.closer.answer = ReplaceButton;
    press(w.MakeButton);
    const QStringList built =
        question.isEmpty() ? QStringList{Reminder} : QStringList{question, Reminder};
    QCOMPARE(textsOf(window.closer.boxes.mid(boxes.size())), built);
    QCOMPARE(readBytes(scene.dir.file(TreeFile)), rebuilt);
    QVERIFY(w.close());
    QCOMPARE(window.closer.boxes.size(), boxes.size() + built.size());
}

namespace {

// What is in the folder when the window starts, besides the menu tree.
enum Catalogs {
    BothCatalogs,
    GroupsUnreadable,
    // The pool also holds the Ids "a;b", "a" and "b": "a;b;" can be read two ways.
    SplitTwoWays,
};

} // namespace

// The first build after a read-back that left something out asks, and only an agreed build
// replaces the file; its default, Enter and Esc leave the file byte for byte, and ask again
// at the next build. Without losses nothing is asked.
void ReadBackTest::theBuildAsksBeforeDroppingWhatFoundNoPlace_data()
{
    QTest::addColumn<int>("catalogs");
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<int>("key");        // the key that answers the question, or 0
    QTest::addColumn<QString>("answer"); // the button clicked instead
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("built"); // what an agreed build writes, after an Add

    const QList<QByteArray> full = repeated(app(4), 100);
    const QByteArray pastFull = built(TopId, full + QList{app(0)}, {app(3)}, {});
    const QByteArray pastFullBuilt = built(TopId, full, {app(3), app(0)}, {});
    const QString pastFullAsked =
        buildQuestion({QStringLiteral("приложения группы «Офис» сверх 100: 1")});
    QTest::newRow("Esc") << int(BothCatalogs) << pastFull << int(Qt::Key_Escape) << QString()
                         << pastFullAsked << pastFullBuilt;
    QTest::newRow("Enter, the default") << int(BothCatalogs) << pastFull << int(Qt::Key_Return)
                                        << QString() << pastFullAsked << pastFullBuilt;
    QTest::newRow("a click on Отмена")
        << int(BothCatalogs) << pastFull << 0 << CancelButton << pastFullAsked << pastFullBuilt;
    QTest::newRow("a click on Заменить")
        << int(BothCatalogs) << pastFull << 0 << ReplaceButton << pastFullAsked << pastFullBuilt;

    // KGroups.txt there but not read: a build would write a menu of no groups.
    QTest::newRow("KGroups.txt unreadable, Esc")
        << int(GroupsUnreadable) << Sample << int(Qt::Key_Escape) << QString()
        << buildQuestion({QStringLiteral("группы, которых нет в KGroups.txt: 3"),
                          QStringLiteral("приложения в этих группах и разделах: 4")})
        << treeOf({'[' + TopId + ']', "Items = "});
    QTest::newRow("KGroups.txt unreadable, Заменить")
        << int(GroupsUnreadable) << Sample << 0 << ReplaceButton
        << buildQuestion({QStringLiteral("группы, которых нет в KGroups.txt: 3"),
                          QStringLiteral("приложения в этих группах и разделах: 4")})
        << treeOf({'[' + TopId + ']', "Items = "});
    const QByteArray comment = "# by hand\r\n" + Sample;
    QTest::newRow("a comment line, Заменить")
        << int(BothCatalogs) << comment << 0 << ReplaceButton
        << buildQuestion({QStringLiteral("строки вне разделов: 1")})
        << built(TopId, {app(2), app(0)}, {app(0)}, {app(4), app(1)});
    QTest::newRow("no menu tree, Esc")
        << int(BothCatalogs) << QByteArray("[no header\r\nwhatever\r\n") << int(Qt::Key_Escape)
        << QString()
        << buildQuestion({QStringLiteral("весь его текст, непустых строк: 2")}, NoMenuTree)
        << built(DefaultTopId, {}, {app(0)}, {});
    // The box cannot show every top section's Id: a build would write another one.
    const QString topAsked = buildQuestion({QStringLiteral(
        "Id надсекции таким, как в файле: поле «Имя Надсекции» показывает его иначе")});
    const QByteArray longTop(40000, 'x');
    QTest::newRow("a top section Id longer than the box holds, Esc")
        << int(BothCatalogs) << built(longTop, {app(2)}, {}, {}) << int(Qt::Key_Escape) << QString()
        << topAsked << built(longTop.left(32767), {app(2)}, {app(0)}, {});
    QTest::newRow("a top section Id with a byte Windows-1251 lacks, Заменить")
        << int(BothCatalogs) << built("top\x98", {app(2)}, {}, {}) << 0 << ReplaceButton << topAsked
        << built("top?", {app(2)}, {app(0)}, {});
    QTest::newRow("a list that splits two ways, Заменить")
        << int(SplitTwoWays) << built(TopId, {"c", "a", "b"}, {}, {}) << 0 << ReplaceButton
        << buildQuestion({QStringLiteral("список группы «Офис», который делится на приложения "
                                         "не одним способом, Id через «;»: 3")})
        << built(TopId, {}, {app(0)}, {});
    QTest::newRow("nothing lost, nothing asked")
        << int(BothCatalogs) << Sample << int(Qt::Key_Escape) << QString() << QString()
        << built(TopId, {app(2), app(0)}, {app(0)}, {app(4), app(1)});
}

void ReadBackTest::theBuildAsksBeforeDroppingWhatFoundNoPlace()
{
    QFETCH(int, catalogs);
    QFETCH(QByteArray, tree);
    QFETCH(int, key);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QByteArray, built);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(catalogs == GroupsUnreadable ? QDir().mkdir(QStringLiteral("KGroups.txt"))
                                         : writeBytes(QStringLiteral("KGroups.txt"), SampleGroups));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"),
                       catalogs == SplitTwoWays ? SampleApps + "a;b\r\na\r\nb\r\n" : SampleApps));
    QVERIFY(writeBytes(TreeFile, tree));
    Window window(key ? key : Qt::Key_Return);
    TMainForm &w = *window.form;
    QVERIFY(showActive(&w));
    const qsizetype atStart = window.closer.boxes.size();
    if (question.isEmpty())
        QCOMPARE(atStart, 0);

    // The user adds an entry to the second group, where there is one, then builds.
    if (w.CatList->count() > 1)
        clickRow(w.CatList, 1);
    clickRow(w.AppList, 0);
    press(w.Add);
    window.closer.answer = answer;
    press(w.MakeButton);
    const bool agreed = question.isEmpty() || answer == ReplaceButton;
    QStringList asked;
    if (!question.isEmpty())
        asked << question;
    if (agreed)
        asked << Reminder;
    QCOMPARE(textsOf(window.closer.boxes.mid(atStart)), asked);
    if (!question.isEmpty()) {
        const SeenBox &box = window.closer.boxes[atStart];
        QCOMPARE(box.caption, QStringLiteral("Zarimbo"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QStringList buttons = box.buttonTexts;
        buttons.sort();
        QCOMPARE(buttons, (QStringList{ReplaceButton, CancelButton}));
    }
    QCOMPARE(readBytes(TreeFile), agreed ? built : tree);
    QCOMPARE(w.isWindowModified(), !agreed && w.CatList->count() > 0);

    // Refused, the next build asks again; agreed, the file holds all there is to lose.
    const qsizetype before = window.closer.boxes.size();
    window.closer.answer = ReplaceButton;
    press(w.MakeButton);
    const QStringList again = agreed ? QStringList{Reminder} : QStringList{question, Reminder};
    QCOMPARE(textsOf(window.closer.boxes.mid(before)), again);
    QCOMPARE(readBytes(TreeFile), built);
}

// A group and an application whose Ids hold ";" come back whole: the group's from its
// section's header, the application's as the pool holds it, beside the parts of an Id the
// pool lacks.
void ReadBackTest::idsWithSemicolonsComeBackWhole()
{
    const QByteArray office = "6d1f0a2e;3b4c-4d5e-8f6a-7b8c9d0e1f2a";
    const QByteArray radio = "1c2d3e4f;5a6b-4c7d-8e9f-0a1b2c3d4e5f";
    const QByteArray stranger = "77777777;0000-4000-8000-000000000001";
    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"),
                       office + ";\xCE\xF4\xE8\xF1\r\n" +
                           SampleGroups.mid(SampleGroups.indexOf('\n') + 1)));
    QVERIFY(
        writeBytes(QStringLiteral("KApps.txt"), SampleApps + radio + ";\xD0\xE0\xE4\xE8\xEE\r\n"));
    const QByteArray tree = treeOf({'[' + TopId + ']', items({office, G1, G2}), '[' + office + ']',
                                    items({radio, app(0), stranger}), '[' + G1 + ']', items({}),
                                    '[' + G2 + ']', items({radio})});
    QVERIFY(writeBytes(TreeFile, tree));
    Window window;
    TMainForm &w = *window.form;
    QVERIFY2(window.start(), qPrintable(window.problem));
    clickRow(w.CatList, 0);
    QCOMPARE(rowsOf(w.Apps), (QStringList{QStringLiteral("Радио"), AppNames[0],
                                          QString::fromLatin1(stranger.left(8)),
                                          QString::fromLatin1(stranger.mid(9))}));
    clickRow(w.CatList, 2);
    QCOMPARE(rowsOf(w.Apps), QStringList{QStringLiteral("Радио")});
    press(w.MakeButton);
    QCOMPARE(textsOf(window.closer.boxes), QStringList{Reminder});
    QCOMPARE(readBytes(TreeFile), tree);
}

void ReadBackTest::whatIsNoFileIsNeitherReadNorWaitedFor_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a FIFO") << int(Fifo);
    QTest::newRow("a link to a FIFO") << int(LinkToFifo);
    QTest::newRow("a directory") << int(Directory);
    QTest::newRow("no file") << int(NoFile);
}

void ReadBackTest::whatIsNoFileIsNeitherReadNorWaitedFor()
{
    QFETCH(int, kind);

    Scene scene(TreeKind(kind), {});
    QVERIFY(scene.ok);
    Window &window = *scene.window;
    TMainForm &w = *window.form;
    // The start waited for no writer: it took far less than a user would wait.
    QVERIFY2(scene.startMs < 20000, qPrintable(QString::number(scene.startMs)));
    QVERIFY2(window.start(), qPrintable(window.problem));
    QVERIFY(!w.menuTreeReadBack().Read);
    QCOMPARE(w.UberSection->text(), QString::fromLatin1(DefaultTopId));
    for (int g = 0; g < 3; ++g) {
        clickRow(w.CatList, g);
        QCOMPARE(rowsOf(w.Apps), QStringList());
    }
    if (kind != NoFile) {
        // Still not what a build replaces.
        press(w.MakeButton);
        QCOMPARE(textsOf(window.closer.boxes),
                 QStringList{withCause(QStringLiteral("Cannot create file UserMenuTree.txt"),
                                       CauseNotRegularFile)});
        struct stat info
        {};
        QCOMPARE(::stat("UserMenuTree.txt", &info), 0);
        QVERIFY(!S_ISREG(info.st_mode));
    }
}

namespace {

// What the user does before closing the window.
enum Work {
    Nothing,
    Add,
    AddThenRemove,
    AddThenBuild,
    MoveAndMoveBack,
    MoveReadBack,
    DeleteFromPool,
    DeleteThenSave,
    Import,
    ClearPool,
    AddAndDelete,
    FailedBuild,
    TypeTopSection,
};

void doWork(Scene &scene, Work work)
{
    TMainForm &w = *scene.window->form;
    switch (work) {
    case Nothing:
        break;
    case Add:
        clickRow(w.CatList, 1);
        press(w.Add);
        break;
    case AddThenRemove:
        clickRow(w.CatList, 0);
        clickRow(w.AppList, 3);
        press(w.Add);
        press(w.Remove);
        break;
    case AddThenBuild:
        press(w.Add);
        press(w.MakeButton);
        break;
    case MoveAndMoveBack:
    case MoveReadBack:
        clickRow(w.CatList, 0);
        clickRow(w.Apps, 1);
        press(w.Up);
        if (work == MoveAndMoveBack)
            press(w.Down);
        break;
    case DeleteFromPool:
        clickRow(w.AppList, 1);
        press(w.Delete2Btn);
        break;
    case DeleteThenSave:
        clickRow(w.AppList, 1);
        press(w.Delete2Btn);
        press(w.SaveList);
        break;
    case Import:
        writeBytes(QStringLiteral("CardRegistry"),
                   "[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\nName = Radio\r\n");
        press(w.CardButton);
        break;
    case ClearPool:
        press(w.ClearButton);
        break;
    case AddAndDelete:
        press(w.Add);
        press(w.Delete2Btn);
        break;
    case FailedBuild:
        QDir().mkdir(TreeFile);
        press(w.Add);
        press(w.MakeButton);
        break;
    case TypeTopSection:
        retype(w, w.UberSection, QStringLiteral("x"));
        break;
    }
}

} // namespace

void ReadBackTest::closeAsksWhenWorkWouldBeLost_data()
{
    QTest::addColumn<bool>("readBack"); // a menu tree was there at start
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("boxesBefore"); // the boxes the work itself shows
    QTest::addColumn<bool>("groupsLost");
    QTest::addColumn<bool>("poolLost");
    QTest::addColumn<bool>("topLost"); // the top section's Id typed and not built

    QTest::newRow("nothing done") << false << int(Nothing) << 0 << false << false << false;
    QTest::newRow("nothing done after a read-back")
        << true << int(Nothing) << 0 << false << false << false;
    QTest::newRow("an entry added") << false << int(Add) << 0 << true << false << false;
    QTest::newRow("an entry added, then removed")
        << false << int(AddThenRemove) << 0 << false << false << false;
    QTest::newRow("an entry added, then built")
        << false << int(AddThenBuild) << 1 << false << false << false;
    QTest::newRow("a build that failed")
        << false << int(FailedBuild) << 1 << true << false << false;
    QTest::newRow("an entry moved up and down again")
        << true << int(MoveAndMoveBack) << 0 << false << false << false;
    QTest::newRow("an entry read back, moved")
        << true << int(MoveReadBack) << 0 << true << false << false;
    QTest::newRow("a pool row deleted")
        << false << int(DeleteFromPool) << 0 << false << true << false;
    QTest::newRow("a pool row deleted, then saved")
        << false << int(DeleteThenSave) << 0 << false << false << false;
    QTest::newRow("an import") << false << int(Import) << 0 << false << true << false;
    QTest::newRow("the pool cleared") << false << int(ClearPool) << 0 << false << true << false;
    QTest::newRow("an entry added and a pool row deleted")
        << false << int(AddAndDelete) << 0 << true << true << false;
    QTest::newRow("the top section typed")
        << false << int(TypeTopSection) << 0 << false << false << true;
}

void ReadBackTest::closeAsksWhenWorkWouldBeLost()
{
    QFETCH(bool, readBack);
    QFETCH(int, work);
    QFETCH(int, boxesBefore);
    QFETCH(bool, groupsLost);
    QFETCH(bool, poolLost);
    QFETCH(bool, topLost);

    Scene scene(readBack ? RegularFile : NoFile, Sample);
    QVERIFY(scene.ok);
    Window &window = *scene.window;
    TMainForm &w = *window.form;
    QVERIFY2(window.start(), qPrintable(window.problem));
    doWork(scene, Work(work));
    QCOMPARE(window.closer.boxes.size(), boxesBefore);
    const QString question = closeQuestion(groupsLost, poolLost, topLost);
    QCOMPARE(w.isWindowModified(), !question.isEmpty());
    // The caption says so too.
    const QString caption =
        QStringLiteral("Zarimbo by Orvath — ") + QFileInfo(QDir::currentPath()).fileName();
    QCOMPARE(w.windowHandle()->title(), question.isEmpty() ? caption : caption + QLatin1Char('*'));

    // The user closes the window; Enter presses the default button, "Отмена".
    const bool closed = w.close();
    QCOMPARE(closed, question.isEmpty());
    QCOMPARE(textsOf(window.closer.boxes.mid(boxesBefore)),
             question.isEmpty() ? QStringList() : QStringList{question});
    if (closed)
        return;
    const SeenBox &box = window.closer.boxes.last();
    QCOMPARE(box.caption, QStringLiteral("Zarimbo"));
    // The three buttons, in the order the platform lays them out.
    QStringList buttons = box.buttonTexts;
    buttons.sort();
    QStringList expected{SaveButton, CloseButton, CancelButton};
    expected.sort();
    QCOMPARE(buttons, expected);
    QVERIFY(w.isVisible());
}

void ReadBackTest::theQuestionKeepsTheWindowUntilTheUserSaysClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Esc") << int(Qt::Key_Escape) << QString() << false;
    QTest::newRow("Enter") << int(Qt::Key_Return) << QString() << false;
    QTest::newRow("a click on Отмена") << 0 << CancelButton << false;
    QTest::newRow("a click on Не сохранять") << 0 << CloseButton << true;
}

void ReadBackTest::theQuestionKeepsTheWindowUntilTheUserSaysClose()
{
    QFETCH(int, key);
    QFETCH(QString, answer);
    QFETCH(bool, closes);

    WorkingDirectory dir;
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), SampleGroups));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), SampleApps));
    Window window(key ? key : Qt::Key_Return);
    window.closer.answer = answer;
    QVERIFY2(window.start(), qPrintable(window.problem));
    TMainForm &w = *window.form;
    press(w.Add);

    QCOMPARE(w.close(), closes);
    QCOMPARE(w.isVisible(), !closes);
    QCOMPARE(textsOf(window.closer.boxes), QStringList{closeQuestion(true, false)});
    // The work is still there to be built, or gone with the window; nothing was written.
    QCOMPARE(QDir().entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("KApps.txt"), QStringLiteral("KGroups.txt")}));
    QCOMPARE(readBytes(QStringLiteral("KApps.txt")), SampleApps);
    if (!closes) {
        press(w.MakeButton);
        QCOMPARE(readBytes(TreeFile), built(DefaultTopId, {app(0)}, {}, {}));
        QVERIFY(w.close());
    }
}

QTEST_MAIN(ReadBackTest)
#include "tst_readback.moc"
