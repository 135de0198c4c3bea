#pragma once

#include <QObject>
#include <QPointer>

class QLocalServer;
class QLocalSocket;
class QWidget;

// One window a folder. Two windows on one folder would undo each other's saves, so the first
// start in a folder listens on a local socket named after the folder (its device and inode)
// and the user, in the user's runtime folder; a later start there asks it to bring its
// window forward and ends. A socket left behind by a crash is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Needs a QApplication.
    SingleInstance();

    // True when another start already works in the working folder and was asked to bring
    // its window forward: this one ends. Otherwise this start is the folder's from now on.
    bool handedOver();

    // The window brought forward on a request; until it is set, the box shown while it is
    // built.
    void setWindow(QWidget *window);

    // The socket of the working folder for this user; empty when there is no private
    // runtime folder or the working folder cannot be looked at.
    static QString socketPath();

private:
    void answer(QLocalSocket *request);
    void bringForward();

    QLocalServer *m_server = nullptr;
    QPointer<QWidget> m_window;
};
