#include "ui/MainUnit.h"
#include "ui/MessageBoxes.h"
#include "ui/RunGuarded.h"
#include "ui/SingleInstance.h"
#include "ui/Translation.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    // The command line is ignored, Qt's own options too: "-qwindowtitle", "-qwindowgeometry",
    // "-reverse" or "-platform" would change the window or stop the program before it starts.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    // Only the name, never a display name: Qt would append that to the window's caption.
    QApplication::setApplicationName(ProgramTitle);
    // One window a folder: a start in a folder that has one brings that window forward.
    SingleInstance instance;
    if (instance.handedOver())
        return 0;
    LoadToolkitTranslation();

    // The catalog is made before the window and lives until the program ends.
    const auto catalog = std::make_unique<Catalog>();
    LineList workList;
    runGuarded([&] {
        TMainForm MainForm(*catalog, workList);
        instance.setWindow(&MainForm);
        MainForm.show();
        QApplication::exec();
    });
    return 0;
}
