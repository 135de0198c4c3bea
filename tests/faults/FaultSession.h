#pragma once

// One session of the window in a tst_faults scene, in the test process or a child: the
// saver made ready, the save pressed with the fault in place and again once it is lifted,
// and what each press left, reported by name.
// Included by tst_faults alone, in one source file: its names are that file's own.

#include "FailingReads.h"
#include "WindowSupport.h"
#include "faults/DiskContents.h"
#include "faults/FailingDisk.h"
#include "faults/FaultCase.h"
#include "faults/OtherUsers.h"
#include "faults/Presses.h"
#include "faults/SceneSteps.h"
#include "faults/SessionFiles.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include <cstring>

namespace {

// Makes the saver of the session ready in the test process: its files and folder.
bool prepareSaver(Saver saver, const Scene &s)
{
    const bool nobodysOwn = saver == Saver::FolderOwner && ::geteuid() == 0;
    if (!nobodysOwn && saver != Saver::Nobody)
        return true;
    for (const char *file : {"KGroups.txt", "KApps.txt", "UserMenuTree.txt"})
        if (!setMode(s.file(file), 0644))
            return false;
    // The user nobody runs the program in a directory of its own, on files it may read, and
    // owns the target.
    return !nobodysOwn ||
           (::chown(encoded(s.home).constData(), Nobody, Nobody) == 0 && setMode(s.home, 0755) &&
            ::chown(encoded(s.path()).constData(), Nobody, Nobody) == 0);
}

// Makes a child the saver; false when it could not.
bool becomeSaver(Saver saver)
{
    switch (saver) {
    case Saver::Tester:
        return true;
    case Saver::FolderOwner:
        return ::geteuid() != 0 || dropToNobody();
    case Saver::Nobody:
        return dropToNobody();
    case Saver::NobodyInEffect:
        return becomeNobodyInEffect();
    }
    return false;
}

// What a press left, under the press's name: the boxes it showed and the target as it stands.
void reportPress(ChildReport &report, const QString &press, const QList<SeenBox> &boxes,
                 const Scene &scene)
{
    const AsRoot root; // to see all that nobody may not
    report.set(press + QStringLiteral(".boxes"), described(boxes))
        .set(press + QStringLiteral(".target"), contentAt(scene.path()))
        .set(press + QStringLiteral(".kept"), keptOf(scene.path()))
        .set(press + QStringLiteral(".entries"), entriesOf(scene.home));
}

// The box a start shows, or none.
QString startBoxOf(Start start)
{
    switch (start) {
    case Start::OverCapacity:
    case Start::LongOverCapacity:
        return QStringLiteral("Zarimbo | Information | OK | ") + TooManyApps;
    // The reads fail with EIO, as on a failing medium.
    case Start::ReadError:
        return errorBox(cannotOpen(QStringLiteral("KApps.txt"), readCut(CauseDiskFailed)));
    case Start::Unopened:
        return errorBox(cannotOpen(QStringLiteral("KApps.txt"), CauseDiskFailed));
    case Start::TreeUnopened:
        return errorBox(cannotOpen(QStringLiteral("UserMenuTree.txt"), CauseDiskFailed));
    case Start::Typical:
    case Start::LargeFiles:
    case Start::LargeTop:
    case Start::NulBlock:
        break;
    }
    return QString();
}

// One run of the window in the scene's home, its working directory: an entry added to the
// first group and the first application deleted, then the save pressed with the fault in
// place ("first"), a later Add ("entriesAfterAdd"), and the save pressed again once the
// fault is gone ("retry"). Steps that could not be taken are "problems".
ChildReport runSession(const FaultCase &fault, Save save, const Scene &scene)
{
    ChildReport report;
    QStringList problems;
    const QString atRoot = QLatin1Char('/') + scene.target;
    const bool rootHadTarget = QFileInfo::exists(atRoot);

    Window w(fault.closeKey);
    w.closer.answer = fault.answer;
    FailingReads::heal();
    const QString startBox = startBoxOf(fault.start);
    if (!startBox.isEmpty()) {
        // A pool file of more records than fit is loaded in part, and says so; so is one
        // whose reading failed part-way, or a file that could not be opened.
        if (!showActive(w.form.get()))
            problems << QStringLiteral("the window did not become active");
        const QStringList startBoxes{startBox};
        if (described(w.closer.boxes) != startBoxes)
            problems << QStringLiteral("start-up showed ") +
                            described(w.closer.boxes).join(QLatin1Char(';'));
    } else if (!w.start()) {
        problems << w.problem;
    }
    if (fault.start == Start::Unopened) {
        w->LootBox->setCurrentText(QString::fromLatin1(ImportedFile));
        press(w->CardButton);
    }
    const qsizetype atStart = w.closer.boxes.size();
    QPushButton *const button = save == Save::Pool ? w->SaveList : w->MakeButton;

    clickRow(w->CatList, 0);
    clickRow(w->AppList, 1);
    press(w->Add);
    clickRow(w->AppList, 0);
    press(w->Delete2Btn);
    if (fault.start == Start::LargeFiles || fault.start == Start::LargeTop)
        w->UberSection->setText(QString::fromLatin1(LargeTop));

    if (!fault.arise(scene))
        problems << QStringLiteral("the fault could not be set up: ") +
                        QString::fromLocal8Bit(std::strerror(errno));
    press(button);
    interruptCalls = false;
    FailingReads::heal(); // what the press left is read whole
    reportPress(report, QStringLiteral("first"), w.closer.boxes.mid(atStart), scene);
    if (!rootHadTarget && QFileInfo::exists(atRoot)) {
        problems << QStringLiteral("the save went to ") + atRoot;
        QFile::remove(atRoot);
    }

    // The program carries on: the next action works on the state as it was.
    clickRow(w->AppList, 2);
    press(w->Add);
    report.set(QStringLiteral("entriesAfterAdd"), w->Apps->count());

    if (!fault.lift(scene))
        problems << QStringLiteral("the fault could not be taken away: ") +
                        QString::fromLocal8Bit(std::strerror(errno));
    const qsizetype seen = w.closer.boxes.size();
    press(button);
    reportPress(report, QStringLiteral("retry"), w.closer.boxes.mid(seen), scene);
    report.set(QStringLiteral("problems"), problems);
    return report;
}

} // namespace
