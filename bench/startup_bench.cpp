// One start of Zarimbo, for zarimbo_bench to time from outside. With --window it claims the
// working folder and builds the main window over its catalogs exactly as main() does,
// --window-over-empty does the same over empty catalogs, and --window-over-menu over full
// catalogs and a UserMenuTree.txt that fills every group; with --empty it shows a bare
// QWidget instead, and with --label a QWidget holding one line of
// text, the least a window can show that needs the fonts. Everything else is the same in
// all three: the application object, the catalog, the show, and the quit once the window
// is exposed. A message box (the notice that a catalog holds more than its table) is
// closed as soon as it is shown, as a user would close it, only faster. Built with
// ZARIMBO_BENCH_QT_NETWORK, the window's start claims the folder as the program did over Qt
// Network, the baseline of what leaving it out saves.

#include "ui/MainUnit.h"
#include "ui/MessageBoxes.h"
#include "ui/RunGuarded.h"
#include "ui/SingleInstance.h"
#ifdef ZARIMBO_BENCH_QT_NETWORK
#include "QtNetworkInstance.h"
#endif

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class BoxCloser : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        return false;
    }
};

// Shows the window, waits until the platform has exposed it, and lets the event loop run
// once so that the first paint is done before the process ends.
bool showUntilExposed(QWidget &window)
{
    window.show();
    const bool exposed = QTest::qWaitForWindowExposed(&window);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    return exposed;
}

// The one-window rule as main() keeps it: true when the folder is this start's.
#ifdef ZARIMBO_BENCH_QT_NETWORK
using FolderClaim = QtNetworkInstance;
bool claimed(QtNetworkInstance &instance)
{
    return !instance.handedOver();
}
#else
using FolderClaim = SingleInstance;
bool claimed(SingleInstance &instance)
{
    return instance.claimFolder() == SingleInstance::Claim::Ours;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    const char *const mode = argc >= 2 ? argv[1] : "";
    const bool overEmpty = std::strcmp(mode, "--window-over-empty") == 0;
    const bool overMenu = std::strcmp(mode, "--window-over-menu") == 0;
    const bool withWindow = std::strcmp(mode, "--window") == 0 || overEmpty || overMenu;
    const bool withLabel = std::strcmp(mode, "--label") == 0;
    // How many applications the pool should hold after the start (--window only).
    const int apps = overEmpty                                          ? 0
                     : argc == 4 && std::strcmp(argv[2], "--apps") == 0 ? std::atoi(argv[3])
                                                                        : MaxPoolApps;
    if ((!withWindow && !withLabel && std::strcmp(mode, "--empty") != 0) ||
        (argc != 2 && !(withWindow && !overEmpty && !overMenu && argc == 4 && apps > 0))) {
        std::fprintf(stderr,
                     "usage: %s --window [--apps N] | --window-over-empty | --window-over-menu | "
                     "--empty | --label\n",
                     argv[0]);
        return 2;
    }
    // Should a box be missed, the run ends instead of waiting for a user.
    alarm(60);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(ProgramTitle);
    BoxCloser closer;
    app.installEventFilter(&closer);

    const auto catalog = std::make_unique<Catalog>();
    LineList workList;
    bool exposed = false;
    // Another start has the folder: what was measured was not a start.
    FolderClaim instance;
    if (withWindow && !claimed(instance))
        return 4;
    if (withWindow) {
        runGuarded([&] {
            TMainForm MainForm(*catalog, workList);
            exposed = showUntilExposed(MainForm);
        });
    } else {
        QWidget bare;
        if (withLabel)
            new QLabel(ProgramTitle, &bare);
        exposed = showUntilExposed(bare);
    }
    if (!exposed)
        return 1;
    // A start-up that loaded less than the catalogs hold measured the wrong thing.
    if (withWindow &&
        (catalog->GrpCount != (overEmpty ? 0 : MaxGroups) || catalog->PoolCount != apps))
        return 3;
    if (overMenu)
        for (const GrpItem &group : catalog->GrpTable)
            if (group.AppCount != MaxGroupApps)
                return 3;
    return 0;
}
