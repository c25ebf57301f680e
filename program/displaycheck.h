// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Whether the window could be shown: the platforms Qt would try, from the
// -platform argument (platform), else QT_QPA_PLATFORM, else the session's
// Wayland and X displays, and for each a connection to its display (the X
// display named by the -display argument, display, else by DISPLAY), bounded
// in time. The platform plugins are looked for where Qt looks: also in the
// folder of the -platformpluginpath argument (pluginPath), else of
// QT_QPA_PLATFORM_PLUGIN_PATH. Qt itself ends the program with an abort when
// none of them works; this asks first. Returns, when none would work, what is
// wrong, as a line to print. Other platforms (offscreen, vnc, ...) and a list
// of names no plugin has are left to Qt. In a browser (displaycheck_web.cpp)
// the page is the display, and there is never a problem.
std::optional<QString> DisplayProblem(const QString &platform, const QString &display, const QString &pluginPath);
