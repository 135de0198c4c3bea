#include "ModelDiff.h"
#include "Outcome.h"
#include "RandomInputs.h"
#include "TestSupport.h"

#include "catalog/Catalog.h"
#include "files/MenuTree.h"
#include "files/Registry.h"

#include <QtTest>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Long random runs of the editing operations, registry imports and menu tree writes against
// the reference model. The selections wander over -1 to past the capacities, and the tables
// are driven to full, so the rules for selections that name no row and for full tables are
// exercised all the time.
//
// A run is reproducible from its seed, which is printed. ZARIMBO_RANDOM_SEED adds a run with
// that seed, ZARIMBO_RANDOM_STEPS changes the number of steps of every run.

namespace {

// What one run works on: the program's catalog, the model, and the inputs the step at hand
// has drawn.
struct Run
{
    explicit Run(quint64 seed) : rng(seed) {}

    Rng rng;
    std::unique_ptr<Catalog> catalog = std::make_unique<Catalog>();
    FileSession session;
    CatalogModel model;
    LineList workList;

    int32_t value = 0; // a remembered row to set
    Bytes registry;    // a registry file's bytes
    Bytes topId;       // the top section of a menu tree
    int repeat = 1;    // how many times the step runs
};

using Step = std::function<std::string(Run &)>;

// One kind of step: how often it comes, what it draws first (and how the log names it), and
// the same step on the model and on the program, each giving its outcome.
struct Action
{
    const char *name;
    int weight;
    Step draw;
    Step model;
    Step real;
};

template <typename Operation> std::string real(Operation &&operation)
{
    return outcomeOf(operation).toStdString();
}

// The drawn row becomes a remembered row of the model, or of the program.
Step remember(int64_t CatalogModel::*row)
{
    return [row](Run &r) {
        r.model.*row = r.value;
        return std::string("no error");
    };
}

Step remember(int32_t Catalog::*row)
{
    return [row](Run &r) {
        r.catalog.get()->*row = r.value;
        return std::string("no error");
    };
}

const std::vector<Action> &actions()
{
    static const std::vector<Action> table = {
        {"SelApp :=", 8,
         [](Run &r) {
             r.value = selection(r.rng, r.catalog->PoolCount, MaxPoolApps);
             return std::to_string(r.value);
         },
         remember(&CatalogModel::selApp), remember(&Catalog::SelApp)},
        {"SelGrp :=", 8,
         [](Run &r) {
             r.value = selection(r.rng, r.catalog->GrpCount, MaxGroups);
             return std::to_string(r.value);
         },
         remember(&CatalogModel::selGrp), remember(&Catalog::SelGrp)},
        {"SelGrpApp :=", 8,
         [](Run &r) {
             const Group *group = r.model.group();
             const int32_t count = group ? int32_t(group->entries.size()) : r.rng.between(0, 3);
             r.value = selection(r.rng, count, MaxGroupApps);
             return std::to_string(r.value);
         },
         remember(&CatalogModel::selGrpApp), remember(&Catalog::SelGrpApp)},
        {"AddToGroup", 16, nullptr, [](Run &r) { return r.model.add(); },
         [](Run &r) { return real([&] { r.catalog->AddToGroup(); }); }},
        // Now and then a burst of additions, to fill the group.
        {"AddToGroup, again and again", 4,
         [](Run &r) {
             r.repeat = r.rng.between(2, 120);
             return std::to_string(r.repeat) + " times";
         },
         [](Run &r) { return r.model.add(); },
         [](Run &r) { return real([&] { r.catalog->AddToGroup(); }); }},
        {"RemoveFromGroup", 8, nullptr, [](Run &r) { return r.model.remove(); },
         [](Run &r) { return real([&] { r.catalog->RemoveFromGroup(); }); }},
        {"MoveEntryUp", 9, nullptr, [](Run &r) { return r.model.up(); },
         [](Run &r) { return real([&] { return r.catalog->MoveEntryUp(); }); }},
        {"MoveEntryDown", 9, nullptr, [](Run &r) { return r.model.down(); },
         [](Run &r) { return real([&] { return r.catalog->MoveEntryDown(); }); }},
        {"DeleteFromPool", 8, nullptr, [](Run &r) { return r.model.deleteFromPool(); },
         [](Run &r) { return real([&] { r.catalog->DeleteFromPool(); }); }},
        {"ClearPool", 2, nullptr, [](Run &r) { return r.model.clearPool(); },
         [](Run &r) { return real([&] { r.catalog->ClearPool(); }); }},
        {"ImportRegistry", 14,
         [](Run &r) {
             r.registry = registryFile(r.rng);
             if (!writeBytes(QStringLiteral("CardRegistry"), QByteArray::fromStdString(r.registry)))
                 return std::string("(CardRegistry could not be written)");
             return std::to_string(linesOf(r.registry).size()) + " lines " +
                    printable(r.registry.substr(0, 200));
         },
         [](Run &r) { return r.model.import(linesOf(r.registry), QStringLiteral("CardRegistry")); },
         [](Run &r) { return real([&] { return ImportRegistry(*r.catalog, "CardRegistry"); }); }},
        {"ImportRegistry of a missing file", 2, nullptr, [](Run &) { return "false"; },
         [](Run &r) { return real([&] { return ImportRegistry(*r.catalog, "SysRegistry"); }); }},
        {"WriteMenuTree", 4,
         [](Run &r) {
             r.topId = r.rng.chance(0.2) ? Bytes() : identifier(r.rng);
             return printable(r.topId);
         },
         [](Run &r) { return r.model.menuTree(r.topId); },
         [](Run &r) {
             WriteMenuTree(*r.catalog, r.session, r.workList, r.topId);
             return readBytes(QStringLiteral("UserMenuTree.txt")).toStdString();
         }},
    };
    return table;
}

const Action &pick(Rng &rng)
{
    int total = 0;
    for (const Action &action : actions())
        total += action.weight;
    int r = rng.between(0, total - 1);
    for (const Action &action : actions()) {
        if (r < action.weight)
            return action;
        r -= action.weight;
    }
    return actions().back();
}

// The kind of an outcome: "no error", "true", "false", "CapacityError", a menu tree ...
std::string kindOfOutcome(const std::string &outcome)
{
    return outcome.substr(0, outcome.find(':'));
}

size_t rowsInUse(const CatalogModel &model)
{
    size_t rows = model.pool.size();
    for (const Group &group : model.groups)
        rows += group.entries.size();
    return rows;
}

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
    Run run(seed);

