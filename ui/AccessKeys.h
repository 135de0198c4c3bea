#pragma once

#include <QObject>

#include <utility>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// Lets the access keys of a window's buttons work whichever keyboard layout is active. Most
// Russian users keep a Latin layout beside the Russian one, and with it Alt and the key that
// carries Д sends Alt+L, which Qt matches with no caption. This presses the button whose
// access letter the Russian layout puts on the key pressed with Alt; no other key gains a
// meaning. A held key presses its button once, in either layout; each separate press counts.
class AccessKeys : public QObject
{
    Q_OBJECT

public:
    // Watches the keys that reach the controls of window for as long as it lives.
    explicit AccessKeys(QWidget *window);

    // The letter of the standard Russian layout on a key, given by the scan code that X11 and
    // Wayland report (the evdev code + 8); a null character for any other key.
    static QChar russianLetterOn(quint32 scanCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The enabled, visible button of the window whose access key the key is.
    QAbstractButton *buttonFor(const QKeyEvent &key) const;

    QWidget *m_window;
    // The access key that is down: its scan code, or its negated key code where no scan code
    // is known; 0 for none.
    int m_held = 0;
    // The access key last let go, and when.
    std::pair<int, quint64> m_released{0, 0};
    // The access key press last left to Qt's shortcuts, and when.
    std::pair<int, quint64> m_passed{0, 0};
};
