// SPDX-License-Identifier: MIT
// Where the main window opens, for given monitors, docks and frames: the
// figures of each row are worked out by hand from the screens and the
// window's place and client size in the tests' layout table, with its outer
// size in openbox's default frame (from the same table). The last table shows
// the real window on the screens of Qt's offscreen platform, which puts a
// frame of 2 screen pixels on every side of a window.

#include "layoutfacts.h"
#include "window/form1.h"
#include "window/layout.h"
#include "window/placement.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstring>
#include <limits>

namespace {

// How the test runs itself to show the window on the screens of a row: the
// platform is chosen once for a whole process.
constexpr const char *kShowWindow = "--show-window";

struct Screen {
    int X, Y, Width, Height;
};

// The first screen is the primary one.
using Screens = QList<Screen>;

QJsonObject OffscreenConfiguration(const Screens &screens)
{
    QJsonArray list;
    for (const Screen &screen : screens) {
        list.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("screen%1").arg(list.size())},
                                {QStringLiteral("x"), screen.X},
                                {QStringLiteral("y"), screen.Y},
                                {QStringLiteral("width"), screen.Width},
                                {QStringLiteral("height"), screen.Height},
                                {QStringLiteral("logicalDpi"), 96},
                                {QStringLiteral("logicalBaseDpi"), 96}});
    }
    return {{QStringLiteral("screens"), list}, {QStringLiteral("windowFrameMargins"), true}};
}

// The child's side: shows the window and reports its frame and client
// geometry, once it has fitted its frame.
int ShowWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 2;
    QTest::qWait(0); // events the fitting posted
    QTextStream out(stdout);
    for (const QRect &box : {form.frameGeometry(), form.geometry()})
        out << box.x() << ' ' << box.y() << ' ' << box.width() << ' ' << box.height() << '\n';
    return 0;
}

using Struts = QList<Placement::Strut>;

// The window's place and client size in the layout table, its outer size in
// openbox's default frame, and with a title bar of 44 pixels (a 24-point
// title font). Read when the tables are made, not at the start: the child
// that shows the window runs in a folder of its own, where on Windows the
// table's path would name another drive.
QPoint Place()
{
    return layout::Read().Window.topLeft();
}
QSize Client()
{
    return layout::Read().Window.size();
}
QSize Outer()
{
    return layout::Read().Window.marginsAdded(layout::Read().OpenboxFrame).size();
}
QSize TallOuter()
{
    return Outer() + QSize(0, 44 - layout::Read().OpenboxFrame.top());
}
// The offscreen platform's frame of 2 pixels on every side.
QSize OffscreenFrame()
{
    return Client() + QSize(4, 4);
}

} // namespace

Q_DECLARE_METATYPE(Screens)
Q_DECLARE_METATYPE(Struts)

class tst_Placement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void freeArea_data();
    void freeArea();
    void outerPlace_data();
    void outerPlace();
    void window_data();
    void window();
};

void tst_Placement::initTestCase()
{
    // The rows below are worked out for the window's client size and place
    // in the tests' layout table.
    QCOMPARE(Layout::kClientSize, layout::Read().Window.size());
    QCOMPARE(Layout::kOuterPlace, layout::Read().Window.topLeft());
}

