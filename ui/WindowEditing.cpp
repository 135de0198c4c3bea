// The window as an editor: every edit a step of the undo stack, rows dragged between the
// lists, the pool read again from KApps.txt, and a close or a reload that asks before work
// is lost and saves it when told.

#include "ui/MainUnit.h"

#include "files/CatalogFiles.h"
#include "ui/EditHistory.h"
#include "ui/ListDragDrop.h"
#include "ui/RunGuarded.h"
#include "ui/ShownText.h"
#include "ui/UnsavedQuestion.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>

#include <iterator>
#include <memory>

void TMainForm::connectEditing()
{
    m_history = new EditHistory(m_catalog, this);
    connect(m_history, &EditHistory::stepped, this, &TMainForm::stepped);
    connect(&m_history->stack(), &QUndoStack::cleanChanged, this, &TMainForm::updateModified);
    connect(UberSection, &QLineEdit::textChanged, this, &TMainForm::updateModified);
    connectDragAndDrop();
}

// The lists take rows from each other by drag and drop: each drop is one step.
void TMainForm::connectDragAndDrop()
{
    auto *pool = static_cast<DragListBox *>(AppList);
    auto *groups = static_cast<DragListBox *>(CatList);
    auto *entries = static_cast<DragListBox *>(Apps);
    pool->allowDrags();
    entries->allowDrags();
    const auto guarded = [this](auto step) {
        runGuarded(step);
        updateModified();
    };
    // A pool row dropped among the entries is added there; an entry dropped among them
    // moves there.
    entries->takeDrops(
        {pool, entries}, false, [this, pool, guarded](DragListBox *source, int sourceRow, int row) {
            guarded([&] {
                if (source == pool) {
                    if (Edit add = InsertEntryEdit(m_catalog, sourceRow, m_catalog.SelGrp, row)) {
                        m_history->push(std::move(add));
                        m_labelled = Apps;
                    }
                } else {
                    m_history->push(MoveEntryEdit(m_catalog, m_catalog.SelGrp, sourceRow, row));
                }
                ShowGrpApps(m_catalog.SelGrp);
            });
        });
    // A pool row dropped on a group is added at its end, and the group is shown.
    groups->takeDrops({pool}, true, [this, guarded](DragListBox *, int sourceRow, int row) {
        guarded([&] {
            if (Edit add = InsertEntryEdit(m_catalog, sourceRow, row, -1)) {
                m_history->push(std::move(add));
                m_labelled = Apps;
            }
            ShowGroups();
            ShowGrpApps(m_catalog.SelGrp);
        });
    });
}

void TMainForm::stepped(EditScope scope)
{
    // The step is shown where it happened: an edit of a group shows that group again.
    if (scope == EditScope::Pool) {
        ShowPool();
    } else {
        ShowGroups();
        ShowGrpApps(m_catalog.SelGrp);
    }
    updateModified();
}

void TMainForm::updateModified()
{
    setWindowModified(m_history->unsaved().any(m_catalog, typedTopId()));
}

QStringList TMainForm::unsavedWork(Losing when) const
{
    const UnsavedWork &unsaved = m_history->unsaved();
    QStringList lost;
    if (when == Losing::OnClose && unsaved.groupsChanged(m_catalog))
        lost << QStringLiteral("– приложения в группах: они не записаны в UserMenuTree.txt "
                               "кнопкой «Собрать»");
    if (when == Losing::OnClose && unsaved.topIdChanged(typedTopId()))
        lost << QStringLiteral("– Имя Надсекции: оно не записано в UserMenuTree.txt кнопкой "
                               "«Собрать»");
    if (unsaved.poolChanged(m_catalog))
        lost << QStringLiteral("– изменения списка приложений: они не сохранены в KApps.txt "
                               "кнопкой «< Сохранить»");
    return lost;
}

bool TMainForm::settleUnsavedWork(Losing when)
{
    const QStringList lost = unsavedWork(when);
    if (lost.isEmpty())
        return true;
    switch (AskAboutUnsavedWork(when, lost)) {
    case WorkAnswer::Cancel:
        return false;
    case WorkAnswer::Discard:
        return true;
    case WorkAnswer::Save:
        break;
    }
    // Each save shows its own error, or asks its own question first; work that is still not
    // saved afterwards keeps the window as it is.
    const UnsavedWork &unsaved = m_history->unsaved();
    if (unsaved.poolChanged(m_catalog)) {
        runGuarded([this] { SaveListClick(); });
        if (unsaved.poolChanged(m_catalog))
            return false;
    }
    if (when == Losing::OnClose && unsaved.menuChanged(m_catalog, typedTopId())) {
        runGuarded([this] { MakeButtonClick(); });
        if (unsaved.menuChanged(m_catalog, typedTopId()))
            return false;
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    const bool close = settleUnsavedWork(Losing::OnClose);
    updateModified();
    event->setAccepted(close);
}

void TMainForm::LoadListClick()
{
    if (!settleUnsavedWork(Losing::OnReload))
        return;
    // Read into a catalog of its own: a file that cannot be opened changes nothing, while the
    // rows of a file read only in part come in as at start, and its next save asks first.
    auto read = std::make_unique<Catalog>();
    FileSession seen;
    const auto takeWhatWasRead = qScopeGuard([this, &read, &seen] {
        if (seen.AppsFile.state != SeenFile::State::Present)
            return;
        m_files.AppsFile = seen.AppsFile;
        m_files.PoolRest = seen.PoolRest;
        auto rows = read->AppPool.begin();
        m_history->push(ReloadEdit(m_catalog, {std::make_move_iterator(rows),
                                               std::make_move_iterator(rows + read->PoolCount)}));
        ShowPool();
        poolSaved();
    });
    LoadApps(*read, seen);
}
