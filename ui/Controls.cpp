#include "ui/Controls.h"

#include <QShortcutEvent>
#include <QWheelEvent>

bool PushButton::event(QEvent *event)
{
    // The one shortcut a button holds is the access key of its caption. An ambiguous one
    // (two captions with the same key) is left to Qt, which moves the focus between them.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        click();
        return true;
    }
    return QPushButton::event(event);
}

namespace {

qsizetype firstLineBreak(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\r' || text.at(i) == u'\n')
            return i;
    return -1;
}

} // namespace

QValidator::State OneLine::validate(QString &text, int &cursor) const
{
    // The box never holds a line break, so one here came with what was just put in, which
    // ends at the cursor: its part from the first break to the cursor goes, and the text
    // after the cursor, the box's own, stays.
    for (qsizetype lineBreak = firstLineBreak(text); lineBreak >= 0;
         lineBreak = firstLineBreak(text)) {
        if (cursor > lineBreak) {
            text.remove(lineBreak, cursor - lineBreak);
            cursor = int(lineBreak);
        } else {
            text.truncate(lineBreak);
        }
    }
    return Acceptable;
}

EditBox::EditBox(const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    setValidator(new OneLine(this));
}

ComboBox::ComboBox(QWidget *parent) : QComboBox(parent)
{
    setLineEdit(new EditBox(QString(), this));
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
