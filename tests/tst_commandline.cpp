// SPDX-License-Identifier: MIT
//
// The built program's command line, run as a terminal user runs it and with
// no display at all: help and version are printed and end the program with
// success, a wrong command line ends it with an error and the usage on
// standard error. None of them may need a window or a platform plugin.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

const QString kProgram = QStringLiteral(NASOBENIE_PROGRAM);
const QString kVersionLine = QStringLiteral("nasobenie " LONGMUL_VERSION "\n");

// Environments without a display: the platform plugin left to Qt's choice,
// and one that does not exist, which Qt cannot load.
struct Headless {
    const char *name;
    const char *platform; // nullptr: QT_QPA_PLATFORM unset
};
constexpr Headless kHeadless[] = {{"no display", nullptr}, {"no such platform", "no-such-platform"}};

QProcessEnvironment HeadlessEnvironment(const Headless &headless)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    if (headless.platform)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(headless.platform));
    return environment;
}

struct Run {
    QProcess::ExitStatus status;
    int exitCode;
    QString out;
    QString err;
};

Run RunProgram(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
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
    void answers_data();
    void answers();
    void qtOptionsReachQt_data();
    void qtOptionsReachQt();
};

enum class Answer { Help, Version, Error };

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("errorLine"); // the first line on standard error
    QTest::addColumn<int>("headless");

    struct Case {
        const char *name;
        QStringList arguments;
        Answer answer;
        QString errorLine;
    };
    const Case cases[] = {
        {"--help", {QStringLiteral("--help")}, Answer::Help, {}},
        {"-h", {QStringLiteral("-h")}, Answer::Help, {}},
        {"-?", {QStringLiteral("-?")}, Answer::Help, {}},
        {"--version", {QStringLiteral("--version")}, Answer::Version, {}},
        {"-v", {QStringLiteral("-v")}, Answer::Version, {}},
        // Qt's own options stay Qt's: with them the version is still answered.
        {"Qt option before --version", {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--version")},
         Answer::Version, {}},
        {"unknown option", {QStringLiteral("--no-such-option")}, Answer::Error,
         QStringLiteral("nasobenie: Unknown option 'no-such-option'.")},
        {"unknown option beside --version", {QStringLiteral("--version"), QStringLiteral("--no-such-option")},
         Answer::Error, QStringLiteral("nasobenie: Unknown option 'no-such-option'.")},
        {"unknown short option", {QStringLiteral("-x")}, Answer::Error, QStringLiteral("nasobenie: Unknown option 'x'.")},
        {"argument", {QStringLiteral("seven")}, Answer::Error, QStringLiteral("nasobenie: Unexpected argument 'seven'.")},
        {"option value missing", {QStringLiteral("-platform")}, Answer::Error,
         QStringLiteral("nasobenie: Missing value after '-platform'.")},
    };
    for (const Case &c : cases) {
        for (int h = 0; h < int(std::size(kHeadless)); ++h)
            QTest::addRow("%s, %s", c.name, kHeadless[h].name) << c.arguments << c.answer << c.errorLine << h;
    }
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(Answer, answer);
    QFETCH(QString, errorLine);
    QFETCH(int, headless);

    const Run run = RunProgram(arguments, HeadlessEnvironment(kHeadless[headless]));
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
    }
}

// Options the program does not answer itself go on to Qt: a platform plugin
// named on the command line is the one Qt tries to load, and without a
// display the program cannot start.
void TestCommandLine::qtOptionsReachQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::newRow("-platform name") << QStringList{QStringLiteral("-platform"), QStringLiteral("no-such-plugin")}
                                    << QStringLiteral("no-such-plugin");
#ifndef Q_OS_WIN
    // Windows has no display to miss: its platform plugin always finds the
    // desktop, and the window would open.
    QTest::newRow("no arguments, no display") << QStringList{} << QStringLiteral("xcb");
#endif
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
