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
    if (type == QEvent::WindowDeactivate && watched == m_window)
        m_held = 0;
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride &&
         type != QEvent::KeyRelease) ||
        !watched->isWidgetType())
        return false;
    // A key event is looked at once, where it arrives: at the control with the focus.
    QWidget *focus = QApplication::focusWidget();
    if (watched != (focus ? focus : m_window) ||
        static_cast<QWidget *>(watched)->window() != m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const int identity = key->nativeScanCode() ? int(key->nativeScanCode()) : -key->key();
    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat() && (identity == m_held || key->key() == Qt::Key_Alt)) {
            m_held = 0;
            m_released = {identity, key->timestamp()};
        }
        return false;
    }
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    QAbstractButton *button = buttonFor(*key);
    if (!button)
        return false;
    // A held key presses its button once: the keyboard's repeats are no new presses. Qt
    // marks most of them; a press of the key that is down already is one too, and so is a
    // press at the very moment of the key's release, which is how X11 sends a repeat that
    // Qt did not recognise (no hand lets go and presses again within a millisecond). A
    // repeat taken over from Qt's shortcuts comes back as a key press, and ends here.
    const std::pair<int, quint64> press{identity, key->timestamp()};
    // The key press of a press that Qt's shortcuts left alone comes after its override.
    const bool overridden = type == QEvent::KeyPress && !key->isAutoRepeat() && press == m_passed;
    const bool repeat = !overridden && (key->isAutoRepeat() || identity == m_held ||
                                        (press.second != 0 && press == m_released));
    m_held = identity;
    if (repeat) {
        key->accept();
        return true;
    }
    if (type == QEvent::ShortcutOverride) {
        m_passed = press;
        return false;
    }
    m_passed = {0, 0};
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
