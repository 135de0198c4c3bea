#include "ui/AccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include <iterator>

namespace {

// The letter rows of the standard Russian layout (ЙЦУКЕН), with the scan code of the first
// key of each row; Ё stands left of the digits.
struct Row
{
    quint32 firstScanCode;
    const char16_t *letters;
};
constexpr Row RussianRows[] = {
    {24, u"йцукенгшщзхъ"},
    {38, u"фывапролджэё"},
    {52, u"ячсмитьбю"},
};

// The letter a caption marks as its access key, lower case, or a null character.
QChar accessLetter(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) != u'&')
            return caption.at(i + 1).toLower();
        ++i;
    }
    return {};
}

} // namespace

AccessKeys::AccessKeys(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

QChar AccessKeys::russianLetterOn(quint32 scanCode)
{
    for (const Row &row : RussianRows) {
        const std::u16string_view letters(row.letters);
        if (scanCode >= row.firstScanCode && scanCode - row.firstScanCode < letters.size())
            return QChar(letters[scanCode - row.firstScanCode]);
    }
    return {};
}

bool AccessKeys::eventFilter(QObject *watched, QEvent *event)
{
    // A key that Qt matched with a caption never comes here as a key press: with the Russian
    // layout active, Alt+Д has already pressed its button, unless this took the key over
    // first (below).
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    QAbstractButton *button = buttonFor(*key);
    if (!button)
        return false;
    // A held key presses its button once: the keyboard's repeats are no new presses. A
    // repeat taken over from Qt's shortcuts comes back as a key press, and ends here.
    if (key->isAutoRepeat()) {
        key->accept();
        return true;
    }
    if (type == QEvent::ShortcutOverride)
        return false;
    button->click();
    return true;
}

QAbstractButton *AccessKeys::buttonFor(const QKeyEvent &key) const
{
    // The letter the Russian layout puts on the key, whichever layout is active, or the
    // letter the active layout gives.
    QChar letter = russianLetterOn(key.nativeScanCode());
    if (letter.isNull() && key.key() >= 0 && key.key() <= 0xffff)
        letter = QChar(key.key()).toLower();
    if (letter.isNull())
        return nullptr;
    const QList<QAbstractButton *> buttons = m_window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        if (accessLetter(button->text()) == letter && button->isEnabled() && button->isVisible())
            return button;
    return nullptr;
}
