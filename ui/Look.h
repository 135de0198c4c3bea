#pragma once

#include <QFont>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

// A frame 2 pixels wide around the control of a window that has the focus, whatever the
// control shows (an empty list too), in a colour that stands out against the window. Qt's
// own focus marks are a pixel wide and nearly the colour around them.
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    // Follows the focus among the direct children of window.
    explicit FocusRing(QWidget *window);

    // The ring's colour, at least 3:1 in contrast against the window's own colour.
    QColor colour() const;

    static constexpr int Width = 2;
    // The pixels left free between a control and its ring.
    static constexpr int Gap = 1;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(QWidget *focused);

    QPointer<QWidget> m_control;
};

// Gives a view's highlighted rows a highlight against which their text has a contrast of
// at least 4.5:1, as readable text needs, with the focus in the view and elsewhere; the
// style's own blue gives white text little more than 3:1.
void makeHighlightReadable(QWidget *view);

// The contrast of two colours as the web's accessibility guidelines count it: 1 to 21.
double contrastOf(const QColor &a, const QColor &b);

// Draws the thumb of a scroll bar darker than the groove it slides in; Qt's own is nearly
// white on white.
class ScrollBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};

// MS Sans Serif, which the layout was drawn for, is not on Linux; Liberation Sans has the
// closest widths, and any sans-serif stands in where it is missing.
QFont sansSerif(int pointSize);
