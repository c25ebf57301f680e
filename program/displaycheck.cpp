// SPDX-License-Identifier: MIT
#include "displaycheck.h"

#include "sessiondisplay.h"
#include "xdisplay.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>

namespace {

// What keeps the window off the screen: variables that are not set, and
// displays that did not answer.
struct Problems {
    QStringList Unset;
    QStringList Dead;
};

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
    else if (answer == XAnswer::Silent)
        dead += QStringLiteral(" (no answer in %1 s)").arg(kXAnswerTime.count());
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
        // Where Qt's own platform is the system's, it needs no display named.
        if (!QtPicksSessionDisplay())
            return std::nullopt;
        // Qt's own choice: Wayland first in a Wayland session, then X.
        const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
        if (wayland && WaylandWorks(problems))
            return std::nullopt;
        if (XWorks(display, problems))
            return std::nullopt;
        if (!wayland)
            problems.Unset << QStringLiteral("WAYLAND_DISPLAY");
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
