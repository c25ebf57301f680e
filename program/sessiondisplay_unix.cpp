// SPDX-License-Identifier: MIT
#include "sessiondisplay.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Tests Wayland endpoints with plain socket calls: one function connects to a path and hangs up,
// the other only inspects an inherited descriptor, leaving it open.
bool QtPicksSessionDisplay()
{
    return true;
}

bool WaylandDisplayAnswers(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly shorter, so a null is left after the path: 107 bytes at most where sun_path holds
    // 108.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return true; // nothing known against the display
    const bool answered = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return answered;
}

bool WaylandSocketOpen(const QByteArray &value)
{
    char *end = nullptr;
    errno = 0;
    const long descriptor = std::strtol(value.constData(), &end, 10);
    // strtol tells overflow only through errno, cleared above; "7x" leaves end at the x and is
    // refused.
    if (errno != 0 || end == value.constData() || *end != '\0' || descriptor < 0 || descriptor > INT_MAX)
        return false;
    struct stat status {};
    return ::fstat(static_cast<int>(descriptor), &status) == 0 && S_ISSOCK(status.st_mode);
}
