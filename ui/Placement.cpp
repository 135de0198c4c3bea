#include "ui/Placement.h"

#include <QEvent>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

QPoint placeInside(const QRect &frame, const QRect &area)
{
    // The left and top edges win over the right and bottom ones: the caption, with the
    // window's system menu, stays within reach.
    const auto along = [](int at, int length, int areaStart, int areaLength) {
        return std::max(areaStart, std::min(at, areaStart + areaLength - length));
    };
    return {along(frame.x(), frame.width(), area.x(), area.width()),
            along(frame.y(), frame.height(), area.y(), area.height())};
}

namespace {

// Whether the platform knows the window's frame and the widget does not yet: for a moment
// after the window manager has framed it, the widget's frameGeometry() reads the window's
// own rectangle, or an empty one.
bool frameOnlyInHandle(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    if (!handle || !window->isVisible() || handle->frameMargins().isNull())
        return false;
    const QRect frame = window->frameGeometry();
    return !frame.isValid() || frame == window->geometry();
}

} // namespace

QRect frameOf(const QWidget *window)
{
    return frameOnlyInHandle(window) ? window->windowHandle()->frameGeometry()
                                     : window->frameGeometry();
}

void moveFrame(QWidget *window, const QPoint &at)
{
    // Through the handle while the widget does not know the frame: it could take the move
    // for none.
    if (frameOnlyInHandle(window))
        window->windowHandle()->setFramePosition(at);
    else
        window->move(at);
}

PlaceWhenFramed::PlaceWhenFramed(QWidget *window, std::function<void()> place)
    : QObject(window), m_window(window), m_place(std::move(place))
{
    window->installEventFilter(this);
}

bool PlaceWhenFramed::eventFilter(QObject *watched, QEvent *event)
{
    if (m_placed || watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // A window manager answers within moments; one that has not after ten seconds
        // frames no window of this program.
        m_looksLeft = 200;
        m_lookAgain.start(50, this);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
    case QEvent::Paint:
        break;
    default:
        return false;
    }
    placeIfFramed();
    return false;
}

void PlaceWhenFramed::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_lookAgain.timerId())
        return QObject::timerEvent(event);
    if (--m_looksLeft <= 0) {
        m_lookAgain.stop();
        return;
    }
    if (!m_placed) {
        placeIfFramed();
        return;
    }
    // A busy window manager may answer an earlier request after the window was placed, and
    // put the title bar back above the screen: while the looks last, it is placed again.
    const QScreen *screen = m_window->screen();
    if (screen && frameOf(m_window).top() < screen->availableGeometry().top())
        m_place();
}

bool PlaceWhenFramed::placeIfFramed()
{
    if (m_placed)
        return true;
    const QWindow *handle = m_window->windowHandle();
    if (!handle || !m_window->isVisible() || handle->frameMargins().isNull())
        return false;
    m_placed = true;
    m_place();
    return true;
}
