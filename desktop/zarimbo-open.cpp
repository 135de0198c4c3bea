#include "desktop/Launcher.h"
#include "ui/CommandLine.h"

#include <QApplication>
#include <QDir>

#include <limits.h>
#include <unistd.h>

namespace {

// The zarimbo installed beside this launcher, wherever that is.
QByteArray programBeside()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return QByteArrayLiteral("zarimbo");
    const QByteArray path(self, length);
    return path.left(path.lastIndexOf('/') + 1) + "zarimbo";
}

const CommandLineHelp Help = {
    "zarimbo-open",
    "Usage: zarimbo-open [--] [PATH...]\n"
    "       zarimbo-open --help | --version\n"
    "\n"
    "Starts Zarimbo in the folder of each catalog file PATH, or in PATH when it is a\n"
    "folder, one window a folder. Without PATH it asks for the folder in a dialog.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of the options: every argument after it is a PATH, also one\n"
    "             that begins with \"-\"\n"};

} // namespace

int main(int argc, char *argv[])
{
    // The paths are taken as bytes: a folder's name need not be valid in any encoding.
    QByteArrayList paths;
    if (const int status = readCommandLine(argc, argv, Help, &paths); status >= 0)
        return status;

    const auto ask = [&argc, argv] {
        // Only the dialog needs a display; Qt's own options stay out of the paths above.
        int qtArgc = argc > 0 ? 1 : 0;
        QApplication app(qtArgc, argv);
        QApplication::setApplicationName(QStringLiteral("Zarimbo"));
        QApplication::setDesktopFileName(QStringLiteral("zarimbo"));
        return askForFolder(QDir::currentPath());
    };
    return openCatalogs(programBeside(), paths, ask);
}
