#pragma once

// The one-window rule as the program kept it before the folder lock: a QLocalServer of Qt
// Network named by user, device and inode in the runtime folder, serialised with a
// QLockFile. Only the start-up's baseline uses it, to measure what dropping Qt Network
// saves: it is built only where Qt Network is installed.

#include <QObject>

class QLocalServer;
class QLocalSocket;

class QtNetworkInstance : public QObject
{
public:
    // True when another start already works in the working folder and was asked to bring
    // its window forward. Otherwise this start listens from now on.
    bool handedOver();

private:
    void answer(QLocalSocket *request);

    QLocalServer *m_server = nullptr;
};
