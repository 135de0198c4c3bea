#include "ui/WindowKeys.h"

#include "catalog/Catalog.h"
#include "ui/Controls.h"
#include "ui/WindowControls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <utility>

namespace {

// The keys shown in a menu's entry and a tooltip, as the platform names them; the main
// Enter key by the name on most keyboards, not Qt's "Return".
QString named(const QKeySequence &key)
{
    if (key == QKeySequence(Qt::Key_Return))
        return QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
    return key.toString(QKeySequence::NativeText);
}

// The keys, as combinations: a key sequence is the platform's to name, once the application
// runs.
constexpr QKeyCombination Enter(Qt::Key_Return);
constexpr QKeyCombination Delete(Qt::Key_Delete);
constexpr QKeyCombination AltUp(Qt::AltModifier, Qt::Key_Up);
constexpr QKeyCombination AltDown(Qt::AltModifier, Qt::Key_Down);
constexpr QKeyCombination Insert(Qt::Key_Insert);
constexpr QKeyCombination Save(Qt::ControlModifier, Qt::Key_S);
constexpr QKeyCombination Build(Qt::ControlModifier, Qt::Key_B);
constexpr QKeyCombination Reload(Qt::Key_F5);

} // namespace

WindowKeys::WindowKeys(QWidget &window, const WindowControls &controls, const Catalog &catalog)
    : QObject(&window), m_window(window), m_controls(controls), m_catalog(catalog)
{
    // In the pool: Enter adds the chosen application to the chosen group, Delete deletes it.
    // In a text field neither key is ours: there they type and delete characters.
    for (const QKeyCombination enter : {Enter, QKeyCombination(Qt::Key_Enter)})
        bind(controls.AppList, enter, controls.Add);
    // Enter in the registry box imports from the name typed; in its open drop-down, Enter
    // only chooses the name. The field says when Enter was pressed in it.
    connect(controls.LootBox->lineEdit(), &QLineEdit::returnPressed, controls.CardButton, [this] {
        if (m_controls.CardButton->isEnabled())
            m_controls.CardButton->click();
    });
    bind(controls.AppList, Delete, controls.Delete2Btn);
    bind(controls.Apps, Delete, controls.Remove);
    bind(controls.Apps, AltUp, controls.Up);
    bind(controls.Apps, AltDown, controls.Down);
    for (QListWidget *list : {controls.AppList, controls.CatList, controls.Apps})
        bind(list, Insert, controls.Custom);
    bind(&window, Save, controls.SaveList);
    bind(&window, Build, controls.MakeButton);
    bind(&window, Reload, controls.LoadList);

    // A double-click on a pool row adds it, once: its first click chose the row.
    connect(controls.AppList, &QListWidget::itemDoubleClicked, controls.Add,
            &QAbstractButton::click);

    for (QListWidget *list : {controls.AppList, controls.CatList, controls.Apps}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            QMenu *menu = menuFor(list);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(list->viewport()->mapToGlobal(at));
        });
    }

    // Every event of the application passes here once: the keys of the lists and the
    // registry box, and the window's being blocked by a box.
    qApp->installEventFilter(this);

    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (auto *withHint = qobject_cast<PushButton *>(button))
            withHint->setKeysHint(keysOf(button, controls));
}

void WindowKeys::bind(QWidget *where, const QKeySequence &key, QAbstractButton *button)
{
    auto *shortcut = new QShortcut(key, where);
    m_shortcuts.append(shortcut);
    shortcut->setContext(where == &m_window ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    // The keyboard's repeats of a held key are no new presses.
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

bool WindowKeys::isOurs(const QKeyEvent &key) const
{
    const QKeyCombination combination = key.keyCombination();
    for (const QShortcut *shortcut : m_shortcuts)
        if (shortcut->key()[0] == combination && shortcut->isEnabled() &&
            (shortcut->context() == Qt::WindowShortcut ||
             shortcut->parent() == QApplication::focusWidget()))
            return true;
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    const QWidget *focus = QApplication::focusWidget();
    return enter && (focus == m_controls.LootBox || focus == m_controls.LootBox->lineEdit());
}

bool WindowKeys::heldKey(QObject *watched, QEvent *event)
{
    // A key event is looked at once, where it arrives: at the control with the focus.
    const QEvent::Type type = event->type();
    // A repeat of the keyboard comes with nothing between it and the key let go.
    if (type == QEvent::MouseButtonPress || type == QEvent::FocusIn)
        m_released = {0, 0};
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress &&
         type != QEvent::KeyRelease) ||
        watched != QApplication::focusWidget() ||
        static_cast<QWidget *>(watched)->window() != &m_window)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const std::pair<int, quint64> press{int(key->keyCombination().toCombined()), key->timestamp()};
    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat()) {
            if (press.first == m_held)
                m_held = 0;
            m_released = press;
        }
        return false;
    }
    // The key press of a repeat taken away from the shortcuts goes no further either.
    if (type == QEvent::KeyPress)
        return std::exchange(m_swallow, 0) == press.first && press.first != 0;
    if (!isOurs(*key)) {
        m_released = {0, 0};
        return false;
    }
    // As with the access keys: a key that is down already, or pressed again at the very
    // moment it was let go (an X11 repeat that Qt did not mark), is the keyboard repeating.
    const bool repeat =
        key->isAutoRepeat() || press.first == m_held || (press.second != 0 && press == m_released);
    m_held = press.first;
    if (!repeat)
        return false;
    m_swallow = press.first;
    event->accept();
    return true;
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->isWidgetType() && heldKey(watched, event))
        return true;
    const QComboBox *box = m_controls.LootBox;
    const auto isEnter = [event] {
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    };
    // Enter in the open drop-down chooses a name and closes it; Qt then hands the same
    // key on to the field, where it must not import.
    if (watched == box->view() && event->type() == QEvent::ShortcutOverride && isEnter() &&
        box->view()->isVisible()) {
        m_enterChoseName = true;
        // The key comes on at once, in this same delivery, or not at all.
        QTimer::singleShot(0, this, [this] { m_enterChoseName = false; });
    }
    // A held Enter imports once: the keyboard's repeats are no new presses.
    if ((watched == box || watched == box->lineEdit()) && event->type() == QEvent::KeyPress &&
        isEnter()) {
        const bool chose = std::exchange(m_enterChoseName, false);
        if (chose || static_cast<QKeyEvent *>(event)->isAutoRepeat())
            return true;
    }
    // While a box or dialog of the window is open, its keys are the box's: Enter there
    // answers the box, and must not press the button that opened it again behind it.
    // A key let go there is no longer down here.
    if (watched == &m_window &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked ||
         event->type() == QEvent::WindowDeactivate)) {
        m_held = 0;
        for (QShortcut *shortcut : m_shortcuts)
            shortcut->setEnabled(event->type() != QEvent::WindowBlocked);
    }
    return false;
}

