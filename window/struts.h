// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

#include <optional>

class QScreen;

// The free part of screen by the struts of the docks and panels of an X11
// desktop, in Qt's coordinates; nullopt off X11 or when the X server cannot
// be asked. Read through xcb where both the build and Qt have it
// (struts_xcb.cpp); elsewhere never known (struts_none.cpp).
std::optional<QRect> StrutFreeArea(const QScreen &screen);
