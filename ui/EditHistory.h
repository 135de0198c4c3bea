#pragma once

#include "catalog/Edits.h"
#include "catalog/UnsavedWork.h"

#include <QObject>
#include <QUndoStack>

class QAction;
class QWidget;

// The window's edits of the catalog, to be undone and redone: Qt's undo stack over the
// catalog's edits, its Undo and Redo actions (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y) and what a
// close would lose. In a text field the keys stay the field's own undo and redo.
class EditHistory : public QObject
{
    Q_OBJECT

public:
    // The actions work in window, while it is active.
    EditHistory(Catalog &catalog, QWidget *window);
    // The stack says nothing more as it goes: the window it would tell is going too.
    ~EditHistory() override { m_stack.blockSignals(true); }

    // Applies edit and keeps it as the newest step; nothing for a null edit. What applying
    // throws goes on to the caller, and then the catalog and the steps are as they were.
    void push(Edit edit);

    QUndoStack &stack() { return m_stack; }
    // "Отменить" and "Повторить", each followed by the name of its step, disabled while
    // there is none: for the lists' context menus.
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }

    UnsavedWork &unsaved() { return m_unsaved; }
    const UnsavedWork &unsaved() const { return m_unsaved; }
    // After a load, save or build: the stack's clean state marks the newest step when no
    // work remains unsaved.
    void saved(const Text &typedTopId);

signals:
    // An undo or a redo changed the catalog: the window refills what shows scope.
    void stepped(EditScope scope);

private:
    Catalog &m_catalog;
    QUndoStack m_stack;
    UnsavedWork m_unsaved;
    QAction *m_undo;
    QAction *m_redo;
};
