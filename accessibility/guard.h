// SPDX-License-Identifier: MIT
#pragma once

// Assistive tools reach the text of the cells and of the panel through the
// accessibility bridge, which can also write it (AT-SPI's editable text:
// set the contents, insert, delete). Qt's own accessible line edit and text
// edit write whatever they are asked, even into a disabled or read-only
// control, where a keyboard or a mouse cannot. Installed before the window
// is built, this makes every line edit and text edit of the program
// answer with an accessible interface of its own that reads as Qt's does but
// refuses writes to a control that is disabled or read-only. Writes to an
// enabled, editable control set its text as typing would, so its change
// handling runs as usual.
void InstallAccessibleGuard();
