// SPDX-License-Identifier: MIT
#include "placement.h"

#include <algorithm>

namespace Placement {

QSize ClientSize(QSize outer, QMargins frame)
{
    return {outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom()};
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
