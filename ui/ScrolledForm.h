#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QMargins;
class QRect;
class QScreen;
class QScrollBar;
class QWidget;

// The client size of a window whose content is content, framed by frame, that lies inside
// area: the content's own on an axis where it fits, what the area leaves on one where not.
QSize fittedSize(const QSize &content, const QMargins &frame, const QRect &area);

// Shows a window of fixed layout whole on a screen too small for it at its scale (a dense
// screen's scale on few pixels), as a scroll area would, with the controls left the window's
// own children: the window takes the size that fits, scroll bars come at its right and
// bottom edges, and scrolling moves every control together, never one relative to another.
// The wheel over the window scrolls it, and a control that takes the keyboard focus is
// brought into view. Where the window fits, it is as it was laid out, with no bar.
class ScrolledForm : public QObject
{
public:
    // form is laid out on its current size, which becomes the content's.
    explicit ScrolledForm(QWidget *form);

    // Gives the window the size at which it lies inside area with a frame of frame, and the
    // bars that size needs.
    void fit(const QRect &area, const QMargins &frame);
    // How far the content is scrolled.
    QPoint offset() const { return m_offset; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Fits the window to the screen it is on, whenever that screen's room changes.
    void watchScreen(QScreen *screen);
    void refit();
    void placeBars();
    void raiseBars();
    void scrollTo(const QPoint &at);
    // Scrolls the least that shows the window's control that holds focused.
    void bringIntoView(QWidget *focused);
    // The part of the window the controls show in: all of it but the bars.
    QSize view() const;

    QWidget *m_form;
    QSize m_content;
    QScrollBar *m_across;
    QScrollBar *m_down;
    QWidget *m_corner;
    QPoint m_offset;
    QMetaObject::Connection m_screenArea;
};

// Gives window the size that fits the available area of its screen, through form, and
// places its frame there (the frame as the window manager has told it, none before).
void fitOnScreen(QWidget *window, ScrolledForm &form);
