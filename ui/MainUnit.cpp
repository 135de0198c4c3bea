#include "ui/MainUnit.h"

#include "files/CatalogFiles.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

const QString DefaultTopSection = QStringLiteral("2a58c0d6-05c6-45aa-8938-63059d41a4e9");
const QString Reminder = QStringLiteral("Не забудь пересохранить в Unix формате!");

constexpr int RowHeight = 13;

// Every row of the lists is 13 pixels high, the height the layout was drawn for.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
    }
};

// MS Sans Serif, which the layout was drawn for, is not on Linux; Liberation Sans has the
// closest widths, and any sans-serif stands in where it is missing.
QFont sansSerif(int pointSize)
{
    QFont font(QStringLiteral("Liberation Sans"), pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QListWidget *makeList(QWidget *parent, const QRect &geometry)
{
    auto *list = new QListWidget(parent);
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new RowDelegate(list));
    return list;
}

QLabel *makeLabel(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(sansSerif(12));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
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
        list->addItem(shownText(nameOf(i)));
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
    setWindowTitle(QStringLiteral("Zarimbo by Orvath"));
    setWindowIcon(QIcon(QStringLiteral(":/zarimbo.xpm")));
    setFont(sansSerif(8));
    setFixedSize(537, 481);
    move(192, 114);

    createControls();
    connectHandlers();
    FormCreate();
}

void TMainForm::createControls()
{
    InfoLabel1 = makeLabel(this, QStringLiteral("Ид"), {8, 8, 22, 20});
    Tag = makeLabel(this, QStringLiteral("???"), {40, 8, 337, 20});
    Name = makeLabel(this, QStringLiteral("???"), {160, 32, 217, 25});
    InfoLabel3 = makeLabel(this, QStringLiteral("Имя Надсекции"), {160, 416, 119, 20});
    Tag->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    AppList = makeList(this, {8, 32, 145, 409});
    CatList = makeList(this, {384, 8, 145, 113});
    Apps = makeList(this, {384, 128, 145, 281});

    Add = makeButton(this, QStringLiteral("&Добавить --->"), {272, 160, 105, 25});
    Remove = makeButton(this, QStringLiteral("&Удалить ><"), {272, 96, 107, 25});

    UberSection = new QLineEdit(DefaultTopSection, this);
    UberSection->setGeometry(288, 416, 241, 21);

    MakeButton = makeButton(this, QStringLiteral("Собрать"), {8, 448, 521, 25});
    Up = makeButton(this, QStringLiteral("В&верх /\\"), {272, 64, 107, 25});
    Down = makeButton(this, QStringLiteral("В&низ \\/"), {272, 128, 107, 25});
    CardButton = makeButton(this, QStringLiteral("< Добавить из ..."), {160, 128, 105, 25});
    SaveList = makeButton(this, QStringLiteral("< Сохранить"), {160, 224, 105, 25});
    LoadList = makeButton(this, QStringLiteral("< Загрузить"), {160, 192, 105, 25});

    LootBox = new QComboBox(this);
    LootBox->setGeometry(160, 160, 105, 21);
    LootBox->setEditable(true);
    LootBox->setInsertPolicy(QComboBox::NoInsert);
    LootBox->addItems({QStringLiteral("CardRegistry"), QStringLiteral("InstalledDB"),
                       QStringLiteral("SysRegistry")});
    LootBox->setItemDelegate(new RowDelegate(LootBox));

    Delete2Btn = makeButton(this, QStringLiteral("< Удалить"), {160, 64, 105, 25});
    Custom = makeButton(this, QStringLiteral("< Ввести"), {160, 96, 105, 25});
    Custom->setEnabled(false);
    ClearButton = makeButton(this, QStringLiteral("< Очистить"), {160, 256, 105, 25});

    QWidget *const tabOrder[] = {AppList,    CatList,    Apps,   Add,        Remove,   UberSection,
                                 MakeButton, Up,         Down,   CardButton, SaveList, LoadList,
                                 LootBox,    Delete2Btn, Custom, ClearButton};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    AppList->setFocus();
}

void TMainForm::connectHandlers()
{
    // Every handler runs guarded: what it throws ends it and is shown in the error box.
    const auto onClick = [this](QPushButton *button, void (TMainForm::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    onClick(Add, &TMainForm::AddClick);
    onClick(Remove, &TMainForm::RemoveClick);
    onClick(MakeButton, &TMainForm::MakeButtonClick);
    onClick(Up, &TMainForm::UpClick);
    onClick(Down, &TMainForm::DownClick);
    onClick(CardButton, &TMainForm::CardButtonClick);
    onClick(SaveList, &TMainForm::SaveListClick);
    onClick(Delete2Btn, &TMainForm::Delete2BtnClick);
    onClick(ClearButton, &TMainForm::ClearButtonClick);

    // A choice is a change of the selected row, by mouse or keyboard, or a click on the row
    // that is already selected. Refills block these signals, so they never count as one.
    const auto onChoice = [this](QListWidget *list, void (TMainForm::*handler)()) {
        const auto run = [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); };
        connect(list, &QListWidget::itemSelectionChanged, this, run);
        connect(list, &QListWidget::itemClicked, this, run);
    };
    onChoice(AppList, &TMainForm::AppListClick);
    onChoice(CatList, &TMainForm::CatListClick);
    onChoice(Apps, &TMainForm::AppsClick);
}

void TMainForm::FormCreate()
{
    // The pool loads even when the groups fail: otherwise a later save would overwrite an
    // intact KApps.txt with an empty pool. What fitted a full table stays loaded and shown.
    runGuarded([this] { LoadGroups(m_catalog); });
    ShowGroups();
    runGuarded([this] { LoadApps(m_catalog); });
    ShowPool();
}

void TMainForm::ShowGroups()
{
    refill(
        CatList, m_catalog.GrpCount, [this](int32_t i) { return m_catalog.GrpTable[i].Name; },
        m_catalog.SelGrp);
}

void TMainForm::ShowPool()
{
    refill(
        AppList, m_catalog.PoolCount, [this](int32_t i) { return m_catalog.AppPool[i].Name; },
        m_catalog.SelApp);
}

void TMainForm::ShowGrpApps(int32_t g)
{
    const bool inUse = g >= 0 && g < m_catalog.GrpCount;
    const GrpItem *group = inUse ? &m_catalog.GrpTable[g] : nullptr;
    refill(
        Apps, group ? group->AppCount : 0, [group](int32_t i) { return group->Apps[i].Name; },
        m_catalog.SelGrpApp);
}

void TMainForm::showChoice(const AppItem &app)
{
    Tag->setText(shownText(app.Id));
    Name->setText(shownText(app.Name));
}

void TMainForm::showChoice(const GrpItem &group)
{
    Tag->setText(shownText(group.Id));
    Name->setText(shownText(group.Name));
}

void TMainForm::AppListClick()
{
    const int row = selectedRow(AppList);
    if (row < 0 || row >= m_catalog.PoolCount)
        return;
    m_catalog.SelApp = row;
    showChoice(m_catalog.AppPool[row]);
}

void TMainForm::CatListClick()
{
    const int row = selectedRow(CatList);
    if (row < 0 || row >= m_catalog.GrpCount)
        return;
    m_catalog.SelGrp = row;
    showChoice(m_catalog.GrpTable[row]);
    ShowGrpApps(m_catalog.SelGrp);
}

void TMainForm::AppsClick()
{
    const GrpItem *group = m_catalog.selectedGroup();
    const int row = selectedRow(Apps);
    if (!group || row < 0 || row >= group->AppCount)
        return;
    m_catalog.SelGrpApp = row;
    showChoice(group->Apps[row]);
}

void TMainForm::AddClick()
{
    m_catalog.AddToGroup();
    ShowGrpApps(m_catalog.SelGrp);
}

void TMainForm::RemoveClick()
{
    m_catalog.RemoveFromGroup();
    ShowGrpApps(m_catalog.SelGrp);
}

void TMainForm::UpClick()
{
    if (m_catalog.MoveEntryUp())
        ShowGrpApps(m_catalog.SelGrp);
}

void TMainForm::DownClick()
{
    if (m_catalog.MoveEntryDown())
        ShowGrpApps(m_catalog.SelGrp);
}

void TMainForm::Delete2BtnClick()
{
    m_catalog.DeleteFromPool();
    ShowPool();
}

void TMainForm::ClearButtonClick()
{
    AppList->clear();
    m_catalog.ClearPool();
}

void TMainForm::SaveListClick()
{
    SaveApps(m_catalog, m_workList, AppList->count());
}

void TMainForm::CardButtonClick()
{
    // The typed name is a file name: it goes to the file system in the file system's own
    // encoding, so that a file listed as "Реестр" opens.
    const std::string fileName = QFile::encodeName(LootBox->currentText()).toStdString();
    bool imported = false;
    try {
        imported = ImportRegistry(m_catalog, fileName);
    } catch (...) {
        // The entries read before the failure are in the pool: show them, so that the list
        // and a later save agree with the pool.
        ShowPool();
        throw;
    }
    if (imported)
        ShowPool();
}

void TMainForm::MakeButtonClick()
{
    WriteMenuTree(m_catalog, m_workList, typedText(UberSection->text()));
    ShowMessage(Reminder);
}
