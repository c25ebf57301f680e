// SPDX-License-Identifier: MIT
#pragma once

// What a Windows start needs beyond Qt's own: the console a command line was
// typed in, and the face of the fixed layout, which Windows does not have.
// Elsewhere these do nothing.
namespace WindowsStart {

#ifdef _WIN32
// When started with arguments from a console, sends standard output and error
// there (a program for the Windows subsystem starts without one); a stream
// that the parent redirected to a file or a pipe stays where it goes.
void AttachParentConsole(int argc);
// Loads the faces shipped in the fonts folder beside the program; needs the
// QApplication.
void LoadShippedFonts();
#else
inline void AttachParentConsole(int) {}
inline void LoadShippedFonts() {}
#endif

} // namespace WindowsStart
