#include "ui/Placement.h"

#include <algorithm>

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
