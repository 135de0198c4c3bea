// What every list and button of the main window does, driven the way a user drives it:
// mouse clicks on rows and buttons, arrow keys, Enter and Space. What is checked is what
// the user sees (rows, highlighted rows, the two labels, message boxes) and the bytes of
// the files the window writes.

#include "Messages.h"
#include "SampleCatalog.h"
#include "WindowSupport.h"

#include "ui/ShownText.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A registry as the device writes it: two sections, noise around them.
const QByteArray CardRegistry = "[AutoRun]\r\n"
                                "X = 1\r\n"
                                "[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\n"
                                "Y = 2\r\n"
                                "Name = \xCF\xEE\xE3\xEE\xE4\xE0\r\n"
                                "\r\n"
                                "[8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e]\r\n"
                                "Name = \xD0\xE0\xE4\xE8\xEE\r\n";
// Pool rows the import checks expect from CardRegistry, one per section that carries a Name line,
// in file order; the [AutoRun] section has no Name line and adds no row in those checks.
const QString Weather = QStringLiteral("Погода");
const QString Radio = QStringLiteral("Радио");

// The pool list as the sample catalog fills it at start: the first five AppNames, in order. Tests
// append imported names to this to state the expected pool, for example pool() plus Weather and
// Radio for rows 5 and 6.
QStringList pool()
{
    return {AppNames[0], AppNames[1], AppNames[2], AppNames[3], AppNames[4]};
}

// A file whose name is given as the bytes that stand on disk.
bool writeRawName(const char *name, const QByteArray &content)
{
    // The name goes to std::ofstream as a char pointer, so its bytes reach the file system with no
    // QString conversion. This is what lets a test create a name that is not valid UTF-8. The name
    // is relative, so the file lands in the process's current directory.
    std::ofstream file(name, std::ios::binary);
    file.write(content.constData(), content.size());
    // False when the file could not be opened or the write failed; the callers wrap this in
    // QVERIFY.
    return bool(file);
}

// Pixels of a widget that differ from its top-left pixel, the background.
int inkOf(QWidget *widget)
{
    // grab() paints the widget off screen, so the count reflects what would be drawn even if the
    // window is covered. The top-left pixel is taken as the background. A label whose text draws
    // nothing therefore scores 0, and any drawn glyph scores above 0.
    const QImage image = widget->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != background;
    return ink;
}

// One run of the program: a fresh working directory with the catalog files, and the
// window, started without a box, shown and active. Its box closer is the test's.
class Session
{
public:
    // Defaults give the sample catalogs; startAgainOn passes others. On any failure, ready stays
    // false and problem says why, and callers report it with QVERIFY2.
    explicit Session(const QByteArray &apps = SampleApps, const QByteArray &groups = SampleGroups)
    {
        // Short-circuits in order: the directory, then the group catalog, then the app catalog. If
        // one fails, the window is never built and form and catalog stay null.
        if (!dir.isValid() || !writeBytes(dir.file(QStringLiteral("KGroups.txt")), groups) ||
            !writeBytes(dir.file(QStringLiteral("KApps.txt")), apps)) {
            problem = QStringLiteral("the catalog files could not be written in ") + dir.path();
            return;
        }
        // The window is built only after both catalog files exist in the fresh directory.
        window.emplace();
        // Raw pointers into objects the window owns; they stay valid exactly as long as window
        // holds a value, that is, for the life of this Session.
        form = window->form.get();
        catalog = window->catalog.get();
        // ready and problem are taken from the window itself, so a failed start is reported in the
        // window's own words.
        ready = window->start();
        problem = window->problem;
    }

    // A row chosen in every list: group 2, which holds pool rows 1 and 3, its second entry,
    // and, last, pool row 2.
    void chooseInEveryList()
    {
        // Order matters: the pool click comes last, so the labels end on pool row 2 and not on the
        // entry. Entry row 1 of group 2 is AppNames[3]. Tests that call this compare against
        // {AppIds[2], AppNames[2]} and entries {AppNames[1], AppNames[3]}.
        fillGroup(2, {1, 3});
        clickRow(form->Apps, 1);
        clickRow(form->AppList, 2);
    }

    // Chooses a group and adds the given pool rows to it, one click each.
    void fillGroup(int group, const QList<int> &apps)
    {
        // The group is chosen first so each Add goes into it. With an empty list only the group is
        // chosen. After a non-empty list, the last pool row clicked stays the chosen one, and the
        // last entry added is highlighted.
        clickRow(form->CatList, group);
        for (int app : apps) {
            // Each app is clicked right before its Add, so a pool row listed twice, as in {4, 4},
            // is added twice.
            clickRow(form->AppList, app);
            press(form->Add);
        }
    }

    // Declared before window, so it is destroyed after it: the window is gone before its working
    // directory and the files in it are removed.
    WorkingDirectory dir;
    // Optional so the constructor can leave it empty when the catalog files could not be written.
    std::optional<Window> window;
    // Null until the window exists; tests dereference it only after checking ready.
    TMainForm *form = nullptr;
    Catalog *catalog = nullptr;
    // True only when the window was built and its start succeeded.
    bool ready = false;
    // Why the session is not ready.
    QString problem;
};

// The values index the arrays {SelApp, SelGrp, SelGrpApp} built in several tests. PoolList must
// stay 0, GroupList 1 and EntryList 2, or remembered[list] would read the wrong field.
enum ListKind { PoolList, GroupList, EntryList };

// A registry whose one application is named after the file, so that the pool shows which
// file was read.
QByteArray registryNamed(const QString &file)
{
    // toLatin1 limits the file names used with this to Latin-1. For example, registryNamed("Card")
    // holds one section whose Name is Card, so importing that file adds a pool row reading Card,
    // which tells which file the import opened.
    return "[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\nName = " + file.toLatin1() + "\r\n";
}

// How registryNameIsUsedAsTyped finishes entering a name: the button is clicked straight after
// typing, Enter is pressed in the box, or Tab moves on and then the button is clicked.
enum Confirm { ByMouse, ByEnter, ByTab };

// How text comes into a field other than by typing.
enum Insert { CtrlV, ShiftInsert, ContextMenu, Drop, Typed, InputMethod };

// Maps a ListKind to its widget. Any value other than PoolList or GroupList gives the entries
// list, Apps.
QListWidget *listOf(TMainForm &form, int kind)
{
    switch (kind) {
    case PoolList:
        return form.AppList;
    case GroupList:
        return form.CatList;
    default:
        return form.Apps;
    }
}

// Puts text into a field the way how names: pasted from the clipboard by keys or the context
// menu, or dragged from another program and dropped at the end of the field's text.
void insertText(TMainForm &w, QLineEdit *edit, int how, const QString &pasted)
{
    // Every way but Drop puts the text on the clipboard, Typed and InputMethod included even
    // though they do not read it. Drop carries the text in its own MIME data and leaves the
    // clipboard as it was.
    if (how != Drop)
        QGuiApplication::clipboard()->setText(pasted);
    switch (how) {
    case Typed:
        type(w, pasted);
        break;
    case InputMethod: {
        // What an input method commits at once, a composed word or a picked emoji.
        QInputMethodEvent commit;
        // The whole string arrives in one event and bypasses key events, so the field sees it the
        // way it sees an input method's commit.
        commit.setCommitString(pasted);
        QApplication::sendEvent(edit, &commit);
        break;
    }
    case CtrlV:
        // The shortcut goes to the window, so it reaches the field only if the field has the
        // focus; callers click or retype into it first.
        key(w, Qt::Key_V, Qt::ControlModifier);
        break;
    case ShiftInsert:
        key(w, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case ContextMenu: {
        // A right click opens the field's menu, its Paste entry is clicked. The menu event
        // is the one the window makes of the right button.
        const QPoint spot = edit->rect().center();
        // The event is built by hand and not sent by a mouse click, so that the field's own
        // context menu handler runs.
        QContextMenuEvent event(QContextMenuEvent::Mouse, spot, edit->mapToGlobal(spot));
        QSpontaneKeyEvent::setSpontaneous(&event);
        // notify, not sendEvent, together with the spontaneous flag, makes the field take the
        // event as if the window system had sent it.
        qApp->notify(edit, &event);
        QMenu *menu = nullptr;
        // The menu appears through the event loop, so QTRY_VERIFY polls until a popup is active.
        // On timeout it returns from insertText only; that is why callers check
        // QTest::currentTestFailed() afterwards.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QAction *paste = nullptr;
        for (QAction *action : menu->actions())
            if (action->text().startsWith(QLineEdit::tr("&Paste")))
                paste = action;
        QVERIFY(paste);
        // The click is aimed at the centre of the Paste entry's geometry, so the menu handles it
        // as a real pick.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(paste).center());
        break;
    }
    case Drop: {
        // Dragged from another program and dropped at the end of the text.
        QMimeData data;
        // The MIME data lives on the stack for the whole enter, move and drop sequence, which all
        // refer to it.
        data.setText(pasted);
        // Four pixels from the right edge, at half height: for the short texts used here this lies
        // past the last character, so the drop inserts at the end.
        const QPoint spot(edit->width() - 4, edit->height() / 2);
        QDragEnterEvent enter(spot, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        // Unless the field accepts the enter event it ignores the move and drop that follow; the
        // check makes that failure visible instead of silent.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(spot, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QDropEvent drop(spot, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        break;
    }
    }
}

} // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it. A slot ending
// in _data supplies rows for the slot of the same name, and each row gets its own init and
// cleanup.
class BehaviourTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startShowsBothCatalogsWithTheFirstRowsHighlighted();
    void choosingARowWithTheMouseShowsIt_data();
    void choosingARowWithTheMouseShowsIt();
    void clickOnTheHighlightedRowShowsIt();
    void arrowKeysChooseRows_data();
    void arrowKeysChooseRows();
    void arrowKeysChooseEntries();
    void aListWithoutAHighlightChoosesNothing_data();
    void aListWithoutAHighlightChoosesNothing();
    void clickBelowTheRowsChangesNothing_data();
    void clickBelowTheRowsChangesNothing();
    void labelsFollowTheHighlightAfterARefill_data();
    void labelsFollowTheHighlightAfterARefill();
    void addMakesTheNewEntryTheChosenOne();
    void addAtStartAddsTheFirstAppToTheFirstGroup();
    void addAppendsTheChosenAppEachTime();
    void upAndDownMoveTheChosenEntry_data();
    void upAndDownMoveTheChosenEntry();
    void removeTakesOutEntryAfterEntry();
    void removingTheOnlyEntryEmptiesTheGroup();
    void anotherGroupKeepsTheEntryPosition();
    void deleteRemovesPoolRowsButNotGroupEntries();
    void clearEmptiesThePoolListOnly();
    void importOfNoFileSaysSo_data();
    void importOfNoFileSaysSo();
    void importAppendsToThePoolList_data();
    void importAppendsToThePoolList();
    void typedRegistryNameIsAFileSystemName();
    void failedImportStillShowsThePool_data();
    void failedImportStillShowsThePool();
    void buildWritesTheMenuTreeThenReminds_data();
    void buildWritesTheMenuTreeThenReminds();
    void failedBuildShowsNoReminder();
    void labelsShowTextsAsTheyAre_data();
    void labelsShowTextsAsTheyAre();
    void aLoneAmpersandIsDrawn();
    void registryNameIsUsedAsTyped_data();
    void registryNameIsUsedAsTyped();
    void choosingFromTheDropDownPutsItsText_data();
    void choosingFromTheDropDownPutsItsText();
    void accessKeysPressAtOnceEveryTime_data();
    void accessKeysPressAtOnceEveryTime();
    void wheelStepsLootBoxOnlyWithTheFocus_data();
    void wheelStepsLootBoxOnlyWithTheFocus();
    void pastedTextKeepsItsFirstLine_data();
    void pastedTextKeepsItsFirstLine();
    void pasteIsOneUndoStep_data();
    void pasteIsOneUndoStep();
    void topSectionTakesWhatTheFileCanHold_data();
    void topSectionTakesWhatTheFileCanHold();
    void keysInTheFieldsPressNothing_data();
    void keysInTheFieldsPressNothing();
    void typingLettersInAListChoosesARow();
    void listsNeitherEditNorChooseMoreThanOneRow_data();
    void listsNeitherEditNorChooseMoreThanOneRow();
    void hugeNamesKeepTheWindowResponsive();

private:
    // Replaces the session init made. The caller must verify ready, since a failed start leaves
    // form null.
    Session &startAgainOn(const QByteArray &apps, const QByteArray &groups = SampleGroups);

    // The run of the program each test drives: the sample catalogs in a fresh working
    // directory, and the window started on them.
    std::optional<Session> m_session;
};

