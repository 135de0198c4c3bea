#include "ui/MainUnit.h"

#include "files/CatalogFiles.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "ui/AccessKeys.h"
#include "ui/Controls.h"
#include "ui/EditHistory.h"
#include "ui/ListDragDrop.h"
#include "ui/Look.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include "ui/ReadBackQuestion.h"
#include "ui/RecoveryQuestion.h"
#include "ui/RunGuarded.h"
#include "ui/ShownText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <functional>

namespace {

const QString DefaultTopSection = QStringLiteral("2a58c0d6-05c6-45aa-8938-63059d41a4e9");
const QString Reminder = QStringLiteral("Не забудь пересохранить в Unix формате!");

constexpr int RowHeight = 13;

// However long a name is, a row or a label lays out only as much of it as it can show: a
// thousand characters fill the widest control many times over, while laying out megabytes
// takes seconds at every repaint. The catalog keeps every name whole.
constexpr size_t ShownLength = 1000;

// The name of a list's row, from the table the list shows; null for no row.
using RowName = std::function<const Text *(int row)>;

// Every row of the lists is 13 pixels high, the height the layout was drawn for, and no wider
// than the list: a row is cut at the list's edge, so no scroll bar is ever needed across,
// and no text has to be measured to size it. The row's whole name shows as its tooltip,
// taken from the table when asked for, so that no name is held twice.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {0, RowHeight};
    }
    void setNames(RowName nameOf) { m_nameOf = std::move(nameOf); }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const Text *name = m_nameOf && index.isValid() ? m_nameOf(index.row()) : nullptr;
        if (event->type() != QEvent::ToolTip || !name)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::showText(event->globalPos(), toolTipText(*name), view, view->visualRect(index));
        return true;
    }

private:
    // Wrapped, with blanks as they are; a name longer than a label shows is cut with "…".
    static QString toolTipText(const Text &name)
    {
        QString text = shownText(name.substr(0, ShownLength));
        if (name.size() > ShownLength)
            text += QChar(0x2026);
        return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
               QStringLiteral("</p>");
    }

    RowName m_nameOf;
};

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

