#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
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
// first event of the window after that places it. A platform that draws no frame never
// does. Qt sends the window no event of its own when the size arrives, and a busy machine
// may have shown, moved and painted the window before it: for a while after the window is
// shown, it is also looked for now and then.
//
// A busy window manager may also answer an earlier request after the window was placed, or
// tell other extents later, and leave the frame where it does not fit: until the user first
// presses a key or a button in the window, and for a minute at most, every move, resize and
// look that finds the frame where the window would not place it places it again, a few
// times at most, so that a manager which keeps the window elsewhere is not fought forever.
class PlaceWhenFramed : public QObject
{
public:
    PlaceWhenFramed(QWidget *window, std::function<void()> place);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Whether the manager has told the frame, while the window is still watched.
    bool framed() const;
    // Whether the frame is known and does not lie inside the screen's available area, where
    // the window places itself, at a smaller size if it must.
    bool astray() const;
    void place();
    // Stops watching: the user has the window now, or the manager had its time.
    void stopWatching();

    QWidget *m_window;
    std::function<void()> m_place;
    bool m_watching = false;
    bool m_placed = false;
    int m_placesLeft = 0;
    qint64 m_lookAgainMs = 0;
    QBasicTimer m_lookAgain;
    QElapsedTimer m_sinceShown;
    QElapsedTimer m_sincePlaced;
};
