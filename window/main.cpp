// SPDX-License-Identifier: MIT
#include "accessibility/accessiblewindow.h"
#include "form1.h"
#include "layout.h"
#include "windowsstart.h"

#include <QApplication>
#include <QCommandLineParser>

#include <array>
#include <cstdio>
#include <optional>

namespace {

// The options Qt's application objects take for themselves. They are read by
// QApplication, after this program's own parse, which therefore only has to
// let them through: hidden from the help, never reported as unknown.
struct QtOption {
    const char *name;
    bool takesValue;
};
constexpr std::array kQtOptions{
    QtOption{"platform", true},   QtOption{"platformpluginpath", true}, QtOption{"platformtheme", true},
    QtOption{"plugin", true},     QtOption{"qwindowgeometry", true},    QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true}, QtOption{"session", true},          QtOption{"display", true},
    QtOption{"geometry", true},   QtOption{"style", true},              QtOption{"stylesheet", true},
    QtOption{"qmljsdebugger", true}, QtOption{"reverse", false},        QtOption{"widgetcount", false},
    QtOption{"nograb", false},    QtOption{"dograb", false},
};

void Write(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Answers --help, --version and a wrong command line by itself, with an exit
// code, before any window or platform plugin exists: these work without a
// display. Otherwise the program starts as usual.
std::optional<int> AnswerCommandLine(int &argc, char *argv[])
{
    // The common start, from the menu, has nothing to read.
    if (argc <= 1)
        return std::nullopt;
    // Only to name the program in the usage line as it was called; the window's
    // QApplication comes after it is gone.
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

    const bool understood = parser.parse(QCoreApplication::arguments());
    const QString unexpected = parser.positionalArguments().value(0);
    if (!understood || !unexpected.isEmpty()) {
        const QString error =
            understood ? QStringLiteral("Unexpected argument '%1'.").arg(unexpected) : parser.errorText();
        Write(stderr, QStringLiteral("%1: %2\n\n%3").arg(QCoreApplication::applicationName(), error,
                                                          parser.helpText()));
        return 2;
    }
    if (parser.isSet(help)) {
        Write(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        Write(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("nasobenie"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LONGMUL_VERSION));
    WindowsStart::AttachParentConsole(argc);
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv))
        return *exitCode;

    QApplication app(argc, argv);
    WindowsStart::LoadShippedFonts();
    // Ties the window to its desktop entry and icon in the desktop's task list.
    QApplication::setDesktopFileName(QStringLiteral(NASOBENIE_APP_ID));

    // The window's font as the default too: every new edit box lays out its
    // empty text in the default font before it takes the window's, and the
    // system's default font would otherwise be looked up and loaded for that
    // alone, a sizeable share of the start-up.
    QApplication::setFont(Layout::PixelFont(Layout::kWindowFontPixels));

    // Before any widget exists, so that every text box answers through it.
    InstallAccessibleGuard();
    TForm1 form;
    const AccessibleWindow accessible(form);
    form.show();
    return QApplication::exec();
}
