// SPDX-License-Identifier: MIT
// The accessibility events the window raises for one key in one state, as a
// screen reader's bridge receives them from Qt: recorded with Qt's update
// handler in place of the platform's bridge.
//
// What the events must give a screen reader:
// - a message (the hint after a wrong digit, the digits the cell takes after
//   an entry that is not one digit, the new exercise after a base change)
//   shows the window's notification with it, which Orca speaks; on Windows
//   it also comes as the one event that Qt's UI Automation bridge turns into
//   a notification event with the message (before Qt 6.8 a value change to
//   the message, from 6.8 on an announcement), since NVDA hears nothing of a
//   notification that shows. Elsewhere no such event: Qt's AT-SPI bridge only warns of such a
//   value change, and Orca would speak Qt 6.8's announcement a second time;
// - a key that moves the focus (a right digit to the window, F2 to the open
//   cell, an arrow to another base) raises a focus event on the control that
//   has the keyboard focus, which both bridges pass on; the screen reader
//   then reads that control's description (UI Automation's FullDescription).
// The texts of the messages are checked against tests/texts.json by
// tst_speech; here the event must carry the text the notification shows.
// Runs without a display, so also as a Windows program under Wine
// (tests/windows/test_wine.py).

#include "accessibility/announcer.h"
#include "accessibility/opencellkey.h"
#include "board.h"
#include "texts.h"
#include "worked.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One event as the bridge would get it.
struct Raised {
    QAccessible::Event Type;
    // For a focus event, the element the bridges name as focused: Qt's UI
    // Automation bridge passes a focus event of an element with children on
    // to its focused child.
    QPointer<QObject> Object;
    // The text a value change or an announcement carries.
    QString Text;
    bool Assertive = false;
};

QList<Raised> &Recorded()
{
    static QList<Raised> recorded;
    return recorded;
}

void Record(QAccessibleEvent *event)
{
    Raised raised{event->type(), event->object(), QString()};
    QAccessibleInterface *accessible = event->accessibleInterface();
    if (event->type() == QAccessible::Focus && accessible && accessible->childCount() > 0) {
        if (QAccessibleInterface *child = accessible->focusChild())
            raised.Object = child->object();
    }
    if (event->type() == QAccessible::ValueChanged) {
        const QVariant value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
        if (value.typeId() == QMetaType::QString)
            raised.Text = value.toString();
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement) {
        const auto *announcement = static_cast<QAccessibleAnnouncementEvent *>(event);
        raised.Text = announcement->message();
        raised.Assertive = announcement->politeness() == QAccessible::AnnouncementPoliteness::Assertive;
    }
#endif
    Recorded() << raised;
}

// The kind of event a Windows bridge of this Qt turns into a UI Automation
// notification; anywhere else none should be raised.
constexpr QAccessible::Event kNotifying =
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessible::Announcement;
#else
    QAccessible::ValueChanged;
#endif

#ifdef Q_OS_WIN
constexpr bool kUiaNotifications = true;
#else
constexpr bool kUiaNotifications = false;
#endif

// Events that carry a message to a bridge: a value change to a string or an
// announcement.
QList<Raised> Messages()
{
    QList<Raised> messages;
    for (const Raised &raised : Recorded()) {
        if (!raised.Text.isEmpty())
            messages << raised;
    }
    return messages;
}

QList<QObject *> Raisers(QAccessible::Event type)
{
    QList<QObject *> objects;
    for (const Raised &raised : Recorded()) {
        if (raised.Type == type)
            objects << raised.Object.data();
    }
    return objects;
}

// What the learner has done before the key.
using Action = std::function<void(Board &)>;
// The control that should have the focus after the key; none if it stays.
using Target = std::function<QWidget *(Board &)>;

enum class Message { None, Hint, Range, NewExercise };

QWidget *Notification(Board &board)
{
    return board.form->findChild<QWidget *>(QString::fromLatin1(Announcer::kObjectName));
}

// The exercise on the board, worked by hand.
const worked::Exercise &Worked()
{
    return worked::Named("base 5, 344 x 213");
}

QKeySequence Digit(int digit)
{
    return QKeySequence(QString::number(digit));
}

QKeySequence Right(int step)
{
    return Digit(Worked().Steps[step].Digit);
}

QKeySequence Wrong(int step)
{
    return Digit((Worked().Steps[step].Digit + 1) % Worked().Base);
}

// The right digits of the first steps, each typed into its cell; the focus
// stays where the last one leaves it.
Action Done(int steps)
{
    return [steps](Board &board) {
        for (int step = 0; step < steps; ++step) {
            const worked::Step &done = Worked().Steps[step];
            board.Click(done.Cell);
            board.Type(done.Cell, QString::number(done.Digit));
        }
    };
}

// The first steps done, and the learner in the next step's cell.
Action InCell(int step)
{
    return [step](Board &board) {
        Done(step)(board);
        board.Click(Worked().Steps[step].Cell);
    };
}

// The focus on a base, and factors that any base can draw for the next exercise.
Action OnBase(int index)
{
    return [index](Board &board) {
        board.Queue("110", "101");
        board.form->RadioGroup1->Item(index)->setFocus(Qt::TabFocusReason);
    };
}

// The cell of a step.
Target CellTarget(int step)
{
    return [step](Board &board) {
        return board.Cell(Worked().Steps[step].Cell);
    };
}

Target BaseTarget(int index)
{
    return [index](Board &board) {
        return board.form->RadioGroup1->Item(index);
    };
}

} // namespace

Q_DECLARE_METATYPE(Message)

class tst_AccessibleEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void key_data();
    void key();
};

void tst_AccessibleEvents::initTestCase()
{
    // As when a screen reader is running: Qt raises events only then.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QAccessible::installUpdateHandler(&Record);
}

