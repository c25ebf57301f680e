// SPDX-License-Identifier: MIT
#include "workarea.h"

#include "struts.h"

#include <QGuiApplication>
#include <QScreen>

#include <optional>

QRect AvailableArea(const QScreen &screen)
{
    const QRect available = screen.availableGeometry();
    // With one monitor Qt's answer already leaves out every dock; with
    // several on X11 it does not (struts_xcb.cpp says why).
    if (QGuiApplication::screens().size() > 1 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (const std::optional<QRect> free = StrutFreeArea(screen)) {
            const QRect both = available.intersected(*free);
            if (!both.isEmpty())
                return both;
        }
    }
    return available;
}
