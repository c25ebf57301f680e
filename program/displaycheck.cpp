// SPDX-License-Identifier: MIT
#include "displaycheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>

#if defined(NASOBENIE_XCB)
#include <xcb/xcb.h>

#include <chrono>
#include <future>
#include <thread>
#endif
#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#endif

namespace {

// What keeps the window off the screen: variables that are not set, and
// displays that did not answer.
struct Problems {
    QStringList Unset;
    QStringList Dead;
};

// How an X display answered a new connection.
enum class XAnswer { Opens, Refused, NoSuchScreen, Silent };

#if defined(NASOBENIE_XCB)
// How long an X server may take to answer a new connection. A local one
// answers at once and a remote one over ssh within a second; one that has
// accepted the connection and says nothing for this long (a stopped server)
// would keep the window from ever opening.
constexpr std::chrono::seconds kXAnswerTime{5};

XAnswer ConnectX(const QByteArray &name)
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(name.constData(), &screen);
    XAnswer answer = XAnswer::Opens;
    if (const int error = xcb_connection_has_error(connection); error == XCB_CONN_CLOSED_INVALID_SCREEN)
        answer = XAnswer::NoSuchScreen;
    else if (error != 0)
        answer = XAnswer::Refused;
    else if (screen < 0 || screen >= xcb_setup_roots_length(xcb_get_setup(connection)))
        answer = XAnswer::NoSuchScreen; // Qt finds no screen there and aborts
    xcb_disconnect(connection);
    return answer;
}
#endif

// Whether the X display opens: the X server is running, lets this user in,
// has the screen that the name asks for, and answers in time.
XAnswer TryXDisplay(const QByteArray &name, int &screen)
{
#if defined(NASOBENIE_XCB)
    char *host = nullptr;
    int displayNumber = 0;
    if (xcb_parse_display(name.constData(), &host, &displayNumber, &screen) == 0)
        return XAnswer::Refused;
    std::free(host);
    // xcb_connect waits for the server's first reply without a time limit,
    // so it runs on a thread of its own; when no reply comes in time, the
    // thread is left waiting and ends with the program.
    std::packaged_task<XAnswer()> attempt([name] { return ConnectX(name); });
    std::future<XAnswer> answer = attempt.get_future();
    std::thread(std::move(attempt)).detach();
    if (answer.wait_for(kXAnswerTime) != std::future_status::ready)
        return XAnswer::Silent;
    return answer.get();
#else
    Q_UNUSED(name);
    Q_UNUSED(screen);
    return XAnswer::Opens;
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

// Whether WAYLAND_SOCKET, read as the Wayland client library reads it (a
// whole decimal number), names an open socket that this program inherited.
// The library takes any open file as the connection to its compositor.
bool WaylandSocketOpen(const QByteArray &value)
{
#if defined(Q_OS_UNIX)
    char *end = nullptr;
    errno = 0;
    const long descriptor = std::strtol(value.constData(), &end, 10);
    if (errno != 0 || end == value.constData() || *end != '\0' || descriptor < 0 || descriptor > INT_MAX)
        return false;
    struct stat status {};
    return ::fstat(static_cast<int>(descriptor), &status) == 0 && S_ISSOCK(status.st_mode);
#else
    Q_UNUSED(value);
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
    int screen = 0;
    const XAnswer answer = TryXDisplay(name, screen);
    if (answer == XAnswer::Opens)
        return true;
    QString dead = QStringLiteral("display '%1'").arg(QString::fromLocal8Bit(name));
    if (answer == XAnswer::NoSuchScreen)
        dead += QStringLiteral(" (it has no screen %1)").arg(screen);
#if defined(NASOBENIE_XCB)
    else if (answer == XAnswer::Silent)
        dead += QStringLiteral(" (no answer in %1 s)").arg(kXAnswerTime.count());
#endif
    problems.Dead << dead;
    return false;
}

// As the Wayland client library looks for its compositor.
bool WaylandWorks(Problems &problems)
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        const QByteArray socket = qgetenv("WAYLAND_SOCKET");
        if (WaylandSocketOpen(socket))
            return true;
        problems.Dead << QStringLiteral("Wayland socket '%1' (not a socket)").arg(QString::fromLocal8Bit(socket));
        return false;
    }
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

// The keys of a platform plugin, lower-cased, from its metadata; none for
// any other plugin.
QStringList PlatformPluginKeys(const QJsonObject &metaData)
{
    QStringList keys;
    if (!metaData.value(QLatin1String("IID"))
             .toString()
             .startsWith(QLatin1String("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface")))
        return keys;
    const QJsonArray names =
        metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    for (const QJsonValue &name : names)
        keys << name.toString().toLower();
    return keys;
}

// The names of the platform plugins that Qt would find: those built in, and
// those in the platforms folders of its plugin paths and in pluginPath, read
// without loading them. Qt matches a name without regard to case and passes
// over one that no plugin has.
QStringList PlatformKeys(const QString &pluginPath)
{
    QStringList keys;
    for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins())
        keys << PlatformPluginKeys(plugin.metaData());
    QStringList folders;
    for (const QString &folder : QCoreApplication::libraryPaths())
        folders << folder + QStringLiteral("/platforms");
    if (!pluginPath.isEmpty())
        folders << pluginPath << pluginPath + QStringLiteral("/platforms");
    for (const QString &folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo &file : files) {
            if (QLibrary::isLibrary(file.fileName()))
                keys << PlatformPluginKeys(QPluginLoader(file.filePath()).metaData());
        }
    }
    return keys;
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

std::optional<QString> DisplayProblem(const QString &platform, const QString &display, const QString &pluginPath)
{
    QString platforms = platform;
    if (platforms.isEmpty())
        platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    Problems problems;
    if (platforms.isEmpty()) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        // Qt's own choice: Wayland first in a Wayland session, then X.
        const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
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
        // As Qt reads the list: names with their arguments (wayland;xcb:
        // name:argument:...), each tried in turn until one loads.
        const QStringList installed =
            PlatformKeys(pluginPath.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH") : pluginPath);
        for (const QString &entry : platforms.split(u';', Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(u':', Qt::SkipEmptyParts);
            if (parts.isEmpty())
                continue;
            const QString name = parts.constFirst().toLower();
            if (!installed.contains(name))
                continue;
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
        // No platform at all that Qt knows: Qt names what it looked for.
        if (problems.Unset.isEmpty() && problems.Dead.isEmpty())
            return std::nullopt;
    }
    problems.Unset.removeDuplicates();
    problems.Dead.removeDuplicates();
    return Describe(problems);
}