void BehaviourTest::init()
{
    // Each test function, and each data row, starts on a brand-new directory and window. A failed
    // QVERIFY2 here skips the test and reports problem.
    m_session.emplace();
    QVERIFY2(m_session->ready, qPrintable(m_session->problem));
}

void BehaviourTest::cleanup()
{
    // Destroys the window, then its directory, in the member order Session declares.
    m_session.reset();
}

// A run on other catalogs, in place of the one init() started; the caller checks that it is
// ready.
Session &BehaviourTest::startAgainOn(const QByteArray &apps, const QByteArray &groups)
{
    // The old session is torn down completely before the new one is built, so two windows and two
    // working directories never exist at once.
    m_session.reset();
    // emplace returns the new Session, so callers can bind it directly.
    return m_session.emplace(apps, groups);
}

void BehaviourTest::startShowsBothCatalogsWithTheFirstRowsHighlighted()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;

    // Both lists hold their catalogs at start, and the entries list is empty because no group has
    // been chosen yet.
    QCOMPARE(rowsOf(w.AppList), pool());
    QCOMPARE(rowsOf(w.CatList), (QStringList{GroupNames[0], GroupNames[1], GroupNames[2]}));
    QCOMPARE(rowsOf(w.Apps), QStringList());
    QCOMPARE(highlighted(w.AppList), QList<int>{0});
    QCOMPARE(highlighted(w.CatList), QList<int>{0});
    // The highlight of a fill is no choice: the labels have not run.
    QCOMPARE(shown(w), (QStringList{QStringLiteral("???"), QStringLiteral("???")}));
    // The pool list holds the focus at start; arrowKeysChooseRows and
    // typingLettersInAListChoosesARow rely on this.
    QCOMPARE(QApplication::focusWidget(), w.AppList);
}

void BehaviourTest::choosingARowWithTheMouseShowsIt_data()
{
    // One row per list and row to click, with the identifier and name the labels must then show.
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");

    QTest::newRow("first app") << int(PoolList) << 0 << AppIds[0] << AppNames[0];
    QTest::newRow("third app") << int(PoolList) << 2 << AppIds[2] << AppNames[2];
    QTest::newRow("last app") << int(PoolList) << 4 << AppIds[4] << AppNames[4];
    QTest::newRow("first group") << int(GroupList) << 0 << GroupIds[0] << GroupNames[0];
    QTest::newRow("second group") << int(GroupList) << 1 << GroupIds[1] << GroupNames[1];
    QTest::newRow("last group") << int(GroupList) << 2 << GroupIds[2] << GroupNames[2];
}

void BehaviourTest::choosingARowWithTheMouseShowsIt()
{
    QFETCH(int, list);
    QFETCH(int, row);
    QFETCH(QString, tag);
    QFETCH(QString, name);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    // Group 1 holds two entries, so that choosing it lists them.
    s.fillGroup(1, {3, 0});
    // Group 0 is chosen after the fill, so the entries list is empty before the checked click.
    // Choosing group 1 then has to refill it from the catalog.
    clickRow(w.CatList, 0);
    QCOMPARE(rowsOf(w.Apps), QStringList());

    clickRow(listOf(w, list), row);

    QCOMPARE(shown(w), (QStringList{tag, name}));
    QCOMPARE(highlighted(listOf(w, list)), QList<int>{row});
    // Only a group click changes the entries: group 1 holds {3, 0} from the fill, and groups 0 and
    // 2 are empty.
    if (list == GroupList) {
        const QStringList entries =
            row == 1 ? QStringList{AppNames[3], AppNames[0]} : QStringList();
        QCOMPARE(rowsOf(w.Apps), entries);
    }
}

void BehaviourTest::clickOnTheHighlightedRowShowsIt()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;

    // Row 0 of both lists is highlighted from the start; a click on it is still a choice.
    clickRow(w.AppList, 0);
    QCOMPARE(shown(w), (QStringList{AppIds[0], AppNames[0]}));
    QCOMPARE(highlighted(w.AppList), QList<int>{0});

    // Adds pool row 0 to group 0, the two rows highlighted at start. Clicking group 0 then refills
    // the entries with that one row.
    press(w.Add);
    clickRow(w.CatList, 0);
    QCOMPARE(shown(w), (QStringList{GroupIds[0], GroupNames[0]}));
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[0]});

    // The entry row highlighted by the refill is chosen by a click on it as well.
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
    clickRow(w.Apps, 0);
    QCOMPARE(shown(w), (QStringList{AppIds[0], AppNames[0]}));

    // After a deletion the row that followed is highlighted and shown; clicking it shows it.
    clickRow(w.AppList, 2);
    press(w.Delete2Btn);
    QCOMPARE(highlighted(w.AppList), QList<int>{2});
    QCOMPARE(shown(w), (QStringList{AppIds[3], AppNames[3]}));
    clickRow(w.AppList, 2);
    QCOMPARE(shown(w), (QStringList{AppIds[3], AppNames[3]}));
}

void BehaviourTest::arrowKeysChooseRows_data()
{
    // keys holds key codes as ints and is cast back to Qt::Key when pressed; row is where the
    // highlight must end.
    QTest::addColumn<int>("list");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");

    // The focus starts in the pool list; Tab takes it on to the group list.
    QTest::newRow("pool: down") << int(PoolList) << QList<int>{Qt::Key_Down} << 1 << AppIds[1]
                                << AppNames[1];
    QTest::newRow("pool: down, down")
        << int(PoolList) << QList<int>{Qt::Key_Down, Qt::Key_Down} << 2 << AppIds[2] << AppNames[2];
    QTest::newRow("pool: end") << int(PoolList) << QList<int>{Qt::Key_End} << 4 << AppIds[4]
                               << AppNames[4];
    QTest::newRow("pool: end, up")
        << int(PoolList) << QList<int>{Qt::Key_End, Qt::Key_Up} << 3 << AppIds[3] << AppNames[3];
    QTest::newRow("pool: down, home back to the first")
        << int(PoolList) << QList<int>{Qt::Key_Down, Qt::Key_Home} << 0 << AppIds[0] << AppNames[0];
    QTest::newRow("groups: down") << int(GroupList) << QList<int>{Qt::Key_Tab, Qt::Key_Down} << 1
                                  << GroupIds[1] << GroupNames[1];
    QTest::newRow("groups: end") << int(GroupList) << QList<int>{Qt::Key_Tab, Qt::Key_End} << 2
                                 << GroupIds[2] << GroupNames[2];
    QTest::newRow("groups: down, up")
        << int(GroupList) << QList<int>{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Up} << 0 << GroupIds[0]
        << GroupNames[0];
}

void BehaviourTest::arrowKeysChooseRows()
{
    QFETCH(int, list);
    QFETCH(QList<int>, keys);
    QFETCH(int, row);
    QFETCH(QString, tag);
    QFETCH(QString, name);

    Session &s = *m_session;
    TMainForm &w = *s.form;

    // Every key goes to the window; the focus decides which list takes it.
    for (int k : keys)
        key(w, Qt::Key(k));

    QCOMPARE(QApplication::focusWidget(), listOf(w, list));
    QCOMPARE(highlighted(listOf(w, list)), QList<int>{row});
    QCOMPARE(shown(w), (QStringList{tag, name}));

    // What the keys chose is what Add acts on: the app, or the group it goes to.
    press(w.Add);
    // For a pool row, Add puts the keyed app into group 0. For a group row, pool row 0 keeps its
    // start highlight, so Add puts AppNames[0] into the group the keys reached.
    QCOMPARE(rowsOf(w.Apps), QStringList{list == PoolList ? name : AppNames[0]});
    if (list == GroupList) {
        // (row + 1) % 3 picks another of the three groups, for example 2 then 0. Leaving and
        // coming back makes the entries list refill from the catalog, which proves the entry was
        // stored in the keyed group.
        clickRow(w.CatList, (row + 1) % 3);
        clickRow(w.CatList, row);
        QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[0]});
    }
}

void BehaviourTest::arrowKeysChooseEntries()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    // Group 1 ends holding AppNames 3, 4 and 1. Clicking it again refreshes the entries list, with
    // the last added entry at row 2.
    s.fillGroup(1, {3, 4, 1});
    clickRow(w.CatList, 1);
    // The entry added last is the chosen one.
    QCOMPARE(highlighted(w.Apps), QList<int>{2});

    // The focus is in the group list after the click, so one Tab takes it to the entries.
    key(w, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.Apps);
    // Up from row 2 reaches row 1, which holds AppNames[4].
    key(w, Qt::Key_Up);
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    QCOMPARE(shown(w), (QStringList{AppIds[4], AppNames[4]}));
    key(w, Qt::Key_Up);
    QCOMPARE(shown(w), (QStringList{AppIds[3], AppNames[3]}));
    key(w, Qt::Key_Down);
    QCOMPARE(shown(w), (QStringList{AppIds[4], AppNames[4]}));

    // The entry chosen with the keys is the one Remove takes out.
    press(w.Remove);
    // After Up, Up, Down the highlight is back on row 1, AppNames[4], so Remove leaves AppNames 3
    // and 1.
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[3], AppNames[1]}));
}

void BehaviourTest::aListWithoutAHighlightChoosesNothing_data()
{
    QTest::addColumn<int>("list");

    // One data row per list, named after it.
    for (const auto &[list, name] : {std::pair{PoolList, "pool"}, std::pair{GroupList, "groups"},
                                     std::pair{EntryList, "entries"}})
        QTest::addRow("%s: Ctrl+click on the highlighted row", name) << int(list);
}

void BehaviourTest::aListWithoutAHighlightChoosesNothing()
{
    QFETCH(int, list);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    // Records every message box the window shows. Tests compare it at the end to prove that
    // nothing unexpected was reported.
    BoxCloser &closer = s.window->closer;
    s.chooseInEveryList();
    // The labels after chooseInEveryList: pool row 2, the last choice it makes.
    const QStringList labels{AppIds[2], AppNames[2]};
    QCOMPARE(shown(w), labels);
    const QStringList entries{AppNames[1], AppNames[3]};

    QListWidget *target = listOf(w, list);
    // value(0, -1) turns an empty highlight into -1, which the next check rejects before any click
    // is made.
    const int row = highlighted(target).value(0, -1);
    QVERIFY(row >= 0);
    // In a single-selection list, a Ctrl+click on the selected row clears the selection and leaves
    // no row highlighted.
    clickRow(target, row, Qt::ControlModifier);

    // No row is highlighted, so none is chosen: the labels go on showing the last choice.
    QCOMPARE(highlighted(target), QList<int>());
    QCOMPARE(shown(w), labels);
    // Indexed by ListKind. -1 means the catalog holds no choice for that list.
    const int32_t remembered[] = {s.catalog->SelApp, s.catalog->SelGrp, s.catalog->SelGrpApp};
    QCOMPARE(remembered[list], -1);

    // The buttons that act on that list find nothing to act on.
    switch (list) {
    // With no pool row chosen, Add adds nothing to group 2 and Delete2Btn deletes no pool row.
    case PoolList:
        press(w.Add);
        QCOMPARE(rowsOf(w.Apps), entries);
        press(w.Delete2Btn);
        QCOMPARE(rowsOf(w.AppList), pool());
        QCOMPARE(highlighted(w.AppList), QList<int>());
        break;
    case GroupList:
        // With no group chosen there are no entries to show.
        QCOMPARE(rowsOf(w.Apps), QStringList());
        for (QPushButton *button : {w.Add, w.Remove, w.Up, w.Down})
            press(button);
        QCOMPARE(rowsOf(w.Apps), QStringList());
        QCOMPARE(shown(w), labels);
        // Choosing group 2 again lists its entries and highlights row 1, the entry position chosen
        // earlier.
        clickRow(w.CatList, 2);
        QCOMPARE(rowsOf(w.Apps), entries);
        QCOMPARE(highlighted(w.Apps), QList<int>{1});
        // Clicking group 2 switched the labels to the group; clicking pool row 2 brings them back
        // to the labels the check after the switch expects.
        clickRow(w.AppList, 2);
        break;
    default:
        // No entry is chosen, so these three buttons leave the entries and their highlight as they
        // are.
        for (QPushButton *button : {w.Remove, w.Up, w.Down})
            press(button);
        QCOMPARE(rowsOf(w.Apps), entries);
        QCOMPARE(highlighted(w.Apps), QList<int>());
        // Add still adds the chosen app to the chosen group, and chooses the new entry.
        press(w.Add);
        // Pool row 2 and group 2 are still chosen, so the copy is appended at index 2.
        QCOMPARE(rowsOf(w.Apps), entries + QStringList{AppNames[2]});
        QCOMPARE(highlighted(w.Apps), QList<int>{2});
        QCOMPARE(s.catalog->SelGrpApp, 2);
        break;
    }
    QCOMPARE(shown(w), labels);

    // Choosing a row again works as before.
    clickRow(target, 0);
    QCOMPARE(highlighted(target), QList<int>{0});
    const int32_t chosen[] = {s.catalog->SelApp, s.catalog->SelGrp, s.catalog->SelGrpApp};
    QCOMPARE(chosen[list], 0);
    // The pool file is unchanged byte for byte: none of the presses above altered the pool.
    press(w.SaveList);
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("KApps.txt"))), SampleApps);
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::clickBelowTheRowsChangesNothing_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("gesture");

    // Three lists times five gestures gives fifteen rows.
    for (const auto &[list, name] : {std::pair{PoolList, "pool"}, std::pair{GroupList, "groups"},
                                     std::pair{EntryList, "entries"}})
        for (const char *gesture : {"click", "double-click", "right click", "Shift+click",
                                    "drag from the highlighted row"})
            QTest::addRow("%s: %s below the rows", name, gesture)
                << int(list) << QString::fromLatin1(gesture);
}

