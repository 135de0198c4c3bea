#pragma once

// One fault a tst_faults save meets, as a FaultCase: the scene it happens in, who saves,
// what the files hold at start, and how the fault is prepared, arises and is lifted.
// Included by tst_faults alone, in one source file: its names are that file's own.

#include "Messages.h"

#include <QString>
#include <QtTest>

namespace {

// Where a session saves: its working directory and the target's name there. Paths are
// absolute: the working directory may be about to go.
struct Scene
{
    QString home;
    QString target;

    QString path() const { return home + QLatin1Char('/') + target; }
    QString file(const char *name) const { return home + QLatin1Char('/') + QLatin1String(name); }
};

using SceneStep = bool (*)(const Scene &);

bool nothingToDo(const Scene &)
{
    return true;
}

// Who presses the save.
enum class Saver {
    Tester,        // the user running the test
    FolderOwner,   // the owner of the folder and its files: nobody for root, the tester otherwise
    Nobody,        // the user nobody for good, in root's folder
    NobodyInEffect // nobody, who becomes root for a moment to change the scene or to look at it
};

// What the catalog files hold when the window opens, and what is pasted into UberSection.
enum class Start {
    Typical,          // four applications
    LargeFiles,       // a hundred applications with long names, and a large top section
    LargeTop,         // four applications, and a large top section
    OverCapacity,     // more records than the pool takes: a box says so at start-up
    ReadError,        // a read of KApps.txt fails part-way: a box says so at start-up
    NulBlock,         // a zeroed block in KApps.txt, as a failing medium leaves
    LongOverCapacity, // more records than the pool takes, past the first piece a load reads
    Unopened,         // KApps.txt cannot be opened: a box says so; the pool is imported
    TreeUnopened      // UserMenuTree.txt cannot be opened: a box says so
};

// The registry that a session whose KApps.txt could not be opened imports.
inline const char ImportedFile[] = "CardRegistry";

// One fault a save may meet: what it needs and why, how the scene is prepared before the
// window opens, how the fault arises while it is open and how the user lifts it again.
// Each step gives false, with errno, when it could not be taken.
struct FaultCase
{
    explicit FaultCase(const char *caseName) : name(caseName) {}

    const char *name;
    const char *child = nullptr; // why the session runs in a child; none: in the test itself
    const char *root = nullptr;  // why only root can set the fault up; none: any user can
    Saver saver = Saver::Tester;
    Start start = Start::Typical;
    bool ownMounts = false; // the child gets mounts of its own, which vanish with it
    SceneStep prepare = nothingToDo;
    SceneStep arise = nothingToDo; // none: the scene is so from the start
    SceneStep lift = nothingToDo;  // none: no fault, the save goes through as it is
    // How the user answers the question before a save replaces a file: the button clicked,
    // or where none is named, the key pressed (Enter takes the default button).
    QString answer = ReplaceButton;
    int closeKey = Qt::Key_Return;

    FaultCase &inChild(const char *why)
    {
        child = why;
        return *this;
    }
    FaultCase &needsRoot(const char *why)
    {
        root = why;
        return *this;
    }
    // Another user than the tester saves: only a child may become someone else.
    FaultCase &savedBy(Saver who)
    {
        saver = who;
        if (!child)
            child = "the session is another user's";
        return *this;
    }
    FaultCase &startingWith(Start how)
    {
        start = how;
        return *this;
    }
    FaultCase &withOwnMounts()
    {
        ownMounts = true;
        return *this;
    }
    FaultCase &preparedBy(SceneStep step)
    {
        prepare = step;
        return *this;
    }
    FaultCase &arising(SceneStep step)
    {
        arise = step;
        return *this;
    }
    FaultCase &liftedBy(SceneStep step)
    {
        lift = step;
        return *this;
    }
    FaultCase &answeredBy(int key)
    {
        answer.clear();
        closeKey = key;
        return *this;
    }
};
} // namespace
Q_DECLARE_METATYPE(const FaultCase *)
