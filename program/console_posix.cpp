// SPDX-License-Identifier: MIT
#include "console.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Console {

bool KeepStandardOutput()
{
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF)
        return true;
    const int placeholder = open("/dev/null", O_WRONLY);
    if (placeholder >= 0 && placeholder != STDOUT_FILENO) {
        dup2(placeholder, STDOUT_FILENO);
        close(placeholder);
    }
    return false;
}

// A terminal here takes UTF-8 like a pipe or a file.
std::optional<bool> WriteToConsole(FILE *, const QString &)
{
    return std::nullopt;
}

// The usage line as Qt writes it names the program as it was called.
QString NamedInUsage(QString help)
{
    return help;
}

} // namespace Console
