// The buttons' handlers: each acts on the choices the lists remember, pushes its edit onto the
// undo stack and refills what it changed; a save or a build goes through the file session, and
// what it leaves saved is what a close or a reload would not lose.

#include "ui/MainUnit.h"

#include "files/CatalogFiles.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "text/Errors.h"
#include "ui/EditHistory.h"
#include "ui/MessageBoxes.h"
#include "ui/ReadBackQuestion.h"
#include "ui/ShownText.h"
#include "ui/TypeIn.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace {

const QString Reminder = QStringLiteral("Не забудь пересохранить в Unix формате!");

} // namespace

void TMainForm::AddClick()
{
    // The new entry is the chosen one: highlighted, scrolled into sight, shown in the labels,
    // and the one Remove, Up and Down act on.
    if (Edit add = AddToGroupEdit(m_catalog)) {
        m_history->push(std::move(add));
        m_labelled = Apps;
    }
    ShowGrpApps(m_catalog.SelGrp);
}

bool TMainForm::entryInView() const
{
    const int row = m_catalog.SelGrpApp;
    return m_catalog.selectedEntry() && row < Apps->count() && Apps->item(row)->isSelected();
}

void TMainForm::RemoveClick()
{
    if (!entryInView())
        return;
    m_history->push(RemoveFromGroupEdit(m_catalog));
    ShowGrpApps(m_catalog.SelGrp);
}

void TMainForm::moveChosenEntry(Edit (*move)(const Catalog &catalog))
{
    if (!entryInView())
        return;
    if (Edit step = move(m_catalog)) {
        m_history->push(std::move(step));
        ShowGrpApps(m_catalog.SelGrp);
    }
}

void TMainForm::UpClick()
{
    moveChosenEntry(MoveEntryUpEdit);
}

void TMainForm::DownClick()
{
    moveChosenEntry(MoveEntryDownEdit);
}

void TMainForm::Delete2BtnClick()
{
    m_history->push(DeleteFromPoolEdit(m_catalog));
    ShowPool();
}

void TMainForm::ClearButtonClick()
{
    {
        // Emptying the list is no choice of the user's: SelApp keeps its row.
        const QSignalBlocker blocker(AppList);
        AppList->clear();
    }
    m_history->push(ClearPoolEdit(m_catalog));
    showRefilledChoice(AppList, m_catalog.SelApp, m_catalog.selectedApp());
}

void TMainForm::SaveListClick()
{
    // Another program's changes, or a file not read whole, are replaced only when the user
    // says so.
    if (SaveApps(m_catalog, m_files, m_workList, AppList->count(), AskBeforeReplacing))
        poolSaved();
}

void TMainForm::CardButtonClick()
{
    // The typed name is a file name: it goes to the file system in the file system's own
    // encoding, so that a file listed as "Реестр" opens.
    const std::string fileName = QFile::encodeName(LootBox->currentText()).toStdString();
    // The entries read before a failure are in the pool: they are shown, so that the list
    // and a later save agree with the pool. A name that names no file says so.
    const int32_t before = m_catalog.PoolCount;
    auto showPool =
        qScopeGuard([this, before] { keepImported(before, typedText(LootBox->currentText())); });
    if (!ImportRegistry(m_catalog, fileName)) {
        showPool.dismiss();
        throw NothingToImport(fileName);
    }
}

void TMainForm::MakeButtonClick()
{
    // What the read-back could not place goes with the file only once the user says so;
    // the check of the file itself asks after that, where it changed.
    if (m_readBack.Lost.any() && !AskBeforeDroppingReadBack(m_readBack.Lost, m_catalog))
        return;
    if (!WriteMenuTree(m_catalog, m_files, m_workList, typedText(UberSection->text()),
                       AskBeforeReplacing))
        return;
    groupsWritten();
    m_readBack.Lost = {};
    ShowMessage(Reminder);
}

void TMainForm::CustomClick()
{
    CheckPoolRoom(m_catalog.PoolCount);
    const std::optional<AppItem> record = TypeInRecord(m_catalog, this);
    if (!record)
        return;
    // One step that Undo takes back; the new record is the chosen one.
    m_history->push(TypeInEdit(m_catalog, *record));
    // Highlighted, scrolled into sight, and in the labels.
    m_labelled = AppList;
    ShowPool();
}

void TMainForm::keepImported(int32_t poolBefore, const Text &source)
{
    std::vector<AppItem> read = PoolRows(m_catalog, poolBefore);
    m_catalog.PoolCount = poolBefore;
    const auto added = static_cast<int>(read.size());
    // The records fitted once, and the pool is as it was: applying them again cannot fail.
    // The first new row is the chosen one.
    m_history->push(ImportEdit(m_catalog, std::move(read), source));
    ShowPool();
    // The new rows in view, from the first on, as many as the list shows.
    if (added > 0) {
        AppList->scrollToItem(AppList->item(poolBefore + added - 1));
        AppList->scrollToItem(AppList->item(poolBefore));
    }
}

void TMainForm::groupsWritten()
{
    m_history->unsaved().groupsBuilt(m_catalog, typedTopId());
    m_history->saved(typedTopId());
}

void TMainForm::poolSaved()
{
    m_history->unsaved().poolSaved(m_catalog, AppList->count());
    m_history->saved(typedTopId());
}

Text TMainForm::typedTopId() const
{
    return typedText(UberSection->text());
}
