// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

class QScreen;

// The part of a monitor that windows may use: the monitor less the panels
// and docks of the desktop, in Qt's coordinates of the screen.
QRect AvailableArea(const QScreen &screen);
