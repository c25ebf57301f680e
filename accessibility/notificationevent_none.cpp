// SPDX-License-Identifier: MIT
#include "notificationevent.h"

// The notification's showing is the message: Qt's AT-SPI bridge knows no
// value of such an object, and Orca would hear Qt 6.8's announcement besides.
void RaiseNotification(QWidget &, const QString &) {}
