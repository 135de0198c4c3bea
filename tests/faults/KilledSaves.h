#pragma once

// Saves of tst_faults run in children that are killed at a step of the save, or that race
// each other, and the ways a save keeps what the file is that they meet.
// Included by tst_faults alone, in one source file: its names are that file's own.

#include "ChildProcess.h"
#include "Outcome.h"
#include "TestSupport.h"
#include "faults/FailingDisk.h"
#include "faults/OtherUsers.h"
#include "faults/SceneSteps.h"
#include "faults/SessionFiles.h"
#include "files/CatalogFiles.h"
#include "files/LineList.h"
#include "files/SafeSave.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// The ways a save keeps what the file is, each met by a save that is killed at one step.
enum class Keeping { NewFileTakesName, NamedNewFile, SecondName, ColleaguesFile };
Q_DECLARE_METATYPE(Keeping)

namespace {

// Steps of the save still to go before the process is killed.
int stepsLeft = 0;

void killAtStep()
{
    if (--stepsLeft == 0)
        ::raise(SIGKILL);
}

// KApps.txt as the scene of a killed save starts: the earlier pool, with what it keeps.
bool setUpScene(Keeping keeping, const QString &home)
{
    const QString path = home + QStringLiteral("/KApps.txt");
    if (!writeBytes(path, earlierPool(false)))
        return false;
    switch (keeping) {
    case Keeping::NewFileTakesName:
        return setMode(path, 0640) &&
               setAcl(path, {{0x01, 6, ~0u},
                             {0x02, 6, Nobody},
                             {0x04, 4, ~0u},
                             {0x10, 6, ~0u},
                             {0x20, 0, ~0u}}) &&
               setAttribute(path, "user.origin", "device");
    case Keeping::NamedNewFile:
        return true;
    case Keeping::SecondName:
        return ::link(encoded(path).constData(),
                      encoded(home + QStringLiteral("/other.txt")).constData()) == 0;
    case Keeping::ColleaguesFile:
        return ::chown(encoded(home).constData(), Colleague, Nobody) == 0 &&
               ::chmod(encoded(home).constData(), 02775) == 0 &&
               ::chown(encoded(path).constData(), Colleague, Nobody) == 0 && setMode(path, 0664);
    }
    return false;
}

// Saves the pool without its first application, as the user nobody where asked, and is
// killed at step `killAt` of the save (never when it is 0). Gives "saved" when the save
// ended before that.
QByteArray saveInChild(Keeping keeping, bool asNobody, int killAt)
{
    return reportFromChild([&]() -> QByteArray {
        if (asNobody && !dropToNobody())
            return "cannot become nobody";
        refuseUnnamedFiles = keeping == Keeping::NamedNewFile;
        // The next save comes after a start, which puts back what a save cut short left.
        if (killAt == 0)
            RecoverCutShortSave(AppsFileName);
        Catalog catalog;
        FileSession session;
        for (int n = 2; n <= poolSize(false); ++n)
            catalog.AppPool[catalog.PoolCount++] =
                AppItem{bytes(idOf(n)), bytes(appName(n, false))};
        LineList workList;
        stepsLeft = killAt;
        SafeSaveStepHook = killAt > 0 ? killAtStep : nullptr;
        return outcomeOf([&] { SaveApps(catalog, session, workList, catalog.PoolCount); }) ==
                       "no error"
                   ? "saved"
                   : "failed";
    });
}

// The pool that save k of two racing saves writes: of different lengths, so that texts
// mixed by the race would show.
QByteArray racingPool(int k)
{
    return k == 0 ? savedPool(false) : earlierPool(true);
}

// Starts a save of racingPool(k) in a child that waits until the pipe `start` is closed, and
// gives its process, which ends with 0 when it saved, 1 when the save was refused and 2
// otherwise.
pid_t startSave(int k, const int (&start)[2])
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::close(start[1]);
    char none = 0;
    while (::read(start[0], &none, 1) < 0 && errno == EINTR) {
    }
    Catalog catalog;
    FileSession session;
    const QByteArray pool = racingPool(k);
    for (const QByteArray &line : pool.split('\n')) {
        if (line.isEmpty())
            continue;
        catalog.AppPool[catalog.PoolCount++] =
            AppItem{bytes(line.left(36)), bytes(line.mid(37).chopped(1))};
    }
    LineList workList;
    const QByteArray outcome =
        outcomeOf([&] { SaveApps(catalog, session, workList, catalog.PoolCount); });
    ::_exit(outcome == "no error" ? 0 : outcome.startsWith("EFCreateError") ? 1 : 2);
}

int exitOf(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace
