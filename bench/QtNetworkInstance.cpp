#include "QtNetworkInstance.h"

#include "ui/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

const QByteArray Request = QByteArrayLiteral("raise\n");
const QByteArray Done = QByteArrayLiteral("done\n");
constexpr int ConnectMs = 5000;
constexpr int AnswerMs = 10000;
constexpr int LockMs = 20000;

} // namespace

bool QtNetworkInstance::handedOver()
{
    // The same name as the program's, in the same runtime folder.
    const QString path = SingleInstance::socketPath();
    if (path.isEmpty())
        return false;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockMs))
        return false;

    QLocalSocket first;
    first.connectToServer(path);
    if (first.waitForConnected(ConnectMs)) {
        first.write(Request);
        first.waitForBytesWritten(ConnectMs);
        while (first.bytesAvailable() < Done.size() && first.waitForReadyRead(AnswerMs)) {
        }
        return true;
    }
    const QLocalSocket::LocalSocketError error = first.error();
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
    if (request->bytesAvailable() < Request.size())
        return;
    const QByteArray asked = request->read(Request.size());
    request->readAll();
    if (asked == Request)
        request->write(Done);
    request->disconnectFromServer();
}
