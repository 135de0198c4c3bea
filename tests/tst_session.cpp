// A long session of random user actions on the real window: rows chosen by mouse and keys
// (and chosen away again), every button pressed by mouse, by key or by its access key,
// registry files of every kind imported, the pool saved and the menu tree built, with the
// catalog files odd, oversized or missing at start. After every action the window, the
// catalog and the files on disk are checked against a reference model kept with plain
// vectors: the rows and highlights of the three lists, the two labels, every message box,
// the bytes of every file written, and that the window is still there and answering.
//
// The run is reproducible from its seed, which is printed. ZARIMBO_SESSION_SEED sets the
// seed, ZARIMBO_SESSION_STEPS the number of actions. QtTest ends a test function after five
// minutes; a long run needs QTEST_FUNCTION_TIMEOUT (in ms) raised as well, e.g.
//   QTEST_FUNCTION_TIMEOUT=3600000 ZARIMBO_SESSION_STEPS=100000 tests/tst_session

#include "Messages.h"
#include "ModelDiff.h"
#include "RandomInputs.h"
#include "WindowSupport.h"

#include "files/CatalogFiles.h"
#include "text/Errors.h"
#include "ui/ShownText.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr quint64 DefaultSeed = 20240611;
constexpr int DefaultSteps = 2500;

const QString GroupsFile = QStringLiteral("KGroups.txt");
const QString AppsFile = QStringLiteral("KApps.txt");
const QString TreeFile = QStringLiteral("UserMenuTree.txt");

// Names the user types into LootBox, among them the beginning of an offered name and an
// offered name in other capitals: the box takes each as it stands.
const QString Offered[] = {QStringLiteral("CardRegistry"), QStringLiteral("InstalledDB"),
                           QStringLiteral("SysRegistry")};
const QString RegistryNames[] = {
    QStringLiteral("CardRegistry"), QStringLiteral("InstalledDB"), QStringLiteral("SysRegistry"),
    QStringLiteral("reg1"),         QStringLiteral("Архив"),       QStringLiteral("backup.reg"),
    QStringLiteral("my reg 2"),     QStringLiteral("Card"),        QStringLiteral("sysregistry")};
const QString Folder = QStringLiteral("Folder");
const QString Pipes[] = {QStringLiteral("pipe-"), QStringLiteral("pipe0"), QStringLiteral("канал")};
const QString OtherNames[] = {QString(), QStringLiteral("missing.reg"),
                              Folder,    Pipes[0],
                              Pipes[1],  Pipes[2],
                              AppsFile,  GroupsFile,
                              TreeFile};

// --- The reference model ----------------------------------------------------------------

// What a file in the working directory is: missing, a directory in its place, or bytes.
struct FileState
{
    enum Kind { Missing, Blocked, Holds } kind = Missing;
    Bytes bytes;
};

struct ExpectedBox
{
    QString text;
    QMessageBox::Icon icon;
    // A message has OK alone; a question its answers: standard buttons, or buttons of their
    // own captions (then no standard one).
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QStringList buttonTexts = {};
};

enum ListKind { PoolList, GroupList, EntryList };

const char *const ListNames[] = {"AppList", "CatList", "Apps"};

// The error box adds a "." after a last byte above ".".
QString errorText(const Bytes &message)
{
    const bool dot = !message.empty() && static_cast<unsigned char>(message.back()) > '.';
    return shownText(dot ? message + '.' : message);
}

// The catalog model, with what the window shows of it.
struct Model : CatalogModel
{
    // What the window shows beyond the tables: the rows Apps was last filled with, the
    // highlighted row of each list (-1 for none).
    std::vector<Entry> entriesShown;
    int highlight[3] = {-1, -1, -1};
    // The list in which a row was last chosen, -1 before the first choice.
    int labelled = -1;
    Bytes topSection = DefaultTopId;
    // The top section's Id as the last build wrote it (or as the window opened).
    Bytes builtTop = DefaultTopId;
    // The entries' Ids of each group as the last build wrote them, and the pool as last
    // loaded or saved: what a close would not lose.
    std::vector<std::vector<Bytes>> writtenGroups;
    std::vector<Entry> poolAsSaved;

    FileState groupsFile, appsFile, treeFile;
    // The records of KApps.txt past what the pool holds, as they stand: every save writes
    // them after the pool's rows, as long as the file is the one they were read from.
    std::optional<Bytes> appsTail;
    bool appsReplaced = false;
    std::vector<ExpectedBox> boxes;
    std::map<std::string, int> *seen = nullptr;

    void count(const char *event) { ++(*seen)[event]; }
    void error(const QString &text) { boxes.push_back({text, QMessageBox::Critical}); }
    // The error box for the outcome of a step of the catalog model, if it failed; true then.
    // A load cut short at a table's capacity is a notice, with the information icon.
    bool errorOf(const std::string &outcome, QMessageBox::Icon icon = QMessageBox::Critical)
    {
        const size_t colon = outcome.find(": ");
        if (colon == std::string::npos)
            return false;
        boxes.push_back({errorText(outcome.substr(colon + 2)), icon});
        return true;
    }

