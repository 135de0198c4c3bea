#include "ui/ScrolledForm.h"

#include "ui/Look.h"
#include "ui/Placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The least size of the window: room for the bars and some content. No screen is smaller.
constexpr int Least = 64;

} // namespace

QSize fittedSize(const QSize &content, const QMargins &frame, const QRect &area)
{
    const auto along = [](int length, int framing, int room) {
        return std::min(length, std::max(Least, room - framing));
    };
    return {along(content.width(), frame.left() + frame.right(), area.width()),
            along(content.height(), frame.top() + frame.bottom(), area.height())};
}

namespace {

// One step of a bar's arrows or of a wheel's notch: about two rows of a list.
constexpr int StepPixels = 26;

QScrollBar *makeBar(Qt::Orientation orientation, QWidget *form)
{
    auto *bar = new QScrollBar(orientation, form);
    // Out of the tab order: the keys move among the controls, and a focused control comes
    // into view by itself.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(StepPixels);
    bar->hide();
    return bar;
}

} // namespace

ScrolledForm::ScrolledForm(QWidget *form)
    : QObject(form), m_form(form), m_content(form->size()), m_across(makeBar(Qt::Horizontal, form)),
      m_down(makeBar(Qt::Vertical, form)), m_corner(new QWidget(form))
{
    m_corner->setAutoFillBackground(true);
    m_corner->hide();
    for (QScrollBar *bar : {m_across, m_down})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            scrollTo({m_across->value(), m_down->value()});
        });
    // Only a focus that moves within the window, by the keys or by the program, scrolls.
    // After a click the control is in view already, partly at least; and the window that
    // becomes active shows what it showed, at start its top-left corner.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *was, QWidget *now) {
        if (was && now && was->window() == m_form && now->window() == m_form &&
            QGuiApplication::mouseButtons() == Qt::NoButton)
            bringIntoView(now);
        // The focus ring raises itself around the control it follows: the bars stay above.
        QMetaObject::invokeMethod(this, &ScrolledForm::raiseBars, Qt::QueuedConnection);
    });
    form->installEventFilter(this);
}

void ScrolledForm::fit(const QRect &area, const QMargins &frame)
{
    const QSize size = fittedSize(m_content, frame, area);
    if (size != m_form->size())
        m_form->setFixedSize(size);
    placeBars();
}

QSize ScrolledForm::view() const
{
    return {m_form->width() - (m_down->isVisibleTo(m_form) ? m_down->width() : 0),
            m_form->height() - (m_across->isVisibleTo(m_form) ? m_across->height() : 0)};
}

void ScrolledForm::placeBars()
{
    const int extent = m_form->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_down);
    const QSize size = m_form->size();
    // A bar takes room from the other way across.
    bool across = m_content.width() > size.width();
    bool down = m_content.height() > size.height();
    down = down || (across && m_content.height() > size.height() - extent);
    across = across || (down && m_content.width() > size.width() - extent);
    // Hidden, the bars keep to their places inside the window too.
    const QPoint edges(size.width() - extent, size.height() - extent);
    const QSize view(down ? edges.x() : size.width(), across ? edges.y() : size.height());
    m_across->setGeometry(0, edges.y(), view.width(), extent);
    m_down->setGeometry(edges.x(), 0, extent, view.height());
    m_corner->setGeometry(edges.x(), edges.y(), extent, extent);
    m_across->setRange(0, across ? m_content.width() - view.width() : 0);
    m_down->setRange(0, down ? m_content.height() - view.height() : 0);
    m_across->setPageStep(view.width());
    m_down->setPageStep(view.height());
    m_across->setVisible(across);
    m_down->setVisible(down);
    m_corner->setVisible(across && down);
    raiseBars();
    // A range that shrank has moved the bar already; one that is gone leaves the layout as
    // it was made.
    scrollTo({m_across->value(), m_down->value()});
}

void ScrolledForm::raiseBars()
{
    // Above the controls that scroll beneath them.
    for (QWidget *above :
         {static_cast<QWidget *>(m_across), static_cast<QWidget *>(m_down), m_corner})
        if (above->isVisibleTo(m_form))
            above->raise();
}

void ScrolledForm::scrollTo(const QPoint &at)
{
    const QPoint by = m_offset - at;
    if (by.isNull())
        return;
    m_offset = at;
    // The controls, and what follows them (the focus ring); the form's dialogs are windows
    // of their own.
    for (QWidget *child : m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != m_across && child != m_down && child != m_corner && !child->isWindow())
            child->move(child->pos() + by);
}

void ScrolledForm::bringIntoView(QWidget *focused)
{
    if (!m_across->isVisibleTo(m_form) && !m_down->isVisibleTo(m_form))
        return;
    QWidget *control = focused;
    while (control && control->parentWidget() != m_form)
        control = control->parentWidget();
    if (!control || control->isWindow())
        return;
    // The focus ring around it too; where the control is larger than the view, its top and
    // left edges, where a list's first rows and a field's text begin.
    const int margin = FocusRing::Width + FocusRing::Gap;
    const QRect wanted = control->geometry().adjusted(-margin, -margin, margin, margin);
    const QSize shown = view();
    const auto along = [](int start, int length, int room) {
        const int past = std::max(0, start + length - room);
        return std::min(start, past);
    };
    m_across->setValue(m_offset.x() + along(wanted.x(), wanted.width(), shown.width()));
    m_down->setValue(m_offset.y() + along(wanted.y(), wanted.height(), shown.height()));
}

bool ScrolledForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form)
        return false;
    if (event->type() == QEvent::Wheel) {
        // Over the window's own face, or over a control that did not take it: the way a
        // scroll area takes the wheel, sideways when the wheel turns sideways.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint turn = wheel->angleDelta();
        QScrollBar *bar = std::abs(turn.x()) > std::abs(turn.y()) ? m_across : m_down;
        if (bar->isVisibleTo(m_form))
            return QCoreApplication::sendEvent(bar, event);
    } else if (event->type() == QEvent::Show) {
        // Moved to a screen of another size, or another scale, it fits that one.
        if (QWindow *handle = m_form->windowHandle()) {
            connect(handle, &QWindow::screenChanged, this, &ScrolledForm::watchScreen,
                    Qt::UniqueConnection);
            watchScreen(handle->screen());
        }
    }
    return false;
}

void ScrolledForm::watchScreen(QScreen *screen)
{
    disconnect(m_screenArea);
    if (!screen)
        return;
    // A panel that comes or goes changes the room too.
    m_screenArea = connect(screen, &QScreen::availableGeometryChanged, this, &ScrolledForm::refit);
    refit();
}

void ScrolledForm::refit()
{
    // Only the size: the window is placed when shown and when the window manager frames it,
    // and one the user drags across to another screen goes where the user takes it.
    const QWindow *handle = m_form->windowHandle();
    if (!handle || !handle->screen() || !m_form->isVisible())
        return;
    fit(handle->screen()->availableGeometry(), handle->frameMargins());
}

void fitOnScreen(QWidget *window, ScrolledForm &form)
{
    // The window is drawn for 96 pixels per inch. Scaled up for a dense screen it may reach
    // past a small one, where its lower buttons could not be reached and no resize could
    // bring them back: then it takes what the screen has room for, and scrolls.
    const QRect frame = frameOf(window);
    const QScreen *screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QWindow *handle = window->windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    form.fit(area, margins);
    const QRect fitted(frame.topLeft(), window->size().grownBy(margins));
    const QPoint at = placeInside(fitted, area);
    if (at != frame.topLeft())
        moveFrame(window, at);
}
