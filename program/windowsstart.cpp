// SPDX-License-Identifier: MIT
#include "windowsstart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace WindowsStart {

namespace {

// A standard handle the parent process gave: a console, a file or a pipe.
bool Given(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Makes stream write to the handle the parent gave, when the C runtime of a
// program without a console has left it unconnected.
void Connect(FILE *stream, HANDLE handle)
{
    const int current = _fileno(stream);
    if (current >= 0 && _get_osfhandle(current) != -1)
        return;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_TEXT);
    if (descriptor < 0)
        return;
    if (std::freopen("NUL", "w", stream))
        _dup2(descriptor, _fileno(stream));
}

} // namespace

void AttachParentConsole(int argc)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool outGiven = Given(out);
    const bool errGiven = Given(err);
    if (outGiven)
        Connect(stdout, out);
    if (errGiven) {
        Connect(stderr, err);
        // Qt's own messages (a platform plugin that cannot be loaded, say)
        // go where standard error goes, as on Linux, instead of to the
        // debugger, where a program without a console sends them.
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
    }
    // The common start, from the Start menu, has nothing to write; from a
    // console, what is not redirected goes to that console.
    if (argc <= 1 || (outGiven && errGiven) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!outGiven)
        std::freopen("CONOUT$", "w", stdout);
    if (!errGiven)
        std::freopen("CONOUT$", "w", stderr);
}

void LoadShippedFonts()
{
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString &name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
}

} // namespace WindowsStart