void BehaviourTest::clickBelowTheRowsChangesNothing()
{
    QFETCH(int, list);
    QFETCH(QString, gesture);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    s.chooseInEveryList();
    const QStringList labels{AppIds[2], AppNames[2]};
    const QStringList entries{AppNames[1], AppNames[3]};
    QListWidget *target = listOf(w, list);
    const QList<int> before = highlighted(target);
    QCOMPARE(before.size(), 1);

    // The point lies 8 pixels below the last row and 10 pixels in from its left edge.
    const QRect last = target->visualItemRect(target->item(target->count() - 1));
    const QPoint below(last.left() + 10, last.bottom() + 8);
    // The point counts only if the list has empty room below its rows; otherwise the gesture would
    // hit a row or miss the list.
    QVERIFY(target->viewport()->rect().contains(below));
    QWidget *viewport = target->viewport();
    if (gesture == QLatin1String("click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, below);
    } else if (gesture == QLatin1String("double-click")) {
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, below);
    } else if (gesture == QLatin1String("right click")) {
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, below);
    } else if (gesture == QLatin1String("Shift+click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, below);
    } else {
        // The drag starts on the highlighted row's centre and ends on the empty area below the
        // rows.
        const QPoint from = target->visualItemRect(target->item(before.first())).center();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, below);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, below);
    }

    // The choice stands: the same row is highlighted, and the labels and Apps are unchanged.
    // A press on the highlighted row chooses it again, wherever the button is let go.
    QCOMPARE(highlighted(target), before);
    // A drag starts with a press on the highlighted row, which chooses it again. For the group
    // list that is group 2, so the labels show the group; for the entries it is entry 1,
    // AppNames[3]. For the pool it is row 2, which gives the same labels as before.
    if (gesture.startsWith(QLatin1String("drag")) && list == GroupList)
        QCOMPARE(shown(w), (QStringList{GroupIds[2], GroupNames[2]}));
    else if (gesture.startsWith(QLatin1String("drag")) && list == EntryList)
        QCOMPARE(shown(w), (QStringList{AppIds[3], AppNames[3]}));
    else
        QCOMPARE(shown(w), labels);
    QCOMPARE(rowsOf(w.Apps), entries);
    const int32_t remembered[] = {s.catalog->SelApp, s.catalog->SelGrp, s.catalog->SelGrpApp};
    // The catalog's remembered row for the list is the one that was highlighted before the
    // gesture.
    QCOMPARE(remembered[list], before.first());

    // The buttons act on the rows still highlighted: pool row 2 goes into group 2.
    press(w.Add);
    QCOMPARE(rowsOf(w.Apps), entries + QStringList{AppNames[2]});
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::labelsFollowTheHighlightAfterARefill_data()
{
    // choices is read in pairs, list then row, and the last pair decides which list the labels
    // describe.
    QTest::addColumn<QList<int>>("choices"); // list, row, list, row, ... in the order chosen
    QTest::addColumn<QString>("button");
    // After each press, the app the labels show, as its row in the pool at start; -1: "???".
    QTest::addColumn<QList<int>>("shownAfter");

    // Group 0 holds pool rows 0, 1, 2, 3; pool row 3 was chosen last.
    QTest::newRow("delete in the middle of the pool")
        << QList<int>{PoolList, 2} << QStringLiteral("Delete2Btn") << QList<int>{3, 4, -1};
    QTest::newRow("delete the last of the pool")
        << QList<int>{PoolList, 4} << QStringLiteral("Delete2Btn") << QList<int>{-1, -1};
    QTest::newRow("clear the pool")
        << QList<int>{PoolList, 1} << QStringLiteral("ClearButton") << QList<int>{-1};
    QTest::newRow("remove in the middle of the group")
        << QList<int>{EntryList, 1} << QStringLiteral("Remove") << QList<int>{2, 3, -1};
    QTest::newRow("remove the last of the group")
        << QList<int>{EntryList, 3} << QStringLiteral("Remove") << QList<int>{-1};
    // Up and Down take the chosen entry along: the labels go on showing it.
    QTest::newRow("up") << QList<int>{EntryList, 2} << QStringLiteral("Up") << QList<int>{2, 2, 2};
    QTest::newRow("down") << QList<int>{EntryList, 1} << QStringLiteral("Down")
                          << QList<int>{1, 1, 1};
    // Add chooses the new entry, a copy of the chosen pool row 3.
    QTest::newRow("add chooses the new entry")
        << QList<int>{EntryList, 1} << QStringLiteral("Add") << QList<int>{3, 3};
    // A refill of another list than the labels describe leaves them.
    QTest::newRow("delete while an entry is shown")
        << QList<int>{EntryList, 1} << QStringLiteral("Delete2Btn") << QList<int>{1, 1};
    QTest::newRow("remove while a pool row is shown")
        << QList<int>{EntryList, 0, PoolList, 1} << QStringLiteral("Remove") << QList<int>{1, 1};
    QTest::newRow("clear while an entry is shown")
        << QList<int>{EntryList, 2} << QStringLiteral("ClearButton") << QList<int>{2};
}

void BehaviourTest::labelsFollowTheHighlightAfterARefill()
{
    QFETCH(QList<int>, choices);
    QFETCH(QString, button);
    QFETCH(QList<int>, shownAfter);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // Group 0 ends with entries from pool rows 0 to 3. Pool row 3 is the last app chosen, which is
    // what Add copies in the "add" row.
    s.fillGroup(0, {0, 1, 2, 3});
    for (qsizetype i = 0; i + 1 < choices.size(); i += 2)
        clickRow(listOf(w, choices[i]), choices[i + 1]);
    // The list whose row the labels describe, taken from the last pair of choices.
    QListWidget *labelled = listOf(w, choices[choices.size() - 2]);
    // Buttons are found by object name, so the data can name any of them.
    auto *target = w.findChild<QPushButton *>(button);
    QVERIFY(target);

    // The loop variable is called press and hides the helper press, which is why the call below is
    // qualified with ::.
    for (int press = 0; press < shownAfter.size(); ++press) {
        ::press(target);
        const int app = shownAfter[press];
        const QStringList expected = app < 0
                                         ? QStringList{QStringLiteral("???"), QStringLiteral("???")}
                                         : QStringList{AppIds[app], AppNames[app]};
        QVERIFY2(shown(w) == expected, qPrintable(QStringLiteral("press %1: %2")
                                                      .arg(press + 1)
                                                      .arg(shown(w).join(QLatin1Char(' ')))));
        // What the labels show is what the highlighted row holds.
        const QList<int> rows = highlighted(labelled);
        if (app >= 0) {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(labelled->item(rows.first())->text(), AppNames[app]);
        } else {
            QCOMPARE(rows, QList<int>());
        }
    }
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::addMakesTheNewEntryTheChosenOne()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // A group of 25 entries, more than the list shows; its first entry is chosen.
    QList<int> fill;
    // i % 4 cycles through pool rows 0 to 3, so entries 0 and 24 both hold AppNames[0].
    for (int i = 0; i < 25; ++i)
        fill.append(i % 4);
    s.fillGroup(1, fill);
    // Entry 0 is chosen, far from where the new entry will appear, so the checks below prove that
    // Add moves the choice to the new entry.
    clickRow(w.Apps, 0);
    clickRow(w.AppList, 4);

    press(w.Add);
    QCOMPARE(w.Apps->count(), 26);
    QCOMPARE(w.Apps->item(25)->text(), AppNames[4]);
    // The new entry is highlighted, in sight, shown in the labels and the one the buttons act
    // on.
    QCOMPARE(highlighted(w.Apps), QList<int>{25});
    const QRect added = w.Apps->visualItemRect(w.Apps->item(25));
    // The row must lie fully inside the viewport, so with 26 rows the list has to scroll to the
    // new entry.
    QVERIFY2(w.Apps->viewport()->rect().contains(added),
             qPrintable(QStringLiteral("the new row stands at y=%1").arg(added.top())));
    QCOMPARE(s.catalog->SelGrpApp, 25);
    QCOMPARE(shown(w), (QStringList{AppIds[4], AppNames[4]}));

    // Remove right after Add takes out the entry the user sees added, and no other.
    press(w.Remove);
    QCOMPARE(w.Apps->count(), 25);
    QCOMPARE(w.Apps->item(0)->text(), AppNames[0]);
    QCOMPARE(w.Apps->item(24)->text(), AppNames[0]);
    QCOMPARE(highlighted(w.Apps), QList<int>());
    QCOMPARE(shown(w), (QStringList{QStringLiteral("???"), QStringLiteral("???")}));

    // Up after Add moves the new entry.
    press(w.Add);
    press(w.Up);
    QCOMPARE(highlighted(w.Apps), QList<int>{24});
    QCOMPARE(w.Apps->item(24)->text(), AppNames[4]);
    QCOMPARE(w.Apps->item(25)->text(), AppNames[0]);
    QVERIFY(w.Apps->viewport()->rect().contains(w.Apps->visualItemRect(w.Apps->item(24))));
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::addAtStartAddsTheFirstAppToTheFirstGroup()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;

    // Nothing has been clicked yet. Add uses the rows highlighted at start: pool row 0 and group
    // 0.
    press(w.Add);

    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[0]});
    QCOMPARE(highlighted(w.CatList), QList<int>{0});
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
    QCOMPARE(shown(w), (QStringList{AppIds[0], AppNames[0]}));
    // Switching to group 1 and back proves the entry was stored in group 0, not only drawn.
    clickRow(w.CatList, 1);
    QCOMPARE(rowsOf(w.Apps), QStringList());
    clickRow(w.CatList, 0);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[0]});
}

void BehaviourTest::addAppendsTheChosenAppEachTime()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    // Group 1 starts with AppNames[4], and the labels show that new entry.
    s.fillGroup(1, {4});
    QCOMPARE(shown(w), (QStringList{AppIds[4], AppNames[4]}));

    clickRow(w.AppList, 2);
    // Each Add appends at the end and chooses the new entry, so the second press duplicates
    // AppNames[2] at index 2.
    press(w.Add);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[4], AppNames[2]}));
    QCOMPARE(shown(w), (QStringList{AppIds[2], AppNames[2]}));
    press(w.Add);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[4], AppNames[2], AppNames[2]}));
    QCOMPARE(shown(w), (QStringList{AppIds[2], AppNames[2]}));

    // The lists keep their highlights: the chosen app, the chosen group, and the entry added
    // last, which the next Remove would take out.
    QCOMPARE(highlighted(w.AppList), QList<int>{2});
    QCOMPARE(highlighted(w.CatList), QList<int>{1});
    QCOMPARE(highlighted(w.Apps), QList<int>{2});
    QCOMPARE(rowsOf(w.AppList), pool());
}

