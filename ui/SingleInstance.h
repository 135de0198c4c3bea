#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class FolderLock;
class RaiseListener;
class QWidget;

// One window a folder. Two windows on one folder would undo each other's saves, so the first
// start in a folder holds the folder itself (FolderLock), which every later start on this
// machine meets, whatever its user or runtime folder; and it listens on a local socket named
// after the folder (its device and inode) and the user, in the user's runtime folder, where
// a later start of the same user and session asks it to bring its window forward and ends.
// A later start that cannot reach the window holding the folder (another user's, root's
// under sudo, another session's) says so and ends. A crash leaves no lock behind, and its
// socket is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // What a start found in the working folder.
    enum class Claim {
        Ours,          // the folder is this start's from now on
        HandedOver,    // its window was asked to come forward: this start ends
        HeldElsewhere, // a window this start cannot reach holds it: this start ends
    };

    // Needs a QApplication.
    SingleInstance();
    ~SingleInstance() override;

    // Claims the working folder for this start's window.
    Claim claimFolder();

    // The window brought forward on a request; until it is set, the box shown while it is
    // built.
    void setWindow(QWidget *window);

    // The socket of the working folder for this user; empty when there is no private
    // runtime folder or the working folder cannot be looked at.
    static QString socketPath();

private:
    void listen(const QString &path);
    void bringForward();

    std::unique_ptr<FolderLock> m_lock;
    RaiseListener *m_listener = nullptr;
    QPointer<QWidget> m_window;
};

// The box of a start that found its folder held by a window it cannot reach: which folder,
// and what to do.
void ShowFolderHeldElsewhere();
