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
    // layout active, Alt+Д has already pressed its button.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    const QChar letter = russianLetterOn(key->nativeScanCode());
    if (letter.isNull())
        return false;
    const QList<QAbstractButton *> buttons = m_window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (accessLetter(button->text()) == letter && button->isEnabled() && button->isVisible()) {
            button->click();
            return true;
        }
    }
    return false;
}
