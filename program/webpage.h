// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

class TForm1;

// What the program needs in a browser page beyond Qt's own: the face of the
// fixed layout, which the browser does not give Qt, and a read-only view of
// the window for the page's script (and so for a test driving the page).
// Elsewhere these do nothing.
namespace WebPage {

#ifdef Q_OS_WASM
// Loads the face built into the program's resources; needs the QApplication.
void LoadEmbeddedFonts();
// Makes the window the page's content, without the title bar Qt draws for a
// window in a browser (the page has its own title), and lets the page read
// the window's cells, panel and base through the module's nasobenieWindow(),
// which returns them as JSON. Before the window is shown.
void Prepare(TForm1 &form);
#else
inline void LoadEmbeddedFonts() {}
inline void Prepare(TForm1 &) {}
#endif

} // namespace WebPage
