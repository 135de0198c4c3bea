#pragma once

#include "TestSupport.h"
#include "catalog/Catalog.h"
#include "files/LineList.h"
#include "ui/MainUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

// What a message box showed before the user closed it.
struct SeenBox
{
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons; // the standard buttons it offered
    qsizetype buttonCount;                // all its buttons, standard or not
    QStringList buttonTexts;              // the captions of all its buttons
};

// Closes every message box as soon as it is shown, the way a user would (by default with
// Enter; any key or Qt::LeftButton for a click on its OK button, or a click on the button
// named by answer), and remembers each one.
// While one closer lives, a closer made after it stands by: each box is closed, and
// remembered, once.
class BoxCloser : public QObject
{
public:
    explicit BoxCloser(int key = Qt::Key_Return)
    {
        living().append(this);
        connect(&m_timer, &QTimer::timeout, this, [this, key] {
            if (living().constFirst() != this)
                return;
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_closing)
                return;
            m_closing = box;
            QStringList buttonTexts;
            for (const QAbstractButton *button : box->buttons())
                buttonTexts.append(button->text());
            boxes.append({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                          box->buttons().size(), buttonTexts});
            QAbstractButton *answerButton = nullptr;
            for (QAbstractButton *button : box->buttons())
                if (!answer.isEmpty() && button->text() == answer)
                    answerButton = button;
            if (answerButton)
                QTest::mouseClick(answerButton, Qt::LeftButton);
            else if (key == Qt::LeftButton)
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key(key));
        });
        m_timer.start(10);
    }
    ~BoxCloser() override { living().removeOne(this); }
    BoxCloser(const BoxCloser &) = delete;
    BoxCloser &operator=(const BoxCloser &) = delete;

    QList<SeenBox> boxes;
    // The caption of the button to click where a box has one (the answer to a question);
    // other boxes are closed by the key.
    QString answer;

private:
    static QList<BoxCloser *> &living()
    {
        static QList<BoxCloser *> closers;
        return closers;
    }

    QTimer m_timer;
    QPointer<QMessageBox> m_closing;
};

// The texts of boxes, one a line, for a failure message.
inline QString boxesInWords(const QList<SeenBox> &boxes)
{
    QStringList texts;
    for (const SeenBox &box : boxes)
        texts << QStringLiteral("\"%1\" (%2)").arg(box.text, box.caption);
    return texts.join(QLatin1Char('\n'));
}

// --- The window -----------------------------------------------------------------------------

// The window as the program starts it, on the catalog files of the working directory. Its
// box closer is made first: a box shown while the window is built is closed and remembered
// at once, instead of waiting for a user until the test runs out of time.
struct Window
{
    explicit Window(int closeKey = Qt::Key_Return) : closer(closeKey) {}

    BoxCloser closer;
    std::unique_ptr<Catalog> catalog = std::make_unique<Catalog>();
    LineList workList;
    std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>(*catalog, workList);
    // The boxes shown while the window was built.
    const QList<SeenBox> startBoxes = closer.boxes;
    // Why start() failed; empty while it has not.
    QString problem;

    TMainForm *operator->() const { return form.get(); }

    // Shows the window on a start without any box. False, with the problem, when a box was
    // shown while it was built or shown, or the window never became active.
    bool start()
    {
        if (!startBoxes.isEmpty()) {
            problem = QStringLiteral("the window showed a box while starting:\n") +
                      boxesInWords(startBoxes);
            return false;
        }
        form->show();
        const bool active = QTest::qWaitForWindowActive(form.get());
        if (!closer.boxes.isEmpty()) {
            problem = QStringLiteral("the window showed a box as it was shown:\n") +
                      boxesInWords(closer.boxes);
            return false;
        }
        if (!active) {
            problem = QStringLiteral("the window never became active");
            return false;
        }
        return true;
    }
};

// Shows a window and waits until it is active; false if it never becomes active.
inline bool showActive(QWidget *window)
{
    window->show();
    return QTest::qWaitForWindowActive(window);
}

// The texts of a list's rows, top to bottom.
inline QStringList rowsOf(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows.append(list->item(i)->text());
    return rows;
}

// The rows the list shows highlighted.
inline QList<int> highlighted(const QListWidget *list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.append(i);
    return rows;
}

// What the two labels show: Tag and Name.
inline QStringList shown(const TMainForm &form)
{
    return {form.Tag->text(), form.Name->text()};
}

// --- Input as the user gives it -------------------------------------------------------------

// A left click in the middle of a list's row, with the given keys held. The user scrolls the
// row into sight first.
inline void clickRow(QListWidget *list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(row)).center());
}