void BehaviourTest::upAndDownMoveTheChosenEntry_data()
{
    // chosen is the entry clicked first, presses is a string of U for Up and D for Down, highlight
    // is where the moved entry ends, and afterRemove is what one Remove then leaves.
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("highlight");
    QTest::addColumn<QStringList>("afterRemove");

    const QString a = AppNames[0], b = AppNames[1], c = AppNames[2];
    QTest::newRow("third, up twice to the top")
        << 2 << QStringLiteral("UU") << QStringList{c, a, b} << 0 << QStringList{a, b};
    // From index 2, two Ups reach the top, and the third, at index 0, changes nothing.
    QTest::newRow("third, up three times stops at the top")
        << 2 << QStringLiteral("UUU") << QStringList{c, a, b} << 0 << QStringList{a, b};
    QTest::newRow("first, up changes nothing")
        << 0 << QStringLiteral("U") << QStringList{a, b, c} << 0 << QStringList{b, c};
    QTest::newRow("last, down changes nothing")
        << 2 << QStringLiteral("D") << QStringList{a, b, c} << 2 << QStringList{a, b};
    QTest::newRow("first, down twice to the bottom")
        << 0 << QStringLiteral("DD") << QStringList{b, c, a} << 2 << QStringList{b, c};
    QTest::newRow("second, down then up")
        << 1 << QStringLiteral("DU") << QStringList{a, b, c} << 1 << QStringList{a, c};
    // From index 1: Up goes to 0, Down to 1, Down to 2, giving a, c, b with b highlighted at 2.
    QTest::newRow("second, up then down twice")
        << 1 << QStringLiteral("UDD") << QStringList{a, c, b} << 2 << QStringList{a, c};
}

void BehaviourTest::upAndDownMoveTheChosenEntry()
{
    QFETCH(int, chosen);
    QFETCH(QString, presses);
    QFETCH(QStringList, entries);
    QFETCH(int, highlight);
    QFETCH(QStringList, afterRemove);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    // Entries a, b and c in order, from pool rows 0, 1 and 2.
    s.fillGroup(0, {0, 1, 2});
    clickRow(w.Apps, chosen);
    // Entry i holds pool row i, so its labels are AppIds[i] and AppNames[i].
    const QStringList chosenEntry = {AppIds[chosen], AppNames[chosen]};
    QCOMPARE(shown(w), chosenEntry);

    // Any character other than U presses Down.
    for (const QChar p : presses)
        press(p == u'U' ? w.Up : w.Down);

    QCOMPARE(rowsOf(w.Apps), entries);
    // The moved entry stays highlighted, and the labels still show it.
    QCOMPARE(highlighted(w.Apps), QList<int>{highlight});
    QCOMPARE(w.Apps->item(highlight)->text(), AppNames[chosen]);
    QCOMPARE(shown(w), chosenEntry);

    // The highlighted entry is the one the next button acts on.
    press(w.Remove);
    // Remove takes out the moved entry wherever it ended, which confirms the highlight and the
    // catalog's choice agree.
    QCOMPARE(rowsOf(w.Apps), afterRemove);
}

void BehaviourTest::removeTakesOutEntryAfterEntry()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    s.fillGroup(0, {0, 1, 2});
    clickRow(w.Apps, 1);

    // Removing entry 1 of a, b, c leaves a, c. Position 1 now holds c, which becomes the chosen
    // entry.
    press(w.Remove);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[2]}));
    // The row a second press takes out is highlighted, and the labels show it.
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    QCOMPARE(shown(w), (QStringList{AppIds[2], AppNames[2]}));

    // Position 1 no longer exists after this press, so no entry is chosen.
    press(w.Remove);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[0]});
    QCOMPARE(highlighted(w.Apps), QList<int>());
    QCOMPARE(shown(w), (QStringList{QStringLiteral("???"), QStringLiteral("???")}));

    // Past the last entry nothing is chosen, and Remove, Up and Down do nothing.
    press(w.Remove);
    press(w.Up);
    press(w.Down);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[0]});
    QCOMPARE(highlighted(w.Apps), QList<int>());
    QCOMPARE(shown(w), (QStringList{QStringLiteral("???"), QStringLiteral("???")}));
}

void BehaviourTest::removingTheOnlyEntryEmptiesTheGroup()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // Group 1 holds one entry, pool row 3. Pool row 3 also stays the chosen app after the fill.
    s.fillGroup(1, {3});
    clickRow(w.Apps, 0);

    press(w.Remove);
    QCOMPARE(rowsOf(w.Apps), QStringList());
    // A second Remove on the now empty group must do nothing and show no box.
    press(w.Remove);
    QCOMPARE(rowsOf(w.Apps), QStringList());

    // The group is empty for good: a later Add starts it again from its first row.
    press(w.Add);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[3]});
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::anotherGroupKeepsTheEntryPosition()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    // Groups end as 0: {0, 1, 2}, 1: {3} and 2: {4, 0, 1}.
    s.fillGroup(0, {0, 1, 2});
    s.fillGroup(1, {3});
    s.fillGroup(2, {4, 0, 1});

    clickRow(w.CatList, 0);
    // The remembered entry position becomes 2.
    clickRow(w.Apps, 2);
    QCOMPARE(shown(w), (QStringList{AppIds[2], AppNames[2]}));

    // A group with fewer entries: its list shows, the labels switch to the group, and no
    // entry is highlighted since none is at the remembered position.
    clickRow(w.CatList, 1);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[3]});
    QCOMPARE(shown(w), (QStringList{GroupIds[1], GroupNames[1]}));
    QCOMPARE(highlighted(w.Apps), QList<int>());
    // Neither button finds a chosen entry, so group 1's single entry stays.
    press(w.Up);
    press(w.Remove);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[3]});

    // A group with three entries: the third is highlighted, and Up moves it.
    clickRow(w.CatList, 2);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[4], AppNames[0], AppNames[1]}));
    QCOMPARE(shown(w), (QStringList{GroupIds[2], GroupNames[2]}));
    QCOMPARE(highlighted(w.Apps), QList<int>{2});
    // Up moves entry 2 to position 1, and the remembered position follows it to 1.
    press(w.Up);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[4], AppNames[1], AppNames[0]}));
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    QCOMPARE(shown(w), (QStringList{GroupIds[2], GroupNames[2]}));

    // Back in the first group the same position is highlighted, its entries untouched.
    clickRow(w.CatList, 0);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[1], AppNames[2]}));
    // Group 0's entries kept their order; only the highlighted position changed, to 1.
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
}

void BehaviourTest::deleteRemovesPoolRowsButNotGroupEntries()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // Group 0 holds copies of pool rows 3 and 4 before they are deleted from the pool.
    s.fillGroup(0, {3, 4});
    clickRow(w.AppList, 3);

    // Deleting pool row 3 moves AppNames[4] to row 3. That row stays highlighted and is shown.
    press(w.Delete2Btn);
    QCOMPARE(rowsOf(w.AppList), (QStringList{AppNames[0], AppNames[1], AppNames[2], AppNames[4]}));
    QCOMPARE(highlighted(w.AppList), QList<int>{3});
    QCOMPARE(shown(w), (QStringList{AppIds[4], AppNames[4]}));
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[3], AppNames[4]}));

    // A second press deletes the app that followed; then no row is left at that position.
    press(w.Delete2Btn);
    QCOMPARE(rowsOf(w.AppList), (QStringList{AppNames[0], AppNames[1], AppNames[2]}));
    QCOMPARE(highlighted(w.AppList), QList<int>());
    QCOMPARE(shown(w), (QStringList{QStringLiteral("???"), QStringLiteral("???")}));
    // Nothing is chosen, so this press deletes nothing.
    press(w.Delete2Btn);
    QCOMPARE(rowsOf(w.AppList), (QStringList{AppNames[0], AppNames[1], AppNames[2]}));

    // The group still holds both deleted apps, with their identifiers.
    clickRow(w.CatList, 1);
    clickRow(w.CatList, 0);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[3], AppNames[4]}));
    clickRow(w.Apps, 1);
    QCOMPARE(shown(w), (QStringList{AppIds[4], AppNames[4]}));

    press(w.SaveList);
    // One line per pool row left, rows 0 to 2, each written as identifier, semicolon, name bytes
    // and CRLF.
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("KApps.txt"))),
             QByteArray("1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f;"
                        "\xCA\xE0\xEB\xFC\xEA\xF3\xEB\xFF\xF2\xEE\xF0\r\n"
                        "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e;\xC7\xE0\xEC\xE5\xF2\xEA\xE8\r\n"
                        "3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e7f;\xCF\xEE\xF7\xF2\xE0\r\n"));
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::clearEmptiesThePoolListOnly()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // The registry is written now so the later import finds it under the default name.
    QVERIFY(writeBytes(s.dir.file(QStringLiteral("CardRegistry")), CardRegistry));
    // Group 2 gets pool rows 0 and 4, which must survive the Clear.
    s.fillGroup(2, {0, 4});
    clickRow(w.AppList, 1);

    press(w.ClearButton);
    QCOMPARE(rowsOf(w.AppList), QStringList());
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[4]}));
    // The chosen row is gone with the rest.
    QCOMPARE(shown(w), (QStringList{QStringLiteral("???"), QStringLiteral("???")}));

    // With the pool empty there is nothing to add, and the save writes an empty pool.
    press(w.Add);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[4]}));
    press(w.SaveList);
    // With no pool rows, the saved file is zero bytes long.
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("KApps.txt"))), QByteArray());

    // An import fills the pool again from its first row, which is the chosen one, and the
    // labels show it.
    press(w.CardButton);
    QCOMPARE(rowsOf(w.AppList), (QStringList{Weather, Radio}));
    QCOMPARE(highlighted(w.AppList), QList<int>{0});
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d"), Weather}));
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::importOfNoFileSaysSo_data()
{
    // A null typed leaves the box untouched; the empty string "" retypes it to nothing. The test
    // tells the two apart with isNull.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("directory");

    QTest::newRow("the default name, no such file") << QString() << false;
    QTest::newRow("a typed name, no such file") << QStringLiteral("Nothing") << false;
    QTest::newRow("a directory of that name") << QStringLiteral("Folder") << true;
    QTest::newRow("an empty name") << QStringLiteral("") << false;
    QTest::newRow("an offered name, no such file") << QStringLiteral("InstalledDB") << false;
}

void BehaviourTest::importOfNoFileSaysSo()
{
    QFETCH(QString, typed);
    QFETCH(bool, directory);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    if (directory)
        QVERIFY(QDir(s.dir.path()).mkdir(typed));
    clickRow(w.AppList, 2);
    // Only non-null names are typed. The default row checks the box's own start text.
    if (!typed.isNull())
        retype(w, w.LootBox->lineEdit(), typed);
    QCOMPARE(w.LootBox->currentText(), typed.isNull() ? QStringLiteral("CardRegistry") : typed);

    press(w.CardButton);

    // The error box names the file, as typed, and why it is none to read; nothing else
    // changes.
    const QString name = typed.isNull() ? QStringLiteral("CardRegistry") : typed;
    QCOMPARE(closer.boxes.size(), 1);
    // The cause is chosen in order. An empty name gives CauseNoName, then a directory gives
    // CauseNotRegularFile, and anything else gives CauseNoFile; for example, "Folder" gives
    // CauseNotRegularFile.
    QCOMPARE(closer.boxes[0].text, cannotOpen(name, name.isEmpty() ? CauseNoName
                                                    : directory    ? CauseNotRegularFile
                                                                   : CauseNoFile));
    QCOMPARE(closer.boxes[0].caption, QStringLiteral("Zarimbo"));
    QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(rowsOf(w.AppList), pool());
    QCOMPARE(highlighted(w.AppList), QList<int>{2});
    QCOMPARE(shown(w), (QStringList{AppIds[2], AppNames[2]}));
    // Saving proves the pool's contents are unchanged, not only its display.
    press(w.SaveList);
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("KApps.txt"))), SampleApps);
}

void BehaviourTest::importAppendsToThePoolList_data()
{
    // downs is how many Down presses move the box from its start text. One reaches InstalledDB,
    // and two reach SysRegistry.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("typed");

    // The name comes as it stands, picked from the drop-down with the keys, or typed.
    QTest::newRow("CardRegistry, as it stands") << QStringLiteral("CardRegistry") << 0 << QString();
    QTest::newRow("InstalledDB, picked") << QStringLiteral("InstalledDB") << 1 << QString();
    QTest::newRow("SysRegistry, picked") << QStringLiteral("SysRegistry") << 2 << QString();
    QTest::newRow("a typed name") << QStringLiteral("backup.reg") << 0
                                  << QStringLiteral("backup.reg");
}

