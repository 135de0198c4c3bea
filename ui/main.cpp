#include "ui/CommandLine.h"
#include "ui/MainUnit.h"
#include "ui/MessageBoxes.h"
#include "ui/RunGuarded.h"
#include "ui/SingleInstance.h"
#include "ui/Translation.h"

#include <QApplication>

#include <memory>

namespace {

const CommandLineHelp Help = {
    "zarimbo", "Usage: zarimbo\n"
               "       zarimbo --help | --version\n"
               "\n"
               "Opens the Zarimbo window on the catalogs of the current directory, the menu\n"
               "groups in KGroups.txt and the application pool in KApps.txt. To start it in\n"
               "the folder of a catalog file, or in a folder chosen in a dialog, use\n"
               "zarimbo-open.\n"
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"};

} // namespace

int main(int argc, char *argv[])
{
    // Before Qt, which would need a display: --help and --version print and end.
    if (const int status = readCommandLine(argc, argv, Help); status >= 0)
        return status;
    // Every other argument is ignored, Qt's own options too: "-qwindowtitle", "-reverse" or
    // "-platform" (after "--") would change the window or stop the program before it starts.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    // Only the name, never a display name: Qt would append that to the window's caption.
    QApplication::setApplicationName(ProgramTitle);
    // One window a folder: a start in a folder that has one brings that window forward, or,
    // where that window is out of its reach (another user's, another session's), says so.
    SingleInstance instance;
    const SingleInstance::Claim claim = instance.claimFolder();
    if (claim == SingleInstance::Claim::HandedOver)
        return 0;
    LoadToolkitTranslation();
    if (claim == SingleInstance::Claim::HeldElsewhere) {
        ShowFolderHeldElsewhere();
        return 1;
    }

    // The catalog is made before the window and lives until the program ends.
    const auto catalog = std::make_unique<Catalog>();
    LineList workList;
    runGuarded([&] {
        TMainForm MainForm(*catalog, workList);
        instance.setWindow(&MainForm);
        MainForm.show();
        QApplication::exec();
    });
    return 0;
}
