#include "ui/EditHistory.h"

#include "ui/ShownText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QUndoCommand>
#include <QWidget>

namespace {

// One catalog edit on Qt's undo stack. Pushed after it was first applied, so that what
// applying throws never reaches the stack.
class EditCommand : public QUndoCommand
{
public:
    EditCommand(Edit edit, Catalog &catalog, EditHistory &history)
        : m_edit(std::move(edit)), m_catalog(catalog), m_history(history)
    {
        // The step is named in full, the actions read "Отменить добавление …".
        QString name = shownText(m_edit->name());
        QString inAction = name;
        if (!inAction.isEmpty())
            inAction[0] = inAction[0].toLower();
        setText(name + QLatin1Char('\n') + inAction);
    }

    void redo() override
    {
        if (m_applied) {
            m_applied = false;
            return;
        }
        m_edit->apply(m_catalog);
        emit m_history.stepped(m_edit->scope());
    }
    void undo() override
    {
        m_edit->undo(m_catalog);
        emit m_history.stepped(m_edit->scope());
    }

private:
    Edit m_edit;
    Catalog &m_catalog;
    EditHistory &m_history;
    bool m_applied = true;
};

const QList<QKeySequence> UndoKeys = {QKeySequence(Qt::CTRL | Qt::Key_Z)};
const QList<QKeySequence> RedoKeys = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                      QKeySequence(Qt::CTRL | Qt::Key_Y)};

bool isOneOf(const QKeyEvent *event, const QList<QKeySequence> &keys)
{
    const QKeySequence pressed(event->keyCombination());
    return keys.contains(pressed);
}

// The one-line field that has the focus in window or in a dialog of it (the type-in
// dialog): an edit box, or the field of an editable drop-down, which gives its focus to the
// drop-down.
QLineEdit *focusedField(const QObject *window)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus->window() != window && focus->window()->parent() != window))
        return nullptr;
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->lineEdit();
    return qobject_cast<QLineEdit *>(focus);
}

// In a text field the undo keys are the field's. Qt's line edit claims the platform's undo
// and redo keys before any shortcut sees them; the others of the window's keys (Ctrl+Y or
// Ctrl+Shift+Z, whichever the platform does not use) this claims for it, and answers with
// the field's own undo or redo.
class FieldKeys : public QObject
{
public:
    FieldKeys(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool undo = isOneOf(key, UndoKeys), redo = isOneOf(key, RedoKeys);
        if ((!undo && !redo) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo))
            return false;
        QLineEdit *field = focusedField(m_window);
        if (!field)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return false;
        }
        if (undo)
            field->undo();
        else
            field->redo();
        return true;
    }

private:
    QWidget *m_window;
};

} // namespace

EditHistory::EditHistory(Catalog &catalog, QWidget *window)
    : QObject(window), m_catalog(catalog),
      m_undo(m_stack.createUndoAction(window, QStringLiteral("Отменить"))),
      m_redo(m_stack.createRedoAction(window, QStringLiteral("Повторить")))
{
    m_undo->setShortcuts(UndoKeys);
    m_redo->setShortcuts(RedoKeys);
    for (QAction *action : {m_undo, m_redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }
    // A key goes to the focused control, not through the window: the filter sees it first.
    qApp->installEventFilter(new FieldKeys(window));
}

void EditHistory::push(Edit edit)
{
    if (!edit)
        return;
    edit->apply(m_catalog);
    m_stack.push(new EditCommand(std::move(edit), m_catalog, *this));
}

void EditHistory::saved(const Text &typedTopId)
{
    if (!m_unsaved.any(m_catalog, typedTopId))
        m_stack.setClean();
}