void BehaviourTest::importAppendsToThePoolList()
{
    QFETCH(QString, file);
    QFETCH(int, downs);
    QFETCH(QString, typed);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // The same registry content is written under whichever name the row tests, so the imported
    // rows are the same in every case.
    QVERIFY(writeBytes(s.dir.file(file), CardRegistry));
    clickRow(w.AppList, 3);
    // Clicking the field gives the box the focus, so the Down presses step through its entries.
    QTest::mouseClick(w.LootBox->lineEdit(), Qt::LeftButton);
    for (int i = 0; i < downs; ++i)
        key(w, Qt::Key_Down);
    if (!typed.isNull())
        retype(w, w.LootBox->lineEdit(), typed);
    QCOMPARE(w.LootBox->currentText(), file);

    press(w.CardButton);

    QCOMPARE(boxesInWords(closer.boxes), QString());
    // The first new row is the chosen one, and the labels, which showed the pool's choice,
    // show it.
    QCOMPARE(rowsOf(w.AppList), (pool() + QStringList{Weather, Radio}));
    // Five sample rows come first, so the new rows are 5 and 6, and row 5 becomes the chosen one.
    QCOMPARE(highlighted(w.AppList), QList<int>{5});
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d"), Weather}));

    clickRow(w.AppList, 6);
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e"), Radio}));
    press(w.SaveList);
    // Save appends the two imported sections after the sample lines, in file order.
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("KApps.txt"))),
             SampleApps + "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d;\xCF\xEE\xE3\xEE\xE4\xE0\r\n"
                          "8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e;\xD0\xE0\xE4\xE8\xEE\r\n");
}

void BehaviourTest::typedRegistryNameIsAFileSystemName()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // "Реестр" as the file system spells it (UTF-8), and a decoy spelt in Windows-1251.
    const char utf8Name[] = "\xD0\xA0\xD0\xB5\xD0\xB5\xD1\x81\xD1\x82\xD1\x80";
    const char cp1251Name[] = "\xD0\xE5\xE5\xF1\xF2\xF0";
    // The decoy's name is no UTF-8, so the temporary directory cannot remove it: we do.
    const struct Remover
    {
        const char *name;
        ~Remover() { std::remove(name); }
    } removeDecoy{cp1251Name};
    QVERIFY(writeRawName(utf8Name, "[9c0d1e2f-3a4b-4c5d-8e6f-7a8b9c0d1e2f]\r\n"
                                   "Name = \xCC\xF3\xE7\xFB\xEA\xE0\r\n"));
    QVERIFY(writeRawName(cp1251Name, "[0d1e2f3a-4b5c-4d6e-9f7a-8b9c0d1e2f3a]\r\n"
                                     "Name = Decoy\r\n"));

    // retype puts the text into the field, so the import has to turn it into a file name.
    retype(w, w.LootBox->lineEdit(), QStringLiteral("Реестр"));
    QCOMPARE(w.LootBox->currentText(), QStringLiteral("Реестр"));
    press(w.CardButton);

    QCOMPARE(boxesInWords(closer.boxes), QString());
    // Exactly one row is added, and it comes from the UTF-8-named file; a row from the decoy would
    // read Decoy.
    QCOMPARE(rowsOf(w.AppList), pool() + QStringList{QStringLiteral("Музыка")});
}

void BehaviourTest::failedImportStillShowsThePool_data()
{
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QString>("message");

    // In both rows, the first section is complete and the failure lies in the second.
    QTest::newRow("an empty line after a header")
        << QByteArray("[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\n"
                      "Name = \xCF\xEE\xE3\xEE\xE4\xE0\r\n"
                      "[8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e]\r\n"
                      "\r\n"
                      "Name = \xD0\xE0\xE4\xE8\xEE\r\n")
        << rangeError(QStringLiteral("CardRegistry"), 4, 3);
    QTest::newRow("a header on the last line")
        << QByteArray("[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\n"
                      "Name = \xCF\xEE\xE3\xEE\xE4\xE0\r\n"
                      "[8b9c0d1e-2f3a-4b4c-9d5e-6f7a8b9c0d1e]\r\n")
        << listIndexError(3, QStringLiteral("CardRegistry"), 3);
}

void BehaviourTest::failedImportStillShowsThePool()
{
    QFETCH(QByteArray, registry);
    QFETCH(QString, message);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // Written under the default name, so the button imports this file without anything being
    // typed.
    QVERIFY(writeBytes(s.dir.file(QStringLiteral("CardRegistry")), registry));
    clickRow(w.AppList, 1);

    press(w.CardButton);

    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes[0].text, message);
    QCOMPARE(closer.boxes[0].caption, QStringLiteral("Zarimbo"));
    QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
    // The section read before the failure is in the pool, and the list shows it, chosen.
    QCOMPARE(rowsOf(w.AppList), pool() + QStringList{Weather});
    QCOMPARE(highlighted(w.AppList), QList<int>{5});
    QCOMPARE(shown(w),
             (QStringList{QStringLiteral("7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d"), Weather}));

    press(w.SaveList);
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("KApps.txt"))),
             SampleApps + "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d;\xCF\xEE\xE3\xEE\xE4\xE0\r\n");
    // Saving adds no box; the only box remains the import error.
    QCOMPARE(closer.boxes.size(), 1);
}

void BehaviourTest::buildWritesTheMenuTreeThenReminds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("topLine");

    // A null typed leaves UberSection at its initial text, DefaultTopId.
    QTest::newRow("the initial identifier")
        << QString() << QByteArray("[") + DefaultTopId + "]\r\n";
    QTest::newRow("typed in Cyrillic")
        << QStringLiteral("Меню-1") << QByteArray("[\xCC\xE5\xED\xFE-1]\r\n");
    QTest::newRow("emptied") << QStringLiteral("") << QByteArray("[]\r\n");
    QTest::newRow("an emoji, which the code page lacks, is left out")
        << QStringLiteral("a\U0001F600b") << QByteArray("[ab]\r\n");
    // Blanks, semicolons and brackets go into the header without change or escape.
    QTest::newRow("blanks and signs kept")
        << QStringLiteral(" a;b] ") << QByteArray("[ a;b] ]\r\n");
}

void BehaviourTest::buildWritesTheMenuTreeThenReminds()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, topLine);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    // Group 0 gets pool rows 1 then 0. Moving entry 0 down reverses them, so the file lists row
    // 0's identifier before row 1's.
    s.fillGroup(0, {1, 0});
    clickRow(w.Apps, 0);
    press(w.Down);
    // Group 2 gets pool row 4 twice, and both copies appear in its Items line. Group 1 stays
    // empty.
    s.fillGroup(2, {4, 4});
    if (!typed.isNull())
        retype(w, w.UberSection, typed);

    // What the file holds at the moment the reminder appears.
    const QString tree = s.dir.file(QStringLiteral("UserMenuTree.txt"));
    QList<QByteArray> atReminder;
    // A filter on the whole application sees the Show event of every message box. It reads the
    // file at that moment, proving the file is fully written before the reminder appears.
    struct Spy : QObject
    {
        std::function<void()> onBox;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched))
                onBox();
            // Returning false lets every event go on to its target, so the box still appears and
            // the closer still sees it.
            return false;
        }
    } spy;
    spy.onBox = [&] { atReminder.append(readBytes(tree)); };
    // Installed only for the press and removed right after, since spy lives on this function's
    // stack.
    qApp->installEventFilter(&spy);
    BoxCloser &closer = s.window->closer;

    press(w.MakeButton);
    qApp->removeEventFilter(&spy);

    // The top header, then an Items line listing the three group identifiers, each followed by a
    // semicolon. Then one section per group, in list order, with its entries. An empty group gets
    // a bare "Items = ".
    const QByteArray expected = topLine + "Items = 6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a;"
                                          "9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b;"
                                          "0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b;\r\n"
                                          "[6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a]\r\n"
                                          "Items = 1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f;"
                                          "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e;\r\n"
                                          "[9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b]\r\n"
                                          "Items = \r\n"
                                          "[0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b]\r\n"
                                          "Items = 5e6f7a8b-9c0d-4e1f-8a2b-4c5d6e7f8a9b;"
                                          "5e6f7a8b-9c0d-4e1f-8a2b-4c5d6e7f8a9b;\r\n";
    QCOMPARE(readBytes(tree), expected);
    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes[0].text, Reminder);
    QCOMPARE(closer.boxes[0].caption, QStringLiteral("Zarimbo"));
    QCOMPARE(closer.boxes[0].icon, QMessageBox::NoIcon);
    // Exactly one box was shown, and the file already held the full tree when it was.
    QCOMPARE(atReminder, QList<QByteArray>{expected});
    // Building changes nothing the window shows.
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[4], AppNames[4]}));
    QCOMPARE(rowsOf(w.AppList), pool());
}

void BehaviourTest::failedBuildShowsNoReminder()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // A directory under the output file's name makes creating the file fail.
    QVERIFY(QDir(s.dir.path()).mkdir(QStringLiteral("UserMenuTree.txt")));

    press(w.MakeButton);

    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes[0].text,
             withCause(QStringLiteral("Cannot create file UserMenuTree.txt"), CauseNotRegularFile));
    QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
    // Closing a box gives the window back to the user.
    QTRY_VERIFY(w.isActiveWindow());

    // Once the way is clear the same button builds and reminds.
    QVERIFY(QDir(s.dir.path()).rmdir(QStringLiteral("UserMenuTree.txt")));
    press(w.MakeButton);
    QCOMPARE(closer.boxes.size(), 2);
    QCOMPARE(closer.boxes[1].text, Reminder);
    QTRY_VERIFY(w.isActiveWindow());
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("UserMenuTree.txt"))),
             QByteArray("[") + DefaultTopId +
                 "]\r\n"
                 "Items = 6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a;"
                 "9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b;"
                 "0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b;\r\n"
                 "[6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a]\r\n"
                 "Items = \r\n"
                 "[9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b]\r\n"
                 "Items = \r\n"
                 "[0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b]\r\n"
                 "Items = \r\n");
}

void BehaviourTest::labelsShowTextsAsTheyAre_data()
{
    // line is appended as one more app catalog line, and tag and name are what the labels must
    // show for it.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");

    // An "&" in a name, single or double, is a row of tst_layout's shownNames.
    QTest::newRow("ampersand in the identifier")
        << QByteArray("6a7b8c9d-0e1f-4a2b-8c3d-4e5f6a7b&c9d;&\xC4\xE0")
        << QStringLiteral("6a7b8c9d-0e1f-4a2b-8c3d-4e5f6a7b&c9d") << QStringLiteral("&Да");
    QTest::newRow("rich-text look-alike")
        << QByteArray("<b>x</b>;<i>") << QStringLiteral("<b>x</b>;<i>") << QString();
    QTest::newRow("empty texts") << QByteArray("") << QString() << QString();
}

void BehaviourTest::labelsShowTextsAsTheyAre()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, tag);
    QFETCH(QString, name);

    // The added line becomes pool row 5, after the five sample rows.
    Session &s = startAgainOn(SampleApps + line + "\r\n");
    QVERIFY2(s.ready, qPrintable(s.problem));
    TMainForm &w = *s.form;

    clickRow(w.AppList, 5);
    QCOMPARE(shown(w), (QStringList{tag, name}));
    press(w.Add);
    // The entry copy is shown with the same texts as its pool row.
    clickRow(w.Apps, 0);
    QCOMPARE(shown(w), (QStringList{tag, name}));
}

void BehaviourTest::aLoneAmpersandIsDrawn()
{
    // "&" alone as identifier, an empty name: were "&" an access-key mark, nothing would
    // be drawn at all.
    Session &s = startAgainOn(SampleApps + "&\r\n");
    QVERIFY2(s.ready, qPrintable(s.problem));
    TMainForm &w = *s.form;

    clickRow(w.AppList, 5);
    QCOMPARE(shown(w), (QStringList{QStringLiteral("&"), QString()}));
    // The tag label draws something, and the empty name draws nothing.
    QVERIFY(inkOf(w.Tag) > 0);
    QCOMPARE(inkOf(w.Name), 0);
}

