// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdio>
#include <optional>

// What writing to the terminal the program was started from takes on each
// system: console_posix.cpp for Linux and the browser (whose C library is a
// POSIX one), console_windows.cpp for Windows, chosen by CMakeLists.txt.
namespace Console {

// Whether standard output was open when the program started. Where a closed
// one can be told (POSIX), /dev/null takes its place, so that no file opened
// later lands there and receives the help text by mistake.
bool KeepStandardOutput();

// Writes the whole text to stream when it goes to a console that shows wide
// text as it is, whatever its code page (Windows); false, with errno set,
// when the console takes not all of it. Not written, and nullopt, when the
// stream goes to no such console: then UTF-8 is written to it as to a pipe
// or a file.
std::optional<bool> WriteToConsole(FILE *stream, const QString &text);

// Qt's help text with its usage line naming the program as the system's
// command lines name it: as it was called, the GNU way, or on Windows, where
// the command line names it by its whole path, by its name alone.
QString NamedInUsage(QString help);

} // namespace Console