void tst_AccessibleEvents::cleanupTestCase()
{
    QAccessible::installUpdateHandler(nullptr);
}

void tst_AccessibleEvents::key_data()
{
    QTest::addColumn<Action>("before");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<Target>("focus");
    QTest::addColumn<Message>("message");

    const QKeySequence f2 = OpenCellKey::Key();
    const Target window = [](Board &board) -> QWidget * {
        return board.form.get();
    };
    const Target stays;

    const int last = static_cast<int>(Worked().Steps.size()) - 1;
    const int base = Worked().Base - 2; // the base group's item on the board
    QTest::newRow("open cell, wrong digit: the hint") << InCell(0) << Wrong(0) << stays << Message::Hint;
    QTest::newRow("open cell, a letter: the range") << InCell(0) << QKeySequence(u"a"_s) << stays << Message::Range;
    QTest::newRow("next cell, wrong digit after a carry: the hint") << InCell(1) << Wrong(1) << stays << Message::Hint;
    QTest::newRow("open cell, right digit: focus to the window") << InCell(0) << Right(0) << window << Message::None;
    QTest::newRow("window after a right digit, F2: focus to the open cell")
        << Done(1) << f2 << CellTarget(1) << Message::None;
    // The next exercise's factors are the window's description, not a message.
    QTest::newRow("last cell, right digit: focus to the window, the next exercise on it")
        << Action([last](Board &board) {
               board.Queue("110", "101");
               InCell(last)(board);
           })
        << Right(last) << window << Message::None;
    QTest::newRow("base group, F2: focus to the open cell") << OnBase(base) << f2 << CellTarget(0) << Message::None;
    QTest::newRow("panel, F2: focus to the open cell")
        << Action([](Board &board) { board.form->Memo1->setFocus(); }) << f2 << CellTarget(0) << Message::None;
    QTest::newRow("base group, down: the next base, the new exercise")
        << OnBase(base) << QKeySequence(Qt::Key_Down) << BaseTarget(base + 1) << Message::NewExercise;
    QTest::newRow("base group, up: the base before, the new exercise")
        << OnBase(base) << QKeySequence(Qt::Key_Up) << BaseTarget(base - 1) << Message::NewExercise;
    QTest::newRow("base group, up from base 2: base 10, the new exercise")
        << OnBase(0) << QKeySequence(Qt::Key_Up) << BaseTarget(8) << Message::NewExercise;
}

void tst_AccessibleEvents::key()
{
    QFETCH(Action, before);
    QFETCH(QKeySequence, key);
    QFETCH(Target, focus);
    QFETCH(Message, message);

    Board board(qPrintable(Worked().First), qPrintable(Worked().Second));
    board.form->show();
    board.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(board.form.get()));
    before(board);
    QWidget *from = QApplication::focusWidget();
    QVERIFY(from);
    Recorded().clear();
    QTest::keySequence(from, key);
    // What a bridge got, for the record: the focus events' elements and the
    // messages' texts.
    for (const Raised &raised : Recorded()) {
        if (raised.Type == QAccessible::Focus)
            qInfo().noquote() << "focus:" << (raised.Object ? raised.Object->objectName() : u"(gone)"_s);
        else if (!raised.Text.isEmpty())
            qInfo().noquote() << "message" << raised.Type << raised.Text;
    }

    // The message: the notification shows with it, on every platform.
    QWidget *notification = Notification(board);
    QVERIFY(notification);
    const QList<QObject *> shown = Raisers(QAccessible::ObjectShow);
    QCOMPARE(shown.count(notification), message == Message::None ? 0 : 1);
    QCOMPARE(notification->isVisible(), message != Message::None);
    const QString said = QAccessible::queryAccessibleInterface(notification)->text(QAccessible::Name);
    switch (message) {
    case Message::None:
        break;
    case Message::Hint:
        QVERIFY(!said.isEmpty());
        QVERIFY(said != texts::Text("panel.range", {{"max", Worked().Base - 1}}));
        break;
    case Message::Range:
        // The board is new for each row, so this is the window's first hint,
        // which also tells once of the key that says it again.
        QCOMPARE(said,
                 texts::Text("panel.range", {{"max", Worked().Base - 1}}) + u' ' + texts::Text("speech.repeat_hint"));
        break;
    case Message::NewExercise:
        QVERIFY2(said.startsWith(texts::Text("speech.new_exercise")), qPrintable(said));
        break;
    }

    // On Windows, the one event that becomes a UI Automation notification,
    // with that text; no other event carries a message anywhere.
    const QList<Raised> messages = Messages();
    if (kUiaNotifications && message != Message::None) {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].Type, kNotifying);
        QCOMPARE(messages[0].Object.data(), notification);
        QCOMPARE(messages[0].Text, said);
        if (kNotifying != QAccessible::ValueChanged)
            QVERIFY(messages[0].Assertive);
    } else {
        QCOMPARE(messages.size(), 0);
    }

    // The focus: one focus event, on the control that has the keyboard
    // focus, whose description the screen reader reads with it.
    const QList<QObject *> focused = Raisers(QAccessible::Focus);
    if (!focus) {
        QCOMPARE(QApplication::focusWidget(), from);
        QCOMPARE(focused.size(), 0);
        return;
    }
    QWidget *target = focus(board);
    QCOMPARE(QApplication::focusWidget(), target);
    QCOMPARE(focused, QList<QObject *>{target});
    QVERIFY(!QAccessible::queryAccessibleInterface(target)->text(QAccessible::Description).isEmpty());
}

QTEST_MAIN(tst_AccessibleEvents)
#include "tst_accessibleevents.moc"
