// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

// Raises the event by which the platform's accessibility bridge tells a
// screen reader the message of a notification that has just become
// showing, where that showing alone is not heard: on Windows and in a
// browser (notificationevent.cpp). Elsewhere the showing is the message, and
// nothing is raised (notificationevent_none.cpp).
void RaiseNotification(QWidget &notification, const QString &message);
