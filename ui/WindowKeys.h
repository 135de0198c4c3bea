#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <utility>

class QAbstractButton;
class QAction;
class QKeyEvent;
class QKeySequence;
class QListWidget;
class QMenu;
class QPoint;
class QShortcut;
class QWidget;
struct WindowControls;
struct Catalog;

// The keys, double-clicks and context menus that users of list editors expect, beside the
// window's buttons. Each presses a button, so that what it does is the button's own work with
// its checks, its error box and its refresh. A key held down acts once, as an access key does.
class WindowKeys : public QObject
{
    Q_OBJECT

public:
    // The keys of window, whose controls are controls.
    WindowKeys(QWidget &window, const WindowControls &controls, const Catalog &catalog);

    // Undo and Redo for the lists' context menus; without them the menus offer the commands
    // alone.
    void setUndoActions(QAction *undo, QAction *redo);

    // The context menu of a list as it stands, for a point of its viewport; the caller owns it.
    QMenu *menuFor(QListWidget *list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // key presses button while the focus is in where, or anywhere in the window when where is
    // the window.
    void bind(QWidget *where, const QKeySequence &key, QAbstractButton *button);
    // Whether a key is one of this window's here, where the focus is.
    bool isOurs(const QKeyEvent &key) const;
    // Takes the keyboard's repeats of a held key of ours away from the shortcuts.
    bool heldKey(QObject *watched, QEvent *event);
    void addCommand(QMenu *menu, QAbstractButton *button, const QString &keys, bool enabled);

    QWidget &m_window;
    const WindowControls &m_controls;
    const Catalog &m_catalog;
    QList<QShortcut *> m_shortcuts;
    // The Enter now on its way chose a name in the registry box's drop-down.
    bool m_enterChoseName = false;
    // The key of ours that is down, and the one last let go with when; the key press that a
    // repeat taken from the shortcuts still sends.
    int m_held = 0;
    std::pair<int, quint64> m_released{0, 0};
    int m_swallow = 0;
    QPointer<QAction> m_undo;
    QPointer<QAction> m_redo;
};

// What each button's tooltip says of its keys.
QString keysOf(const QAbstractButton *button, const WindowControls &controls);