void BehaviourTest::registryNameIsUsedAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("confirm");
    QTest::addColumn<QStringList>("imported");

    // The names here are either prefixes or case variants of the names the drop-down offers, used
    // to check that neither completion nor case folding replaces what was typed.
    const QString card = QStringLiteral("Card"), cardRegistry = QStringLiteral("CardRegistry"),
                  sysRegistry = QStringLiteral("SysRegistry"),
                  lowerSys = QStringLiteral("sysregistry");
    const struct
    {
        const char *name;
        QString typed;
        QStringList files;
        QStringList imported;
    } cases[] = {
        {"the start of an offered name, both files there", card, {card, cardRegistry}, {card}},
        {"the start of an offered name, only that file there", card, {cardRegistry}, {}},
        {"another case of an offered name, both files there",
         lowerSys,
         {lowerSys, sysRegistry},
         {lowerSys}},
        {"another case of an offered name, only that file there", lowerSys, {sysRegistry}, {}},
        {"an offered name in capitals", QStringLiteral("CARDREGISTRY"), {cardRegistry}, {}},
        {"the start of another offered name",
         QStringLiteral("Inst"),
         {QStringLiteral("InstalledDB")},
         {}},
    };
    // Each case runs three times, once for each way of confirming, so the six cases give eighteen
    // rows.
    for (const auto &c : cases) {
        QTest::addRow("%s, then the button", c.name)
            << c.typed << c.files << int(ByMouse) << c.imported;
        // Enter in the box imports, as the button does.
        QTest::addRow("%s, Enter", c.name) << c.typed << c.files << int(ByEnter) << c.imported;
        QTest::addRow("%s, Tab, then the button", c.name)
            << c.typed << c.files << int(ByTab) << c.imported;
    }
}

void BehaviourTest::registryNameIsUsedAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, files);
    QFETCH(int, confirm);
    QFETCH(QStringList, imported);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // Each file names its own section after itself, so the imported row shows which file was
    // opened.
    for (const QString &file : files)
        QVERIFY(writeBytes(s.dir.file(file), registryNamed(file)));
    auto *box = w.findChild<QComboBox *>(QStringLiteral("LootBox"));
    QVERIFY(box);

    retype(w, box->lineEdit(), typed);
    QCOMPARE(box->currentText(), typed);
    // Enter in the box imports by itself, so the button is pressed only for the other two ways.
    if (confirm == ByEnter)
        key(w, Qt::Key_Return);
    else if (confirm == ByTab)
        key(w, Qt::Key_Tab);
    QCOMPARE(box->currentText(), typed);
    if (confirm != ByEnter)
        press(w.CardButton);

    // The box text stays as typed after the import, whether it succeeded or not.
    QCOMPARE(box->currentText(), typed);
    QCOMPARE(rowsOf(w.AppList), pool() + imported);
    // A name that names no file says so.
    QStringList texts;
    for (const SeenBox &seen : closer.boxes)
        texts << seen.text;
    // When nothing was imported, exactly one box says the typed name names no file. Otherwise no
    // box appears.
    QCOMPARE(texts,
             imported.isEmpty() ? QStringList{cannotOpen(typed, CauseNoFile)} : QStringList());
    // The drop-down still offers the three names, and only those.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("CardRegistry"));
}

void BehaviourTest::choosingFromTheDropDownPutsItsText_data()
{
    // keys may be negative, which means Alt with that key. clickRow is an entry to click in the
    // open drop-down, or -1 for none.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("clickRow");
    QTest::addColumn<QString>("text");

    // The field holds a typed name when the drop-down is opened.
    QTest::newRow("F4, Down, Enter") << QList<int>{Qt::Key_F4, Qt::Key_Down, Qt::Key_Return} << -1
                                     << QStringLiteral("InstalledDB");
    QTest::newRow("Alt+Down, Down, Down, Enter")
        << QList<int>{-Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << -1
        << QStringLiteral("SysRegistry");
    QTest::newRow("F4, Up to the top, Enter")
        << QList<int>{Qt::Key_F4, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return} << -1
        << QStringLiteral("CardRegistry");
    QTest::newRow("F4, a click on the second entry")
        << QList<int>{Qt::Key_F4} << 1 << QStringLiteral("InstalledDB");
    // Esc closes the drop-down without taking the highlighted entry, so the field keeps "Card".
    QTest::newRow("F4, Down, Esc keeps the typed name")
        << QList<int>{Qt::Key_F4, Qt::Key_Down, Qt::Key_Escape} << -1 << QStringLiteral("Card");
}

void BehaviourTest::choosingFromTheDropDownPutsItsText()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, clickRow);
    QFETCH(QString, text);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // Every name the field can end up with has a file, so the import shows which text the box
    // really held.
    for (const QString &file : {QStringLiteral("Card"), QStringLiteral("CardRegistry"),
                                QStringLiteral("InstalledDB"), QStringLiteral("SysRegistry")})
        QVERIFY(writeBytes(s.dir.file(file), registryNamed(file)));
    auto *box = w.findChild<QComboBox *>(QStringLiteral("LootBox"));
    QVERIFY(box);
    retype(w, box->lineEdit(), QStringLiteral("Card"));

    // A negative key is that key with Alt. Once open, the drop-down takes the keys.
    for (int k : keys) {
        key(w, Qt::Key(std::abs(k)), k < 0 ? Qt::AltModifier : Qt::NoModifier);
        // F4 and Alt+Down open the drop-down. The loop waits for the popup before sending the next
        // key, so that key reaches the list.
        if (k == Qt::Key_F4 || k < 0)
            QTRY_VERIFY(box->view()->isVisible());
    }
    // The fetched int named clickRow hides the helper of that name in this scope, so the click is
    // made with QTest::mouseClick.
    if (clickRow >= 0) {
        QAbstractItemView *view = box->view();
        const QRect rect = view->visualRect(box->model()->index(clickRow, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // Enter, Esc or a click closes the popup; the text is checked only after it has closed.
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), text);

    press(w.CardButton);
    QCOMPARE(rowsOf(w.AppList), pool() + QStringList{text});
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::accessKeysPressAtOnceEveryTime_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("group");
    QTest::addColumn<QList<int>>("fill");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QList<int>>("after");
    // held tells how the access key is pressed; its codes match the rows added below.
    QTest::addColumn<int>("held"); // 0: five quick presses; 1: held in the Russian layout,
                                   // 2: in a Latin one; 4: the same, repeats not marked
                                   // as such (QtTest cannot time Qt's shortcut path)

    const struct
    {
        const char *button;
        int group;
        QList<int> fill;
        int entry;
        QList<int> afterFive; // five presses
        QList<int> afterOne;  // one press
        Qt::Key latinKey;     // the key that carries the letter, in a Latin layout
        quint32 scanCode;
    } cases[] = {
        // The app chosen last is pool row 2.
        {"Add", 1, {}, -1, {2, 2, 2, 2, 2}, {2}, Qt::Key_L, 46},
        {"Remove", 0, {0, 1, 2, 3, 4, 3}, 0, {3}, {1, 2, 3, 4, 3}, Qt::Key_E, 26},
        {"Up", 0, {0, 1, 2, 3, 4, 1}, 5, {1, 0, 1, 2, 3, 4}, {0, 1, 2, 3, 1, 4}, Qt::Key_D, 40},
        {"Down", 0, {1, 0, 1, 2, 3, 4}, 0, {0, 1, 2, 3, 4, 1}, {0, 1, 1, 2, 3, 4}, Qt::Key_Y, 29},
    };
    for (const auto &c : cases) {
        QTest::addRow("%s: five quick presses", c.button)
            << QString::fromLatin1(c.button) << c.group << c.fill << c.entry << c.afterFive << 0;
        QTest::addRow("%s: held down in the Russian layout, four repeats", c.button)
            << QString::fromLatin1(c.button) << c.group << c.fill << c.entry << c.afterOne << 1;
        QTest::addRow("%s: held down in a Latin layout, four repeats", c.button)
            << QString::fromLatin1(c.button) << c.group << c.fill << c.entry << c.afterOne << 2;
        QTest::addRow("%s: held down in a Latin layout, repeats unmarked", c.button)
            << QString::fromLatin1(c.button) << c.group << c.fill << c.entry << c.afterOne << 4;
    }
}

void BehaviourTest::accessKeysPressAtOnceEveryTime()
{
    QFETCH(QString, button);
    QFETCH(int, group);
    QFETCH(QList<int>, fill);
    QFETCH(int, entry);
    QFETCH(QList<int>, after);
    QFETCH(int, held);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    s.fillGroup(group, fill);
    if (entry >= 0)
        clickRow(w.Apps, entry);
    // The pool row is clicked last so the focus is in a list, not a field, and Add has pool row 2
    // to work on.
    clickRow(w.AppList, 2);
    auto *target = w.findChild<QPushButton *>(button);
    QVERIFY(target);

    // The key the caption marks, as the toolkit reads it, and the letter it types.
    const QString caption = target->text();
    // The letter right after the ampersand in the caption, lowercased as typing it would give.
    const QChar letter = caption.at(caption.indexOf(u'&') + 1).toLower();
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    QCOMPARE(mnemonic.count(), 1);
    // QKeySequence::mnemonic turns the marked letter into Alt plus that key.
    QCOMPARE(mnemonic[0].keyboardModifiers(), Qt::AltModifier);
    const Qt::Key k = mnemonic[0].key();
    // Qt's key code for a letter is the code of its uppercase form, so the key must be the
    // caption's letter.
    QCOMPARE(int(k), int(letter.toUpper().unicode()));

    // Counts the button's clicks, which tell apart one action per press from several.
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    if (held) {
        // As the keyboard sends a held key: one press, then repeated presses, one release;
        // the key as the active layout reports it, with the scan code of the key itself.
        const std::map<QChar, std::pair<Qt::Key, quint32>> latin = {{u'д', {Qt::Key_L, 46}},
                                                                    {u'у', {Qt::Key_E, 26}},
                                                                    {u'в', {Qt::Key_D, 40}},
                                                                    {u'н', {Qt::Key_Y, 29}}};
        // at throws for a letter missing from the map; the map covers the letters of the four
        // buttons tested.
        const auto [latinKey, scanCode] = latin.at(letter);
        // held 1 is odd and uses the Russian layout; 2 and 4 are even and use a Latin one.
        const bool russian = held % 2 == 1;
        const Qt::Key sent = russian ? k : latinKey;
        // The text sent with each press is what the layout would type: the Cyrillic letter or the
        // lowercase Latin one.
        const QString text = russian ? QString(letter) : QChar(latinKey).toLower();
        // Four repeats follow the first press. The last argument is true for held 1 and 2 and
        // false for 4, matching the column's marked and unmarked repeats.
        holdKey(w, sent, text, scanCode, Qt::AltModifier, 4, held <= 2);
    } else {
        for (int i = 0; i < 5; ++i)
            typeKey(w, letter, Qt::AltModifier);
    }

    // Every press counts, at once; a key held down is one press.
    QCOMPARE(clicked.count(), held ? 1 : 5);
    QStringList entries;
    for (int app : after)
        entries << AppNames[app];
    QCOMPARE(rowsOf(w.Apps), entries);
    QCOMPARE(boxesInWords(closer.boxes), QString());
    // The caption keeps its underlined letter.
    QCOMPARE(target->text(), caption);
}

void BehaviourTest::wheelStepsLootBoxOnlyWithTheFocus_data()
{
    // focused says whether the box is clicked first; overArrow aims the wheel at the arrow instead
    // of the field; notches is signed, with positive meaning down.
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("overArrow");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QString>("text");

    QTest::newRow("unfocused, over the field, down")
        << false << false << 1 << QStringLiteral("CardRegistry");
    QTest::newRow("unfocused, over the field, down twice")
        << false << false << 2 << QStringLiteral("CardRegistry");
    QTest::newRow("unfocused, over the arrow, down")
        << false << true << 1 << QStringLiteral("CardRegistry");
    QTest::newRow("unfocused, over the field, up")
        << false << false << -1 << QStringLiteral("CardRegistry");
    QTest::newRow("focused, over the field, down")
        << true << false << 1 << QStringLiteral("InstalledDB");
    QTest::newRow("focused, over the arrow, down twice")
        << true << true << 2 << QStringLiteral("SysRegistry");
}

