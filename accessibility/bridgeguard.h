// SPDX-License-Identifier: MIT
#pragma once

// Puts a handler of the program's in front of Qt's AT-SPI bridge, now if
// accessibility is on and again each time a tool turns it on
// (bridgeguard_atspi.cpp, where the program talks AT-SPI, and BoundedBridge
// of bridgeguard_atspi.h); elsewhere the platform's bridge is left as it is
// (bridgeguard_none.cpp). Installing it again is a no-op.
void GuardAccessibilityBridge();
