#include "ui/Placement.h"

#include <QEvent>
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

QRect frameOf(const QWidget *window)
{
    // The window's handle knows the frame as soon as the platform does; the widget's own
    // frameGeometry() takes it over later, and for a moment reads an empty rectangle.
    if (const QWindow *handle = window->windowHandle(); handle && window->isVisible())
        return handle->frameGeometry();
    return window->frameGeometry();
}

void moveFrame(QWidget *window, const QPoint &at)
{
    // By its handle too: the widget, not yet knowing the frame, could take the move for
    // none.
    if (QWindow *handle = window->windowHandle(); handle && window->isVisible())
        handle->setFramePosition(at);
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
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
    case QEvent::Paint:
        break;
    default:
        return false;
    }
    const QWindow *handle = m_window->windowHandle();
    if (!handle || !m_window->isVisible() || handle->frameMargins().isNull())
        return false;
    m_placed = true;
    m_place();
    return false;
}