void BehaviourTest::wheelStepsLootBoxOnlyWithTheFocus()
{
    QFETCH(bool, focused);
    QFETCH(bool, overArrow);
    QFETCH(int, notches);
    QFETCH(QString, text);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // A file for each offered name lets the import check which entry the box ended on.
    for (const QString &file : {QStringLiteral("CardRegistry"), QStringLiteral("InstalledDB"),
                                QStringLiteral("SysRegistry")})
        QVERIFY(writeBytes(s.dir.file(file), registryNamed(file)));
    auto *box = w.findChild<QComboBox *>(QStringLiteral("LootBox"));
    QVERIFY(box);
    clickRow(w.AppList, 1);
    // After the pool click the focus is in the pool list, unless the box is clicked next.
    QWidget *focus = w.AppList;
    if (focused) {
        // Clicking the box's field gives the focus to the combo box itself, which is what
        // focusWidget then reports.
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        focus = box;
    }
    QCOMPARE(QApplication::focusWidget(), focus);

    // The pointer rests on the box while the user turns the wheel, one notch at a time.
    for (int i = 0; i < std::abs(notches); ++i) {
        if (overArrow)
            wheel(box, {box->width() - 6, box->height() / 2}, notches > 0 ? 1 : -1);
        else
            wheel(box->lineEdit(), box->lineEdit()->rect().center(), notches > 0 ? 1 : -1);
    }

    QCOMPARE(box->currentText(), text);
    QCOMPARE(QApplication::focusWidget(), focus);
    // Turning the wheel changes neither the focus nor the chosen app.
    QCOMPARE(shown(w), (QStringList{AppIds[1], AppNames[1]}));
    press(w.CardButton);
    // The import reads the file named by the box's final text, which proves where the wheel left
    // it.
    QCOMPARE(rowsOf(w.AppList), pool() + QStringList{text});
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::pastedTextKeepsItsFirstLine_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    // at is the cursor position before the insert, reached with Home and then that many Right
    // presses.
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");

    const QString uber = QStringLiteral("UberSection"), loot = QStringLiteral("LootBox");
    const QString guid = QStringLiteral("6f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b");
    QTest::newRow("an id copied with its line end")
        << uber << QString() << 0 << int(CtrlV) << guid + QStringLiteral("\r\n") << guid;
    QTest::newRow("three lines that would make a section")
        << uber << QString() << 0 << int(CtrlV) << QStringLiteral("AAA\r\n[evil]\r\nItems = x;")
        << QStringLiteral("AAA");
    QTest::newRow("LF, by Shift+Insert") << uber << QString() << 0 << int(ShiftInsert)
                                         << QStringLiteral("AAA\nBBB") << QStringLiteral("AAA");
    QTest::newRow("CR, by the context menu") << uber << QString() << 0 << int(ContextMenu)
                                             << QStringLiteral("AAA\rBBB") << QStringLiteral("AAA");
    // A leading line break yields an empty first line, yet the text after it is what arrives:
    // "old" plus "AAA".
    QTest::newRow("a line break first") << uber << QStringLiteral("old") << 3 << int(CtrlV)
                                        << QStringLiteral("\r\nAAA") << QStringLiteral("oldAAA");
    QTest::newRow("into the middle of the text")
        << uber << QStringLiteral("abcdef") << 3 << int(CtrlV) << QStringLiteral("X\r\nY")
        << QStringLiteral("abcXdef");
    // The drop lands at the end, after "id-", and keeps only the first line.
    QTest::newRow("dropped") << uber << QStringLiteral("id-") << 3 << int(Drop)
                             << QStringLiteral("AAA\r\nBBB\r\n") << QStringLiteral("id-AAA");
    QTest::newRow("a registry name with its line end")
        << loot << QString() << 0 << int(CtrlV) << QStringLiteral("InstalledDB\r\n")
        << QStringLiteral("InstalledDB");
    QTest::newRow("a registry name and more, by Shift+Insert")
        << loot << QString() << 0 << int(ShiftInsert) << QStringLiteral("SysRegistry\rSysRegistry")
        << QStringLiteral("SysRegistry");
    QTest::newRow("a registry name, dropped")
        << loot << QString() << 0 << int(Drop) << QStringLiteral("backup.reg\nother.reg")
        << QStringLiteral("backup.reg");
    // A line copied from a table or a file brings blanks and tabs around it; they stay out.
    // What is typed stays as typed.
    QTest::newRow("an id with blanks and a tab around it")
        << uber << QString() << 0 << int(CtrlV)
        << QStringLiteral("  ") + guid + QStringLiteral("\t ") << guid;
    QTest::newRow("an id with blanks, by the context menu")
        << uber << QString() << 0 << int(ContextMenu)
        << QStringLiteral("\t") + guid + QStringLiteral(" \r\n") << guid;
    QTest::newRow("a line of blanks, then an indented id")
        << uber << QString() << 0 << int(ShiftInsert)
        << QStringLiteral(" \t \r\n\t") + guid + QStringLiteral("\r\n") << guid;
    QTest::newRow("an id with blanks, dropped")
        << uber << QString() << 0 << int(Drop) << QStringLiteral(" ") + guid + QStringLiteral(" ")
        << guid;
    QTest::newRow("blanks inside stay") << uber << QString() << 0 << int(CtrlV)
                                        << QStringLiteral(" a b\t") << QStringLiteral("a b");
    // Typed text is taken as typed: the blanks around it stay.
    QTest::newRow("typed blanks stay")
        << uber << QString() << 0 << int(Typed) << QStringLiteral(" AB ") << QStringLiteral(" AB ");
    QTest::newRow("a registry name with a tab after it")
        << loot << QString() << 0 << int(CtrlV) << QStringLiteral("InstalledDB\t")
        << QStringLiteral("InstalledDB");
}

void BehaviourTest::pastedTextKeepsItsFirstLine()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(int, at);
    QFETCH(int, how);
    QFETCH(QString, pasted);
    QFETCH(QString, after);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // LootBox is a combo box, so its line edit is the field; UberSection is found as a line edit
    // directly.
    QLineEdit *edit = field == QLatin1String("LootBox")
                          ? w.findChild<QComboBox *>(field)->lineEdit()
                          : w.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    // Sets the starting text, then places the cursor at position at before inserting.
    retype(w, edit, before);
    key(w, Qt::Key_Home);
    for (int i = 0; i < at; ++i)
        key(w, Qt::Key_Right);

    insertText(w, edit, how, pasted);
    // A failed check inside insertText only returns from the helper, so the test stops here.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(edit->text(), after);

    if (field == QLatin1String("LootBox")) {
        // A file named exactly after the result, so the import succeeds only if the box holds that
        // text and nothing more.
        QVERIFY(writeBytes(s.dir.file(after), registryNamed(after)));
        press(w.CardButton);
        QCOMPARE(rowsOf(w.AppList), pool() + QStringList{after});
        QCOMPARE(boxesInWords(closer.boxes), QString());
    } else {
        // The menu tree has one header line for the top section, then its groups.
        press(w.MakeButton);
        const QByteArray tree = readBytes(s.dir.file(QStringLiteral("UserMenuTree.txt")));
        // The tree must start with the header built from the field's text, followed by the Items
        // line whose first group identifier begins 6d1f0a2e-.
        QVERIFY2(tree.startsWith('[' + after.toLatin1() + "]\r\nItems = 6d1f0a2e-"),
                 tree.constData());
        // Eight CRLFs: two lines for the top section plus two for each of the three groups. Equal
        // counts of CR and LF prove the paste added no stray line break.
        QCOMPARE(tree.count("\r\n"), 8);
        QCOMPARE(tree.count('\r'), 8);
        QCOMPARE(tree.count('\n'), 8);
        QCOMPARE(closer.boxes.size(), 1);
        QCOMPARE(closer.boxes[0].text, Reminder);
    }
}

void BehaviourTest::pasteIsOneUndoStep_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // null: the whole initial text is selected instead
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("afterPaste");
    QTest::addColumn<QString>("afterUndo");

    const QString uber = QStringLiteral("UberSection"), loot = QStringLiteral("LootBox");
    // The start text of UberSection, which an undo past the typing returns to.
    const QString initial = QLatin1String(DefaultTopId);
    const QString hello = QStringLiteral("hello");
    const struct
    {
        const char *name;
        QString typed;
        QString pasted;
        QString afterPaste;
    } cases[] = {
        {"a line break first, over the selected text", QString(), QStringLiteral("\nleading"),
         QStringLiteral("leading")},
        {"CR LF first and last", QString(), QStringLiteral("\r\n\r\nid-1\r\n"),
         QStringLiteral("id-1")},
        {"a line break last, after typing", hello, QStringLiteral("one\n"),
         QStringLiteral("helloone")},
        {"a line break in the middle, after typing", hello, QStringLiteral("one\ntwo"),
         QStringLiteral("helloone")},
    };
    // Each case runs with Ctrl+V, Shift+Insert and the context menu, so the four cases give twelve
    // rows.
    for (const auto &c : cases) {
        for (const auto &[how, way] :
             {std::pair{CtrlV, "Ctrl+V"}, std::pair{ShiftInsert, "Shift+Insert"},
              std::pair{ContextMenu, "context menu"}}) {
            QTest::addRow("%s, %s", c.name, way)
                << uber << c.typed << int(how) << c.pasted << c.afterPaste
                << (c.typed.isNull() ? initial : c.typed);
        }
    }
    // The paste brings nothing, so only the typing can be undone, and that returns the initial
    // text.
    QTest::newRow("only line breaks change nothing")
        << uber << hello << int(CtrlV) << QStringLiteral("\r\n\n\r") << hello << initial;
    QTest::newRow("only line breaks over the selected text change nothing")
        << uber << QString() << int(CtrlV) << QStringLiteral("\n\n") << initial << initial;
    QTest::newRow("a registry name with a line break first")
        << loot << QString() << int(CtrlV) << QStringLiteral("\nInstalledDB")
        << QStringLiteral("InstalledDB") << QStringLiteral("CardRegistry");
    QTest::newRow("a registry name after typing, by the context menu")
        << loot << QStringLiteral("my-") << int(ContextMenu) << QStringLiteral("reg\r\nother")
        << QStringLiteral("my-reg") << QStringLiteral("my-");
}

void BehaviourTest::pasteIsOneUndoStep()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, how);
    QFETCH(QString, pasted);
    QFETCH(QString, afterPaste);
    QFETCH(QString, afterUndo);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    QLineEdit *edit = field == QLatin1String("LootBox") ? w.LootBox->lineEdit() : w.UberSection;
    // The click puts the focus in the field; Ctrl+A then selects its whole text for the typing or
    // the paste to replace.
    QTest::mouseClick(edit, Qt::LeftButton);
    key(w, Qt::Key_A, Qt::ControlModifier);
    if (!typed.isNull())
        type(w, typed);

    const QString before = edit->text();
    insertText(w, edit, how, pasted);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(edit->text(), afterPaste);
    QWidget *focused = edit;
    if (field == QLatin1String("LootBox"))
        focused = w.LootBox;
    // For LootBox, the focus belongs to the combo box, not to its inner line edit.
    QCOMPARE(QApplication::focusWidget(), focused);

    // Ctrl+Z takes back the paste alone, Ctrl+Shift+Z brings it again, and again Ctrl+Z.
    const bool pastedSomething = afterPaste != before;
    // Undo is available if the paste changed the text or typing came before it.
    QCOMPARE(edit->isUndoAvailable(), pastedSomething || !typed.isEmpty());
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), afterUndo);
    key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(edit->text(), afterPaste);
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), afterUndo);

    // What is typed after a paste is a step of its own.
    if (pastedSomething) {
        // Redo the paste first, so "xy" is typed after it. Two undos then take back first the
        // typing, then the paste.
        key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        type(w, QStringLiteral("xy"));
        QCOMPARE(edit->text(), afterPaste + QStringLiteral("xy"));
        key(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), afterPaste);
        key(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), afterUndo);
    }

    // The menu tree has the top section that the box shows after the last undo.
    if (field == QLatin1String("UberSection")) {
        press(w.MakeButton);
        const QByteArray tree = readBytes(s.dir.file(QStringLiteral("UserMenuTree.txt")));
        // The header must match the field's text after the last undo.
        const QByteArray top = '[' + edit->text().toLatin1() + "]\r\n";
        QVERIFY2(tree.startsWith(top), tree.constData());
        QCOMPARE(closer.boxes.size(), 1);
    } else {
        QCOMPARE(boxesInWords(closer.boxes), QString());
    }
}

