// SPDX-License-Identifier: MIT
#include "xdisplay.h"

// Without xcb the display cannot be asked; Qt's xcb plugin, if any, says
// what is wrong with it.
XAnswer TryXDisplay(const QByteArray &, int &)
{
    return XAnswer::Opens;
}