// Struts count from the edges of the whole X screen; each row gives a
// monitor, the screen's size and the docks' struts (depth, then first and
// last pixel of the edge covered).
void tst_Placement::freeArea_data()
{
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QSize>("root");
    QTest::addColumn<Struts>("struts");
    QTest::addColumn<QRect>("free");

    using S = Placement::Strut;
    // A dock of 150 along the top of the left one of two 1280x1024 monitors.
    const S topLeftMonitor{.Top = 150, .TopStartX = 0, .TopEndX = 1279};
    // A dock of 60 on the left of an 800x600 monitor beside a 1280x1024 one.
    const S leftDock{.Left = 60, .LeftStartY = 0, .LeftEndY = 599};
    // A task bar of 100 at the bottom of a 1024x600 monitor beside a taller
    // 1280x1024 one: it reaches 524 up from the screen's bottom edge.
    const S shortBottom{.Bottom = 524, .BottomStartX = 0, .BottomEndX = 1023};
    // A dock of 200 on the right of the right one of two 1280x1024 monitors.
    const S rightDock{.Right = 200, .RightStartY = 0, .RightEndY = 1023};

    QTest::newRow("no docks") << QRect(0, 0, 1280, 1024) << QSize(2560, 1024) << Struts{} << QRect(0, 0, 1280, 1024);
    QTest::newRow("top dock, its monitor")
        << QRect(0, 0, 1280, 1024) << QSize(2560, 1024) << Struts{topLeftMonitor} << QRect(0, 150, 1280, 874);
    QTest::newRow("top dock, the other monitor")
        << QRect(1280, 0, 1280, 1024) << QSize(2560, 1024) << Struts{topLeftMonitor} << QRect(1280, 0, 1280, 1024);
    QTest::newRow("left dock, its monitor")
        << QRect(0, 0, 800, 600) << QSize(2080, 1024) << Struts{leftDock} << QRect(60, 0, 740, 600);
    QTest::newRow("left dock, the other monitor")
        << QRect(800, 0, 1280, 1024) << QSize(2080, 1024) << Struts{leftDock} << QRect(800, 0, 1280, 1024);
    QTest::newRow("bottom dock of a shorter monitor")
        << QRect(0, 0, 1024, 600) << QSize(2304, 1024) << Struts{shortBottom} << QRect(0, 0, 1024, 500);
    QTest::newRow("bottom dock of a shorter monitor, the taller one")
        << QRect(1024, 0, 1280, 1024) << QSize(2304, 1024) << Struts{shortBottom} << QRect(1024, 0, 1280, 1024);
    QTest::newRow("right dock, its monitor")
        << QRect(1280, 0, 1280, 1024) << QSize(2560, 1024) << Struts{rightDock} << QRect(1280, 0, 1080, 1024);
    QTest::newRow("right dock, the other monitor")
        << QRect(0, 0, 1280, 1024) << QSize(2560, 1024) << Struts{rightDock} << QRect(0, 0, 1280, 1024);
    QTest::newRow("a dock on every side") << QRect(0, 0, 1280, 1024) << QSize(1280, 1024)
                                          << Struts{{.Top = 28, .TopStartX = 0, .TopEndX = 1279},
                                                    {.Bottom = 40, .BottomStartX = 0, .BottomEndX = 1279},
                                                    {.Left = 60, .LeftStartY = 28, .LeftEndY = 983},
                                                    {.Right = 48, .RightStartY = 500, .RightEndY = 700}}
                                          << QRect(60, 28, 1172, 956);
    // Monitors one above the other: a dock on the lower one's left edge ends
    // one pixel below the upper one.
    QTest::newRow("left dock of the lower monitor, the upper one")
        << QRect(0, 0, 1024, 600) << QSize(1280, 1624) << Struts{{.Left = 60, .LeftStartY = 600, .LeftEndY = 1623}}
        << QRect(0, 0, 1024, 600);
    QTest::newRow("left dock of the lower monitor, its monitor")
        << QRect(0, 600, 1280, 1024) << QSize(1280, 1624) << Struts{{.Left = 60, .LeftStartY = 600, .LeftEndY = 1623}}
        << QRect(60, 600, 1220, 1024);
    QTest::newRow("a strut wider than the monitor leaves nothing")
        << QRect(0, 0, 800, 600) << QSize(2080, 1024) << Struts{{.Left = 860, .LeftStartY = 0, .LeftEndY = 1023}}
        << QRect();

    // Values any X client can set: no depth, start or end overflows, and
    // each counts as far as the X screen reaches.
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1280, 1024);
    const QSize both(2560, 1024);
    QTest::newRow("hostile: negative depths reserve nothing") << left << both
                                                              << Struts{{.Left = -60,
                                                                         .Right = least,
                                                                         .Top = -1,
                                                                         .Bottom = least + 1,
                                                                         .LeftStartY = 0,
                                                                         .LeftEndY = 1023,
                                                                         .RightStartY = 0,
                                                                         .RightEndY = 1023,
                                                                         .TopStartX = 0,
                                                                         .TopEndX = 2559,
                                                                         .BottomStartX = 0,
                                                                         .BottomEndX = 2559}}
                                                              << left;
    QTest::newRow("hostile: the deepest left strut takes both monitors")
        << right << both << Struts{{.Left = most, .LeftStartY = 0, .LeftEndY = 1023}} << QRect();
    QTest::newRow("hostile: the deepest right strut takes both monitors")
        << left << both << Struts{{.Right = most - 1, .RightStartY = least, .RightEndY = most}} << QRect();
    QTest::newRow("hostile: the deepest top and bottom struts")
        << left << both
        << Struts{{.Top = most, .TopStartX = 0, .TopEndX = 0},
                  {.Bottom = most, .BottomStartX = 2559, .BottomEndX = 2559}}
        << QRect();
    QTest::newRow("hostile: a top band over every pixel there is")
        << right << both << Struts{{.Top = 150, .TopStartX = least, .TopEndX = most}} << QRect(1280, 150, 1280, 874);
    QTest::newRow("hostile: a bottom band past the screen's end")
        << right << both << Struts{{.Bottom = 100, .BottomStartX = 2560, .BottomEndX = most}} << right;
    QTest::newRow("hostile: a left band before the screen's start")
        << left << both << Struts{{.Left = 60, .LeftStartY = least, .LeftEndY = -1}} << left;
    QTest::newRow("hostile: bands that end before they start")
        << left << both
        << Struts{{.Left = 60, .Top = 40, .LeftStartY = most, .LeftEndY = least, .TopStartX = most, .TopEndX = least}}
        << left;
    QTest::newRow("hostile: a root larger than X allows") << left << QSize(most, most)
                                                          << Struts{{.Right = 100,
                                                                     .Bottom = most,
                                                                     .RightStartY = least,
                                                                     .RightEndY = most,
                                                                     .BottomStartX = least,
                                                                     .BottomEndX = most}}
                                                          << QRect();
}

