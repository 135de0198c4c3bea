// One start of Zarimbo, for zarimbo_bench to time from outside. With --window it builds the
// main window over the catalogs of the working directory exactly as main() does; with
// --empty it shows a bare QWidget instead, and with --label a QWidget holding one line of
// text, the least a window can show that needs the fonts. Everything else is the same in
// all three: the application object, the catalog, the show, and the quit once the window
// is exposed.

#include "ui/MainUnit.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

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

} // namespace

int main(int argc, char *argv[])
{
    const char *const mode = argc == 2 ? argv[1] : "";
    const bool withWindow = std::strcmp(mode, "--window") == 0;
    const bool withLabel = std::strcmp(mode, "--label") == 0;
    if (!withWindow && !withLabel && std::strcmp(mode, "--empty") != 0) {
        std::fprintf(stderr, "usage: %s --window | --empty | --label\n", argv[0]);
        return 2;
    }
    // A catalog that failed to load would open a modal error box and wait for a user.
    alarm(60);

    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle);

    const auto catalog = std::make_unique<Catalog>();
    LineList workList;
    bool exposed = false;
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
    // A start-up that loaded less than the full catalogs measured the wrong thing.
    if (withWindow && (catalog->GrpCount != MaxGroups || catalog->PoolCount != MaxPoolApps))
        return 3;
    return 0;
}