    // Start-up: the groups, then the pool, each cut to what the table holds.
    void load()
    {
        if (groupsFile.kind != FileState::Holds) {
            error(cannotOpen(GroupsFile, causeOfUnread(groupsFile)));
        } else {
            errorOf(loadGroups(linesOf(groupsFile.bytes)), QMessageBox::Information);
        }
        if (appsFile.kind != FileState::Holds)
            error(cannotOpen(AppsFile, causeOfUnread(appsFile)));
        else
            readPool();
        highlight[PoolList] = inUse(selApp, pool.size()) ? int(selApp) : -1;
        highlight[GroupList] = inUse(selGrp, groups.size()) ? int(selGrp) : -1;
        writtenGroups = entryIds();
        builtTop = topSection;
        poolAsSaved = pool;
    }

    void readPool()
    {
        pool.clear();
        errorOf(loadApps(linesOf(appsFile.bytes)), QMessageBox::Information);
        // What the pool does not hold is kept as it stands: the records past its
        // capacity, or, where a NUL ends the text sooner, the bytes from the NUL on.
        const size_t nul = appsFile.bytes.find('\0');
        appsTail.reset();
        if (const size_t past = offsetOfLine(appsFile.bytes, PoolCapacity); past != Bytes::npos)
            appsTail = appsFile.bytes.substr(past);
        else if (nul != Bytes::npos)
            appsTail = appsFile.bytes.substr(nul);
    }

    // "< Загрузить": with changes not saved, the question first, which Enter answers with
    // "Отмена"; a file that cannot be read changes nothing.
    void reload()
    {
        if (poolChanged()) {
            boxes.push_back({ReloadQuestion, QMessageBox::Warning,
                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel});
            return;
        }
        if (appsFile.kind != FileState::Holds) {
            error(cannotOpen(AppsFile, causeOfUnread(appsFile)));
            return;
        }
        readPool();
        appsReplaced = false;
        poolAsSaved = pool;
        showPool();
    }

    // Why a file that holds no bytes could not be read: there is none, or a folder is there.
    static QString causeOfUnread(const FileState &file)
    {
        return file.kind == FileState::Missing ? CauseNoFile : CauseNotRegularFile;
    }

    std::vector<std::vector<Bytes>> entryIds() const
    {
        std::vector<std::vector<Bytes>> ids;
        for (const Group &g : groups) {
            ids.emplace_back();
            for (const Entry &entry : g.entries)
                ids.back().push_back(entry.id);
        }
        return ids;
    }

    bool poolChanged() const
    {
        bool changed = pool.size() != poolAsSaved.size();
        for (size_t i = 0; !changed && i < pool.size(); ++i)
            changed = pool[i].id != poolAsSaved[i].id || pool[i].name != poolAsSaved[i].name;
        return changed;
    }

    QString closeQuestion() const
    {
        return ::closeQuestion(entryIds() != writtenGroups, poolChanged(), topSection != builtTop);
    }

    // The refills: the remembered row is highlighted when it names a row.
    void showPool() { highlight[PoolList] = inUse(selApp, pool.size()) ? int(selApp) : -1; }
    void showEntries()
    {
        entriesShown = group() ? group()->entries : std::vector<Entry>();
        highlight[EntryList] = inUse(selGrpApp, entriesShown.size()) ? int(selGrpApp) : -1;
    }

    // What the labels show, as the guide puts it: the row that the next press acts on in
    // the list last chosen in, "???" (nullopt) once no row is left there, and "???" before
    // the first choice. While no row is chosen in that list (the user took the highlight
    // away), they keep what they showed: no value then.
    std::optional<std::optional<Entry>> labels() const
    {
        const auto rowOf = [](int32_t row, const std::vector<Entry> &rows) {
            return std::optional<std::optional<Entry>>(
                inUse(row, rows.size()) ? std::optional<Entry>(rows[size_t(row)]) : std::nullopt);
        };
        switch (labelled) {
        case PoolList:
            return selApp < 0 ? std::nullopt : rowOf(selApp, pool);
        case GroupList:
            if (selGrp < 0)
                return std::nullopt;
            return rowOf(0, group() ? std::vector<Entry>{{group()->id, group()->name}}
                                    : std::vector<Entry>());
        case EntryList:
            return selGrpApp < 0 ? std::nullopt : rowOf(selGrpApp, entriesShown);
        }
        return std::optional<Entry>();
    }

    // The user changed the selected row of a list to row; -1 when the user took the highlight
    // away, which chooses no row: the buttons then act on none, and the labels stay.
    void choose(ListKind list, int row)
    {
        highlight[list] = row;
        if (row >= 0)
            labelled = list;
        switch (list) {
        case PoolList:
            selApp = row;
            break;
        case GroupList:
            selGrp = row;
            showEntries();
            break;
        case EntryList:
            selGrpApp = row;
            break;
        }
    }

    // The buttons: the step of the catalog model, then what the window shows of it.
    void add()
    {
        const size_t before = rowsInUse();
        if (errorOf(CatalogModel::add())) {
            count("group full");
            return;
        }
        if (rowsInUse() != before) {
            count("added");
            // The new entry is the chosen one, and the labels show it.
            labelled = EntryList;
        }
        showEntries();
    }

    void remove()
    {
        const size_t before = rowsInUse();
        CatalogModel::remove();
        if (rowsInUse() != before)
            count("removed");
        showEntries();
    }

    void up()
    {
        if (CatalogModel::up() == "true") {
            count("moved up");
            showEntries();
        }
    }

