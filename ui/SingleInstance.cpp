#include "ui/SingleInstance.h"

#include "ui/FolderLock.h"
#include "ui/MessageBoxes.h"
#include "ui/RaiseRequests.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long two starts at the same moment wait for each other.
constexpr int LockMs = 20000;

// How long a start waits for the folder of a window that closed its request unanswered,
// which it does only as it ends.
constexpr int EndingMs = 3000;

// A folder that only this user may enter, and no link.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// XDG_RUNTIME_DIR, or else a folder of the user's own in the temporary folder. Empty when
// neither is private: a folder another user made could hand that user the name.
QByteArray runtimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    const QByteArray own =
        QFile::encodeName(QDir::tempPath()) + "/zarimbo-" + QByteArray::number(::geteuid());
    ::mkdir(own.constData(), 0700);
    return isPrivateFolder(own) ? own : QByteArray();
}

} // namespace

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    // The socket goes before the folder: a start that still reached it sees its request
    // closed unanswered and waits the moment until the folder is free.
    delete m_listener;
    m_lock.reset();
}

QString SingleInstance::socketPath()
{
    struct stat here;
    const QByteArray folder = runtimeFolder();
    if (folder.isEmpty() || ::stat(".", &here) != 0)
        return {};
    return QFile::decodeName(folder) + QStringLiteral("/zarimbo-%1-%2-%3")
                                           .arg(::geteuid())
                                           .arg(quint64(here.st_dev), 0, 16)
                                           .arg(quint64(here.st_ino), 0, 16);
}

SingleInstance::Claim SingleInstance::claimFolder()
{
    const QString path = socketPath();
    // Asking, holding the folder and listening are one step for two starts of one runtime
    // folder at the same moment: a window of this runtime folder that holds the folder
    // listens before the next start here may look, so that one reaches it.
    std::unique_ptr<QLockFile> serial;
    if (!path.isEmpty()) {
        serial = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        serial->tryLock(LockMs);
    }
    const RaiseAsked asked =
        path.isEmpty() ? RaiseAsked::Unreachable : askToRaise(QFile::encodeName(path));
    if (asked == RaiseAsked::Answered)
        return Claim::HandedOver;

    m_lock = std::make_unique<FolderLock>(asked == RaiseAsked::Closing ? EndingMs : 0);
    switch (m_lock->state()) {
    case FolderLock::State::HeldByAnother:
        return Claim::HeldElsewhere;
    case FolderLock::State::Held:
        // Nobody else has the folder: whatever stands at the name was left by a crash.
        if (!path.isEmpty())
            listen(path);
        return Claim::Ours;
    case FolderLock::State::CannotTell:
        // Only the socket tells: a name nobody listens on was left by a start that ended
        // without closing it; one that could not be reached for another reason is left
        // alone, and this window opens without one.
        if (asked == RaiseAsked::NoOneListens || asked == RaiseAsked::Closing)
            listen(path);
        return Claim::Ours;
    }
    return Claim::Ours;
}

void SingleInstance::listen(const QString &path)
{
    m_listener = new RaiseListener(
        QFile::encodeName(path), [this] { bringForward(); }, this);
}

void SingleInstance::setWindow(QWidget *window)
{
    m_window = window;
}

void SingleInstance::bringForward()
{
    // A box open over the window (or shown before it) is what the user must answer first.
    QWidget *target = QApplication::activeModalWidget();
    if (!target)
        target = m_window;
    if (!target)
        return;
    target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
    target->show();
    target->raise();
    target->activateWindow();
}

void ShowFolderHeldElsewhere()
{
    const QString text =
        QStringLiteral("Папка «%1» уже открыта в другом окне Zarimbo.\n"
                       "То окно запущено другим пользователем или в другом сеансе, и вывести "
                       "его вперёд отсюда нельзя. Два окна над одной папкой сохраняли бы каждое "
                       "поверх другого: закройте то окно и запустите Zarimbo снова.")
            .arg(QDir::toNativeSeparators(QDir::currentPath()));
    QMessageBox box(QMessageBox::Warning, ProgramTitle, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}
