#include "ui/MainUnit.h"

#include "files/CatalogFiles.h"
#include "files/EncodingGuess.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "text/Cp1251.h"
#include "ui/AccessKeys.h"
#include "ui/ControlTable.h"
#include "ui/EditHistory.h"
#include "ui/Look.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include "ui/ReadBackQuestion.h"
#include "ui/RecoveryQuestion.h"
#include "ui/RunGuarded.h"
#include "ui/ShownText.h"
#include "ui/TypeIn.h"
#include "ui/WindowKeys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>

namespace {

const QString Reminder = QStringLiteral("Не забудь пересохранить в Unix формате!");

// A screen reader meets the window as a window; Qt would present a plain widget as a filler.
QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(TMainForm::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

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

// The name of the folder the window works in, for its caption: windows on several folders
// tell themselves apart.
QString workingFolderName()
{
    const QString path = QDir::currentPath();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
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

TMainForm::TMainForm(Catalog &catalog, LineList &workList, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_catalog(catalog), m_workList(workList)
{
    // "[*]" shows as "*" while work would be lost on a close; one in the folder's name is
    // written twice, which shows it as it is.
    QString folder = workingFolderName();
    folder.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QStringLiteral("Zarimbo by Orvath — ") + folder + QStringLiteral("[*]"));
    setWindowIcon(QIcon(QStringLiteral(":/zarimbo.png")));
    static const bool windowRole = (QAccessible::installFactory(windowInterface), true);
    Q_UNUSED(windowRole);
    setFont(sansSerif(8));
    setFixedSize(537, 481);
    move(192, 114);

    createControls();
    connectHandlers();
    connectEditing();
    new PlaceWhenFramed(this, [this] { fitOnScreen(); });
    new AccessKeys(this);
    (new WindowKeys(*this, m_catalog))
        ->setUndoActions(m_history->undoAction(), m_history->redoAction());
    new FocusRing(this);
    FormCreate();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        fitOnScreen();
}

void TMainForm::fitOnScreen()
{
    // The window is drawn for 96 pixels per inch. Scaled up for a dense screen it may reach
    // past a small one at its place, where its lower buttons could not be reached and no
    // resize could bring them back.
    const QRect frame = frameOf(this);
    const QScreen *screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    const QPoint fitted = placeInside(frame, screen->availableGeometry());
    if (fitted != frame.topLeft())
        moveFrame(this, fitted);
}

void TMainForm::connectHandlers()
{
    // Every handler runs guarded: what it throws ends it and is shown in the error box.
    const auto guarded = [this](void (TMainForm::*handler)()) {
        return [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); };
    };
    const std::pair<QPushButton *, void (TMainForm::*)()> clicks[] = {
        {Add, &TMainForm::AddClick},
        {Remove, &TMainForm::RemoveClick},
        {MakeButton, &TMainForm::MakeButtonClick},
        {Up, &TMainForm::UpClick},
        {Down, &TMainForm::DownClick},
        {CardButton, &TMainForm::CardButtonClick},
        {SaveList, &TMainForm::SaveListClick},
        {Delete2Btn, &TMainForm::Delete2BtnClick},
        {ClearButton, &TMainForm::ClearButtonClick},
        {Custom, &TMainForm::CustomClick},
        {LoadList, &TMainForm::LoadListClick},
    };
    for (const auto &[button, handler] : clicks) {
        connect(button, &QPushButton::clicked, this, guarded(handler));
        // After the handler, also one that failed part-way.
        connect(button, &QPushButton::clicked, this, &TMainForm::updateModified);
    }

    // A choice is a change of the selected row, by mouse or keyboard, or a click on the row
    // that is already selected. Refills block these signals, so they never count as one.
    const std::pair<QListWidget *, void (TMainForm::*)()> choices[] = {
        {AppList, &TMainForm::AppListClick},
        {CatList, &TMainForm::CatListClick},
        {Apps, &TMainForm::AppsClick},
    };
    for (const auto &[list, handler] : choices) {
        connect(list, &QListWidget::itemSelectionChanged, this, guarded(handler));
        connect(list, &QListWidget::itemClicked, this, guarded(handler));
    }
}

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

void TMainForm::UpClick()
{
    if (!entryInView())
        return;
    if (Edit up = MoveEntryUpEdit(m_catalog)) {
        m_history->push(std::move(up));
        ShowGrpApps(m_catalog.SelGrp);
    }
}

void TMainForm::DownClick()
{
    if (!entryInView())
        return;
    if (Edit down = MoveEntryDownEdit(m_catalog)) {
        m_history->push(std::move(down));
        ShowGrpApps(m_catalog.SelGrp);
    }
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
    static_assert(MaxPoolApps == 200, "the message below names the capacity");
    if (m_catalog.PoolCount >= MaxPoolApps)
        throw CapacityError(toCp1251(u"В списке не может быть больше 200 приложений."));
    const std::optional<AppItem> record = TypeInRecord(m_catalog, this);
    if (!record)
        return;
    // One step that Undo takes back; the new record is the chosen one.
    m_history->push(TypeInEdit(m_catalog, *record));
    // Highlighted, scrolled into sight, and in the labels.
    m_labelled = AppList;
    ShowPool();
}
