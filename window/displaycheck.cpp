// SPDX-License-Identifier: MIT
#include "displaycheck.h"

#include <QByteArray>
#include <QStringList>

#if defined(NASOBENIE_XCB)
#include <xcb/xcb.h>
#endif
#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

// What keeps the window off the screen: variables that are not set, and
// displays that did not answer.
struct Problems {
    QStringList Unset;
    QStringList Dead;
};

// Whether the X display opens: the X server is running and lets this user in.
bool XDisplayOpens(const QByteArray &name)
{
#if defined(NASOBENIE_XCB)
    xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
#else
    Q_UNUSED(name);
    return true;
#endif
}

// Whether a Wayland compositor listens on the socket at path.
bool WaylandDisplayAnswers(const QByteArray &path)
{
#if defined(Q_OS_UNIX)
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return true; // nothing known against the display
    const bool answered = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return answered;
#else
    Q_UNUSED(path);
    return true;
#endif
}

// Each returns true when the platform can show the window, else notes why not.
bool XWorks(const QString &display, Problems &problems)
{
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display.toLocal8Bit();
    if (name.isEmpty()) {
        problems.Unset << QStringLiteral("DISPLAY");
        return false;
    }
    if (XDisplayOpens(name))
        return true;
    problems.Dead << QStringLiteral("display '%1'").arg(QString::fromLocal8Bit(name));
    return false;
}

// As the Wayland client library looks for its compositor.
bool WaylandWorks(Problems &problems)
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return true;
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = QByteArrayLiteral("wayland-0");
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) {
            problems.Unset << QStringLiteral("XDG_RUNTIME_DIR");
            return false;
        }
        path = runtime + '/' + name;
    }
    if (WaylandDisplayAnswers(path))
        return true;
    problems.Dead << QStringLiteral("Wayland display '%1'").arg(QString::fromLocal8Bit(name));
    return false;
}

QString Describe(const Problems &problems)
{
    if (!problems.Dead.isEmpty())
        return QStringLiteral("cannot open %1").arg(problems.Dead.join(QStringLiteral(" nor ")));
    return QStringLiteral("no display: %1 %2 not set")
        .arg(problems.Unset.join(QStringLiteral(" and ")),
             problems.Unset.size() > 1 ? QStringLiteral("are") : QStringLiteral("is"));
}

} // namespace

std::optional<QString> DisplayProblem(const QString &platform, const QString &display)
{
    QString platforms = platform;
    if (platforms.isEmpty())
        platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    Problems problems;
    if (platforms.isEmpty()) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        // Qt's own choice: Wayland first in a Wayland session, then X.
        const bool wayland =
            qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
        if (wayland && WaylandWorks(problems))
            return std::nullopt;
        if (XWorks(display, problems))
            return std::nullopt;
        if (!wayland)
            problems.Unset << QStringLiteral("WAYLAND_DISPLAY");
#else
        // Qt's own platform there is the system's, which needs no display named.
        return std::nullopt;
#endif
    } else {
        for (const QString &entry : platforms.split(u';', Qt::SkipEmptyParts)) {
            const QString name = entry.section(u':', 0, 0);
            if (name == QLatin1String("xcb")) {
                if (XWorks(display, problems))
                    return std::nullopt;
            } else if (name.startsWith(QLatin1String("wayland"))) {
                if (WaylandWorks(problems))
                    return std::nullopt;
            } else {
                return std::nullopt; // needs no display, or Qt reports it
            }
        }
        if (problems.Unset.isEmpty() && problems.Dead.isEmpty())
            return std::nullopt;
    }
    problems.Unset.removeDuplicates();
    problems.Dead.removeDuplicates();
    return Describe(problems);
}
