#include "ui/Look.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

FocusRing::FocusRing(QWidget *window) : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
}

QColor FocusRing::colour() const
{
    // The highlight colour of the palette, darker on a light window and lighter on a dark
    // one, keeps clear of both the window and the highlighted rows.
    const QColor highlight = palette().color(QPalette::Highlight);
    return palette().color(QPalette::Window).lightness() >= 128 ? highlight.darker(140)
                                                                : highlight.lighter(160);
}

void FocusRing::follow(QWidget *focused)
{
    // The control is the child of the window that holds the focus: a list for its viewport,
    // the drop-down for its field.
    QWidget *control = focused;
    while (control && control->parentWidget() != parentWidget())
        control = control->parentWidget();
    // A dialog of the window is a child too, but a window of its own: no ring around it.
    if (!control || control == this || control->isWindow() || !control->isVisible()) {
        m_control = nullptr;
        hide();
        return;
    }
    m_control = control;
    const int margin = Width + Gap;
    const QRect outer = control->geometry().adjusted(-margin, -margin, margin, margin);
    setGeometry(outer);
    // Only the ring itself is the ring's: the control inside stays the control's to draw.
    const QRect local(QPoint(0, 0), outer.size());
    setMask(QRegion(local).subtracted(QRegion(local.adjusted(Width, Width, -Width, -Width))));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour());
}

double contrastOf(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double s) {
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void makeHighlightReadable(QWidget *view)
{
    constexpr double Readable = 4.5;
    QPalette palette = view->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = palette.color(group, QPalette::HighlightedText);
        QColor highlight = palette.color(group, QPalette::Highlight);
        // Away from the text's lightness, a step at a time, keeping the hue.
        const bool lightText = text.lightness() >= 128;
        for (int step = 0; step < 20 && contrastOf(text, highlight) < Readable; ++step)
            highlight = lightText ? highlight.darker(110) : highlight.lighter(110);
        if (contrastOf(text, highlight) < Readable)
            highlight = lightText ? Qt::black : Qt::white;
        palette.setColor(group, QPalette::Highlight, highlight);
    }
    view->setPalette(palette);
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                        QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ScrollBar)
        return;
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!bar || bar->minimum == bar->maximum)
        return;
    const QRect thumb = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (thumb.isEmpty())
        return;
    // Darker while the pointer is on it or drags it.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                        (bar->state & (State_MouseOver | State_Sunken));
    const QColor window = bar->palette.color(QPalette::Window);
    const QColor fill = window.lightness() >= 128 ? window.darker(active ? 250 : 200)
                                                  : window.lighter(active ? 300 : 240);
    painter->save();
    painter->fillRect(thumb.adjusted(2, 1, -2, -1), fill);
    painter->restore();
}

QFont sansSerif(int pointSize)
{
    QFont font(QStringLiteral("Liberation Sans"), pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