    void down()
    {
        if (CatalogModel::down() == "true") {
            count("moved down");
            showEntries();
        }
    }

    void deleteFromPool()
    {
        const size_t before = rowsInUse();
        CatalogModel::deleteFromPool();
        if (rowsInUse() != before)
            count("deleted");
        showPool();
    }

    void clearPool()
    {
        CatalogModel::clearPool();
        highlight[PoolList] = -1;
        count("cleared");
    }

    void save()
    {
        if (appsFile.kind == FileState::Blocked) {
            // A directory in the file's place.
            error(withCause(QStringLiteral("Cannot create file KApps.txt"), CauseNotRegularFile));
            count("save refused");
            return;
        }
        if (appsTail && appsReplaced) {
            // The file went while the window held records of it that it never loaded: a save
            // would make the file anew without them, so it asks first, and Enter answers with
            // "Отмена", which writes nothing.
            boxes.push_back({changedSince(AppsFile) + u'\n' + RestNotKept + u'\n' + ReplaceFile,
                             QMessageBox::Warning,
                             QMessageBox::NoButton,
                             {ReplaceButton, CancelButton}});
            count("save asked: the file was replaced");
            return;
        }
        appsFile = {FileState::Holds, savedPool() + appsTail.value_or(Bytes())};
        poolAsSaved = pool;
        count(appsTail ? "saved with the records not loaded" : "saved");
    }

    void build()
    {
        if (treeFile.kind == FileState::Blocked) {
            error(withCause(QStringLiteral("Cannot create file UserMenuTree.txt"),
                            CauseNotRegularFile));
            count("build refused");
            return;
        }
        treeFile = {FileState::Holds, menuTree(topSection)};
        writtenGroups = entryIds();
        builtTop = topSection;
        boxes.push_back({Reminder, QMessageBox::NoIcon});
        count("built");
    }

    // The import of the file the user named. Sections are appended until the end of the file
    // or the first failure; AppList is refilled either way once the file was there.
    void import(const QString &name)
    {
        const QFileInfo info(name);
        if (name.isEmpty() || !info.exists() || info.isDir()) {
            // A name that names no file says so, and why, and changes nothing.
            error(cannotOpen(name, name.isEmpty() ? CauseNoName
                                   : info.isDir() ? CauseNotRegularFile
                                                  : CauseNoFile));
            count("import of nothing");
            return;
        }
        if (info.isFile()) {
            appendSections(linesOf(readBytes(name).toStdString()), name);
        } else {
            error(cannotOpen(name, CauseNotRegularFile));
            count("import unreadable");
        }
        showPool();
    }

    void appendSections(const std::vector<Bytes> &lines, const QString &fileName)
    {
        const size_t before = pool.size();
        const std::string outcome = CatalogModel::import(lines, fileName);
        chooseImported(before);
        if (errorOf(outcome)) {
            count(outcome.rfind("CapacityError", 0) == 0 ? "pool full"
                  : outcome.rfind("ERangeError", 0) == 0 ? "import with empty line"
                                                         : "import without name line");
            return;
        }
        count(pool.size() > before ? "imported" : "import of no section");
    }

    // The sections read, also before a failure, are one step, which chooses the first of them.
    void chooseImported(size_t before)
    {
        if (pool.size() > before)
            selApp = int64_t(before);
    }

    size_t rowsInUse() const
    {
        size_t rows = pool.size();
        for (const Group &g : groups)
            rows += g.entries.size();
        return rows;
    }
};

QStringList shownNames(const std::vector<Entry> &entries)
{
    QStringList names;
    for (const Entry &e : entries)
        names.append(shownText(e.name));
    return names;
}

// "Apps: 3", "AppList: none": which list, so that a failure says it.
QString highlightOf(ListKind kind, const QList<int> &rows)
{
    QStringList texts;
    for (int row : rows)
        texts.append(QString::number(row));
    return QLatin1String(ListNames[kind]) + QStringLiteral(": ") +
           (rows.isEmpty() ? QStringLiteral("none") : texts.join(u' '));
}

QByteArray qbytes(const Bytes &bytes)
{
    return QByteArray::fromStdString(bytes);
}

bool writeFile(const QString &name, const Bytes &bytes)
{
    return writeBytes(name, qbytes(bytes));
}

// --- One run of the program ---------------------------------------------------------------

enum class Press { Mouse, Key, AccessKey };

class Session
{
public:
    Session(Rng &rng, std::map<std::string, int> &seen, std::deque<QString> &log)
        : m_rng(rng), m_log(log)
    {
        m.seen = &seen;
    }

    // Catalog files of every kind, the registry names' surroundings, and the window.
    void start()
    {
        QVERIFY(m_dir.isValid());
        m.groupsFile = startFile(m_rng.weighted({8, 4, 2, 25, 45, 16}), {1, 2}, {3, 10}, {11, 13});
        m.appsFile = startFile(m_rng.weighted({8, 4, 2, 45, 20, 5, 10}), {1, 30}, {31, 199},
                               {200, 200}, {201, 230});
        QVERIFY(place(GroupsFile, m.groupsFile));
        QVERIFY(place(AppsFile, m.appsFile));
        QVERIFY(QDir().mkdir(Folder));
        for (const QString &pipe : Pipes)
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        for (const QString &name : RegistryNames)
            if (m_rng.chance(0.6))
                QVERIFY(writeFile(name, registryFile(m_rng)));
        note(QStringLiteral("start: KGroups.txt %1, KApps.txt %2")
                 .arg(describe(m.groupsFile), describe(m.appsFile)));

        // The boxes the start-up shows are the model's to expect, like those of any action.
        m_window.emplace();
        m.load();
        QVERIFY2(showActive(&form()), "the window never became active");
        check();
    }

