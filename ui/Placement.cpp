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
    // for none. The handle is given the client area's place, the frame's moved by the
    // margins: asked for the frame's place (QWindow::setFramePosition, Qt 6.4's xcb
    // platform, openbox), the window stayed where it was, however often it was asked.
    if (frameOnlyInHandle(window)) {
        QWindow *handle = window->windowHandle();
        const QMargins margins = handle->frameMargins();
        handle->setPosition(at + QPoint(margins.left(), margins.top()));
    } else {
        window->move(at);
    }
}

namespace {

// How long after the window is shown a window manager's late answers are still mended: long
// enough for a machine whose cores are all busy, as each one is mended when it comes.
constexpr qint64 WatchMs = 60000;
// How often a move or resize that leaves the frame astray places it again at most: a manager
// that keeps the window elsewhere on purpose wins in the end.
constexpr int PlacesAtMost = 20;
// How often the window is looked at, and the first wait before a look places it again: a
// look finds a frame astray also while the manager has yet to answer the last request, so
// each such placing doubles the wait before the next.
constexpr int LookMs = 50;
constexpr qint64 FirstLookAgainMs = 200;

} // namespace

PlaceWhenFramed::PlaceWhenFramed(QWidget *window, std::function<void()> place)
    : QObject(window), m_window(window), m_place(std::move(place))
{
    window->installEventFilter(this);
}

bool PlaceWhenFramed::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (m_sinceShown.isValid())
            return false;
        m_sinceShown.start();
        m_watching = true;
        m_placesLeft = PlacesAtMost;
        m_lookAgainMs = FirstLookAgainMs;
        m_lookAgain.start(LookMs, this);
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        stopWatching();
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        // The manager's answer to a request, this program's or another's.
        if (m_placed && astray() && m_placesLeft > 0) {
            --m_placesLeft;
            place();
        }
        break;
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
    case QEvent::Paint:
        break;
    default:
        return false;
    }
    if (!m_placed && framed())
        place();
    return false;
}

void PlaceWhenFramed::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_lookAgain.timerId())
        return QObject::timerEvent(event);
    if (m_sinceShown.elapsed() > WatchMs) {
        stopWatching();
        return;
    }
    if (!m_placed) {
        if (framed())
            place();
    } else if (m_sincePlaced.elapsed() >= m_lookAgainMs && astray()) {
        // Other extents, told with no move, or an answer Qt took for no change.
        m_lookAgainMs *= 2;
        place();
    }
}

bool PlaceWhenFramed::framed() const
{
    const QWindow *handle = m_window->windowHandle();
    return m_watching && handle && m_window->isVisible() && !handle->frameMargins().isNull();
}

bool PlaceWhenFramed::astray() const
{
    const QScreen *screen = m_window->screen();
    if (!framed() || !screen)
        return false;
    // Inside the area, also where the window had to be made smaller to get there.
    return !screen->availableGeometry().contains(frameOf(m_window));
}

void PlaceWhenFramed::place()
{
    m_placed = true;
    m_sincePlaced.start();
    m_place();
}

void PlaceWhenFramed::stopWatching()
{
    m_watching = false;
    m_lookAgain.stop();
}
