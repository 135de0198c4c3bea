// The window's controls as one table: name, kind, place, caption, tab order and what a screen
// reader says for each; createControls builds them from it.

#include "ui/MainUnit.h"

#include "text/Text.h"
#include "ui/Controls.h"
#include "ui/ListDragDrop.h"
#include "ui/Look.h"
#include "ui/ShownText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

namespace {

const QString DefaultTopSection = QStringLiteral("2a58c0d6-05c6-45aa-8938-63059d41a4e9");

constexpr int RowHeight = 13;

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

enum class Kind {
    Label,     // a caption of its own size
    ShownText, // Tag and Name: centred, and their text can be selected and copied
    List,
    Button,
    TopSection,   // the one-line box of the top section's identifier
    RegistryName, // the drop-down of registry files
};

// Where the window keeps the control that a row builds.
using Slot = void (*)(TMainForm &form, QWidget *control);
template <auto Member> void slot(TMainForm &form, QWidget *control)
{
    using Pointer = std::remove_reference_t<decltype(form.*Member)>;
    form.*Member = static_cast<Pointer>(control);
}

struct ControlRow
{
    Slot keep;
    const char *name;
    Kind kind;
    QRect place;
    const char16_t *caption;
    int tabOrder; // -1: takes no focus
    // What a screen reader says: the lists have no caption on screen, and the buttons' arrows
    // say nothing when read aloud, so their names say what they act on, beginning with the
    // caption's words. The two labels are read by what they show, and say what that is.
    const char16_t *accessibleName;
    const char16_t *accessibleDescription;
};

// The row's control: where the window keeps it, and its object name, by which tests and
// accessibility tools find it.
#define CONTROL(member) slot<&TMainForm::member>, #member

// In the order in which the controls are created. Left, top, width and height are pixels at
// 96 pixels per inch; "&" marks an access key.
// clang-format off
const ControlRow Controls[] = {
    {CONTROL(InfoLabel1),  Kind::Label,        {8, 8, 22, 20},      u"Ид",                 -1,
     u"",                          u""},
    {CONTROL(Tag),         Kind::ShownText,    {40, 8, 337, 20},    u"???",                -1,
     u"",                          u"Идентификатор"},
    {CONTROL(Name),        Kind::ShownText,    {160, 32, 217, 25},  u"???",                -1,
     u"",                          u"Название"},
    {CONTROL(InfoLabel3),  Kind::Label,        {160, 416, 119, 20}, u"Имя Надсекции",      -1,
     u"",                          u""},
    {CONTROL(AppList),     Kind::List,         {8, 32, 145, 409},   u"",                    0,
     u"Пул приложений",            u""},
    {CONTROL(CatList),     Kind::List,         {384, 8, 145, 113},  u"",                    1,
     u"Группы",                    u""},
    {CONTROL(Apps),        Kind::List,         {384, 128, 145, 281}, u"",                   2,
     u"Приложения группы",         u""},
    {CONTROL(Add),         Kind::Button,       {272, 160, 105, 25}, u"&Добавить --->",      3,
     u"Добавить в группу",         u""},
    {CONTROL(Remove),      Kind::Button,       {272, 96, 107, 25},  u"&Удалить ><",         4,
     u"Удалить из группы",         u""},
    {CONTROL(UberSection), Kind::TopSection,   {288, 416, 241, 21}, u"",                    5,
     u"Имя Надсекции",             u""},
    {CONTROL(MakeButton),  Kind::Button,       {8, 448, 521, 25},   u"Собрать",             6,
     u"Собрать",                   u""},
    {CONTROL(Up),          Kind::Button,       {272, 64, 107, 25},  u"В&верх /\\",          7,
     u"Вверх",                     u""},
    {CONTROL(Down),        Kind::Button,       {272, 128, 107, 25}, u"В&низ \\/",           8,
     u"Вниз",                      u""},
    {CONTROL(CardButton),  Kind::Button,       {160, 128, 105, 25}, u"< Добавить из ...",   9,
     u"Добавить из файла реестра", u""},
    {CONTROL(SaveList),    Kind::Button,       {160, 224, 105, 25}, u"< Сохранить",        10,
     u"Сохранить пул",             u""},
    {CONTROL(LoadList),    Kind::Button,       {160, 192, 105, 25}, u"< Загрузить",        11,
     u"Загрузить",                 u""},
    {CONTROL(LootBox),     Kind::RegistryName, {160, 160, 105, 21}, u"",                   12,
     u"Файл реестра",              u""},
    {CONTROL(Delete2Btn),  Kind::Button,       {160, 64, 105, 25},  u"< Удалить",          13,
     u"Удалить из пула",           u""},
    {CONTROL(Custom),      Kind::Button,       {160, 96, 105, 25},  u"< Ввести",           14,
     u"Ввести",                    u""},
    {CONTROL(ClearButton), Kind::Button,       {160, 256, 105, 25}, u"< Очистить",         15,
     u"Очистить пул",              u""},
};
// clang-format on
#undef CONTROL

QLabel *makeLabel(QWidget *parent, const QString &text, Kind kind)
{
    auto *label = new QLabel(text, parent);
    label->setFont(sansSerif(12));
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    if (kind == Kind::ShownText) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The identifier, or the name, can be selected and copied, by mouse or keyboard once
        // clicked into.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return label;
}

QListWidget *makeList(QWidget *parent)
{
    auto *list = new DragListBox(parent);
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

QPushButton *makeButton(QWidget *parent, const QString &caption)
{
    auto *button = new PushButton(caption, parent);
    // Enter presses the button that has the focus, as Space does; none is the default.
    button->setAutoDefault(true);
    return button;
}

QComboBox *makeRegistryBox(QWidget *parent, const QString &accessibleName)
{
    auto *box = new ComboBox(parent);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems({QStringLiteral("CardRegistry"), QStringLiteral("InstalledDB"),
                   QStringLiteral("SysRegistry")});
    box->setItemDelegate(new RowDelegate(box));
    makeHighlightReadable(box->view());
    // On Linux Qt reads a combo box by its text and then by its description.
    box->setAccessibleDescription(accessibleName);
    box->lineEdit()->setAccessibleName(accessibleName);
    return box;
}

QWidget *makeControl(QWidget *parent, const ControlRow &row)
{
    const QString caption = QString::fromUtf16(row.caption);
    const QString accessibleName = QString::fromUtf16(row.accessibleName);
    switch (row.kind) {
    case Kind::Label:
    case Kind::ShownText:
        return makeLabel(parent, caption, row.kind);
    case Kind::List:
        return makeList(parent);
    case Kind::Button:
        return makeButton(parent, caption);
    case Kind::TopSection:
        // The top section's identifier is written as Windows-1251: the box takes only what
        // that can hold, so that the file holds what the box shows.
        return new EditBox(DefaultTopSection, Takes::Cp1251, parent);
    case Kind::RegistryName:
        return makeRegistryBox(parent, accessibleName);
    }
    return nullptr;
}

} // namespace

void TMainForm::createControls()
{
    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (const ControlRow &row : Controls) {
        QWidget *control = makeControl(this, row);
        control->setObjectName(QLatin1String(row.name));
        control->setGeometry(row.place);
        if (*row.accessibleName)
            control->setAccessibleName(QString::fromUtf16(row.accessibleName));
        if (*row.accessibleDescription)
            control->setAccessibleDescription(QString::fromUtf16(row.accessibleDescription));
        if (row.tabOrder >= 0)
            tabOrder.emplace_back(row.tabOrder, control);
        row.keep(*this, control);
    }
    std::sort(tabOrder.begin(), tabOrder.end());
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);

    // Each list's rows show the names of its table.
    const auto names = [](QAbstractItemView *view, RowName nameOf) {
        static_cast<RowDelegate *>(view->itemDelegate())->setNames(std::move(nameOf));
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
    AppList->setFocus();
}
