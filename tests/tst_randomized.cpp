#include "TestSupport.h"

#include "catalog/Catalog.h"
#include "files/LineList.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "text/Errors.h"

#include <QtTest>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Long random runs of the editing operations, registry imports and menu tree writes against a
// reference model built from std::vector. The selections wander over -1 to past the
// capacities, and the tables are driven to full, so the rules for selections that name no
// row and for full tables are exercised all the time.
//
// A run is reproducible from its seed, which is printed. ZARIMBO_RANDOM_SEED adds a run with
// that seed, ZARIMBO_RANDOM_STEPS changes the number of steps of every run.

namespace {

// "В группе не может быть больше 100 приложений." in Windows-1251.
const std::string GroupFullMessage =
    "\xC2 \xE3\xF0\xF3\xEF\xEF\xE5 \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC "
    "\xE1\xEE\xEB\xFC\xF8\xE5 100 \xEF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE9.";
// "В списке не может быть больше 200 приложений: импорт остановлен." in Windows-1251.
const std::string PoolFullMessage =
    "\xC2 \xF1\xEF\xE8\xF1\xEA\xE5 \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC "
    "\xE1\xEE\xEB\xFC\xF8\xE5 200 \xEF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE9: "
    "\xE8\xEC\xEF\xEE\xF0\xF2 \xEE\xF1\xF2\xE0\xED\xEE\xE2\xEB\xE5\xED.";

constexpr size_t GroupCapacity = 100;
constexpr size_t PoolCapacity = 200;

struct Entry
{
    std::string id;
    std::string name;
};

// The reference model. Each operation gives its outcome as the real one is reported by
// runStep(): "done", "true"/"false", or "<error kind>: <message>".
struct Model
{
    std::vector<Entry> groupHeads;
    std::vector<std::vector<Entry>> groups;
    std::vector<Entry> pool;
    int64_t selApp = 0;
    int64_t selGrp = 0;
    int64_t selGrpApp = 0;

    static bool names(int64_t index, size_t size) { return index >= 0 && index < int64_t(size); }

    std::vector<Entry> *group()
    {
        return names(selGrp, groups.size()) ? &groups[size_t(selGrp)] : nullptr;
    }

    std::string add()
    {
        std::vector<Entry> *entries = group();
        if (entries == nullptr || !names(selApp, pool.size()))
            return "done";
        if (entries->size() >= GroupCapacity)
            return "CapacityError: " + GroupFullMessage;
        entries->push_back(pool[size_t(selApp)]);
        return "done";
    }

    std::string remove()
    {
        std::vector<Entry> *entries = group();
        if (entries != nullptr && names(selGrpApp, entries->size()))
            entries->erase(entries->begin() + selGrpApp);
        return "done";
    }

    std::string up()
    {
        std::vector<Entry> *entries = group();
        if (entries == nullptr || selGrpApp < 1 || selGrpApp >= int64_t(entries->size()))
            return "false";
        std::swap((*entries)[size_t(selGrpApp)], (*entries)[size_t(selGrpApp - 1)]);
        --selGrpApp;
        return "true";
    }

    std::string down()
    {
        std::vector<Entry> *entries = group();
        if (entries == nullptr || selGrpApp < 0 || selGrpApp + 1 >= int64_t(entries->size()))
            return "false";
        std::swap((*entries)[size_t(selGrpApp)], (*entries)[size_t(selGrpApp + 1)]);
        ++selGrpApp;
        return "true";
    }

    std::string deleteFromPool()
    {
        if (names(selApp, pool.size()))
            pool.erase(pool.begin() + selApp);
        return "done";
    }

    std::string clearPool()
    {
        pool.clear();
        return "done";
    }

    // lines is null when there is no such file.
    std::string import(const std::vector<std::string> *lines)
    {
        if (lines == nullptr)
            return "false";
        const size_t count = lines->size();
        size_t i = 0;
        while (i < count) {
            const std::string &header = (*lines)[i];
            if (header.empty() || header[0] != '[' || header == "[AutoRun]") {
                ++i;
                continue;
            }
            if (pool.size() == PoolCapacity)
                return "CapacityError: " + PoolFullMessage;
            size_t j = i + 1;
            for (;;) {
                if (j == count)
                    return "EStringListError: List index out of bounds (" + std::to_string(count) +
                           ")";
                if ((*lines)[j].empty())
                    return "ERangeError: Range check error";
                if ((*lines)[j][0] == 'N')
                    break;
                ++j;
            }
            const std::string &nameLine = (*lines)[j];
            pool.push_back({header.substr(1, 36), nameLine.size() > 7 ? nameLine.substr(7) : ""});
            i = j + 1;
        }
        return "true";
    }

