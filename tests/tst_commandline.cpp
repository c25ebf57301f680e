// SPDX-License-Identifier: MIT
//
// The built program's command line, run as a terminal user runs it and with
// no usable display: help and version are printed and end the program with
// success, or with an error when they cannot be written; a wrong command line
// ends it with an error and the usage on standard error; without a display
// the program says so in one line and ends. None of them may need a window or
// a platform plugin.

#include "nasobenie/version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

const QString kProgram = QStringLiteral(NASOBENIE_PROGRAM);
const QString kVersionLine = QStringLiteral("nasobenie " NASOBENIE_VERSION "\n");
const QString kHowToRun = QStringLiteral("; start it from a graphical desktop session (over ssh: ssh -X)");
// No X server listens there (checked in initTestCase), nor any compositor.
constexpr const char *kDeadDisplay = ":4095";
constexpr const char *kDeadWayland = "nasobenie-no-such-compositor";

// Environments without a usable display: the platform plugin left to Qt's
// choice, one that does not exist, which Qt cannot load, and displays that
// are named but do not answer.
struct Headless {
    const char *name;
    const char *variable; // set on top of no display at all, if any
    const char *value;
};
constexpr Headless kHeadless[] = {
    {"no display", nullptr, nullptr},
    {"no such platform", "QT_QPA_PLATFORM", "no-such-platform"},
    {"dead X display", "DISPLAY", kDeadDisplay},
    {"dead Wayland display", "WAYLAND_DISPLAY", kDeadWayland},
};
// The first two, in which every command-line answer is tried.
constexpr int kEveryAnswer = 2;

#if defined(Q_OS_WIN)
// Windows has no device that is always full, and a program started from the
// Start menu has no standard output at all, where help written to nowhere is
// no error; nor does it know DISPLAY or Wayland: there is always a desktop.
constexpr bool kUnixOutputs = false;
constexpr bool kUnixDisplays = false;
#else
constexpr bool kUnixOutputs = true;
constexpr bool kUnixDisplays = true;
#endif

QProcessEnvironment HeadlessEnvironment(const Headless &headless)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    // System error texts in English.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir::tempPath());
    if (headless.variable)
        environment.insert(QString::fromLatin1(headless.variable), QString::fromLatin1(headless.value));
    return environment;
}

// Where standard output goes.
enum class Output { Pipe, Full, Closed };

struct Run {
    QProcess::ExitStatus status;
    int exitCode;
    QString out;
    QString err;
};

Run RunProgram(const QStringList &arguments, const QProcessEnvironment &environment, Output output = Output::Pipe)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
#if defined(Q_OS_UNIX)
    if (output == Output::Full)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    if (output == Output::Closed)
        process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
#else
    Q_UNUSED(output);
#endif
    // Read as text: Windows ends its lines with CR LF.
    process.start(kProgram, arguments, QIODevice::ReadWrite | QIODevice::Text);
    if (!process.waitForFinished(60000)) {
        // A program that waits here has opened its window after all.
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus(), process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answers_data();
    void answers();
    void qtOptionsReachQt_data();
    void qtOptionsReachQt();
};

// Help, version, a wrong command line (status 2), and status 1: text that
// could not be written, or no display.
enum class Answer { Help, Version, Error, Failure };

