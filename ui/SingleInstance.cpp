#include "ui/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a later start sends, and what the first answers once its window is forward.
const QByteArray Request = QByteArrayLiteral("raise\n");
const QByteArray Done = QByteArrayLiteral("done\n");

// How long a later start waits for the first to accept and answer; a first start that is
// busy (a modal box, a long save) still answers within it.
constexpr int ConnectMs = 5000;
constexpr int AnswerMs = 10000;
// How long two starts at the same moment wait for each other.
constexpr int LockMs = 20000;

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

bool SingleInstance::handedOver()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    // Asking and listening are one step for two starts at the same moment: otherwise both
    // could find no answer, and the second would take the name from the first.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockMs))
        return false;

    QLocalSocket first;
    first.connectToServer(path);
    if (first.waitForConnected(ConnectMs)) {
        first.write(Request);
        first.waitForBytesWritten(ConnectMs);
        // Whether or not the answer comes in time, the folder has its window.
        while (first.bytesAvailable() < Done.size() && first.waitForReadyRead(AnswerMs)) {
        }
        return true;
    }
    // Nobody listens: the name was left by a start that ended without closing it. A socket
    // that could not be reached for another reason is left alone, and this window opens
    // without one.
    const QLocalSocket::LocalSocketError error = first.error();
    if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
        return false;
    QLocalServer::removeServer(path);
    // The runtime folder is the user's alone, so the socket needs no mode of its own.
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *request = m_server->nextPendingConnection()) {
            connect(request, &QLocalSocket::disconnected, request, &QObject::deleteLater);
            connect(request, &QLocalSocket::readyRead, this, [this, request] { answer(request); });
        }
    });
    if (!m_server->listen(path)) {
        delete m_server;
        m_server = nullptr;
    }
    return false;
}

void SingleInstance::setWindow(QWidget *window)
{
    m_window = window;
}

void SingleInstance::answer(QLocalSocket *request)
{
    if (request->bytesAvailable() < Request.size())
        return;
    const QByteArray asked = request->read(Request.size());
    request->readAll();
    if (asked == Request) {
        bringForward();
        request->write(Done);
    }
    request->disconnectFromServer();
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