void tst_Placement::freeArea()
{
    QFETCH(QRect, monitor);
    QFETCH(QSize, root);
    QFETCH(Struts, struts);
    QFETCH(QRect, free);
    QCOMPARE(Placement::FreeArea(monitor, root, struts), free);
}

void tst_Placement::outerPlace_data()
{
    QTest::addColumn<QRect>("available"); // the screen less its panels
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("place"); // top-left corner of the outer frame

    // Room for the place and the outer size from the origin: the window
    // stays where the layout puts it.
    QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << Outer() << Place();
    QTest::newRow("1280x1024, task bar of 40 at the bottom") << QRect(0, 0, 1280, 984) << Outer() << Place();
    QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << Outer() << Place();
    QTest::newRow("exactly its room") << QRect(QPoint(), QSize(Place().x(), Place().y()) + Outer()) << Outer()
                                      << Place();
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << Outer() << Place();

    // Too little room to the right or below: moved left or up just enough.
    QTest::newRow("one short of its room") << QRect(QPoint(), QSize(Place().x(), Place().y()) + Outer() - QSize(1, 1))
                                           << Outer() << Place() - QPoint(1, 1);
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << Outer() << QPoint(800 - Outer().width(), Place().y());
    QTest::newRow("1024x600, task bar of 48 at the bottom")
        << QRect(0, 0, 1024, 552) << Outer() << QPoint(Place().x(), 552 - Outer().height());
    QTest::newRow("800x600, task bar of 100 at the bottom")
        << QRect(0, 0, 800, 500) << Outer() << QPoint(800 - Outer().width(), 500 - Outer().height());
    QTest::newRow("800x600, panels of 28 at the top and 40 at the bottom")
        << QRect(0, 28, 800, 532) << Outer() << QPoint(800 - Outer().width(), Place().y());
    QTest::newRow("1920x1080 at scale 2 (960x540)")
        << QRect(0, 0, 960, 540) << Outer() << QPoint(960 - Outer().width(), 540 - Outer().height());
    QTest::newRow("1366x768 at scale 1.5 (911x512)")
        << QRect(0, 0, 911, 512) << Outer() << QPoint(911 - Outer().width(), 512 - Outer().height());

    // Panels in the way on the left or at the top: moved right or down.
    QTest::newRow("1280x1024, dock of 240 on the left")
        << QRect(240, 0, 1040, 1024) << Outer() << QPoint(240, Place().y());
    QTest::newRow("1280x1024, panel of 120 at the top")
        << QRect(0, 120, 1280, 904) << Outer() << QPoint(Place().x(), 120);

    // Larger than the room: the top-left corner stays in it, so the title
    // bar can be reached; on the axis where it fits, it fits.
    QTest::newRow("640x400") << QRect(0, 0, 640, 400) << Outer() << QPoint(0, 0);
    QTest::newRow("640x480: too narrow") << QRect(0, 0, 640, 480) << Outer() << QPoint(0, 480 - Outer().height());
    QTest::newRow("640x480, panel of 24 at the top: too narrow")
        << QRect(0, 24, 640, 456) << Outer() << QPoint(0, 480 - Outer().height());
    QTest::newRow("800x600, dock of 200 on the left: too narrow")
        << QRect(200, 0, 600, 600) << Outer() << QPoint(200, Place().y());
    QTest::newRow("1024x400: too low") << QRect(0, 0, 1024, 400) << Outer() << QPoint(Place().x(), 0);

    // A screen whose top-left corner is not the origin (a second monitor).
    QTest::newRow("1024x768 right of a 1280 screen")
        << QRect(1280, 0, 1024, 768) << Outer() << QPoint(1280, Place().y());
    QTest::newRow("1280x1024 left of the origin")
        << QRect(-1280, 0, 1280, 1024) << Outer() << QPoint(-Outer().width(), Place().y());
    QTest::newRow("1280x1024 above the origin")
        << QRect(0, -1024, 1280, 1024) << Outer() << QPoint(Place().x(), -Outer().height());
    QTest::newRow("1920x1080 below a 1080 screen, panel of 30 on top")
        << QRect(0, 1110, 1920, 1050) << Outer() << QPoint(Place().x(), 1110);
    QTest::newRow("700x500 at 100,50: too narrow")
        << QRect(100, 50, 700, 500) << Outer() << QPoint(100, 550 - Outer().height());
    QTest::newRow("640x400 at 1280,200: too small") << QRect(1280, 200, 640, 400) << Outer() << QPoint(1280, 200);

    // A title bar of 44 pixels: the taller window moves up sooner.
    QTest::newRow("1024x600, tall title bar") << QRect(0, 0, 1024, 600) << TallOuter() << Place();
    QTest::newRow("1024x600, task bar of 48, tall title bar")
        << QRect(0, 0, 1024, 552) << TallOuter() << QPoint(Place().x(), 552 - TallOuter().height());
    QTest::newRow("1024x768 below a dock of 150, tall title bar")
        << QRect(0, 150, 1024, 618) << TallOuter() << QPoint(Place().x(), 150);
}

