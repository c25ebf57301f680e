// SPDX-License-Identifier: MIT
#include "console.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>

#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Console {

// A program started from the Start menu has no standard output at all, and
// help written to nowhere there is no error: the output counts as open.
bool KeepStandardOutput()
{
    return true;
}

std::optional<bool> WriteToConsole(FILE *stream, const QString &text)
{
    const int descriptor = _fileno(stream);
    const auto handle = descriptor < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return std::nullopt;
    std::fflush(stream);
    // In pieces, for a console takes only so much at once (an argument
    // quoted in an error may be long), and never between the two halves of
    // a letter outside the Basic Multilingual Plane.
    constexpr qsizetype kPiece = 4096;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kPiece, text.size() - at);
        if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
            --length;
        DWORD written = 0;
        if (!WriteConsoleW(handle, text.utf16() + at, DWORD(length), &written, nullptr) || written != DWORD(length)) {
            errno = EIO;
            return false;
        }
        at += length;
    }
    return true;
}

QString NamedInUsage(QString help)
{
    // Qt names the program by the first argument, in the first line.
    const QString called = QCoreApplication::arguments().value(0);
    const qsizetype at = called.isEmpty() ? -1 : help.indexOf(called);
    if (at >= 0 && at < help.indexOf(u'\n'))
        help.replace(at, called.size(), QCoreApplication::applicationName());
    return help;
}

} // namespace Console