void TestCommandLine::initTestCase()
{
    QVERIFY2(!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(QString::fromLatin1(kDeadDisplay + 1))),
             "an X server runs on the display the test takes for a dead one");
    QVERIFY(!QFile::exists(QDir(QDir::tempPath()).filePath(QString::fromLatin1(kDeadWayland))));
}

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Output>("output");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("errorLine"); // the first line on standard error
    QTest::addColumn<int>("headless");

    struct Case {
        const char *name;
        QStringList arguments;
        Output output;
        Answer answer;
        QString errorLine;
    };
    const QString noSpace = QStringLiteral("nasobenie: write error: No space left on device");
    const QString closed = QStringLiteral("nasobenie: write error: Bad file descriptor");
    const Case cases[] = {
        {"--help", {QStringLiteral("--help")}, Output::Pipe, Answer::Help, {}},
        {"-h", {QStringLiteral("-h")}, Output::Pipe, Answer::Help, {}},
        {"-?", {QStringLiteral("-?")}, Output::Pipe, Answer::Help, {}},
        {"--version", {QStringLiteral("--version")}, Output::Pipe, Answer::Version, {}},
        {"-v", {QStringLiteral("-v")}, Output::Pipe, Answer::Version, {}},
        // Qt's own options stay Qt's: with them the version is still answered.
        {"Qt option before --version", {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--version")},
         Output::Pipe, Answer::Version, {}},
        {"-style=, which Qt reads, before --version", {QStringLiteral("-style=fusion"), QStringLiteral("--version")},
         Output::Pipe, Answer::Version, {}},
        {"--help to a full disk", {QStringLiteral("--help")}, Output::Full, Answer::Failure, noSpace},
        {"--version to a full disk", {QStringLiteral("--version")}, Output::Full, Answer::Failure, noSpace},
        {"--help, standard output closed", {QStringLiteral("--help")}, Output::Closed, Answer::Failure, closed},
        {"--version, standard output closed", {QStringLiteral("--version")}, Output::Closed, Answer::Failure, closed},
        {"unknown option", {QStringLiteral("--no-such-option")}, Output::Pipe, Answer::Error,
         QStringLiteral("nasobenie: Unknown option 'no-such-option'.")},
        {"unknown option beside --version", {QStringLiteral("--version"), QStringLiteral("--no-such-option")},
         Output::Pipe, Answer::Error, QStringLiteral("nasobenie: Unknown option 'no-such-option'.")},
        {"unknown short option", {QStringLiteral("-x")}, Output::Pipe, Answer::Error,
         QStringLiteral("nasobenie: Unknown option 'x'.")},
        {"argument", {QStringLiteral("seven")}, Output::Pipe, Answer::Error,
         QStringLiteral("nasobenie: Unexpected argument 'seven'.")},
        {"empty argument before another", {QString(), QStringLiteral("foo")}, Output::Pipe, Answer::Error,
         QStringLiteral("nasobenie: Unexpected argument ''.")},
        {"empty argument after --version", {QStringLiteral("--version"), QString()}, Output::Pipe, Answer::Error,
         QStringLiteral("nasobenie: Unexpected argument ''.")},
        {"option value missing", {QStringLiteral("-platform")}, Output::Pipe, Answer::Error,
         QStringLiteral("nasobenie: Missing value after '-platform'.")},
        {"-platform=", {QStringLiteral("-platform=offscreen")}, Output::Pipe, Answer::Error,
         QStringLiteral("nasobenie: Qt ignores '-platform=offscreen'; write '-platform offscreen'.")},
        {"--platform=", {QStringLiteral("--platform=bogus"), QStringLiteral("--version")}, Output::Pipe,
         Answer::Error, QStringLiteral("nasobenie: Qt ignores '--platform=bogus'; write '-platform bogus'.")},
        {"-display=", {QStringLiteral("-display=:0")}, Output::Pipe, Answer::Error,
         QStringLiteral("nasobenie: Qt ignores '-display=:0'; write '-display :0'.")},
    };
    for (const Case &c : cases) {
        if (c.output != Output::Pipe && !kUnixOutputs)
            continue;
        for (int h = 0; h < kEveryAnswer; ++h) {
            QTest::addRow("%s, %s", c.name, kHeadless[h].name)
                << c.arguments << c.output << c.answer << c.errorLine << h;
        }
    }

    // The window's start without a display, each in one line.
    struct Start {
        const char *name;
        QStringList arguments;
        int headless;
        QString errorLine;
    };
    const Start starts[] = {
        {"no display", {}, 0, QStringLiteral("nasobenie: no display: DISPLAY and WAYLAND_DISPLAY are not set")},
        {"-platform xcb, no display", {QStringLiteral("-platform"), QStringLiteral("xcb")}, 0,
         QStringLiteral("nasobenie: no display: DISPLAY is not set")},
        {"dead X display", {}, 2, QStringLiteral("nasobenie: cannot open display '%1'").arg(QLatin1String(kDeadDisplay))},
        {"-display naming a dead one", {QStringLiteral("-display"), QString::fromLatin1(kDeadDisplay)}, 0,
         QStringLiteral("nasobenie: cannot open display '%1'").arg(QLatin1String(kDeadDisplay))},
        {"dead Wayland display", {}, 3,
         QStringLiteral("nasobenie: cannot open Wayland display '%1'").arg(QLatin1String(kDeadWayland))},
    };
    for (const Start &start : starts) {
        if (!kUnixDisplays)
            break;
        QTest::addRow("start, %s", start.name)
            << start.arguments << Output::Pipe << Answer::Failure << start.errorLine + kHowToRun << start.headless;
    }
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(Output, output);
    QFETCH(Answer, answer);
    QFETCH(QString, errorLine);
    QFETCH(int, headless);

    const Run run = RunProgram(arguments, HeadlessEnvironment(kHeadless[headless]), output);
    QCOMPARE(run.status, QProcess::NormalExit);
    // The program as it was called, in the system's own path separators.
    const QString usageLine = QStringLiteral("Usage: %1 [options]").arg(QDir::toNativeSeparators(kProgram));
    switch (answer) {
    case Answer::Help:
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QVERIFY2(run.out.startsWith(usageLine + u'\n'), qPrintable(run.out));
        for (const char *option : {"-h, --help, -?", "-v, --version"})
            QVERIFY2(run.out.contains(QString::fromLatin1(option)), option);
        // Qt's options are accepted, not advertised.
        QVERIFY(!run.out.contains(QStringLiteral("<value>")));
        QVERIFY(!run.out.contains(QStringLiteral("--help-all")));
        break;
    case Answer::Version:
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, kVersionLine);
        break;
    case Answer::Error: {
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        const QStringList lines = run.err.split(u'\n');
        QCOMPARE(lines.value(0), errorLine);
        QCOMPARE(lines.value(1), QString());
        QCOMPARE(lines.value(2), usageLine);
        QVERIFY2(run.err.contains(QStringLiteral("--version")), qPrintable(run.err));
        break;
    }
    case Answer::Failure:
        // One line, and nothing of Qt's: no abort, no advice to reinstall.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, errorLine + u'\n');
        break;
    }
}

// Options the program does not answer itself go on to Qt: a platform plugin
// named on the command line, in either of the spellings Qt reads, is the one
// Qt tries to load.
void TestCommandLine::qtOptionsReachQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::newRow("-platform name") << QStringList{QStringLiteral("-platform"), QStringLiteral("no-such-plugin")}
                                    << QStringLiteral("no-such-plugin");
    QTest::newRow("--platform name") << QStringList{QStringLiteral("--platform"), QStringLiteral("other-plugin")}
                                     << QStringLiteral("other-plugin");
}

void TestCommandLine::qtOptionsReachQt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);

    const Run run = RunProgram(arguments, HeadlessEnvironment(kHeadless[0]));
    QVERIFY(run.status == QProcess::CrashExit || run.exitCode != 0);
    QVERIFY2(run.err.contains(QStringLiteral("\"%1\"").arg(platform)), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
