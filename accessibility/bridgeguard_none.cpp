// SPDX-License-Identifier: MIT
#include "bridgeguard.h"

// Here Qt's bridge is not the AT-SPI one whose reading of the calls'
// arguments the handler bounds; the guard's accessible interfaces stand
// alone.
void GuardAccessibilityBridge() {}
