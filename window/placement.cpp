// SPDX-License-Identifier: MIT
#include "placement.h"

#include <algorithm>

namespace Placement {

QRect FreeArea(QRect monitor, QSize root, std::span<const Strut> struts)
{
    int left = monitor.left();
    int right = monitor.right();
    int top = monitor.top();
    int bottom = monitor.bottom();
    // The band a strut reserves at one edge, and whether it reaches the monitor.
    auto overlaps = [&monitor](QRect band) { return band.isValid() && band.intersects(monitor); };
    for (const Strut &strut : struts) {
        const QRect leftBand(0, strut.LeftStartY, strut.Left, strut.LeftEndY - strut.LeftStartY + 1);
        const QRect rightBand(root.width() - strut.Right, strut.RightStartY, strut.Right,
                              strut.RightEndY - strut.RightStartY + 1);
        const QRect topBand(strut.TopStartX, 0, strut.TopEndX - strut.TopStartX + 1, strut.Top);
        const QRect bottomBand(strut.BottomStartX, root.height() - strut.Bottom,
                               strut.BottomEndX - strut.BottomStartX + 1, strut.Bottom);
        if (overlaps(leftBand))
            left = std::max(left, leftBand.right() + 1);
        if (overlaps(rightBand))
            right = std::min(right, rightBand.left() - 1);
        if (overlaps(topBand))
            top = std::max(top, topBand.bottom() + 1);
        if (overlaps(bottomBand))
            bottom = std::min(bottom, bottomBand.top() - 1);
    }
    if (left > right || top > bottom)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

// One axis of OuterPlace: the wanted start moved the least distance that
// keeps [start, start + length) inside [first, first + room); when nothing
// that long fits, the start stays at first.
int Fit(int wanted, int length, int first, int room)
{
    return std::max(first, std::min(wanted, first + room - length));
}

} // namespace

QPoint OuterPlace(QPoint wanted, QSize outer, QRect available)
{
    return {Fit(wanted.x(), outer.width(), available.x(), available.width()),
            Fit(wanted.y(), outer.height(), available.y(), available.height())};
}

} // namespace Placement
