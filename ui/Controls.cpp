#include "ui/Controls.h"

#include "text/Cp1251.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QShortcutEvent>
#include <QToolTip>
#include <QWheelEvent>

bool PushButton::event(QEvent *event)
{
    // The one shortcut a button holds is the access key of its caption. An ambiguous one
    // (two captions with the same key) is left to Qt, which moves the focus between them.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        click();
        return true;
    }
    if (event->type() == QEvent::ToolTip && !m_keysHint.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), m_keysHint, this);
        return true;
    }
    return QPushButton::event(event);
}

// Qt chooses nothing for a click below the rows, and so takes the highlight away.
void ListBox::mousePressEvent(QMouseEvent *event)
{
    m_pressedRow = indexAt(event->position().toPoint());
    m_pressedBelowRows = !m_pressedRow.isValid();
    if (m_pressedBelowRows)
        event->accept();
    else
        QListWidget::mousePressEvent(event);
}

// A row dragged over stays chosen when the pointer goes on below the rows.
void ListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton &&
        (m_pressedBelowRows || !indexAt(event->position().toPoint()).isValid()))
        event->accept();
    else
        QListWidget::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressedBelowRows) {
        m_pressedBelowRows = false;
        event->accept();
    } else if (!indexAt(event->position().toPoint()).isValid() && m_pressedRow.isValid()) {
        // Let go below the rows, the button ends the press on the row it went down on.
        QMouseEvent onRow(event->type(), QPointF(visualRect(m_pressedRow).center()),
                          event->scenePosition(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), event->pointingDevice());
        QListWidget::mouseReleaseEvent(&onRow);
        event->setAccepted(onRow.isAccepted());
    } else {
        QListWidget::mouseReleaseEvent(event);
    }
}

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

OneLine::OneLine(Takes takes, QObject *parent) : QValidator(parent), m_takes(takes) {}

bool OneLine::takes(QChar c) const
{
    return m_takes == Takes::AnyCharacter || inCp1251(c.unicode());
}

QValidator::State OneLine::validate(QString &text, int &) const
{
    for (const QChar c : std::as_const(text))
        if (isLineBreak(c) || !takes(c))
            return Invalid;
    return Acceptable;
}

QString OneLine::acceptable(const QString &text) const
{
    QString line;
    for (const QChar c : text) {
        if (isLineBreak(c)) {
            if (!line.isEmpty())
                break;
        } else if (takes(c)) {
            line += c;
        }
    }
    return line;
}

QString OneLine::pasted(const QString &text) const
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    QString line;
    const auto trimmed = [&] {
        qsizetype from = 0, to = line.size();
        while (from < to && blank(line.at(from)))
            ++from;
        while (to > from && blank(line.at(to - 1)))
            --to;
        return line.mid(from, to - from);
    };
    for (const QChar c : text) {
        if (isLineBreak(c)) {
            if (!trimmed().isEmpty())
                break;
            line.clear();
        } else if (takes(c)) {
            line += c;
        }
    }
    return trimmed();
}

EditBox::EditBox(const QString &text, Takes takes, QWidget *parent)
    : QLineEdit(text, parent), m_oneLine(new OneLine(takes, this))
{
    setValidator(m_oneLine);
}

void EditBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    // A typed character the box does not take is left out; the rest of the key's text goes in.
    QString kept;
    for (const QChar c : event->text())
        if (isLineBreak(c) || m_oneLine->takes(c))
            kept += c;
    if (kept == event->text()) {
        QLineEdit::keyPressEvent(event);
    } else if (kept.isEmpty()) {
        event->accept();
    } else {
        QKeyEvent typed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                        event->nativeVirtualKey(), event->nativeModifiers(), kept,
                        event->isAutoRepeat(), quint16(event->count()));
        QLineEdit::keyPressEvent(&typed);
        event->setAccepted(typed.isAccepted());
    }
}

void EditBox::inputMethodEvent(QInputMethodEvent *event)
{
    const QString kept = m_oneLine->acceptable(event->commitString());
    if (kept == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent composed(event->preeditString(), event->attributes());
    composed.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&composed);
    event->setAccepted(composed.isAccepted());
}

void EditBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's Paste entry would insert the clipboard as it is; this one cleans it first. The
    // entry is known by its caption, which Qt makes of this text and perhaps a tab and keys.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        const QString caption = action->text();
        if (caption.startsWith(paste) &&
            (caption.size() == paste.size() || caption.at(paste.size()) == u'\t')) {
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { pasteFrom(QClipboard::Clipboard); });
        }
    }
    menu->popup(event->globalPos());
}

void EditBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the text selected in any program, where the system has one.
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void EditBox::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QString text = data && data->hasText() ? m_oneLine->pasted(data->text()) : QString();
    if (isReadOnly() || !data || !data->hasText() || text == data->text()) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (text.isEmpty()) {
        // Nothing to drop: the box takes the drop cursor away and changes nothing.
        QDragLeaveEvent leave;
        QLineEdit::dragLeaveEvent(&leave);
        event->ignore();
        return;
    }
    QMimeData cleaned;
    cleaned.setText(text);
    QDropEvent drop(event->position(), event->possibleActions(), &cleaned, event->buttons(),
                    event->modifiers());
    QLineEdit::dropEvent(&drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

void EditBox::pasteFrom(QClipboard::Mode mode)
{
    const QString text = m_oneLine->pasted(QGuiApplication::clipboard()->text(mode));
    if (!text.isEmpty())
        insertAsOneStep(text);
}

namespace {

// QLineEdit begins a new undo step after the cursor moved: this moves it there and back.
void endUndoStep(QLineEdit *edit)
{
    const int start = edit->selectionStart();
    const int length = edit->selectedText().size();
    const bool backwards = length > 0 && edit->cursorPosition() == start;
    if (edit->cursorPosition() > 0) {
        edit->cursorBackward(false);
        edit->cursorForward(false);
    } else if (!edit->text().isEmpty()) {
        edit->cursorForward(false);
        edit->cursorBackward(false);
    }
    if (length > 0)
        edit->setSelection(backwards ? start + length : start, backwards ? -length : length);
}

} // namespace

void EditBox::insertAsOneStep(const QString &text)
{
    // Text that an input method commits replaces the selection, and Undo takes it back as
    // one step: the steps before and after it are ended so that nothing typed joins it.
    endUndoStep(this);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QLineEdit::inputMethodEvent(&commit);
    endUndoStep(this);
}

ComboBox::ComboBox(QWidget *parent) : QComboBox(parent)
{
    setLineEdit(new EditBox(QString(), Takes::AnyCharacter, this));
    // Qt gives an editable box a completer, which fills in the rest of an entry as the user
    // types its beginning and, when the box loses the focus, swaps the text for an entry
    // that differs only in case.
    setCompleter(nullptr);
    // Not Qt::WheelFocus, with which a wheel turned over the box takes the focus.
    setFocusPolicy(Qt::StrongFocus);
}

void ComboBox::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}