// MS Sans Serif, which the layout was drawn for, is not on Linux; Liberation Sans has the
// closest widths, and any sans-serif stands in where it is missing.
QFont sansSerif(int pointSize)
{
    QFont font(QStringLiteral("Liberation Sans"), pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The name of the folder the window works in, for its caption: windows on several folders
// tell themselves apart.
QString workingFolderName()
{
    const QString path = QDir::currentPath();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QListWidget *makeList(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *list = new DragListBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(new RowDelegate(list));
    makeHighlightReadable(list);
    // The style lives as long as the list whose scroll bar draws with it.
    auto *style = new ScrollBarStyle();
    style->setParent(list);
    list->verticalScrollBar()->setStyle(style);
    return list;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(sansSerif(12));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption,
                        const QRect &geometry)
{
    auto *button = new PushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Enter presses the button that has the focus, as Space does; none is the default.
    button->setAutoDefault(true);
    return button;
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

void TMainForm::createControls()
{
    InfoLabel1 = makeLabel(this, "InfoLabel1", QStringLiteral("Ид"), {8, 8, 22, 20});
    Tag = makeLabel(this, "Tag", QStringLiteral("???"), {40, 8, 337, 20});
    Name = makeLabel(this, "Name", QStringLiteral("???"), {160, 32, 217, 25});
    InfoLabel3 =
        makeLabel(this, "InfoLabel3", QStringLiteral("Имя Надсекции"), {160, 416, 119, 20});
    Tag->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The identifier, or the name, can be selected and copied, by mouse or keyboard once
    // clicked into.
    for (QLabel *label : {Tag, Name})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    AppList = makeList(this, "AppList", {8, 32, 145, 409});
    CatList = makeList(this, "CatList", {384, 8, 145, 113});
    Apps = makeList(this, "Apps", {384, 128, 145, 281});

    Add = makeButton(this, "Add", QStringLiteral("&Добавить --->"), {272, 160, 105, 25});
    Remove = makeButton(this, "Remove", QStringLiteral("&Удалить ><"), {272, 96, 107, 25});

    // The top section's identifier is written as Windows-1251: the box takes only what that
    // can hold, so that the file holds what the box shows.
    UberSection = new EditBox(DefaultTopSection, Takes::Cp1251, this);
    UberSection->setObjectName(QStringLiteral("UberSection"));
    UberSection->setGeometry(288, 416, 241, 21);

    MakeButton = makeButton(this, "MakeButton", QStringLiteral("Собрать"), {8, 448, 521, 25});
    Up = makeButton(this, "Up", QStringLiteral("В&верх /\\"), {272, 64, 107, 25});
    Down = makeButton(this, "Down", QStringLiteral("В&низ \\/"), {272, 128, 107, 25});
    CardButton =
        makeButton(this, "CardButton", QStringLiteral("< Добавить из ..."), {160, 128, 105, 25});
    SaveList = makeButton(this, "SaveList", QStringLiteral("< Сохранить"), {160, 224, 105, 25});
    LoadList = makeButton(this, "LoadList", QStringLiteral("< Загрузить"), {160, 192, 105, 25});

    LootBox = new ComboBox(this);
    LootBox->setObjectName(QStringLiteral("LootBox"));
    LootBox->setGeometry(160, 160, 105, 21);
    LootBox->setInsertPolicy(QComboBox::NoInsert);
    LootBox->addItems({QStringLiteral("CardRegistry"), QStringLiteral("InstalledDB"),
                       QStringLiteral("SysRegistry")});
    LootBox->setItemDelegate(new RowDelegate(LootBox));
    makeHighlightReadable(LootBox->view());

    Delete2Btn = makeButton(this, "Delete2Btn", QStringLiteral("< Удалить"), {160, 64, 105, 25});
    Custom = makeButton(this, "Custom", QStringLiteral("< Ввести"), {160, 96, 105, 25});
    Custom->setEnabled(false);
    ClearButton =
        makeButton(this, "ClearButton", QStringLiteral("< Очистить"), {160, 256, 105, 25});

    // Each list's rows show the names of its table.
    const auto names = [](QListWidget *list, RowName nameOf) {
        static_cast<RowDelegate *>(list->itemDelegate())->setNames(std::move(nameOf));
    };
    names(AppList, [this](int row) -> const Text * {
        return row < m_catalog.PoolCount ? &m_catalog.AppPool[row].Name : nullptr;
    });
    names(CatList, [this](int row) -> const Text * {
        return row < m_catalog.GrpCount ? &m_catalog.GrpTable[row].Name : nullptr;
    });
    names(Apps, [this](int row) -> const Text * {
        const GrpItem *group = m_catalog.groupInUse(m_catalog.SelGrp);
        return group && row < group->AppCount ? &group->Apps[row].Name : nullptr;
    });

    QWidget *const tabOrder[] = {AppList,    CatList,    Apps,   Add,        Remove,   UberSection,
                                 MakeButton, Up,         Down,   CardButton, SaveList, LoadList,
                                 LootBox,    Delete2Btn, Custom, ClearButton};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    AppList->setFocus();

    // What a screen reader says for each control. The lists have no caption on screen; the
    // buttons' arrows say nothing when read aloud, so their names say what they act on,
    // beginning with the caption's words.
    // The two labels are read by what they show, and say what that is.
    Tag->setAccessibleDescription(QStringLiteral("Идентификатор"));
    Name->setAccessibleDescription(QStringLiteral("Название"));
    AppList->setAccessibleName(QStringLiteral("Пул приложений"));
    CatList->setAccessibleName(QStringLiteral("Группы"));
    Apps->setAccessibleName(QStringLiteral("Приложения группы"));
    UberSection->setAccessibleName(QStringLiteral("Имя Надсекции"));
    // On Linux Qt reads a combo box by its text and then by its description.
    LootBox->setAccessibleName(QStringLiteral("Файл реестра"));
    LootBox->setAccessibleDescription(LootBox->accessibleName());
    LootBox->lineEdit()->setAccessibleName(LootBox->accessibleName());
    Add->setAccessibleName(QStringLiteral("Добавить в группу"));
    Remove->setAccessibleName(QStringLiteral("Удалить из группы"));
    Up->setAccessibleName(QStringLiteral("Вверх"));
    Down->setAccessibleName(QStringLiteral("Вниз"));
    MakeButton->setAccessibleName(QStringLiteral("Собрать"));
    Delete2Btn->setAccessibleName(QStringLiteral("Удалить из пула"));
    Custom->setAccessibleName(QStringLiteral("Ввести"));
    CardButton->setAccessibleName(QStringLiteral("Добавить из файла реестра"));
    LoadList->setAccessibleName(QStringLiteral("Загрузить"));
    SaveList->setAccessibleName(QStringLiteral("Сохранить пул"));
    ClearButton->setAccessibleName(QStringLiteral("Очистить пул"));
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
    poolSaved();
    readMenuTreeBack();
    groupsWritten();
    updateModified();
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

void TMainForm::RemoveClick()
{
    m_history->push(RemoveFromGroupEdit(m_catalog));
    ShowGrpApps(m_catalog.SelGrp);
}

void TMainForm::UpClick()
{
    if (Edit up = MoveEntryUpEdit(m_catalog)) {
        m_history->push(std::move(up));
        ShowGrpApps(m_catalog.SelGrp);
    }
}

void TMainForm::DownClick()
{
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
    auto showPool = qScopeGuard([this, before] {
        keepImported(before, typedText(LootBox->currentText()));
        ShowPool();
    });
    if (!ImportRegistry(m_catalog, fileName)) {
        showPool.dismiss();
        throw EFOpenError(fileName);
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