    std::string menuTree(const std::string &topId) const
    {
        std::string text = "[" + topId + "]\r\nItems = ";
        for (const Entry &head : groupHeads)
            text += head.id + ";";
        text += "\r\n";
        for (size_t g = 0; g < groups.size(); ++g) {
            text += "[" + groupHeads[g].id + "]\r\nItems = ";
            for (const Entry &entry : groups[g])
                text += entry.id + ";";
            text += "\r\n";
        }
        return text;
    }
};

std::string describe(const std::string &text)
{
    return "\"" + QByteArray::fromStdString(text).toPercentEncoding(" ;[]=-_").toStdString() + "\"";
}

std::string compareRows(const char *what, const AppItem &real, const Entry &model)
{
    if (real.Id == model.id && real.Name == model.name)
        return {};
    return std::string(what) + " is " + describe(real.Id) + "/" + describe(real.Name) +
           ", the model has " + describe(model.id) + "/" + describe(model.name);
}

// The first difference between the catalog and the model, or nothing.
std::string difference(const Catalog &catalog, const Model &model)
{
    if (catalog.GrpCount < 0 || catalog.GrpCount > MaxGroups)
        return "GrpCount " + std::to_string(catalog.GrpCount) + " out of range";
    if (catalog.PoolCount < 0 || catalog.PoolCount > MaxPoolApps)
        return "PoolCount " + std::to_string(catalog.PoolCount) + " out of range";
    if (size_t(catalog.GrpCount) != model.groups.size())
        return "GrpCount " + std::to_string(catalog.GrpCount) + ", the model has " +
               std::to_string(model.groups.size());
    if (size_t(catalog.PoolCount) != model.pool.size())
        return "PoolCount " + std::to_string(catalog.PoolCount) + ", the model has " +
               std::to_string(model.pool.size());
    if (catalog.SelApp != model.selApp || catalog.SelGrp != model.selGrp ||
        catalog.SelGrpApp != model.selGrpApp)
        return "selections " + std::to_string(catalog.SelApp) + "/" +
               std::to_string(catalog.SelGrp) + "/" + std::to_string(catalog.SelGrpApp) +
               ", the model has " + std::to_string(model.selApp) + "/" +
               std::to_string(model.selGrp) + "/" + std::to_string(model.selGrpApp);
    for (size_t i = 0; i < model.pool.size(); ++i) {
        const std::string diff = compareRows(("pool row " + std::to_string(i)).c_str(),
                                             catalog.AppPool[i], model.pool[i]);
        if (!diff.empty())
            return diff;
    }
    for (int32_t g = 0; g < MaxGroups; ++g) {
        const GrpItem &group = catalog.GrpTable[size_t(g)];
        if (group.AppCount < 0 || group.AppCount > MaxGroupApps)
            return "AppCount of group " + std::to_string(g) + " is " +
                   std::to_string(group.AppCount);
        if (g >= catalog.GrpCount) {
            // A row that holds no group never gets entries.
            if (group.AppCount != 0)
                return "group row " + std::to_string(g) + " past GrpCount has entries";
            continue;
        }
        const std::vector<Entry> &entries = model.groups[size_t(g)];
        if (group.Id != model.groupHeads[size_t(g)].id ||
            group.Name != model.groupHeads[size_t(g)].name)
            return "group " + std::to_string(g) + " changed its Id or Name";
        if (size_t(group.AppCount) != entries.size())
            return "AppCount of group " + std::to_string(g) + " is " +
                   std::to_string(group.AppCount) + ", the model has " +
                   std::to_string(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string diff = compareRows(
                ("entry " + std::to_string(i) + " of group " + std::to_string(g)).c_str(),
                group.Apps[i], entries[i]);
            if (!diff.empty())
                return diff;
        }
    }
    return {};
}

class Generator
{
public:
    explicit Generator(uint32_t seed) : m_rng(seed) {}

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool chance(int percent) { return between(1, 100) <= percent; }

    // Any byte but CR, LF and NUL can stand in a line.
    std::string text(int minLength, int maxLength)
    {
        static const std::string alphabet = "abcdefXYZ0189 -_;=[]N\t\x01\x7F"
                                            "\xC0\xCA\xE0\xEB\xFF\x98\xB8";
        std::string result;
        const int length = between(minLength, maxLength);
        for (int i = 0; i < length; ++i)
            result += alphabet[size_t(between(0, int(alphabet.size()) - 1))];
        return result;
    }