void tst_Placement::outerPlace()
{
    QFETCH(QRect, available);
    QFETCH(QSize, outer);
    QFETCH(QPoint, place);
    QCOMPARE(Placement::OuterPlace(Layout::kOuterPlace, outer, available), place);
}

void tst_Placement::window_data()
{
    QTest::addColumn<Screens>("screens");  // in pixels of the screen
    QTest::addColumn<QByteArray>("scale"); // QT_SCALE_FACTOR, if any
    QTest::addColumn<QRect>("frame");      // the whole window as placed, at 96 dpi
    QTest::addColumn<QRect>("client");     // inside a frame of 2 screen pixels

    QTest::newRow("1280x1024") << Screens{{0, 0, 1280, 1024}} << QByteArray() << QRect(Place(), OffscreenFrame())
                               << QRect(Place() + QPoint(2, 2), Client());
    QTest::newRow("800x600") << Screens{{0, 0, 800, 600}} << QByteArray()
                             << QRect(QPoint(800 - OffscreenFrame().width(), Place().y()), OffscreenFrame())
                             << QRect(QPoint(800 - OffscreenFrame().width() + 2, Place().y() + 2), Client());
    QTest::newRow("640x400") << Screens{{0, 0, 640, 400}} << QByteArray() << QRect(QPoint(0, 0), OffscreenFrame())
                             << QRect(QPoint(2, 2), Client());
    // 960x540 at 96 dpi; the frame is 1 pixel at 96 dpi.
    QTest::newRow("1920x1080 at scale 2")
        << Screens{{0, 0, 1920, 1080}} << QByteArray("2")
        << QRect(QPoint(960 - Client().width() - 2, Place().y()), Client() + QSize(2, 2))
        << QRect(QPoint(960 - Client().width() - 1, Place().y() + 1), Client());
    // Two screens: the window goes on the one that holds the place, or on the
    // primary one (the first) when none does.
    QTest::newRow("800x600 at the origin beside a primary 1280x1024")
        << Screens{{800, 0, 1280, 1024}, {0, 0, 800, 600}} << QByteArray()
        << QRect(QPoint(800 - OffscreenFrame().width(), Place().y()), OffscreenFrame())
        << QRect(QPoint(800 - OffscreenFrame().width() + 2, Place().y() + 2), Client());
    QTest::newRow("primary 1280x1024 at 1920,0, nothing at the place")
        << Screens{{1920, 0, 1280, 1024}, {0, 200, 800, 600}} << QByteArray()
        << QRect(QPoint(1920, Place().y()), OffscreenFrame()) << QRect(QPoint(1922, Place().y() + 2), Client());
}

void tst_Placement::window()
{
    QFETCH(Screens, screens);
    QFETCH(QByteArray, scale);
    QFETCH(QRect, frame);
    QFETCH(QRect, client);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile configuration(folder.filePath(QStringLiteral("screens.json")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(QJsonDocument(OffscreenConfiguration(screens)).toJson());
    configuration.close();

    QProcess child;
    // The configuration is named relative to the child's working folder: the
    // platform's options are separated by colons, and an absolute path on
    // Windows has one after its drive letter.
    child.setWorkingDirectory(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=screens.json"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (!scale.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kShowWindow)});
    QVERIFY2(child.waitForFinished(60000), "the window did not show");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    auto box = [](const QString &line) {
        const QStringList values = line.split(u' ');
        return QRect(values.value(0).toInt(), values.value(1).toInt(), values.value(2).toInt(),
                     values.value(3).toInt());
    };
    QCOMPARE(box(lines.at(0)), frame);
    QCOMPARE(box(lines.at(1)), client);
}

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], kShowWindow) == 0)
        return ShowWindow(argc, argv);
    QCoreApplication app(argc, argv);
    tst_Placement test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_placement.moc"
