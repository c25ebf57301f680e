// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <span>

// Where the main window goes on the screen, worked out from its outer size and
// the free part of the monitor it opens on. Pure functions, so that every
// desktop can be tried without one.
namespace Placement {

// The room a panel or dock keeps for itself along the edges of the whole X
// screen (the root window), as its _NET_WM_STRUT_PARTIAL announces it: how
// deep it reaches in from each edge, and which stretch of that edge it covers
// (first and last pixel, both included). A depth of 0 reserves nothing there.
struct Strut {
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
    int LeftStartY = 0, LeftEndY = 0, RightStartY = 0, RightEndY = 0;
    int TopStartX = 0, TopEndX = 0, BottomStartX = 0, BottomEndX = 0;
};

// The sides of an X screen are 16-bit numbers.
constexpr int kMostPixels = 65535;

// The part of monitor that the struts leave free, in pixels of the X screen,
// whose root window has the size root (each side at most kMostPixels). A
// strut cuts a monitor only where its reserved band overlaps it, and then
// from the side the strut belongs to, as window managers count it; so a panel
// on one monitor takes nothing from another. Any values are taken: a negative
// depth reserves nothing, one beyond the screen all of that edge. Empty when
// the struts leave nothing.
QRect FreeArea(QRect monitor, QSize root, std::span<const Strut> struts);

// The top-left corner of the outer frame: wanted when a window of outer size
// fits there inside available (the monitor less its task bars and docks);
// otherwise the nearest place where it fits. A window larger than available
// keeps its top-left corner there, so that its title bar can be reached.
QPoint OuterPlace(QPoint wanted, QSize outer, QRect available);

} // namespace Placement