void BehaviourTest::topSectionTakesWhatTheFileCanHold_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QByteArray>("written");

    // Which of these characters remain is taken from shownText in each row: the emoji and the
    // Hebrew letters are absent from it, while the Cyrillic letters and "ok" stay.
    const QString mixed = QStringLiteral("Меню \U0001F600 שלום ok");
    const QString signs = QStringLiteral("№ € « » — ё Ё ©");
    const QByteArray signBytes = "\xB9 \x88 \xAB \xBB \x97 \xB8 \xA8 \xA9";
    // Each of the five texts arrives in four ways, giving twenty rows.
    for (const auto &[how, way] :
         {std::pair{Typed, "typed"}, std::pair{CtrlV, "pasted"}, std::pair{Drop, "dropped"},
          std::pair{InputMethod, "from an input method"}}) {
        QTest::addRow("Cyrillic, %s", way)
            << int(how) << QStringLiteral("Меню") << QStringLiteral("Меню")
            << QByteArray("\xCC\xE5\xED\xFE");
        QTest::addRow("Cyrillic, an emoji, Hebrew, %s", way)
            << int(how) << mixed << QStringLiteral("Меню   ok")
            << QByteArray("\xCC\xE5\xED\xFE   ok");
        QTest::addRow("signs of the code page, %s", way) << int(how) << signs << signs << signBytes;
        QTest::addRow("Latin letters with accents, %s", way)
            << int(how) << QStringLiteral("café-ü-1") << QStringLiteral("caf--1")
            << QByteArray("caf--1");
        // Nothing of a Chinese-only text remains, so both the field and the header are empty.
        QTest::addRow("Chinese only, %s", way)
            << int(how) << QStringLiteral("菜单") << QString() << QByteArray();
    }
}

void BehaviourTest::topSectionTakesWhatTheFileCanHold()
{
    QFETCH(int, how);
    QFETCH(QString, given);
    QFETCH(QString, shownText);
    QFETCH(QByteArray, written);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // The field is emptied first, so the insert alone decides its text.
    retype(w, w.UberSection, QString());
    QCOMPARE(w.UberSection->text(), QString());

    insertText(w, w.UberSection, how, given);
    if (QTest::currentTestFailed())
        return;
    // The field already shows only what the file can hold, right after the insert.
    QCOMPARE(w.UberSection->text(), shownText);

    // The file holds what the box shows, byte for byte.
    press(w.MakeButton);
    const QByteArray tree = readBytes(s.dir.file(QStringLiteral("UserMenuTree.txt")));
    const QByteArray top = '[' + written + "]\r\n";
    QVERIFY2(tree.startsWith(top + "Items = "), tree.constData());
    // The local QString named shownText hides the function, hence the :: qualification. Decoding
    // the written bytes must give back exactly the field's text.
    QCOMPARE(::shownText(written.toStdString()), shownText);
    QCOMPARE(closer.boxes.size(), 1);

    // The registry box names a file and takes any character.
    retype(w, w.LootBox->lineEdit(), QString());
    insertText(w, w.LootBox->lineEdit(), how, given);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.LootBox->currentText(), given);
}

void BehaviourTest::keysInTheFieldsPressNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");

    // Enter in LootBox imports, as its own key (tst_keys).
    for (const char *field : {"UberSection", "LootBox"})
        for (const auto &[name, k] :
             {std::pair{"Enter", Qt::Key_Return}, std::pair{"keypad Enter", Qt::Key_Enter},
              std::pair{"Esc", Qt::Key_Escape}})
            if (k == Qt::Key_Escape || qstrcmp(field, "LootBox") != 0)
                QTest::newRow(QByteArray(name) + " in " + field)
                    << QString::fromLatin1(field) << int(k);
}

void BehaviourTest::keysInTheFieldsPressNothing()
{
    QFETCH(QString, field);
    QFETCH(int, key);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // A registry file under the default name, so an accidental import would add pool rows and fail
    // the pool check.
    QVERIFY(writeBytes(s.dir.file(QStringLiteral("CardRegistry")), CardRegistry));
    auto *control = w.findChild<QWidget *>(field);
    QVERIFY(control);
    // The field's text before the key, which must survive it.
    const QString before =
        field == QLatin1String("LootBox") ? w.LootBox->currentText() : w.UberSection->text();
    // For LootBox the inner field is clicked; the focus then rests on the combo box, which is the
    // control compared.
    QTest::mouseClick(field == QLatin1String("LootBox") ? w.LootBox->lineEdit() : control,
                      Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), control);

    ::key(w, Qt::Key(key));

    // No button is pressed: neither Build nor the import, nor anything else.
    QCOMPARE(boxesInWords(closer.boxes), QString());
    // No menu tree file exists, so Build never ran.
    QVERIFY(!QFile::exists(s.dir.file(QStringLiteral("UserMenuTree.txt"))));
    QCOMPARE(rowsOf(w.AppList), pool());
    QCOMPARE(QApplication::focusWidget(), control);
    QCOMPARE(field == QLatin1String("LootBox") ? w.LootBox->currentText() : w.UberSection->text(),
             before);
    // The key closed nothing: the window is still visible.
    QVERIFY(w.isVisible());
}

void BehaviourTest::typingLettersInAListChoosesARow()
{
    Session &s = *m_session;
    TMainForm &w = *s.form;
    QCOMPARE(QApplication::focusWidget(), w.AppList);

    // The first letter of a name goes to the row that begins with it: a choice like any other.
    typeKey(w, u'ш');
    // Row 3 is the row the test expects that letter to reach, and Add then adds that row, like any
    // other choice.
    QCOMPARE(highlighted(w.AppList), QList<int>{3});
    QCOMPARE(shown(w), (QStringList{AppIds[3], AppNames[3]}));
    press(w.Add);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[3]});
}

void BehaviourTest::listsNeitherEditNorChooseMoreThanOneRow_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("gesture");

    // Three lists times five gestures gives fifteen rows.
    for (const auto &[list, name] : {std::pair{PoolList, "pool"}, std::pair{GroupList, "groups"},
                                     std::pair{EntryList, "entries"}})
        for (const char *gesture : {"double-click", "F2", "Ctrl+A", "Shift+click", "Shift+End"})
            QTest::addRow("%s: %s", name, gesture) << int(list) << QString::fromLatin1(gesture);
}

void BehaviourTest::listsNeitherEditNorChooseMoreThanOneRow()
{
    QFETCH(int, list);
    QFETCH(QString, gesture);

    Session &s = *m_session;
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // Group 1 holds three entries, so each list has at least three rows. Clicking row 1 of the
    // target chooses group 1 itself in the group case.
    s.fillGroup(1, {0, 1, 2});
    QListWidget *target = listOf(w, list);
    clickRow(target, 1);
    const QStringList rows = rowsOf(target);

    if (gesture == QLatin1String("double-click")) {
        const QPoint spot = target->visualItemRect(target->item(2)).center();
        // Double-clicks row 2, a different row from the chosen one.
        QTest::mouseDClick(target->viewport(), Qt::LeftButton, Qt::NoModifier, spot);
    } else if (gesture == QLatin1String("F2")) {
        key(w, Qt::Key_F2);
    } else if (gesture == QLatin1String("Ctrl+A")) {
        key(w, Qt::Key_A, Qt::ControlModifier);
    } else if (gesture == QLatin1String("Shift+click")) {
        clickRow(target, 2, Qt::ShiftModifier);
    } else {
        key(w, Qt::Key_End, Qt::ShiftModifier);
    }
    // What an editor would take, if one had opened.
    type(w, QStringLiteral("zz"));
    key(w, Qt::Key_Return);

    // Rows unchanged, one row highlighted, and no editor widget created inside the list.
    QCOMPARE(rowsOf(target), rows);
    QCOMPARE(highlighted(target).size(), 1);
    QCOMPARE(target->findChildren<QLineEdit *>(), QList<QLineEdit *>());
    // The one highlighted row is the chosen one, and the labels show it.
    const int row = highlighted(target).first();
    // The catalog remembers the highlighted row as its choice for that list.
    const int32_t remembered[] = {s.catalog->SelApp, s.catalog->SelGrp, s.catalog->SelGrpApp};
    QCOMPARE(remembered[list], row);
    // The name label shows the text of that row.
    QCOMPARE(shown(w).at(1), target->item(row)->text());
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void BehaviourTest::hugeNamesKeepTheWindowResponsive()
{
    // 8 MiB names: a pool application, a group and a registry application.
    QByteArray huge(8 << 20, '\0');
    for (qsizetype i = 0; i < huge.size(); ++i)
        huge[i] = "\xCA\xE0\xF0\xF2\xE0 x"[i % 7];
    const QString hugeShown = shownText(bytes(huge));
    // The huge name becomes pool row 5, after the five sample apps.
    const QByteArray hugeApp = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d;" + huge + "\r\n";
    Session &s =
        startAgainOn(SampleApps + hugeApp,
                     SampleGroups + "8b7c6d5e-4f3a-4b2c-9d1e-0f9a8b7c6d5e;" + huge + "\r\n");
    QVERIFY2(s.ready, qPrintable(s.problem));
    TMainForm &w = *s.form;
    BoxCloser &closer = s.window->closer;
    // The registry section's name is huge too, so the import has to handle a huge name as well.
    QVERIFY(writeBytes(s.dir.file(QStringLiteral("CardRegistry")),
                       "[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\nName = " + huge + "\r\n"));

    // Each step, repaint included, has to come back well within a blink; the guard here is
    // generous, for slow and busy machines.
    QElapsedTimer timer;
    QStringList times;
    qint64 slowest = 0;
    // Each step runs the action, forces a paint with grab, flushes pending events, and then
    // records its time. slowest keeps the largest time.
    const auto step = [&](const char *what, const std::function<void()> &action) {
        timer.start();
        action();
        w.grab();
        QCoreApplication::processEvents();
        slowest = std::max(slowest, timer.elapsed());
        times << QStringLiteral("%1: %2 ms").arg(QLatin1String(what)).arg(timer.elapsed());
    };

    step("show", [] {});
    // The pool shows only a start of the huge name, and the check requires that start to be more
    // than ten characters.
    QVERIFY(hugeShown.startsWith(rowsOf(w.AppList).at(5)));
    QVERIFY(rowsOf(w.AppList).at(5).size() > 10);
    step("choose the app", [&] { clickRow(w.AppList, 5); });
    QCOMPARE(w.Tag->text(), QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d"));
    QVERIFY(w.Name->text().size() > 10);
    // The label shows part of the name, taken from it.
    QVERIFY(hugeShown.contains(w.Name->text()));
    step("choose the group", [&] { clickRow(w.CatList, 3); });
    QVERIFY(hugeShown.contains(w.Name->text()));
    step("add", [&] { press(w.Add); });
    step("add again", [&] { press(w.Add); });
    // Both Adds put the huge app into the huge group.
    QCOMPARE(w.Apps->count(), 2);
    step("choose the entry", [&] { clickRow(w.Apps, 1); });
    step("move it up", [&] { press(w.Up); });
    step("import", [&] { press(w.CardButton); });
    // Seven rows: six from the catalog and one imported.
    QCOMPARE(w.AppList->count(), 7);
    QVERIFY(hugeShown.startsWith(rowsOf(w.AppList).at(6)));
    step("choose the imported app", [&] { clickRow(w.AppList, 6); });
    step("Home and End in the pool", [&] {
        key(w, Qt::Key_Home);
        key(w, Qt::Key_End);
    });
    // Deletes pool row 6, the imported app, which the preceding click chose.
    step("delete", [&] { press(w.Delete2Btn); });
    step("save", [&] { press(w.SaveList); });
    step("build", [&] { press(w.MakeButton); });
    // 3000 ms is the guard. On failure, the message lists every step's time.
    QVERIFY2(slowest < 3000, qPrintable(times.join(QStringLiteral(", "))));
    if (qEnvironmentVariableIsSet("ZARIMBO_TIMES"))
        qInfo("%s", qPrintable(times.join(QStringLiteral(", "))));

    // The bytes are kept whole for saving.
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("KApps.txt"))), SampleApps + hugeApp);
    // One box in all: the build reminder.
    QCOMPARE(closer.boxes.size(), 1);
}

// Builds the application object and runs every test slot of BehaviourTest.
QTEST_MAIN(BehaviourTest)
#include "tst_behaviour.moc"