    void step()
    {
        TMainForm &w = form();
        if (m_pendingAdds > 0) {
            --m_pendingAdds;
            press(w.Add, m_rng.chance(0.8) ? Press::Mouse : Press::Key);
            m.add();
        } else {
            switch (m_rng.weighted({24, 2, 5, 9, 34, 9, 4, 2, 1, 2})) {
            case 0:
                clickRow(randomList(), Qt::NoModifier);
                break;
            case 1:
                clickOutsideRows(randomList());
                break;
            case 2:
                clickRow(randomList(), Qt::ControlModifier);
                break;
            case 3:
                listKeys(randomList());
                break;
            case 4:
                pressButton();
                break;
            case 5:
                importRegistry();
                break;
            case 6:
                buildTree();
                break;
            case 7:
                // Half the time enough presses to fill the chosen group, and a few more.
                m_pendingAdds = m_rng.between(5, 40);
                if (m.group() && m_rng.chance(0.5))
                    m_pendingAdds =
                        int(EntryCapacity - m.group()->entries.size()) + m_rng.between(1, 3);
                note(QStringLiteral("Add %1 times").arg(m_pendingAdds));
                break;
            case 8:
                toggleBlocked(m_rng.chance(0.5) ? AppsFile : TreeFile);
                break;
            default:
                strayKey();
            }
        }
        if (QTest::currentTestFailed())
            return;
        reactivateAfterBoxes();
        check();
    }

    // Closing the window asks first when work would be lost: "Отмена" (Enter) keeps it open,
    // "Закрыть" closes it. It writes nothing.
    void finish()
    {
        BoxCloser &closer = m_window->closer;
        const QString question = m.closeQuestion();
        if (!question.isEmpty()) {
            QVERIFY(!form().close());
            QVERIFY(form().isVisible());
            QCOMPARE(closer.boxes.size(), m_boxesSeen + 1);
            QCOMPARE(closer.boxes.last().text, question);
            QCOMPARE(closer.boxes.last().caption, QStringLiteral("Zarimbo"));
            m_boxesSeen = closer.boxes.size();
            closer.answer = CloseButton;
        }
        QVERIFY(form().close());
        QCoreApplication::processEvents();
        QCOMPARE(closer.boxes.size(), m_boxesSeen + (question.isEmpty() ? 0 : 1));
        checkFiles();
        m_window.reset();
    }

private:
    // --- Files

    FileState startFile(int kind, std::pair<int, int> few, std::pair<int, int> many,
                        std::pair<int, int> more, std::pair<int, int> evenMore = {0, 0})
    {
        const std::pair<int, int> ranges[] = {few, many, more, evenMore};
        switch (kind) {
        case 0:
            return {FileState::Missing, {}};
        case 1:
            return {FileState::Holds, {}};
        case 2:
            return {FileState::Holds, "\r\n"};
        default: {
            const auto [low, high] = ranges[kind - 3];
            return {FileState::Holds, catalogFile(m_rng, m_rng.between(low, high))};
        }
        }
    }

    static bool place(const QString &name, const FileState &file)
    {
        return file.kind == FileState::Missing || writeFile(name, file.bytes);
    }

    static QString describe(const FileState &file)
    {
        if (file.kind != FileState::Holds)
            return QStringLiteral("missing");
        return QStringLiteral("%1 lines").arg(linesOf(file.bytes).size());
    }

    // A directory takes the place of an output file, or gives it back.
    void toggleBlocked(const QString &name)
    {
        FileState &file = name == AppsFile ? m.appsFile : m.treeFile;
        if (name == AppsFile)
            m.appsReplaced = true;
        if (file.kind == FileState::Blocked) {
            note(QStringLiteral("the directory %1 goes").arg(name));
            QVERIFY(QDir().rmdir(name));
            file = {FileState::Missing, {}};
        } else {
            note(QStringLiteral("a directory takes the place of %1").arg(name));
            if (file.kind == FileState::Holds)
                QVERIFY(QFile::remove(name));
            QVERIFY(QDir().mkdir(name));
            file = {FileState::Blocked, {}};
        }
    }

    // --- Input as the user gives it

    void note(const QString &action)
    {
        m_log.push_back(QStringLiteral("%1: %2").arg(++m_actions).arg(action));
        if (m_log.size() > 60)
            m_log.pop_front();
    }

    TMainForm &form() const { return *m_window->form; }

    QListWidget *listOf(ListKind list) const
    {
        switch (list) {
        case PoolList:
            return form().AppList;
        case GroupList:
            return form().CatList;
        default:
            return form().Apps;
        }
    }

    ListKind randomList() { return ListKind(m_rng.weighted({45, 25, 30})); }

