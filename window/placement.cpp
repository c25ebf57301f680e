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
    // Any X client may set a strut, so its values may be anything. Each is
    // first brought inside the X screen, whose sides are 16-bit: a depth to
    // 0 .. the side (deeper reserves no more), a first or last pixel to one
    // pixel beyond either end (further out covers no more of the screen).
    // The sums below then stay far from overflowing.
    const int width = std::clamp(root.width(), 0, kMostPixels);
    const int height = std::clamp(root.height(), 0, kMostPixels);
    const auto depth = [](int value, int side) {
        return std::clamp(value, 0, side);
    };
    const auto pixel = [](int value, int side) {
        return std::clamp(value, -1, side);
    };
    // The band a strut reserves at one edge, and whether it reaches the monitor.
    auto overlaps = [&monitor](QRect band) {
        return band.isValid() && band.intersects(monitor);
    };
    for (const Strut &strut : struts) {
        const int leftDepth = depth(strut.Left, width);
        const int rightDepth = depth(strut.Right, width);
        const int topDepth = depth(strut.Top, height);
        const int bottomDepth = depth(strut.Bottom, height);
        const QRect leftBand(QPoint(0, pixel(strut.LeftStartY, height)),
                             QPoint(leftDepth - 1, pixel(strut.LeftEndY, height)));
        const QRect rightBand(QPoint(width - rightDepth, pixel(strut.RightStartY, height)),
                              QPoint(width - 1, pixel(strut.RightEndY, height)));
        const QRect topBand(QPoint(pixel(strut.TopStartX, width), 0),
                            QPoint(pixel(strut.TopEndX, width), topDepth - 1));
        const QRect bottomBand(QPoint(pixel(strut.BottomStartX, width), height - bottomDepth),
                               QPoint(pixel(strut.BottomEndX, width), height - 1));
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
