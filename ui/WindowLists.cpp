// The window's three lists refilled from their tables, the choice made in each, and the
// labels that show the Id and Name of what was chosen.

#include "ui/MainUnit.h"

#include "ui/ShownText.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

// A row shows the beginning of its name.
QString rowText(const Text &name)
{
    return shownText(name.substr(0, ShownLength));
}

// A label centres its text and cuts it at both edges: of a long text it shows the middle.
QString labelText(const Text &text)
{
    if (text.size() <= ShownLength)
        return shownText(text);
    return shownText(text.substr((text.size() - ShownLength) / 2, ShownLength));
}

// The row the user has chosen in a list, or -1.
int selectedRow(const QListWidget *list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Refills a list with count names and highlights the remembered row when it is in use, so
// that the user sees what the next button acts on. The selection handler does not run.
template <typename NameOf>
void refill(QListWidget *list, int32_t count, NameOf nameOf, int32_t remembered)
{
    const QSignalBlocker blocker(list);
    list->clear();
    for (int32_t i = 0; i < count; ++i)
        list->addItem(rowText(nameOf(i)));
    if (remembered >= 0 && remembered < count) {
        list->setCurrentRow(remembered);
        list->scrollToItem(list->currentItem());
    }
}

} // namespace

void TMainForm::ShowGroups()
{
    refill(
        CatList, m_catalog.GrpCount,
        [this](int32_t i) -> const Text & { return m_catalog.GrpTable[i].Name; }, m_catalog.SelGrp);
}

void TMainForm::ShowPool()
{
    refill(
        AppList, m_catalog.PoolCount,
        [this](int32_t i) -> const Text & { return m_catalog.AppPool[i].Name; }, m_catalog.SelApp);
    showRefilledChoice(AppList, m_catalog.SelApp, m_catalog.selectedApp());
}

void TMainForm::ShowGrpApps(int32_t g)
{
    const GrpItem *group = m_catalog.groupInUse(g);
    refill(
        Apps, group ? group->AppCount : 0,
        [group](int32_t i) -> const Text & { return group->Apps[i].Name; }, m_catalog.SelGrpApp);
    showRefilledChoice(Apps, m_catalog.SelGrpApp, m_catalog.selectedEntry());
}

template <typename Item> void TMainForm::showChoice(const QListWidget *list, const Item *item)
{
    if (!item)
        return;
    m_labelled = list;
    Tag->setText(labelText(item->Id));
    Name->setText(labelText(item->Name));
}

template <typename Item>
void TMainForm::showRefilledChoice(const QListWidget *list, int32_t remembered, const Item *item)
{
    // The labels follow the highlight: after a delete or a removal they show the entry that
    // moved up into the chosen row, which the next press acts on, and "???" once the list
    // has no such row. A list with nothing chosen leaves them as they are.
    if (list != m_labelled || remembered < 0)
        return;
    if (item) {
        showChoice(list, item);
    } else {
        Tag->setText(QStringLiteral("???"));
        Name->setText(QStringLiteral("???"));
    }
}

// Each list remembers the row the user chose in it and shows its Id and Name. A list whose
// highlight the user took away (Ctrl+click on the highlighted row) has no chosen row: -1 is
// remembered, so that the buttons act on nothing rather than on a row no longer
// highlighted, and the labels keep showing the last choice.

void TMainForm::AppListClick()
{
    m_catalog.SelApp = selectedRow(AppList);
    showChoice(AppList, m_catalog.selectedApp());
}

void TMainForm::CatListClick()
{
    m_catalog.SelGrp = selectedRow(CatList);
    showChoice(CatList, m_catalog.selectedGroup());
    // With no group chosen, Apps shows no entries.
    ShowGrpApps(m_catalog.SelGrp);
}

void TMainForm::AppsClick()
{
    m_catalog.SelGrpApp = selectedRow(Apps);
    showChoice(Apps, m_catalog.selectedEntry());
}

// The pool's choice is shown again after a Clear too (WindowButtons.cpp).
template void TMainForm::showRefilledChoice<AppItem>(const QListWidget *list, int32_t remembered,
                                                     const AppItem *item);
