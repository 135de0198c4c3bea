/*
 * Finds Qt's qtbase_ru catalogue in Qt's own translations folder and installs it for the whole
 * application.
 */
#include "ui/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void LoadToolkitTranslation()
{
    // The application object owns a loaded translator; one that fails to load is deleted at once.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
