// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <chrono>

// Trying an X display, where the build has xcb (xdisplay_xcb.cpp); without
// it (xdisplay_none.cpp) nothing is known against any display, and Qt
// reports what it finds.

// How an X display answered a new connection.
enum class XAnswer { Opens, Refused, NoSuchScreen, Silent };

// How long an X server may take to answer a new connection. A local one
// answers at once and a remote one over ssh within a second; one that has
// accepted the connection and says nothing for this long (a stopped server)
// would keep the window from ever opening.
inline constexpr std::chrono::seconds kXAnswerTime{5};

// Whether the X display name opens: the X server is running, lets this user
// in, has the screen that the name asks for, and answers within
// kXAnswerTime. screen receives the number of that screen.
XAnswer TryXDisplay(const QByteArray &name, int &screen);