    std::string guid()
    {
        static const char hex[] = "0123456789abcdef";
        std::string result;
        for (int i = 0; i < 36; ++i)
            result += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : hex[between(0, 15)];
        return result;
    }

    std::string identifier()
    {
        switch (between(0, 9)) {
        case 0:
            return "";
        case 1:
            return text(1, 6);
        case 2:
            return guid() + text(1, 8);
        default:
            return guid();
        }
    }

    // A selection: mostly a row in use, often an edge, sometimes anything from -1 to past the
    // capacity, now and then an extreme value.
    int32_t selection(int32_t count, int32_t capacity)
    {
        switch (between(0, 11)) {
        case 0:
            return -1;
        case 1:
            return count;
        case 2:
            return count - 1;
        case 3:
            return chance(50) ? capacity : capacity - 1;
        case 4:
            return between(-1, 205);
        case 5:
            return chance(50) ? INT32_MAX : INT32_MIN;
        default:
            return count > 0 ? between(0, count - 1) : 0;
        }
    }

    std::string lineBetweenSections()
    {
        switch (between(0, 6)) {
        case 0:
            return "";
        case 1:
            return "[AutoRun]";
        case 2:
            return "Name = stray " + text(0, 5);
        case 3:
            return " [" + guid() + "]";
        case 4:
            return "name = small";
        default:
            return "Version = " + text(0, 8);
        }
    }

    // A line between a header and its name line: never empty, never starting with "N".
    std::string lineInSection()
    {
        switch (between(0, 4)) {
        case 0:
            return "[" + identifier() + "]";
        case 1:
            return "[AutoRun]";
        case 2:
            return "name = " + text(0, 6);
        case 3:
            return " Name = indented";
        default:
            return "Path = " + text(0, 10);
        }
    }

    std::string header()
    {
        switch (between(0, 19)) {
        case 0:
            return "[AutoRun] ";
        case 1:
            return "[autorun]";
        case 2:
            return "[";
        case 3:
            return "[" + identifier();
        default:
            return "[" + identifier() + "]";
        }
    }

    std::string nameLine()
    {
        switch (between(0, 9)) {
        case 0:
            return "N";
        case 1:
            return "Name =";
        case 2:
            return "Name = ";
        case 3:
            return "Name = X";
        case 4:
            return "N" + text(0, 12);
        default:
            return "Name = " + text(0, 16);
        }
    }

    // The lines of a registry file: a few sections, or many when the pool is to be filled,
    // and now and then one that is malformed.
    std::vector<std::string> registry()
    {
        std::vector<std::string> lines;
        const int sections = chance(20) ? between(20, 230) : between(0, 6);
        for (int s = 0; s < sections; ++s) {
            for (int k = between(0, 2) - 1; k > 0; --k)
                lines.push_back(lineBetweenSections());
            lines.push_back(header());
            for (int k = between(0, 3) - 2; k > 0; --k)
                lines.push_back(lineInSection());
            lines.push_back(nameLine());
        }
        for (int k = between(0, 2); k > 0; --k)
            lines.push_back(lineBetweenSections());
        if (chance(15)) {
            if (chance(50) || lines.empty()) {
                lines.push_back(header());
                for (int k = between(0, 2); k > 0; --k)
                    lines.push_back(lineInSection());
            } else {
                lines.insert(lines.begin() + between(0, int(lines.size()) - 1), "");
            }
        }
        return lines;
    }

    // The bytes of a file that loads as exactly these lines.
    QByteArray fileOf(const std::vector<std::string> &lines)
    {
        static const char *const lineEnds[] = {"\r\n", "\n", "\r"};
        const std::string lineEnd = lineEnds[between(0, 2)];
        std::string bytes;
        for (size_t i = 0; i < lines.size(); ++i) {
            bytes += lines[i];
            // An empty last line needs its line end to be a line at all.
            if (i + 1 < lines.size() || lines[i].empty() || chance(70))
                bytes += lineEnd;
        }
        return QByteArray::fromStdString(bytes);
    }

private:
    std::mt19937 m_rng;
};

// Runs one operation on the catalog and reports its outcome the way the model does.
template <typename F> std::string outcomeOf(F &&operation)
{
    try {
        return operation();
    } catch (const CapacityError &error) {
        return "CapacityError: " + error.message();
    } catch (const ERangeError &error) {
        return "ERangeError: " + error.message();
    } catch (const EStringListError &error) {
        return "EStringListError: " + error.message();
    }
}

struct Coverage
{
    int groupFull = 0;
    int poolFull = 0;
    int rangeErrors = 0;
    int boundsErrors = 0;
    int moves = 0;
    int refusedMoves = 0;
    int ignoredEdits = 0;
    int imports = 0;
    int menuTrees = 0;
};

} // namespace

