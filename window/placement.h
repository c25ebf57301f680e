// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window goes on the screen and how large its client area is,
// worked out from the frame margins and the screen it opens on. Pure
// functions, so that every desktop can be tried without one.
namespace Placement {

// The client area that makes the whole window, the window manager's frame
// around it included, outer in size.
QSize ClientSize(QSize outer, QMargins frame);

// The top-left corner of the outer frame: wanted when a window of outer size
// fits there inside available (the screen less its task bars and docks);
// otherwise the nearest place where it fits. A window larger than available
// keeps its top-left corner there, so that its title bar can be reached.
QPoint OuterPlace(QPoint wanted, QSize outer, QRect available);

} // namespace Placement