// A left click on a button.
inline void press(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Keys go to the window, which hands them to the focused control or to a button's access key.
// A finger presses a key again a while after it let it go: a press at the very millisecond of
// the release is what the window takes for the keyboard's repeat (X11 sends those unmarked), so
// each click waits until the clock has moved on from the last one.
inline void key(TMainForm &form, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    static QElapsedTimer clock;
    static qint64 lastClick = 0;
    if (!clock.isValid())
        clock.start();
    while (lastClick != 0 && clock.nsecsElapsed() - lastClick < 1'100'000)
        QThread::yieldCurrentThread();
    QTest::keyClick(form.windowHandle(), k, modifiers);
    lastClick = clock.nsecsElapsed();
}

// One typed character, Cyrillic included, sent to the window like a key.
inline void typeKey(TMainForm &form, QChar c, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::sendKeyEvent(QTest::Click, form.windowHandle(), Qt::Key(c.toUpper().unicode()),
                        QString(c), modifiers);
}

// A key pressed and let go as X11 reports it with the active layout: the key and text that
// layout gives, and the scan code of the key itself (the evdev code + 8), the same in every
// layout. It goes in where the platform's events go in, at the window.
inline void nativeKeyClick(TMainForm &form, Qt::Key k, const QString &text, quint32 scanCode,
                           Qt::KeyboardModifiers modifiers)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, k, modifiers, scanCode, 0, 0, text);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(form.windowHandle(), &event);
    }
}

// A key held down, as X11 reports it: Alt goes down, then the key, then the keyboard's
// repeats of it (each a release and a press at the same moment), then both come up. Qt
// marks the repeats as such when it sees the pair together; marked false, they come as Qt
// sends them when it does not. Each press is offered to Qt's shortcuts first, as the
// platform does, and goes on to the window as a key, with the key's scan code, when no
// shortcut takes it.
inline void holdKey(TMainForm &form, Qt::Key k, const QString &text, quint32 scanCode,
                    Qt::KeyboardModifiers modifiers, int repeats, bool marked = true)
{
    QWindow *window = form.windowHandle();
    ulong time = 1000;
    const auto send = [window, &time](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods,
                                      quint32 scan, const QString &typed, bool repeat) {
        if (type == QEvent::KeyPress &&
            qt_sendShortcutOverrideEvent(window, time, key, mods, typed, repeat))
            return;
        QKeyEvent event(type, key, mods, scan, 0, 0, typed, repeat);
        event.setTimestamp(time);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(window, &event);
    };
    constexpr quint32 AltScanCode = 64;
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, AltScanCode, QString(), false);
    time += 10;
    send(QEvent::KeyPress, k, modifiers, scanCode, text, false);
    for (int i = 0; i < repeats; ++i) {
        time += 500;
        send(QEvent::KeyRelease, k, modifiers, scanCode, text, marked);
        send(QEvent::KeyPress, k, modifiers, scanCode, text, marked);
    }
    time += 500;
    send(QEvent::KeyRelease, k, modifiers, scanCode, text, false);
    time += 10;
    send(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, AltScanCode, QString(), false);
}

// Types text, Cyrillic included, into the control that has the focus. A character outside
// the Basic Multilingual Plane (an emoji) comes as one key with both its UTF-16 halves, as
// a keyboard or an input method sends it.
inline void type(TMainForm &form, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            QTest::sendKeyEvent(QTest::Click, form.windowHandle(), Qt::Key_unknown, text.mid(i, 2),
                                Qt::NoModifier);
            ++i;
        } else {
            typeKey(form, text.at(i));
        }
    }
}

// Clicks into a one-line field and replaces its text by typing.
inline void retype(TMainForm &form, QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    key(form, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        key(form, Qt::Key_Backspace);
    else
        type(form, text);
}

// One notch of the mouse wheel (down for a positive count) with the pointer resting on a
// point of a widget. It goes in where the platform's events go in, at the window, which hands
// it to the control under the pointer and lets focus follow the controls' policies.
inline void wheel(QWidget *widget, QPoint at, int notches)
{
    QWidget *window = widget->window();
    QWheelEvent event(widget->mapTo(window, QPointF(at)), widget->mapToGlobal(QPointF(at)),
                      QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As QtTest does for keys: sendEvent() would take away the mark of a user's event.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(window->windowHandle(), &event);
}

// A left click below the last row of a list, in its empty part, once the user has scrolled to
// the end. False, and no click, when the rows fill the list to its bottom.
inline bool clickBelowRows(QListWidget *list)
{
    QPoint spot = list->viewport()->rect().center();
    if (list->count() > 0) {
        QListWidgetItem *last = list->item(list->count() - 1);
        list->scrollToItem(last);
        const QRect rect = list->visualItemRect(last);
        if (rect.bottom() + 4 >= list->viewport()->height())
            return false;
        spot = {rect.left() + 10, rect.bottom() + 4};
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, spot);
    return true;
}
