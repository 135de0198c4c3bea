#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

// Where a window's frame goes so that it lies inside area: moved no further than it must
// reach past the area's right or bottom edge, and at the area's top-left corner on an axis
// on which it is larger than the area.
QPoint placeInside(const QRect &frame, const QRect &area);

class QWidget;

// The window's frame on the screen, as the platform knows it: the window's own rectangle
// until the window manager has framed it.
QRect frameOf(const QWidget *window);
// Moves the window so that its frame's top-left corner is at.
void moveFrame(QWidget *window, const QPoint &at);

// Places a window again once the window manager has framed it. Until then Qt knows no frame,
// and a window placed by its client area alone gets its title bar above the screen's top.
// The frame is known once the manager has told its size (_NET_FRAME_EXTENTS on X11): the
// first event of the window after that places it, once; a platform that draws no frame
// never does. Qt sends the window no event of its own when the size arrives, and a busy
// machine may have shown, moved and painted the window before it: for a while after the
// window is shown, it is also looked for now and then.
class PlaceWhenFramed : public QObject
{
public:
    PlaceWhenFramed(QWidget *window, std::function<void()> place);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Places the window if its frame is known now; true once it has been placed.
    bool placeIfFramed();

    QWidget *m_window;
    std::function<void()> m_place;
    bool m_placed = false;
    QBasicTimer m_lookAgain;
    int m_looksLeft = 0;
};
