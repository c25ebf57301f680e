// SPDX-License-Identifier: MIT
#pragma once

class QDBusVirtualObject;

// A handler of the AT-SPI bridge's calls that refuses a call with fewer
// arguments than Qt's bridge reads, takes the offsets and lengths of the
// calls the bridge acts on itself within the object's text, and hands every
// other call on to bridge, which owns it. GuardAccessibilityBridge puts one
// in front of the bridge on the accessibility bus; the fuzz target in front
// of a stand-in of the bridge. Built only where the program talks AT-SPI
// (NASOBENIE_ATSPI).
QDBusVirtualObject *BoundedBridge(QDBusVirtualObject *bridge);
