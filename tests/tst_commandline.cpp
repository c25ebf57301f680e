// SPDX-License-Identifier: MIT
//
// The built program's command line, run as a terminal user runs it and with
// no usable display: help and version are printed and end the program with
// success, or with an error when they cannot be written; a wrong command line
// ends it with an error and the usage on standard error; without a display
// the program says so in one line and ends. None of them may need a window or
// a platform plugin. Displays that Qt would abort on or wait for forever
// are tried on private X servers: one that runs, one that is stopped.

#include "nasobenie/version.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#if defined(Q_OS_UNIX)
#include <signal.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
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

// An empty folder of its own for the session's runtime files, where no
// compositor listens.
QString RuntimeFolder()
{
    static const QTemporaryDir folder;
    return folder.path();
}

// The usage line of the program called by that path: named as it was called,
// the GNU way; on Windows, where that is the whole path of the .exe, by its
// name alone.
QString UsageLine(const QString &called)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(called);
    return QStringLiteral("Usage: nasobenie [options]");
#else
    return QStringLiteral("Usage: %1 [options]").arg(called);
#endif
}

QProcessEnvironment HeadlessEnvironment(const Headless &headless)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    // System error texts in English.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder());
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

Run RunProgram(const QStringList &arguments, const QProcessEnvironment &environment, Output output = Output::Pipe,
               const QString &program = kProgram, const QString &lastWords = {})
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
    process.start(program, arguments, QIODevice::ReadWrite | QIODevice::Text);
    // With lastWords, the program is ended once it has written them to
    // standard error, if it waits then.
    QByteArray err;
    if (!lastWords.isEmpty()) {
        process.setReadChannel(QProcess::StandardError);
        const QDeadlineTimer deadline(60000);
        while (!err.contains(lastWords.toUtf8()) && process.state() != QProcess::NotRunning && !deadline.hasExpired())
            if (process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                err += process.readAllStandardError();
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(1000)) {
            process.kill();
            process.waitForFinished();
        }
    } else if (!process.waitForFinished(60000)) {
        // A program that waits here has opened its window after all.
        process.kill();
        process.waitForFinished();
    }
    err += process.readAllStandardError();
    // Pipes carry UTF-8 on every system, whatever its locale or code page.
    return {process.exitStatus(), process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(err)};
}

// Starts a private X server with one small screen on a free display number,
// which the server reports on its standard output; returns its name (":N"),
// or an empty one when it did not start. The server ends with server, and
// with this test if it is killed.
#if defined(Q_OS_UNIX)
QString StartX(QProcess &server)
{
#if defined(Q_OS_LINUX)
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("320x240x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-noreset")});
    server.waitForStarted();
    while (server.state() == QProcess::Running && !server.canReadLine())
        server.waitForReadyRead(1000);
    const QByteArray number = server.readLine().trimmed();
    return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}
#endif

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private:
    // The running X server and the stopped one.
    std::unique_ptr<QProcess> m_x;
    std::unique_ptr<QProcess> m_stoppedX;
    QString m_display;
    QString m_stoppedDisplay;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();
    void qtOptionsReachQt_data();
    void qtOptionsReachQt();
    void usageLineNamesTheProgram();
};

// Help, version, a wrong command line (status 2), and status 1: text that
// could not be written, or no display.
enum class Answer { Help, Version, Error, Failure };

void TestCommandLine::initTestCase()
{
    QVERIFY2(!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(QString::fromLatin1(kDeadDisplay + 1))),
             "an X server runs on the display the test takes for a dead one");
    QVERIFY(!QFile::exists(QDir(RuntimeFolder()).filePath(QString::fromLatin1(kDeadWayland))));
#if defined(Q_OS_UNIX)
    m_x = std::make_unique<QProcess>();
    m_display = StartX(*m_x);
    QVERIFY2(!m_display.isEmpty(), m_x->readAllStandardError().constData());
    // A stopped server still takes connections, and never answers them.
    m_stoppedX = std::make_unique<QProcess>();
    m_stoppedDisplay = StartX(*m_stoppedX);
    QVERIFY2(!m_stoppedDisplay.isEmpty(), m_stoppedX->readAllStandardError().constData());
    QCOMPARE(::kill(pid_t(m_stoppedX->processId()), SIGSTOP), 0);
#endif
}