    // The groups as the group file gives them, loaded once; a pool to start with.
    const int groupCount = run.rng.chance(0.1) ? 0 : run.rng.between(1, MaxGroups);
    for (int g = 0; g < groupCount; ++g) {
        const Group head{identifier(run.rng), "group " + anyText(run.rng, 0, 8), {}};
        run.catalog->GrpTable[size_t(g)].Id = head.id;
        run.catalog->GrpTable[size_t(g)].Name = head.name;
        run.model.groups.push_back(head);
    }
    run.catalog->GrpCount = groupCount;
    for (int i = run.rng.between(0, 20); i > 0; --i) {
        const Entry app{identifier(run.rng), anyText(run.rng, 0, 12)};
        run.catalog->AppPool[size_t(run.catalog->PoolCount++)] = {app.id, app.name};
        run.model.pool.push_back(app);
    }

    // How often each step ended each way, and how often an edit changed nothing.
    std::map<std::string, int> seen;
    std::deque<std::string> history;
    for (int step = 0; step < steps; ++step) {
        const Action &action = pick(run.rng);
        run.repeat = 1;
        const std::string op =
            std::string(action.name) + (action.draw ? " " + action.draw(run) : std::string());
        for (int r = 0; r < run.repeat; ++r) {
            const size_t rowsBefore = rowsInUse(run.model);
            const std::string expected = action.model(run);
            const std::string actual = action.real(run);
            ++seen[action.name];
            if (expected.find('\r') == std::string::npos) // a menu tree is no outcome
                ++seen[std::string(action.name) + ": " + kindOfOutcome(expected)];
            seen["ignored edits"] += expected == "no error" && rowsInUse(run.model) == rowsBefore;

            history.push_back(op + " -> " + printable(expected.substr(0, 80)));
            if (history.size() > 8)
                history.pop_front();
            std::string failure;
            if (actual != expected)
                failure = op + " gave " + printable(actual) + ", expected " + printable(expected);
            else if (const std::string diff = difference(*run.catalog, run.model); !diff.empty())
                failure = op + ": " + diff;
            if (!failure.empty()) {
                std::string message = "seed " + std::to_string(seed) + ", step " +
                                      std::to_string(step) + ": " + failure + "\n  last steps:";
                for (const std::string &entry : history)
                    message += "\n    " + entry;
                QFAIL(message.c_str());
            }
        }
    }

    QStringList counts;
    for (const auto &[what, count] : seen)
        counts.append(QStringLiteral("%1 %2").arg(QString::fromStdString(what)).arg(count));
    qInfo("%s", qPrintable(counts.join(QStringLiteral(", "))));
    // A run that never reaches these states would prove little.
    if (steps >= 4000 && groupCount > 0) {
        for (const char *event :
             {"AddToGroup, again and again: CapacityError", "ImportRegistry: CapacityError",
              "ImportRegistry: ERangeError", "ImportRegistry: EStringListError",
              "MoveEntryUp: true", "MoveEntryDown: true", "MoveEntryUp: false",
              "MoveEntryDown: false", "ignored edits", "WriteMenuTree"})
            QVERIFY2(seen[event] > 0, event);
    }
}

QTEST_GUILESS_MAIN(TestRandomized)
#include "tst_randomized.moc"
