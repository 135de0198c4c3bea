/*
 * Lets a start either hand over to one already running or become the one later starts hand over
 * to, over a local socket at SingleInstance's path: handedOver() connects or else listens, and
 * answer() replies to each request its server receives.
 */
#include "QtNetworkInstance.h"

#include "ui/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

// The request, the answer and the waits are those of the program's own socket.
namespace {

const QByteArray Request = QByteArrayLiteral("raise\n");

} // namespace

bool QtNetworkInstance::handedOver()
{
    // The same name as the program's, in the same runtime folder.
    const QString path = SingleInstance::socketPath();
    if (path.isEmpty())
        return false;
    QLockFile lock(path + QStringLiteral(".lock"));
    // Held until return, the lock keeps two starts from both finding no server and both listening;
    // after 20 s without it this start goes on alone.
    if (!lock.tryLock(20000))
        return false;

    QLocalSocket first;
    first.connectToServer(path);
    if (first.waitForConnected(5000)) {
        first.write(Request);
        first.waitForBytesWritten(5000);
        while (first.bytesAvailable() < 5 && first.waitForReadyRead(10000)) {
        }
        return true;
    }
    const QLocalSocket::LocalSocketError error = first.error();
    // Refused or not found means a stale socket file or none at all, so the file is removed and
    // this start listens; any other error leaves it without a server.
    if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
        return false;
    QLocalServer::removeServer(path);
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

void QtNetworkInstance::answer(QLocalSocket *request)
{
    // readyRead can come before the whole request has arrived; a later one calls this again.
    if (request->bytesAvailable() < Request.size())
        return;
    const QByteArray asked = request->read(Request.size());
    request->readAll();
    if (asked == Request)
        request->write("done\n");
    request->disconnectFromServer();
}