void TestCommandLine::cleanupTestCase()
{
#if defined(Q_OS_UNIX)
    if (m_stoppedX && m_stoppedX->state() == QProcess::Running)
        ::kill(pid_t(m_stoppedX->processId()), SIGCONT);
#endif
    for (QProcess *server : {m_x.get(), m_stoppedX.get()}) {
        if (server) {
            server->terminate();
            server->waitForFinished();
        }
    }
}

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Output>("output");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("errorLine"); // the first line on standard error
    QTest::addColumn<int>("headless");
    QTest::addColumn<QStringList>("variables"); // NAME=value, set on top of headless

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
        {"Qt option before --version",
         {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--version")},
         Output::Pipe,
         Answer::Version,
         {}},
        {"-style=, which Qt reads, before --version",
         {QStringLiteral("-style=fusion"), QStringLiteral("--version")},
         Output::Pipe,
         Answer::Version,
         {}},
        {"--help to a full disk", {QStringLiteral("--help")}, Output::Full, Answer::Failure, noSpace},
        {"--version to a full disk", {QStringLiteral("--version")}, Output::Full, Answer::Failure, noSpace},
        {"--help, standard output closed", {QStringLiteral("--help")}, Output::Closed, Answer::Failure, closed},
        {"--version, standard output closed", {QStringLiteral("--version")}, Output::Closed, Answer::Failure, closed},
        {"unknown option",
         {QStringLiteral("--no-such-option")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Unknown option 'no-such-option'.")},
        {"unknown option beside --version",
         {QStringLiteral("--version"), QStringLiteral("--no-such-option")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Unknown option 'no-such-option'.")},
        {"unknown short option",
         {QStringLiteral("-x")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Unknown option 'x'.")},
        {"argument",
         {QStringLiteral("seven")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Unexpected argument 'seven'.")},
        // Letters outside Windows' ANSI code pages, written back in UTF-8.
        {"argument in Slovak",
         {QStringLiteral("Žiak z Učebne č. 3")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Unexpected argument 'Žiak z Učebne č. 3'.")},
        {"empty argument before another",
         {QString(), QStringLiteral("foo")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Unexpected argument ''.")},
        {"empty argument after --version",
         {QStringLiteral("--version"), QString()},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Unexpected argument ''.")},
        {"option value missing",
         {QStringLiteral("-platform")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Missing value after '-platform'.")},
        {"-platform=",
         {QStringLiteral("-platform=offscreen")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Qt ignores '-platform=offscreen'; write '-platform offscreen'.")},
        {"--platform=",
         {QStringLiteral("--platform=bogus"), QStringLiteral("--version")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Qt ignores '--platform=bogus'; write '-platform bogus'.")},
        {"-display=",
         {QStringLiteral("-display=:0")},
         Output::Pipe,
         Answer::Error,
         QStringLiteral("nasobenie: Qt ignores '-display=:0'; write '-display :0'.")},
    };
    for (const Case &c : cases) {
        if (c.output != Output::Pipe && !kUnixOutputs)
            continue;
        for (int h = 0; h < kEveryAnswer; ++h) {
            QTest::addRow("%s, %s", c.name, kHeadless[h].name)
                << c.arguments << c.output << c.answer << c.errorLine << h << QStringList();
        }
    }

    // The window's start without a display, each in one line.
    struct Start {
        const char *name;
        QStringList arguments;
        int headless;
        QString errorLine;
        QStringList variables = {};
    };
    const QString dead = QString::fromLatin1(kDeadDisplay);
    const Start starts[] = {
        {"no display", {}, 0, QStringLiteral("nasobenie: no display: DISPLAY and WAYLAND_DISPLAY are not set")},
        {"-platform xcb, no display",
         {QStringLiteral("-platform"), QStringLiteral("xcb")},
         0,
         QStringLiteral("nasobenie: no display: DISPLAY is not set")},
        {"dead X display",
         {},
         2,
         QStringLiteral("nasobenie: cannot open display '%1'").arg(QLatin1String(kDeadDisplay))},
        {"-display naming a dead one",
         {QStringLiteral("-display"), QString::fromLatin1(kDeadDisplay)},
         0,
         QStringLiteral("nasobenie: cannot open display '%1'").arg(QLatin1String(kDeadDisplay))},
        {"dead Wayland display",
         {},
         3,
         QStringLiteral("nasobenie: cannot open Wayland display '%1'").arg(QLatin1String(kDeadWayland))},
        // The platform as Qt reads it: names in any case, arguments after a
        // colon, a list tried in turn, names no plugin has passed over.
        {"-platform XCB, no display",
         {QStringLiteral("-platform"), QStringLiteral("XCB")},
         0,
         QStringLiteral("nasobenie: no display: DISPLAY is not set")},
        {"QT_QPA_PLATFORM=XCB, no display",
         {},
         0,
         QStringLiteral("nasobenie: no display: DISPLAY is not set"),
         {QStringLiteral("QT_QPA_PLATFORM=XCB")}},
        {"QT_QPA_PLATFORM=Wayland, no compositor",
         {},
         0,
         QStringLiteral("nasobenie: cannot open Wayland display 'wayland-0'"),
         {QStringLiteral("QT_QPA_PLATFORM=Wayland")}},
        {"-platform with arguments, no display",
         {QStringLiteral("-platform"), QStringLiteral(":Xcb:foo=1")},
         0,
         QStringLiteral("nasobenie: no display: DISPLAY is not set")},
        {"QT_QPA_PLATFORM=wayland;xcb, neither answers",
         {},
         2,
         QStringLiteral("nasobenie: cannot open Wayland display 'wayland-0' nor display '%1'").arg(dead),
         {QStringLiteral("QT_QPA_PLATFORM=wayland;xcb")}},
        {"QT_QPA_PLATFORM with an unknown name before xcb",
         {},
         2,
         QStringLiteral("nasobenie: cannot open display '%1'").arg(dead),
         {QStringLiteral("QT_QPA_PLATFORM=no-such-platform;;XCB")}},
        // A screen the X server lacks, named by DISPLAY or by -display.
        {"DISPLAY naming a screen the server lacks",
         {},
         0,
         QStringLiteral("nasobenie: cannot open display '%1.7' (it has no screen 7)").arg(m_display),
         {QStringLiteral("DISPLAY=%1.7").arg(m_display)}},
        {"-display naming a screen the server lacks",
         {QStringLiteral("-display"), m_display + QStringLiteral(".1")},
         0,
         QStringLiteral("nasobenie: cannot open display '%1.1' (it has no screen 1)").arg(m_display)},
        {"an X server that never answers",
         {},
         0,
         QStringLiteral("nasobenie: cannot open display '%1' (no answer in 5 s)").arg(m_stoppedDisplay),
         {QStringLiteral("DISPLAY=") + m_stoppedDisplay}},
        // Standard input, /dev/null, is open but no socket; 99 is not open.
        {"WAYLAND_SOCKET naming a file",
         {},
         0,
         QStringLiteral("nasobenie: cannot open Wayland socket '0' (not a socket)"),
         {QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("WAYLAND_SOCKET=0")}},
        {"WAYLAND_SOCKET naming nothing open, in a Wayland session",
         {},
         0,
         QStringLiteral("nasobenie: cannot open Wayland socket '99' (not a socket) nor display '%1'").arg(dead),
         {QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_SOCKET=99"),
          QStringLiteral("DISPLAY=") + dead}},
    };
    for (const Start &start : starts) {
        if (!kUnixDisplays)
            break;
        QTest::addRow("start, %s", start.name) << start.arguments << Output::Pipe << Answer::Failure
                                               << start.errorLine + kHowToRun << start.headless << start.variables;
    }
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(Output, output);
    QFETCH(Answer, answer);
    QFETCH(QString, errorLine);
    QFETCH(int, headless);
    QFETCH(QStringList, variables);

    QProcessEnvironment environment = HeadlessEnvironment(kHeadless[headless]);
    for (const QString &variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    const Run run = RunProgram(arguments, environment, output);
    QCOMPARE(run.status, QProcess::NormalExit);
    const QString usageLine = UsageLine(kProgram);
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

#if defined(Q_OS_WIN)
    // Without a console, Qt also shows its message in a box that waits for a
    // click; once the message is on standard error, the test ends it there.
    const QString lastWords = QStringLiteral("\"%1\"").arg(platform);
#else
    const QString lastWords;
#endif
    const Run run = RunProgram(arguments, HeadlessEnvironment(kHeadless[0]), Output::Pipe, kProgram, lastWords);
    QVERIFY(run.status == QProcess::CrashExit || run.exitCode != 0);
    QVERIFY2(run.err.contains(QStringLiteral("\"%1\"").arg(platform)), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

// Called by another path, one with letters outside ASCII, the help names the
// program by that path (on Windows by its name alone), in UTF-8.
void TestCommandLine::usageLineNamesTheProgram()
{
#if defined(Q_OS_WIN)
    const QString called = kProgram;
#else
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString called = folder.filePath(QStringLiteral("Písomné násobenie/násobenie"));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Písomné násobenie")));
    QVERIFY(QFile::link(kProgram, called));
#endif
    const Run run = RunProgram({QStringLiteral("--help")}, HeadlessEnvironment(kHeadless[0]), Output::Pipe, called);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.section(u'\n', 0, 0), UsageLine(called));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