void WindowKeys::setUndoActions(QAction *undo, QAction *redo)
{
    m_undo = undo;
    m_redo = redo;
}

void WindowKeys::addCommand(QMenu *menu, QAbstractButton *button, const QString &keys, bool enabled)
{
    QString caption = button->accessibleName();
    if (!keys.isEmpty())
        caption += u'\t' + keys;
    QAction *action = menu->addAction(caption, button, &QAbstractButton::click);
    action->setEnabled(enabled && button->isEnabled());
}

QMenu *WindowKeys::menuFor(QListWidget *list)
{
    auto *menu = new QMenu(list);
    if (m_undo && m_redo) {
        menu->addAction(m_undo);
        menu->addAction(m_redo);
        menu->addSeparator();
    }
    const Catalog &c = m_catalog;
    const GrpItem *group = c.selectedGroup();
    const bool entry = c.selectedEntry() && c.SelGrpApp < m_controls.Apps->count() &&
                       m_controls.Apps->item(c.SelGrpApp)->isSelected();
    if (list == m_controls.AppList) {
        addCommand(menu, m_controls.Add, named(Enter), c.selectedApp() && group);
        addCommand(menu, m_controls.Delete2Btn, named(Delete), c.selectedApp());
        addCommand(menu, m_controls.Custom, named(Insert), true);
        menu->addSeparator();
        addCommand(menu, m_controls.SaveList, named(Save), true);
        addCommand(menu, m_controls.LoadList, named(Reload), true);
        addCommand(menu, m_controls.ClearButton, QString(), c.PoolCount > 0);
    } else if (list == m_controls.CatList) {
        addCommand(menu, m_controls.Add, QString(), c.selectedApp() && group);
        addCommand(menu, m_controls.MakeButton, named(Build), true);
    } else {
        addCommand(menu, m_controls.Remove, named(Delete), entry);
        addCommand(menu, m_controls.Up, named(AltUp), entry && c.SelGrpApp > 0);
        addCommand(menu, m_controls.Down, named(AltDown),
                   entry && group && c.SelGrpApp + 1 < group->AppCount);
        menu->addSeparator();
        addCommand(menu, m_controls.MakeButton, named(Build), true);
    }
    return menu;
}

QString keysOf(const QAbstractButton *button, const WindowControls &controls)
{
    const std::pair<const QAbstractButton *, QString> hints[] = {
        {controls.Add, QStringLiteral("Alt+Д; в пуле — %1 или двойной щелчок").arg(named(Enter))},
        {controls.Remove, QStringLiteral("Alt+У; в списке группы — %1").arg(named(Delete))},
        {controls.Up, QStringLiteral("Alt+В; в списке группы — %1").arg(named(AltUp))},
        {controls.Down, QStringLiteral("Alt+Н; в списке группы — %1").arg(named(AltDown))},
        {controls.Delete2Btn, QStringLiteral("В пуле — %1").arg(named(Delete))},
        {controls.Custom, named(Insert)},
        {controls.CardButton, QStringLiteral("%1 в поле имени файла").arg(named(Enter))},
        {controls.SaveList, named(Save)},
        {controls.LoadList, named(Reload)},
        {controls.MakeButton, named(Build)},
    };
    for (const auto &[which, keys] : hints)
        if (which == button)
            return button->accessibleName() + QStringLiteral(" (") + keys + u')';
    return {};
}
