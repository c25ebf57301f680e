// SPDX-License-Identifier: MIT
#pragma once

// What a Windows start needs beyond Qt's own: the console a command line was
// typed in, and the face of the fixed layout, which Windows does not have.
// Elsewhere these do nothing.
namespace WindowsStart {

#ifdef _WIN32
// Standard output and error, and Qt's messages, go where the parent sent
// them (a file or a pipe), or when started with arguments from a console, to
// that console: a program of the Windows subsystem starts without one.
void AttachParentConsole(int argc);
// Loads the faces shipped in the fonts folder beside the program; needs the
// QApplication.
void LoadShippedFonts();
#else
inline void AttachParentConsole(int) {}
inline void LoadShippedFonts() {}
#endif

} // namespace WindowsStart
