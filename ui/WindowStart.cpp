// What the window does once its controls stand: a save cut short put right, both catalogs
// loaded, the menu file of an earlier build read back.

#include "ui/MainUnit.h"

#include "files/CatalogFiles.h"
#include "files/EncodingGuess.h"
#include "files/MenuTree.h"
#include "ui/MessageBoxes.h"
#include "ui/RecoveryQuestion.h"
#include "ui/RunGuarded.h"
#include "ui/ShownText.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QStringList>

void TMainForm::FormCreate()
{
    // A save that was cut short left the earlier text beside the file: back into it first.
    for (const char *file : {AppsFileName, MenuTreeFileName})
        ShowRecovery(file, RecoverCutShortSave(file, AskAboutRecoveryCopy));
    // The pool loads even when the groups fail: otherwise a later save would overwrite an
    // intact KApps.txt with an empty pool. What fitted a full table stays loaded and shown.
    runGuarded([this] { LoadGroups(m_catalog); });
    ShowGroups();
    runGuarded([this] { LoadApps(m_catalog, m_files); });
    ShowPool();
    showUtf8Notice();
    poolSaved();
    readMenuTreeBack();
    // The highlighted group shows its entries, as a click on it would, so that the first
    // Remove acts on an entry the user sees. The labels say "???" until a choice.
    ShowGrpApps(m_catalog.SelGrp);
    groupsWritten();
    updateModified();
}

void TMainForm::showUtf8Notice()
{
    QStringList utf8;
    for (const char *file : {GroupsFileName, AppsFileName})
        if (FileLooksLikeUtf8(file))
            utf8 << QString::fromLatin1(file);
    ShowUtf8Notice(utf8);
}

void TMainForm::readMenuTreeBack()
{
    // The top section and what fitted are taken also when the box says that not all did.
    runGuarded([this] {
        const auto showTopSection = qScopeGuard([this] {
            if (!m_readBack.Placed)
                return;
            UberSection->setText(shownText(m_readBack.TopId));
            // A box holds 32767 characters, and none that Windows-1251 lacks.
            m_readBack.Lost.TopIdChanged = typedText(UberSection->text()) != m_readBack.TopId;
        });
        ReadMenuTree(m_catalog, m_files, m_readBack);
    });
}