    // Tab (or Shift+Tab) until the widget has the focus, as a user moves through the window.
    bool tabTo(QWidget *target)
    {
        const bool back = m_rng.chance(0.3);
        for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
            key(form(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                back ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget() == target;
    }

    void clickRow(ListKind kind, Qt::KeyboardModifiers modifiers)
    {
        QListWidget *list = listOf(kind);
        if (list->count() == 0) {
            clickOutsideRows(kind);
            return;
        }
        // A Ctrl+click mostly goes to the highlighted row, to take the highlight away.
        int row = m_rng.below(size_t(list->count()));
        if (modifiers == Qt::ControlModifier && m.highlight[kind] >= 0 && m_rng.chance(0.7))
            row = m.highlight[kind];
        note(QStringLiteral("%1click on %2 row %3")
                 .arg(modifiers == Qt::ControlModifier ? QStringLiteral("Ctrl+") : QString(),
                      QLatin1String(ListNames[kind]))
                 .arg(row));
        ::clickRow(list, row, modifiers);
        if (modifiers == Qt::ControlModifier && m.highlight[kind] == row) {
            // The highlight goes, and with it the choice.
            m.choose(kind, -1);
            m.count("row chosen away");
        } else {
            m.choose(kind, row);
        }
    }

    // A click on the empty part of a list changes nothing: the highlight and the choice stay.
    void clickOutsideRows(ListKind kind)
    {
        if (!clickBelowRows(listOf(kind))) {
            // The rows fill the list to its bottom: the user clicks a row instead.
            clickRow(kind, Qt::NoModifier);
            return;
        }
        note(QStringLiteral("click on %1 below its rows").arg(QLatin1String(ListNames[kind])));
        m.count("click below the rows");
    }

    // Keys in a list that has the focus. A key that moves the current row selects the row
    // it moves to; one that cannot move it changes nothing.
    void listKeys(ListKind kind)
    {
        QListWidget *list = listOf(kind);
        note(QStringLiteral("Tab to %1").arg(QLatin1String(ListNames[kind])));
        QVERIFY(tabTo(list));
        static const Qt::Key keys[] = {Qt::Key_Down,     Qt::Key_Up,     Qt::Key_Home, Qt::Key_End,
                                       Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Up};
        for (int n = m_rng.between(1, 4); n > 0; --n) {
            const Qt::Key k = keys[m_rng.below(std::size(keys))];
            const int count = list->count();
            const int current = list->currentRow();
            int expected = current;
            if (count > 0) {
                if (current < 0)
                    expected = 0;
                else if (k == Qt::Key_Down)
                    expected = std::min(current + 1, count - 1);
                else if (k == Qt::Key_Up)
                    expected = std::max(current - 1, 0);
                else if (k == Qt::Key_Home)
                    expected = 0;
                else if (k == Qt::Key_End)
                    expected = count - 1;
            }
            note(QStringLiteral("key %1 in %2 (current row %3)")
                     .arg(QKeySequence(k).toString(), QLatin1String(ListNames[kind]))
                     .arg(current));
            key(form(), k);
            const int now = list->currentRow();
            if (k == Qt::Key_PageDown)
                QVERIFY2(now >= expected && now < std::max(count, 1), qPrintable(m_log.back()));
            else if (k == Qt::Key_PageUp)
                QVERIFY2(now <= (current < 0 ? 0 : current) && now >= (count > 0 ? 0 : -1),
                         qPrintable(m_log.back()));
            else
                QCOMPARE(now, expected);
            if (now != current && now >= 0) {
                m.choose(kind, now);
                m.count("row chosen by key");
            }
            if (QTest::currentTestFailed())
                return;
            check();
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Esc in a list presses nothing and chooses nothing, nor does Enter, but in the pool,
    // where it adds as the Add button does.
    void strayKey()
    {
        const ListKind kind = randomList();
        QListWidget *list = listOf(kind);
        note(QStringLiteral("Tab to %1").arg(QLatin1String(ListNames[kind])));
        QVERIFY(tabTo(list));
        const Qt::Key k = m_rng.chance(0.5) ? Qt::Key_Return : Qt::Key_Escape;
        note(QStringLiteral("key %1 in %2")
                 .arg(QKeySequence(k).toString(), QLatin1String(ListNames[kind])));
        key(form(), k);
        if (kind == PoolList && k == Qt::Key_Return)
            m.add();
    }

    // One press of a button, by mouse, by Space or Enter once Tab has brought the focus to
    // it, or by its access key.
    void press(QPushButton *button, Press how)
    {
        switch (how) {
        case Press::Mouse:
            note(QStringLiteral("mouse on \"%1\"").arg(button->text()));
            ::press(button);
            break;
        case Press::Key: {
            QVERIFY2(tabTo(button), qPrintable(button->text()));
            const Qt::Key k =
                std::array{Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}[size_t(m_rng.below(3))];
            note(
                QStringLiteral("key %1 on \"%2\"").arg(QKeySequence(k).toString(), button->text()));
            key(form(), k);
            break;
        }
        case Press::AccessKey: {
            const QString caption = button->text();
            const QChar letter = caption.at(caption.indexOf(u'&') + 1).toLower();
            note(QStringLiteral("Alt+%1").arg(letter));
            // The access key presses the button at once.
            QSignalSpy pressed(button, &QAbstractButton::clicked);
            typeKey(form(), letter, Qt::AltModifier);
            QVERIFY2(pressed.count() == 1, qPrintable(caption));
            m.count("access key");
            break;
        }
        }
    }

    Press anyPress(bool accessKey)
    {
        switch (m_rng.weighted({65, 25, accessKey ? 8 : 0})) {
        case 0:
            return Press::Mouse;
        case 1:
            return Press::Key;
        default:
            return Press::AccessKey;
        }
    }

    void pressButton()
    {
        TMainForm &w = form();
        switch (m_rng.weighted({8, 6, 5, 5, 4, 1, 3, 1, 1})) {
        case 0:
            press(w.Add, anyPress(true));
            m.add();
            break;
        case 1:
            press(w.Remove, anyPress(true));
            m.remove();
            break;
        case 2:
            press(w.Up, anyPress(true));
            m.up();
            break;
        case 3:
            press(w.Down, anyPress(true));
            m.down();
            break;
        case 4:
            press(w.Delete2Btn, anyPress(false));
            m.deleteFromPool();
            break;
        case 5:
            press(w.ClearButton, anyPress(false));
            m.clearPool();
            break;
        case 6:
            press(w.SaveList, anyPress(false));
            m.save();
            if (m.appsFile.kind == FileState::Holds)
                checkSavedPoolReadsBack();
            break;
        case 7:
            press(w.LoadList, anyPress(false));
            m.reload();
            break;
        default: {
            // The type-in dialog, left with Esc: nothing changes.
            note(QStringLiteral("\"%1\", then Esc").arg(w.Custom->text()));
            QTimer escape;
            QObject::connect(&escape, &QTimer::timeout, &escape, [] {
                if (QWidget *dialog = QApplication::activeModalWidget();
                    dialog && dialog->objectName() == QLatin1String("TypeIn"))
                    QTest::keyClick(dialog, Qt::Key_Escape);
            });
            escape.start(10);
            QTest::mouseClick(w.Custom, Qt::LeftButton);
            QVERIFY(QTest::qWaitForWindowActive(&w));
            // A full pool takes no record: the box says so instead.
            if (m.pool.size() >= PoolCapacity)
                m.error(QStringLiteral("В списке не может быть больше 200 приложений."));
        }
        }
    }

    void importRegistry()
    {
        TMainForm &w = form();
        const bool registry = m_rng.chance(0.75);
        const QString name = registry ? RegistryNames[m_rng.below(std::size(RegistryNames))]
                                      : OtherNames[m_rng.below(std::size(OtherNames))];
        if (registry && m_rng.chance(0.8)) {
            const Bytes content = registryFile(m_rng);
            note(QStringLiteral("the device writes %1: %2 lines")
                     .arg(name)
                     .arg(linesOf(content).size()));
            QVERIFY(writeFile(name, content));
        }

        const auto offered = std::find(std::begin(Offered), std::end(Offered), name);
        if (offered != std::end(Offered) && m_rng.chance(0.5)) {
            // Picked from the drop-down with the arrow keys: to the top, then down to it.
            note(QStringLiteral("pick %1 in LootBox with the arrow keys").arg(name));
            QTest::mouseClick(w.LootBox->lineEdit(), Qt::LeftButton);
            for (int i = 0; i < 3; ++i)
                key(form(), Qt::Key_Up);
            const int index = int(offered - std::begin(Offered));
            key(form(), Qt::Key_Down);
            if (index == 0)
                key(form(), Qt::Key_Up);
            else if (index == 2)
                key(form(), Qt::Key_Down);
        } else {
            note(QStringLiteral("type \"%1\" into LootBox").arg(name));
            retype(w, w.LootBox->lineEdit(), name);
        }
        const Press how = anyPress(false);
        if (how == Press::Key)
            QVERIFY(tabTo(w.CardButton));
        QCOMPARE(w.LootBox->currentText(), name);
        press(w.CardButton, how);
        m.import(name);
    }

    void buildTree()
    {
        TMainForm &w = form();
        if (m_rng.chance(0.6)) {
            const QString typed = m_rng.chance(0.1) ? QString() : randomTyping(m_rng, 40);
            const QString before = w.UberSection->text();
            note(QStringLiteral("type \"%1\" into UberSection").arg(typed));
            retype(w, w.UberSection, typed);
            // The box leaves out what Windows-1251 cannot hold; where it holds none of what
            // was typed over the whole text, that text stays, as no key changed it.
            QString kept;
            for (const QChar c : typed)
                if (shownText(cp1251Of(QString(c))) == QString(c))
                    kept += c;
            if (kept.isEmpty() && !typed.isEmpty())
                kept = before;
            QCOMPARE(w.UberSection->text(), kept);
            m.topSection = cp1251Of(kept);
        }
        press(w.MakeButton, anyPress(false));
        m.build();
    }

    // --- Checks

    // KApps.txt as saved gives back, loaded into a fresh catalog, the rows AppList shows:
    // exactly for an Id of 36 characters, cut at the fixed positions otherwise.
    void checkSavedPoolReadsBack()
    {
        if (QTest::currentTestFailed())
            return;
        const auto fresh = std::make_unique<Catalog>();
        FileSession session;
        // Records the pool did not load follow its rows, and may bring the notice again.
        const size_t records = linesOf(m.appsFile.bytes).size();
        bool tooMany = false;
        try {
            LoadApps(*fresh, session);
        } catch (const CapacityError &) {
            tooMany = true;
        }
        QCOMPARE(tooMany, records > PoolCapacity);
        const QStringList shown = rowsOf(form().AppList);
        QCOMPARE(size_t(shown.size()), m.pool.size());
        QCOMPARE(size_t(fresh->PoolCount), std::min(records, PoolCapacity));
        QVERIFY(size_t(fresh->PoolCount) >= std::min(m.pool.size(), PoolCapacity));
        for (int i = 0; i < shown.size(); ++i) {
            const Entry &app = m.pool[size_t(i)];
            const AppItem &read = fresh->AppPool[size_t(i)];
            if (app.id.size() == 36) {
                QCOMPARE(shownText(read.Name), shown[i]);
                QCOMPARE(qbytes(read.Id), qbytes(app.id));
            } else {
                const Entry cut = recordOf(app.id + ';' + app.name);
                QCOMPARE(qbytes(read.Id), qbytes(cut.id));
                QCOMPARE(qbytes(read.Name), qbytes(cut.name));
            }
        }
        m.count("saved pool read back");
    }

    static void checkFile(const QString &name, const FileState &file)
    {
        const QFileInfo info(name);
        switch (file.kind) {
        case FileState::Missing:
            QVERIFY2(!info.exists(), qPrintable(name));
            break;
        case FileState::Blocked:
            QVERIFY2(info.isDir(), qPrintable(name));
            break;
        case FileState::Holds: {
            // The first byte that differs, with what stands around it in both.
            const QByteArray got = readBytes(name);
            const QByteArray wanted = qbytes(file.bytes);
            qsizetype at = 0;
            while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
                ++at;
            if (got != wanted)
                QFAIL(qPrintable(
                    QStringLiteral("%1 differs from byte %2 of %3 (%4 expected): "
                                   "\"%5\", expected \"%6\"")
                        .arg(name)
                        .arg(at)
                        .arg(got.size())
                        .arg(wanted.size())
                        .arg(QString::fromLatin1(got.mid(at - 40, 120).toPercentEncoding(" ;")),
                             QString::fromLatin1(
                                 wanted.mid(at - 40, 120).toPercentEncoding(" ;")))));
        }
        }
    }

    void checkFiles()
    {
        checkFile(GroupsFile, m.groupsFile);
        checkFile(AppsFile, m.appsFile);
        checkFile(TreeFile, m.treeFile);
    }

    void checkCatalog()
    {
        const std::string diff = difference(*m_window->catalog, m);
        QVERIFY2(diff.empty(), diff.c_str());
    }

    void checkWindow()
    {
        TMainForm &w = form();
        QCOMPARE(rowsOf(w.AppList), shownNames(m.pool));
        QStringList groupNames;
        for (const Group &g : m.groups)
            groupNames.append(shownText(g.name));
        QCOMPARE(rowsOf(w.CatList), groupNames);
        QCOMPARE(rowsOf(w.Apps), shownNames(m.entriesShown));
        // Apps shows the entries of the group the program's SelGrp names; with no group to
        // name, it has never been filled with anything and stays empty.
        const Catalog &catalog = *m_window->catalog;
        QStringList entries;
        if (const GrpItem *group = catalog.groupInUse(catalog.SelGrp))
            for (int32_t i = 0; i < group->AppCount; ++i)
                entries.append(shownText(group->Apps[size_t(i)].Name));
        QCOMPARE(rowsOf(w.Apps).join(QStringLiteral(" | ")), entries.join(QStringLiteral(" | ")));

        // A highlighted row is the one the program remembers.
        const int32_t remembered[] = {catalog.SelApp, catalog.SelGrp, catalog.SelGrpApp};
        for (const ListKind kind : {PoolList, GroupList, EntryList}) {
            const QList<int> rows = highlighted(listOf(kind));
            const int expected = m.highlight[kind];
            QCOMPARE(highlightOf(kind, rows),
                     highlightOf(kind, expected < 0 ? QList<int>() : QList<int>{expected}));
            if (!rows.isEmpty())
                QCOMPARE(highlightOf(kind, rows), highlightOf(kind, {int(remembered[kind])}));
        }

        const QStringList labels = {w.Tag->text(), w.Name->text()};
        const std::optional<std::optional<Entry>> label = m.labels();
        const QStringList expectedLabels =
            !label   ? m_labelsShown
            : *label ? QStringList{shownText((*label)->id), shownText((*label)->name)}
                     : QStringList{QStringLiteral("???"), QStringLiteral("???")};
        QCOMPARE(labels, expectedLabels);
        m_labelsShown = labels;
    }

    // Every box the action was to show, and no other, each closed by the user.
    void checkBoxes()
    {
        const auto &boxes = m_window->closer.boxes;
        QStringList seen, expected;
        for (qsizetype i = m_boxesSeen; i < boxes.size(); ++i)
            seen.append(boxes[i].text);
        for (const ExpectedBox &box : m.boxes)
            expected.append(box.text);
        QCOMPARE(seen.join(QStringLiteral(" | ")), expected.join(QStringLiteral(" | ")));
        for (size_t i = 0; i < m.boxes.size(); ++i) {
            const SeenBox &box = boxes[m_boxesSeen + qsizetype(i)];
            QCOMPARE(box.caption, QStringLiteral("Zarimbo"));
            QCOMPARE(box.icon, m.boxes[i].icon);
            QCOMPARE(box.buttons, m.boxes[i].buttons);
            if (!m.boxes[i].buttonTexts.isEmpty())
                QCOMPARE(box.buttonTexts, m.boxes[i].buttonTexts);
            else
                QCOMPARE(box.buttonCount,
                         qsizetype(qPopulationCount(quint32(m.boxes[i].buttons.toInt()))));
        }
        m_boxesSeen = boxes.size();
        m.boxes.clear();
    }

    // Once a box is closed, the desktop's window manager makes the main window active again;
    // the offscreen platform has none, and leaves no window active at all.
    void reactivateAfterBoxes()
    {
        if (m_window->closer.boxes.size() == m_boxesSeen || form().isActiveWindow())
            return;
        form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
    }

    // The window is there and active, no box is left open, and it still handles events.
    void checkAlive()
    {
        TMainForm &w = form();
        QVERIFY(w.isVisible());
        QVERIFY(w.isActiveWindow());
        QVERIFY(w.isEnabled());
        QVERIFY(!QApplication::activeModalWidget());
        bool answered = false;
        QMetaObject::invokeMethod(
            &w, [&answered] { answered = true; }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        QVERIFY(answered);
    }

    void check()
    {
        for (void (Session::*part)() :
             {&Session::checkAlive, &Session::checkBoxes, &Session::checkCatalog,
              &Session::checkWindow, &Session::checkFiles}) {
            (this->*part)();
            if (QTest::currentTestFailed())
                return;
        }
    }

    Rng &m_rng;
    std::deque<QString> &m_log;
    int m_actions = 0;
    int m_pendingAdds = 0;

    WorkingDirectory m_dir;
    Model m;
    std::optional<Window> m_window;
    qsizetype m_boxesSeen = 0;
    // What the labels showed after the last step.
    QStringList m_labelsShown = {QStringLiteral("???"), QStringLiteral("???")};
};

QtMessageHandler otherHandler = nullptr;

// The offscreen platform notes at every window shown that it cannot pass size hints on; in a
// long run that would use up QtTest's budget of messages before the summary and any failure.
void dropSizeHintNotice(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text != QLatin1String("This plugin does not support propagateSizeHints()"))
        otherHandler(type, context, text);
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { otherHandler = qInstallMessageHandler(dropSizeHintNotice); }
    void randomSession();
    void cleanupTestCase() { qInstallMessageHandler(otherHandler); }
};

void SessionTest::randomSession()
{
    bool ok = false;
    const quint64 fromEnv = qgetenv("ZARIMBO_SESSION_SEED").toULongLong(&ok);
    const quint64 seed = ok ? fromEnv : DefaultSeed;
    const int stepsFromEnv = qEnvironmentVariableIntValue("ZARIMBO_SESSION_STEPS", &ok);
    const int steps = ok && stepsFromEnv > 0 ? stepsFromEnv : DefaultSteps;
    qInfo("seed %llu, %d steps (ZARIMBO_SESSION_SEED, ZARIMBO_SESSION_STEPS)", seed, steps);

    Rng rng(seed);
    std::map<std::string, int> seen;
    std::deque<QString> log;
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    int sessions = 0;
    const auto failed = [&](int session) {
        if (!QTest::currentTestFailed())
            return false;
        qWarning("seed %llu: failed in run %d after %d steps in all; its last actions:", seed,
                 session, done);
        for (const QString &line : log)
            qWarning("  %s", qPrintable(line));
        return true;
    };

    while (done < steps) {
        ++sessions;
        log.clear();
        Session session(rng, seen, log);
        session.start();
        if (failed(sessions))
            return;
        const int length = std::min(steps - done, rng.between(80, 400));
        for (int i = 0; i < length; ++i, ++done) {
            session.step();
            if (failed(sessions))
                return;
        }
        session.finish();
        if (failed(sessions))
            return;
    }

    qInfo("%d steps in %d runs of the program, %lld ms", done, sessions,
          static_cast<long long>(timer.elapsed()));
    QStringList counts;
    for (const auto &[event, count] : seen)
        counts.append(QStringLiteral("%1 %2").arg(QLatin1String(event.c_str())).arg(count));
    qInfo("%s", qPrintable(counts.join(QStringLiteral(", "))));

    // A run of the usual seed and length meets every kind of event; fewer would mean the
    // session has stopped reaching some of them. Another seed may miss a rare one (a save
    // while a folder stands in place of KApps.txt) without any fault.
    if (steps >= DefaultSteps && seed == DefaultSeed) {
        for (const char *event : {"added",
                                  "removed",
                                  "moved up",
                                  "moved down",
                                  "deleted",
                                  "cleared",
                                  "saved",
                                  "saved pool read back",
                                  "built",
                                  "imported",
                                  "import of nothing",
                                  "import unreadable",
                                  "import with empty line",
                                  "import without name line",
                                  "pool full",
                                  "group full",
                                  "row chosen away",
                                  "row chosen by key",
                                  "click below the rows",
                                  "access key",
                                  "save refused",
                                  "build refused"})
            QVERIFY2(seen[event] > 0, event);
    }
}

QTEST_MAIN(SessionTest)
#include "tst_session.moc"
