// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "console.h"
#include "displaycheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// The options Qt's application objects take for themselves. They are read by
// QApplication, after this program's own parse, which therefore only has to
// let them through: hidden from the help, never reported as unknown. Qt reads
// the value of most only from the next argument, and silently ignores such an
// option written with '='; those that it also reads as -name=value say so.
struct QtOption {
    const char *name;
    bool takesValue;
    bool takesEquals = false;
};
constexpr std::array kQtOptions{
    QtOption{"platform", true},
    QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},
    QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true},
    QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true},
    QtOption{"session", true},
    QtOption{"display", true},
    QtOption{"geometry", true},
    QtOption{"style", true, true},
    QtOption{"stylesheet", true, true},
    QtOption{"qmljsdebugger", true, true},
    QtOption{"reverse", false},
    QtOption{"widgetcount", false},
    QtOption{"nograb", false},
    QtOption{"dograb", false},
};

const QtOption *FindQtOption(QStringView name)
{
    const auto found = std::find_if(kQtOptions.begin(), kQtOptions.end(),
                                    [name](const QtOption &qt) { return name == QLatin1String(qt.name); });
    return found == kQtOptions.end() ? nullptr : &*found;
}

// A Qt option that Qt would ignore as written, with its value after '=':
// the argument and its right spelling.
std::optional<std::pair<QString, QString>> MisspelledQtOption(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(u'-'))
            continue;
        const QStringView option = QStringView(argument).mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = option.indexOf(u'=');
        const QtOption *qt = FindQtOption(equals < 0 ? option : option.left(equals));
        if (!qt || !qt->takesValue)
            continue;
        if (equals < 0) {
            ++i; // its value
        } else if (!qt->takesEquals) {
            const QString value = option.mid(equals + 1).toString();
            return std::pair{argument, QStringLiteral("-%1 %2").arg(QLatin1String(qt->name),
                                                                    value.isEmpty() ? QStringLiteral("NAME") : value)};
        }
    }
    return std::nullopt;
}

// Writes the whole text, in UTF-8 to a pipe or a file (Windows' ANSI code
// page would garble every letter outside it) and as wide text to a Windows
// console; false, with errno set, when not all of it was written.
bool Write(FILE *stream, const QString &text)
{
    if (const std::optional<bool> written = Console::WriteToConsole(stream, text))
        return *written;
    std::fputs(text.toUtf8().constData(), stream);
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

// The help, with the usage line naming the program as it was called, the
// GNU way; on Windows, where the command line names it by its whole path,
// by its name alone.
QString HelpText(const QCommandLineParser &parser)
{
    return Console::NamedInUsage(parser.helpText());
}

// Writes the whole text to standard output, as the GNU tools do: a text that
// could not all be written is an error, reported on standard error.
int WriteOut(const QString &text, bool outputOpen)
{
    errno = 0;
    if (outputOpen) {
        if (Write(stdout, text))
            return 0;
    } else {
        errno = EBADF;
    }
    const int error = errno;
    Write(stderr, QStringLiteral("%1: write error%2\n")
                      .arg(QCoreApplication::applicationName(),
                           error ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString()));
    return 1;
}

} // namespace

std::optional<int> AnswerCommandLine(int &argc, char *argv[])
{
    const bool outputOpen = Console::KeepStandardOutput();
    QString platform;
    QString display;
    QString pluginPath;
    // The common start, from the menu, has nothing to read.
    if (argc > 1) {
        // For the arguments as the system gives them, and the usage line's
        // name of the program; the window's QApplication comes after it is
        // gone.
        const QCoreApplication reader(argc, argv);

        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("A drill in written long multiplication of two three-digit numbers in bases 2 to 10,\n"
                           "for beginners. Opens its window, in Slovak, and takes no arguments; Qt's standard\n"
                           "options (-platform, -style, -reverse, ...) are passed on to Qt."));
        // Qt's own options are written with one dash, as in -platform offscreen.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Not addHelpOption(): its --help-all promises Qt's options, which only a
        // QGuiApplication can list, and there is none yet.
        const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                      QStringLiteral("Displays help on commandline options."));
        parser.addOption(help);
        const QCommandLineOption version = parser.addVersionOption();
        for (const QtOption &qt : kQtOptions) {
            QCommandLineOption option(QString::fromLatin1(qt.name));
            if (qt.takesValue)
                option.setValueName(QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }

        const QStringList arguments = QCoreApplication::arguments();
        const bool understood = parser.parse(arguments);
        const auto misspelled = MisspelledQtOption(arguments);
        // An empty argument is an argument too.
        const bool stray = !parser.positionalArguments().isEmpty();
        if (!understood || misspelled || stray) {
            QString error;
            if (!understood)
                error = parser.errorText();
            else if (misspelled)
                error = QStringLiteral("Qt ignores '%1'; write '%2'.").arg(misspelled->first, misspelled->second);
            else
                error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
            Write(stderr,
                  QStringLiteral("%1: %2\n\n%3").arg(QCoreApplication::applicationName(), error, HelpText(parser)));
            return 2;
        }
        if (parser.isSet(help))
            return WriteOut(HelpText(parser), outputOpen);
        if (parser.isSet(version)) {
            return WriteOut(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                          QCoreApplication::applicationVersion()),
                            outputOpen);
        }
        platform = parser.value(QStringLiteral("platform"));
        display = parser.value(QStringLiteral("display"));
        pluginPath = parser.value(QStringLiteral("platformpluginpath"));
    }

    if (const std::optional<QString> problem = DisplayProblem(platform, display, pluginPath)) {
        Write(stderr, QStringLiteral("%1: %2; start it from a graphical desktop session (over ssh: ssh -X)\n")
                          .arg(QCoreApplication::applicationName(), *problem));
        return 1;
    }
    return std::nullopt;
}
