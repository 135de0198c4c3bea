#pragma once

#include "SampleCatalog.h"
#include "WindowSupport.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The window over catalog files in a fresh working directory, and a menu tree if given: the
// window is built, shown and active, or problem says why not.
struct WindowScene
{
    explicit WindowScene(const QByteArray &apps = SampleApps,
                         const QByteArray &groups = SampleGroups,
                         const QByteArray &tree = QByteArray())
    {
        if (!dir.isValid() || !writeBytes(dir.file(QStringLiteral("KGroups.txt")), groups) ||
            !writeBytes(dir.file(QStringLiteral("KApps.txt")), apps) ||
            (!tree.isEmpty() && !writeBytes(dir.file(QStringLiteral("UserMenuTree.txt")), tree))) {
            problem = QStringLiteral("the catalog files could not be written in ") + dir.path();
            return;
        }
        window.emplace();
        form = window->form.get();
        catalog = window->catalog.get();
    }

    // Shows the window; false, with problem, if a box came or it never became active.
    bool start()
    {
        if (!window)
            return false;
        const bool started = window->start();
        problem = window->problem;
        return started;
    }

    // Chooses a group and adds the given pool rows to it, one click each.
    void fillGroup(int group, const QList<int> &apps)
    {
        clickRow(form->CatList, group);
        for (int app : apps) {
            clickRow(form->AppList, app);
            press(form->Add);
        }
    }

    QList<SeenBox> &boxes() { return window->closer.boxes; }

    WorkingDirectory dir;
    std::optional<Window> window;
    TMainForm *form = nullptr;
    Catalog *catalog = nullptr;
    QString problem;
};

// A menu tree over the sample groups, the first holding the given sample applications.
inline QByteArray treeWithFirstGroup(const QList<int> &apps)
{
    QByteArray first = "Items = ";
    for (int app : apps)
        first += AppIds[app].toLatin1() + ';';
    const QByteArray g0 = GroupIds[0].toLatin1(), g1 = GroupIds[1].toLatin1(),
                     g2 = GroupIds[2].toLatin1();
    return "[11111111-2222-4333-8444-555555555555]\r\nItems = " + g0 + ';' + g1 + ';' + g2 +
           ";\r\n[" + g0 + "]\r\n" + first + "\r\n[" + g1 + "]\r\nItems = \r\n[" + g2 +
           "]\r\nItems = \r\n";
}
