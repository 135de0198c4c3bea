#include "desktop/Launcher.h"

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

} // namespace

int main(int argc, char *argv[])
{
    // The paths are taken as bytes: a folder's name need not be valid in any encoding.
    // There are no options: a path that begins with "-" is a path too.
    QByteArrayList paths;
    for (int i = 1; i < argc; ++i)
        paths << QByteArray(argv[i]);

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
