// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// The displays of a desktop session, where Qt picks among them (Linux and
// the other Unix desktops: sessiondisplay_unix.cpp); elsewhere Qt's platform
// is the system's own and needs none of them (sessiondisplay_none.cpp).

// Whether Qt, told no platform, picks one of the session's displays:
// Wayland first in a Wayland session, then X.
bool QtPicksSessionDisplay();

// Whether a Wayland compositor listens on the socket at path; true when
// nothing is known against it.
bool WaylandDisplayAnswers(const QByteArray &path);

// Whether WAYLAND_SOCKET, read as the Wayland client library reads it (a
// whole decimal number), names an open socket that this program inherited.
// The library takes any open file as the connection to its compositor.
bool WaylandSocketOpen(const QByteArray &value);
