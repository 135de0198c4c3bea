#pragma once

#include <QPoint>
#include <QRect>

// Where a window's frame goes so that it lies inside area: moved no further than it must
// reach past the area's right or bottom edge, and at the area's top-left corner on an axis
// on which it is larger than the area.
QPoint placeInside(const QRect &frame, const QRect &area);
