#include "desktop/Launcher.h"

#include "ui/Translation.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

QByteArray folderOf(const QByteArray &path)
{
    struct stat info;
    if (!path.isEmpty() && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return path;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    // The folder of "/KGroups.txt" is the root.
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

namespace {

// A folder Zarimbo can work in holds at least one of its catalogs; in any other, the window
// would start on empty tables and write new catalogs where the user never meant them.
bool holdsCatalogs(const QString &folder)
{
    struct stat info;
    for (const char *catalog : {"/KGroups.txt", "/KApps.txt"})
        if (::stat(QFile::encodeName(folder + QLatin1String(catalog)).constData(), &info) == 0)
            return true;
    return false;
}

void sayNoCatalogs(const QString &folder)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Zarimbo"),
                    QStringLiteral("В папке «%1» нет ни KGroups.txt, ни KApps.txt. "
                                   "Выберите папку, в которой они лежат.")
                        .arg(QDir::toNativeSeparators(folder)),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

} // namespace

QByteArray askForFolder(const QString &start)
{
    // The dialog speaks the window's language: Qt's own texts (its buttons, "Look in") in
    // Russian, as its title is.
    static const bool translated = (LoadToolkitTranslation(), true);
    Q_UNUSED(translated);
    QString from = start;
    for (;;) {
        const QString chosen = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Папка с KGroups.txt и KApps.txt"), from);
        if (chosen.isEmpty() || holdsCatalogs(chosen))
            return QFile::encodeName(chosen);
        // Asked again from there: the catalogs are often in a folder inside it.
        sayNoCatalogs(chosen);
        from = chosen;
    }
}

namespace {

// Enters the folder and tells the program where it is: Qt and the shells believe PWD.
bool enter(int folder)
{
    if (::fchdir(folder) != 0)
        return false;
    char *here = ::getcwd(nullptr, 0);
    if (here)
        ::setenv("PWD", here, 1);
    std::free(here);
    return true;
}

void replaceWith(const QByteArray &program)
{
    char *const argv[] = {const_cast<char *>(program.constData()), nullptr};
    ::execv(program.constData(), argv);
}

// Starts program in the folder as a process of its own that nobody waits for: the child
// starts it and ends at once, so the window is no child of the Zarimbo started here.
void startDetached(const QByteArray &program, int folder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() == 0 && enter(folder))
            replaceWith(program);
        ::_exit(0);
    }
    if (child > 0)
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
}

} // namespace

int openCatalogs(const QByteArray &program, const QByteArrayList &paths,
                 const std::function<QByteArray()> &ask)
{
    QByteArrayList folders;
    if (paths.isEmpty()) {
        const QByteArray chosen = ask();
        if (chosen.isEmpty())
            return 0;
        folders << chosen;
    } else {
        for (const QByteArray &path : paths)
            folders << folderOf(path);
    }

    // A folder is known by its device and inode, so that "Menu/KApps.txt" and
    // "./Menu/KGroups.txt" start one window, not two working on one pool. O_PATH, as cd
    // does, needs only the right to enter a folder, not to list it.
    std::vector<int> open;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const QByteArray &folder : std::as_const(folders)) {
        const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat info;
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            std::fprintf(stderr, "zarimbo-open: %s: %s\n", folder.constData(),
                         std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
        if (std::find(seen.begin(), seen.end(), identity) != seen.end()) {
            ::close(fd);
            continue;
        }
        seen.push_back(identity);
        open.push_back(fd);
    }
    if (open.empty())
        return 1;

    for (size_t i = 1; i < open.size(); ++i)
        startDetached(program, open[i]);
    if (enter(open.front()))
        replaceWith(program);
    std::fprintf(stderr, "zarimbo-open: %s: %s\n", program.constData(), std::strerror(errno));
    return 1;
}
