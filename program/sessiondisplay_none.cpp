// SPDX-License-Identifier: MIT
#include "sessiondisplay.h"

// Qt's own platform here is the system's, which needs no display named.
bool QtPicksSessionDisplay()
{
    return false;
}

// A Wayland platform named here is left to Qt, which reports what it finds.
bool WaylandDisplayAnswers(const QByteArray &)
{
    return true;
}

bool WaylandSocketOpen(const QByteArray &)
{
    return true;
}