class TestRandomized : public QObject
{
    Q_OBJECT

private slots:
    void againstModel_data();
    void againstModel();
};

void TestRandomized::againstModel_data()
{
    QTest::addColumn<uint>("seed");
    for (uint seed : {1u, 2u, 3u, 1234567u, 20240611u})
        QTest::addRow("seed %u", seed) << seed;
    bool ok = false;
    const uint extra = qEnvironmentVariableIntValue("ZARIMBO_RANDOM_SEED", &ok);
    if (ok)
        QTest::addRow("seed %u from the environment", extra) << extra;
}

void TestRandomized::againstModel()
{
    QFETCH(uint, seed);
    bool ok = false;
    int steps = qEnvironmentVariableIntValue("ZARIMBO_RANDOM_STEPS", &ok);
    if (!ok || steps <= 0)
        steps = 4000;
    qInfo("seed %u, %d steps", seed, steps);

    WorkingDirectory dir;
    QVERIFY(dir.isValid());
    Generator random(seed);
    auto catalog = std::make_unique<Catalog>();
    Model model;
    LineList workList;

    // The groups as the group file gives them, loaded once; a pool to start with.
    const int groupCount = random.chance(10) ? 0 : random.between(1, MaxGroups);
    for (int g = 0; g < groupCount; ++g) {
        const Entry head{random.identifier(), "group " + random.text(0, 8)};
        catalog->GrpTable[size_t(g)].Id = head.id;
        catalog->GrpTable[size_t(g)].Name = head.name;
        model.groupHeads.push_back(head);
        model.groups.emplace_back();
    }
    catalog->GrpCount = groupCount;
    for (int i = random.between(0, 20); i > 0; --i) {
        const Entry app{random.identifier(), random.text(0, 12)};
        catalog->AppPool[size_t(catalog->PoolCount++)] = {app.id, app.name};
        model.pool.push_back(app);
    }

    Coverage coverage;
    std::deque<std::string> history;
    const auto failed = [&](int step, const std::string &what) {
        std::string message = "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                              ": " + what + "\n  last steps:";
        for (const std::string &entry : history)
            message += "\n    " + entry;
        return message;
    };

    // The outcome of one operation and the state after it, checked against the model.
    const auto mismatch = [&](int step, const std::string &op, const std::string &expected,
                              const std::string &actual) -> std::string {
        history.push_back(op + " -> " + describe(expected.substr(0, 80)));
        if (history.size() > 8)
            history.pop_front();
        if (actual != expected)
            return failed(step,
                          op + " gave " + describe(actual) + ", expected " + describe(expected));
        const std::string diff = difference(*catalog, model);
        return diff.empty() ? diff : failed(step, op + ": " + diff);
    };

    for (int step = 0; step < steps; ++step) {
        const int pick = random.between(0, 99);
        std::string op;
        std::string expected;
        std::string actual;

        if (pick < 24) {
            const int which = random.between(0, 2);
            int32_t value = 0;
            if (which == 0) {
                value = random.selection(catalog->PoolCount, MaxPoolApps);
                catalog->SelApp = value;
                model.selApp = value;
                op = "SelApp := ";
            } else if (which == 1) {
                value = random.selection(catalog->GrpCount, MaxGroups);
                catalog->SelGrp = value;
                model.selGrp = value;
                op = "SelGrp := ";
            } else {
                const int32_t count =
                    model.group() ? int32_t(model.group()->size()) : random.between(0, 3);
                value = random.selection(count, MaxGroupApps);
                catalog->SelGrpApp = value;
                model.selGrpApp = value;
                op = "SelGrpApp := ";
            }
            op += std::to_string(value);
            expected = actual = "done";
        } else if (pick < 44) {
            // Now and then a burst of additions, to fill the group.
            const int repeat = pick < 40 ? 1 : random.between(2, 120);
            for (int r = 1; r < repeat; ++r) {
                if (!(model.group() && Model::names(model.selApp, model.pool.size())))
                    ++coverage.ignoredEdits;
                const std::string expectedNow = model.add();
                coverage.groupFull += expectedNow != "done";
                const std::string actualNow = outcomeOf([&] {
                    catalog->AddToGroup();
                    return std::string("done");
                });
                const std::string failure = mismatch(step, "AddToGroup", expectedNow, actualNow);
                if (!failure.empty())
                    QFAIL(failure.c_str());
            }
            op = "AddToGroup";
            if (!(model.group() && Model::names(model.selApp, model.pool.size())))
                ++coverage.ignoredEdits;
            expected = model.add();
            coverage.groupFull += expected != "done";
            actual = outcomeOf([&] {
                catalog->AddToGroup();
                return std::string("done");
            });
        } else if (pick < 52) {
            op = "RemoveFromGroup";
            if (!(model.group() && Model::names(model.selGrpApp, model.group()->size())))
                ++coverage.ignoredEdits;
            expected = model.remove();
            actual = outcomeOf([&] {
                catalog->RemoveFromGroup();
                return std::string("done");
            });
        } else if (pick < 61) {
            op = "MoveEntryUp";
            expected = model.up();
            actual =
                outcomeOf([&] { return std::string(catalog->MoveEntryUp() ? "true" : "false"); });
            ++(expected == "true" ? coverage.moves : coverage.refusedMoves);
        } else if (pick < 70) {
            op = "MoveEntryDown";
            expected = model.down();
            actual =
                outcomeOf([&] { return std::string(catalog->MoveEntryDown() ? "true" : "false"); });
            ++(expected == "true" ? coverage.moves : coverage.refusedMoves);
        } else if (pick < 78) {
            op = "DeleteFromPool";
            if (!Model::names(model.selApp, model.pool.size()))
                ++coverage.ignoredEdits;
            expected = model.deleteFromPool();
            actual = outcomeOf([&] {
                catalog->DeleteFromPool();
                return std::string("done");
            });
        } else if (pick < 80) {
            op = "ClearPool";
            expected = model.clearPool();
            actual = outcomeOf([&] {
                catalog->ClearPool();
                return std::string("done");
            });
        } else if (pick < 94) {
            const std::vector<std::string> lines = random.registry();
            const QByteArray file = random.fileOf(lines);
            op = "ImportRegistry of " + std::to_string(lines.size()) + " lines " +
                 describe(file.left(200).toStdString());
            QVERIFY(writeBytes(dir.file(QStringLiteral("CardRegistry")), file));
            expected = model.import(&lines);
            actual = outcomeOf([&] {
                return std::string(ImportRegistry(*catalog, "CardRegistry") ? "true" : "false");
            });
            ++coverage.imports;
            coverage.poolFull += expected.rfind("CapacityError", 0) == 0;
            coverage.rangeErrors += expected.rfind("ERangeError", 0) == 0;
            coverage.boundsErrors += expected.rfind("EStringListError", 0) == 0;
        } else if (pick < 96) {
            op = "ImportRegistry of a missing file";
            expected = model.import(nullptr);
            actual = outcomeOf([&] {
                return std::string(ImportRegistry(*catalog, "SysRegistry") ? "true" : "false");
            });
        } else {
            const std::string topId = random.chance(20) ? "" : random.identifier();
            op = "WriteMenuTree " + describe(topId);
            WriteMenuTree(*catalog, workList, topId);
            expected = model.menuTree(topId);
            actual = readBytes(dir.file(QStringLiteral("UserMenuTree.txt"))).toStdString();
            ++coverage.menuTrees;
        }

        const std::string failure = mismatch(step, op, expected, actual);
        if (!failure.empty())
            QFAIL(failure.c_str());
    }

    qInfo("full group %d, full pool %d, range errors %d, bounds errors %d, moves %d, "
          "refused moves %d, ignored edits %d, imports %d, menu trees %d",
          coverage.groupFull, coverage.poolFull, coverage.rangeErrors, coverage.boundsErrors,
          coverage.moves, coverage.refusedMoves, coverage.ignoredEdits, coverage.imports,
          coverage.menuTrees);
    // A run that never reaches these states would prove little.
    if (steps >= 4000 && groupCount > 0) {
        QVERIFY(coverage.groupFull > 0);
        QVERIFY(coverage.poolFull > 0);
        QVERIFY(coverage.rangeErrors > 0);
        QVERIFY(coverage.boundsErrors > 0);
        QVERIFY(coverage.moves > 0);
        QVERIFY(coverage.refusedMoves > 0);
        QVERIFY(coverage.ignoredEdits > 0);
        QVERIFY(coverage.menuTrees > 0);
    }
}

QTEST_GUILESS_MAIN(TestRandomized)
#include "tst_randomized.moc"
