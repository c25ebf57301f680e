// SPDX-License-Identifier: MIT
// What the window offers a screen reader about the lesson after each kind of
// entry: the descriptions of the window (spoken when the focus rests on it
// after a right digit), of the open cell (spoken when the key lands on it and
// on Where Am I; it does not change while the learner is in it) and of the
// panel (where the screen reader stands after a right digit), the
// notification announced at once after an entry that is not right or a base
// change, once for a key held down, and again with the key that repeats it.
// Read through the accessible interfaces, as a screen reader gets them.
// Expected texts come from tests/texts.json, filled with numbers worked out
// here by hand; tests/e2e/test_screenreader.py hears the same texts from the
// real screen reader.

#include "accessibility/delivery.h"
#include "board.h"
#include "texts.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString Description(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Description) : u"(no accessible interface)"_s;
}

QString Name(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString Joined(const QStringList &parts)
{
    return parts.join(u' ');
}

// The accessible name of a cell of a row, by its order within the row.
QString CellName(const char *row, int order)
{
    return texts::Text("cell.name", {{"row", texts::Text(row)}, {"order", order}});
}

// Where the step goes on: the open cell and the key that leads there.
QString OpenCell(const char *row, int order)
{
    return Joined(
        {texts::Text("speech.open_cell", {{"name", CellName(row, order)}}), texts::Text("speech.go_to_cell")});
}

// The three panel lines of an instruction as one sentence.
QString MultiplyInstruction(int multiplier, int order)
{
    return Joined({texts::Text("step.multiply.line0", {{"multiplier", multiplier}}),
                   texts::Text("step.multiply.line1", {{"order", order}}), texts::Text("step.multiply.line2")});
}

QString AddInstruction(int column)
{
    return Joined({texts::Text("step.add.line0"), texts::Text("step.add.line2", {{"column", column}})});
}

QString Base(int base)
{
    return texts::Text(QByteArray("speech.base." + QByteArray::number(base)).constData());
}

// The factors as numerals whose digits are written apart, "3 4 4".
QString Factors(const QString &first, const QString &second, int base)
{
    return texts::Text("speech.factors", {{"first", first}, {"second", second}, {"base", Base(base)}});
}

QString Multiply(int multiplier, int digit)
{
    return texts::Text("speech.multiply", {{"multiplier", multiplier}, {"digit", digit}});
}

// The terms of a sum column, joined by the spoken plus.
QString Terms(const QStringList &terms)
{
    return terms.join(texts::Text("speech.plus"));
}

QString CarryTerm(int carry)
{
    return texts::Text("speech.carry_term", {{"carry", carry}});
}

QString Product(int multiplier, int digit)
{
    return QString::number(multiplier) + texts::Text("speech.times") + QString::number(digit);
}

// A hint for the ear: expression, value as a numeral of the base, digit, carry.
QString Computation(const QString &expression, int base, const QString &numeral, int digit, int carry)
{
    return texts::Text(
        "speech.computation",
        {{"expression", expression}, {"base", Base(base)}, {"numeral", numeral}, {"digit", digit}, {"carry", carry}});
}

QString CarryMessageText(int carry)
{
    return texts::Text("panel.carry", {{"carry", carry}});
}

// What the learner does before the texts are read.
using Action = std::function<void(Board &)>;

Action Enter(const QList<std::pair<int, int>> &entries)
{
    return [entries](Board &board) {
        for (const auto &[cell, digit] : entries) {
            board.Click(cell);
            board.Type(cell, QString::number(digit));
        }
    };
}

Action Then(const Action &first, const Action &second)
{
    return [first, second](Board &board) {
        first(board);
        second(board);
    };
}

// Base 5, 344 x 213, worked by hand: 344 x 3 = 2142, 344 x 1 = 0344,
// 344 x 2 = 1243 (digits from order 3 down to 0); in the order the cells open.
const QList<std::pair<int, int>> kPartials344x213 = {
    {10, 2}, {9, 4}, {8, 1}, {7, 2}, {14, 4}, {13, 4}, {12, 3}, {11, 0}, {18, 3}, {17, 4}, {16, 2}, {15, 1},
};

// Base 2, 111 x 111: every partial row is 0111. The sum columns 0 to 6 add
// 1 | 1+1 = 10 | 1+1+1 + carry 1 = 100 | 0+1+1 + carry 2 = 100 | 0+1 + carry 2 = 11
// | 0 + carry 1 = 1 | 0: the product 0110001.
const QList<std::pair<int, int>> kPartials111x111 = {
    {10, 1}, {9, 1}, {8, 1}, {7, 0}, {14, 1}, {13, 1}, {12, 1}, {11, 0}, {18, 1}, {17, 1}, {16, 1}, {15, 0},
};

// Base 5, 100 x 001: 100 in the first partial row, zeros in the others, 100
// as the product; the right digits of the whole exercise.
const QList<std::pair<int, int>> kWhole100x001 = {
    {10, 0}, {9, 0},  {8, 1},  {7, 0},  {14, 0}, {13, 0}, {12, 0}, {11, 0}, {18, 0}, {17, 0},
    {16, 0}, {15, 0}, {25, 0}, {24, 0}, {23, 1}, {22, 0}, {21, 0}, {20, 0}, {19, 0},
};

// Shows the window and makes it the active one, where its keys work.
bool ShownActive(Board &board)
{
    board.form->show();
    board.form->activateWindow();
    return QTest::qWaitForWindowActive(board.form.get());
}

// The panel's five lines as the board shows them.
QStringList Lines(const Board &board)
{
    QStringList lines;
    for (int line = 0; line < 5; ++line)
        lines << board.Line(line);
    return lines;
}

// Presses key where the focus is, or on the window when no control has it.
void PressWhereFocused(Board &board, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : board.form.get();
    QTest::keyClick(target, key);
}

QWidget *Notification(Board &board)
{
    return board.form->findChild<QWidget *>(u"Announcement"_s);
}

// The event loop as a delivery sees it, on a clock of the test's own: it
// runs or stands still only as the test says, so that the machine stalling
// the test process cannot make a hold-up of its own.
class Loop {
public:
    explicit Loop(Delivery &delivery)
        : m_delivery(delivery)
    {
        delivery.SetClock([this] { return m_now; });
    }

    // The loop runs for ms, its timer ticking.
    void Run(int ms)
    {
        for (int ran = 0; ran < ms; ran += Delivery::kTickMs) {
            m_now += Delivery::kTickMs;
            m_delivery.Tick();
        }
    }

    // The loop stands still for ms.
    void HoldUp(int ms) { m_now += ms; }

private:
    Delivery &m_delivery;
    qint64 m_now = 0;
};

} // namespace

class tst_Speech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void heldKey_data();
    void heldKey();
    void repeatKey_data();
    void repeatKey();
    void notificationPaintsNothing();
    void heldUp_data();
    void heldUp();
    void openCellKey_data();
    void openCellKey();
};

void tst_Speech::texts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("open");
    // The window tells what opened the step ("Správne.", a new exercise and
    // its factors), then the step: until one exercise is worked whole its
    // instruction, the open cell and the key, from then on only the
    // instruction of a step without numbers. The open cell tells the numbers;
    // the panel tells the message and the whole step.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("announced");

    const QString accepted = texts::Text("speech.accepted");
    const QString fresh = texts::Text("speech.new_exercise");
    const QString start = MultiplyInstruction(0, 0);
    const QString takes = texts::Text("cell.takes.partial", {{"multiplier", 0}}) + u'.';
    const char *row0 = "cell.row.partial0";
    const char *result = "cell.row.result";
    const QString range5 = texts::Text("panel.range", {{"max", 4}});
    const QString plus = texts::Text("speech.plus");
    const QString panel = texts::Text("window.panel_description");
    // The first message tells once of the key that says it again.
    const QString toldOnce = texts::Text("speech.repeat_hint");
    const auto first = [&](const QString &message) {
        return Joined({message, toldOnce});
    };

    const QString start344 = Joined({fresh, Factors(u"3 4 4"_s, u"2 1 3"_s, 5)});
    const QString open10 = OpenCell(row0, 0);
    QTest::newRow("start-up: the factors, the instruction, the open cell")
        << u"344"_s << u"213"_s << Action([](Board &) {}) << 10 << Joined({start344, start, open10}) << Multiply(3, 4)
        << Joined({start, Multiply(3, 4), open10, panel}) << QString();
    const QString start305 = Joined({fresh, Factors(u"3 0 5"_s, u"1 2 4"_s, 6)});
    QTest::newRow("base change: the new factors, announced")
        << u"344"_s << u"213"_s << Action([](Board &board) { board.PickBase(4, "305", "124"); }) << 10
        << Joined({start305, start, open10}) << Multiply(4, 5) << Joined({start, Multiply(4, 5), open10, panel})
        << Joined({start305, start, open10});
    const QString start52 = Joined({fresh, Factors(u"5 2"_s, u"7"_s, 10)});
    QTest::newRow("base change: leading zeros are not spoken")
        << u"344"_s << u"213"_s << Action([](Board &board) { board.PickBase(8, "052", "007"); }) << 10
        << Joined({start52, start, open10}) << Multiply(7, 2) << Joined({start, Multiply(7, 2), open10, panel})
        << Joined({start52, start, open10});
    const QString open9 = OpenCell(row0, 1);
    QTest::newRow("right digit: the next instruction; the numbers are the cell's")
        << u"344"_s << u"213"_s << Enter({{10, 2}}) << 9 << Joined({accepted, MultiplyInstruction(0, 1), open9})
        << Multiply(3, 4) << Joined({MultiplyInstruction(0, 1), Multiply(3, 4), open9, panel}) << QString();
    // 3 x 4 = 12 = 22 in base 5.
    const QString hint10 = Computation(Product(3, 4), 5, u"2 2"_s, 2, 2);
    QTest::newRow("wrong digit: the hint for the ear, at once")
        << u"344"_s << u"213"_s << Enter({{10, 3}}) << 10 << Joined({start, open10}) << Multiply(3, 4)
        << Joined({hint10, start, Multiply(3, 4), open10, panel}) << first(hint10);
    // 1 x 2 = 2 in base 5: no carry leaves, so the numeral is the digit alone.
    const QString hintNoCarry = Computation(Product(1, 2), 5, u"2"_s, 2, 0);
    QTest::newRow("wrong digit, no carry leaves: the numeral is the digit alone")
        << u"432"_s << u"341"_s << Enter({{10, 3}}) << 10 << Joined({start, open10}) << Multiply(1, 2)
        << Joined({hintNoCarry, start, Multiply(1, 2), open10, panel}) << first(hintNoCarry);
    // 3 x 4 + 2 = 14 = 24 in base 5: the carry said before the sum with it.
    const QString message9 =
        Joined({CarryMessageText(2), Computation(Product(3, 4) + plus + CarryTerm(2), 5, u"2 4"_s, 4, 2)});
    QTest::newRow("wrong digit after a carry: the carry first, then the hint")
        << u"344"_s << u"213"_s << Enter({{10, 2}, {9, 1}}) << 9 << Joined({MultiplyInstruction(0, 1), open9})
        << Multiply(3, 4) << Joined({message9, MultiplyInstruction(0, 1), Multiply(3, 4), open9, panel})
        << first(message9);
    QTest::newRow("a second wrong digit: the key told no more")
        << u"344"_s << u"213"_s << Enter({{10, 3}, {10, 2}, {9, 1}}) << 9 << Joined({MultiplyInstruction(0, 1), open9})
        << Multiply(3, 4) << Joined({message9, MultiplyInstruction(0, 1), Multiply(3, 4), open9, panel}) << message9;
    QTest::newRow("rejected text: the range message, at once") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Paste(10, u"12"_s);
    }) << 10 << Joined({start, open10}) << Multiply(3, 4) << Joined({range5, start, Multiply(3, 4), open10, panel})
                                                               << first(range5);
    // 3 x 3 + 2 = 11 = 21 in base 5 leaves the carry 2, copied down; its
    // number would be the answer, so none is said.
    const QString copy = Joined({texts::Text("step.copy_carry.line1"), texts::Text("step.copy_carry.line2")});
    const QString open7 = OpenCell(row0, 3);
    QTest::newRow("copied carry, wrong digit: no numbers, the carry and the range message")
        << u"344"_s << u"213"_s << Enter({{10, 2}, {9, 4}, {8, 1}, {7, 0}}) << 7 << Joined({copy, open7}) << takes
        << Joined({CarryMessageText(2), range5, copy, open7, panel}) << first(Joined({CarryMessageText(2), range5}));
    // 9 x 9 = 81; 9 x 9 + 8 = 89: digit 9, carry 8.
    const QString message999 =
        Joined({CarryMessageText(8), Computation(Product(9, 9) + plus + CarryTerm(8), 10, u"8 9"_s, 9, 8)});
    QTest::newRow("base 10, product with carry")
        << u"344"_s << u"213"_s << Then([](Board &board) { board.PickBase(8, "999", "999"); }, Enter({{10, 1}, {9, 0}}))
        << 9 << Joined({MultiplyInstruction(0, 1), open9}) << Multiply(9, 9)
        << Joined({message999, MultiplyInstruction(0, 1), Multiply(9, 9), open9, panel}) << first(message999);
    const QString copy2 = texts::Text("speech.copy_digit", {{"digit", 2}});
    const QString one2 = texts::Text("speech.add_one", {{"term", 2}});
    QTest::newRow("sum column 0: one digit, copied")
        << u"344"_s << u"213"_s << Enter(kPartials344x213 + QList<std::pair<int, int>>{{25, 3}}) << 25
        << Joined({AddInstruction(0), OpenCell(result, 0)}) << one2
        << Joined({copy2, AddInstruction(0), one2, OpenCell(result, 0), panel}) << first(copy2);
    const QString column2 = texts::Text("speech.add", {{"terms", Terms({u"1"_s, u"1"_s, u"1"_s, CarryTerm(1)})}});
    const QString open23 = OpenCell(result, 2);
    QTest::newRow("base 2, sum column 2: the column's digits and the carry")
        << u"344"_s << u"213"_s
        << Then([](Board &board) { board.PickBase(0, "111", "111"); },
                Enter(kPartials111x111 + QList<std::pair<int, int>>{{25, 1}, {24, 0}}))
        << 23 << Joined({accepted, AddInstruction(2), open23}) << column2
        << Joined({AddInstruction(2), column2, open23, panel}) << QString();
    const QString message23 =
        Joined({CarryMessageText(1), Computation(Terms({u"1"_s, u"1"_s, u"1"_s, CarryTerm(1)}), 2, u"1 0 0"_s, 0, 2)});
    QTest::newRow("base 2, sum column 2, wrong digit: 1 + 1 + 1 + 1 is 100")
        << u"344"_s << u"213"_s
        << Then([](Board &board) { board.PickBase(0, "111", "111"); },
                Enter(kPartials111x111 + QList<std::pair<int, int>>{{25, 1}, {24, 0}, {23, 1}}))
        << 23 << Joined({AddInstruction(2), open23}) << column2
        << Joined({message23, AddInstruction(2), column2, open23, panel}) << first(message23);
    const QString column3 = texts::Text("speech.add", {{"terms", Terms({u"0"_s, u"1"_s, u"1"_s, CarryTerm(2)})}});
    const QString message22 =
        Joined({CarryMessageText(2), Computation(Terms({u"0"_s, u"1"_s, u"1"_s, CarryTerm(2)}), 2, u"1 0 0"_s, 0, 2)});
    const QString open22 = OpenCell(result, 3);
    QTest::newRow("base 2, sum column 3, wrong digit: a carry of 2 comes in")
        << u"344"_s << u"213"_s
        << Then([](Board &board) { board.PickBase(0, "111", "111"); },
                Enter(kPartials111x111 + QList<std::pair<int, int>>{{25, 1}, {24, 0}, {23, 0}, {22, 1}}))
        << 22 << Joined({AddInstruction(3), open22}) << column3
        << Joined({message22, AddInstruction(3), column3, open22, panel}) << first(message22);
    const QString none = texts::Text("speech.add_none");
    const QString open19 = OpenCell(result, 6);
    QTest::newRow("last column: nothing to add") << u"100"_s << u"001"_s << Enter(kWhole100x001.mid(0, 18)) << 19
                                                 << Joined({accepted, AddInstruction(6), open19}) << none
                                                 << Joined({AddInstruction(6), none, open19, panel}) << QString();

    // Once an exercise is worked whole, a right digit says little: the
    // numbers come with the key, the rest with Where Am I.
    const QString followOn = Joined(
        {texts::Text("step.follow_on.line0"), texts::Text("step.follow_on.line1"), texts::Text("step.multiply.line2")});
    QTest::newRow("follow-on: the new factors; its numbers in the instruction's order")
        << u"100"_s << u"001"_s << Then([](Board &board) { board.Queue("344", "213"); }, Enter(kWhole100x001)) << 10
        << Joined({accepted, start344}) << Multiply(4, 3) << Joined({followOn, Multiply(4, 3), open10, panel})
        << QString();
    // 4 x 3 = 12 = 22 in base 5, the first factor's digit first.
    const QString hintFollowOn = Computation(Product(4, 3), 5, u"2 2"_s, 2, 2);
    QTest::newRow("follow-on, wrong digit: the hint in the instruction's order")
        << u"100"_s << u"001"_s
        << Then([](Board &board) { board.Queue("344", "213"); },
                Enter(kWhole100x001 + QList<std::pair<int, int>>{{10, 3}}))
        << 10 << QString() << Multiply(4, 3) << Joined({hintFollowOn, followOn, Multiply(4, 3), open10, panel})
        << first(hintFollowOn);
    QTest::newRow("practised, right digit: only that it is right")
        << u"100"_s << u"001"_s
        << Then([](Board &board) { board.Queue("344", "213"); },
                Enter(kWhole100x001 + QList<std::pair<int, int>>{{10, 2}}))
        << 9 << accepted << Multiply(3, 4) << Joined({MultiplyInstruction(0, 1), Multiply(3, 4), open9, panel})
        << QString();
    QTest::newRow("practised, a carry to copy: its instruction, since it has no numbers")
        << u"100"_s << u"001"_s
        << Then([](Board &board) { board.Queue("344", "213"); },
                Enter(kWhole100x001 + QList<std::pair<int, int>>{{10, 2}, {9, 4}, {8, 1}}))
        << 7 << Joined({accepted, copy}) << takes << Joined({copy, open7, panel}) << QString();
}

void tst_Speech::texts()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(Action, action);
    QFETCH(int, open);
    QFETCH(QString, window);
    QFETCH(QString, cell);
    QFETCH(QString, panel);
    QFETCH(QString, announced);

    Board board(qPrintable(first), qPrintable(second));
    board.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(board.form.get()));
    action(board);

    QCOMPARE(board.EnabledAnswerCells(), QList<int>{open});
    QCOMPARE(Description(board.form.get()), window);
    QCOMPARE(Description(board.Cell(open)), cell);
    QCOMPARE(Description(board.form->Memo1), panel);

    // The notification: shown with the message after an entry that is not
    // right and with the new exercise after a base change, hidden otherwise.
    QWidget *notification = Notification(board);
    QVERIFY(notification);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(notification);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Notification);
    QCOMPARE(notification->isVisible(), !announced.isEmpty());
    if (!announced.isEmpty())
        QCOMPARE(accessible->text(QAccessible::Name), announced);

    // The names stay as they are, and only the open cell speaks of its step.
    QCOMPARE(Name(board.Cell(10)), CellName("cell.row.partial0", 0));
    QCOMPARE(Name(board.Cell(9)), CellName("cell.row.partial0", 1));
    for (int other : {7, 8, 9, 10}) {
        if (other != open)
            QCOMPARE(Description(board.Cell(other)), texts::Text("cell.takes.partial", {{"multiplier", 0}}));
    }
    // The base items keep their own descriptions: the focused one's change
    // would be spoken by itself.
    for (int index = 0; index < board.form->RadioGroup1->ItemCount(); ++index) {
        QCOMPARE(Description(board.form->RadioGroup1->Item(index)),
                 texts::Text("group.item_description", {{"base", index + 2}}));
    }
}

// What the learner does with the keys, each press sent as the keyboard sends
// it: a held key repeats its press (and, on X11, its release) with the
// auto-repeat mark, until the key is let go.
struct Key {
    Qt::Key Code;
    QString Text;
    QEvent::Type Type;
    bool AutoRepeat;
};
using Keys = QList<Key>;

Keys Press(Qt::Key code, const QString &text)
{
    return {{code, text, QEvent::KeyPress, false}};
}

Keys Release(Qt::Key code, const QString &text)
{
    return {{code, text, QEvent::KeyRelease, false}};
}

// The key held down through times repeats.
Keys Held(Qt::Key code, const QString &text, int times)
{
    Keys keys;
    for (int i = 0; i < times; ++i)
        keys << Key{code, text, QEvent::KeyRelease, true} << Key{code, text, QEvent::KeyPress, true};
    return keys;
}

// Counts the times the notification is shown, each an announcement.
class ShowCounter : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++Count;
        return QObject::eventFilter(watched, event);
    }
};

void tst_Speech::heldKey_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("announcements");

    // Base 5, 344 x 213: Edit10 takes 2; 3 and 4 are wrong.
    QTest::newRow("one press") << Press(Qt::Key_3, u"3"_s) + Release(Qt::Key_3, u"3"_s) << 1;
    QTest::newRow("held: one mistake, announced once")
        << Press(Qt::Key_3, u"3"_s) + Held(Qt::Key_3, u"3"_s, 20) + Release(Qt::Key_3, u"3"_s) << 1;
    QTest::newRow("held, let go and pressed again")
        << Press(Qt::Key_3, u"3"_s) + Held(Qt::Key_3, u"3"_s, 5) + Release(Qt::Key_3, u"3"_s) + Press(Qt::Key_3, u"3"_s)
               + Held(Qt::Key_3, u"3"_s, 5)
        << 2;
    QTest::newRow("held, then another key pressed")
        << Press(Qt::Key_3, u"3"_s) + Held(Qt::Key_3, u"3"_s, 5) + Press(Qt::Key_4, u"4"_s) + Held(Qt::Key_4, u"4"_s, 5)
        << 2;
    QTest::newRow("a letter held: the range message once")
        << Press(Qt::Key_A, u"a"_s) + Held(Qt::Key_A, u"a"_s, 10) + Release(Qt::Key_A, u"a"_s) << 1;
}

// A wrong key held down is one mistake: its hint is announced once until the
// key is let go or another is pressed, while the cell refuses every digit.
void tst_Speech::heldKey()
{
    QFETCH(Keys, keys);
    QFETCH(int, announcements);

    Board board("344", "213");
    board.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(board.form.get()));
    board.Click(10);
    QWidget *notification = Notification(board);
    QVERIFY(notification);
    ShowCounter shown;
    notification->installEventFilter(&shown);

    for (const Key &key : keys) {
        QKeyEvent event(key.Type, key.Code, Qt::NoModifier, key.Text, key.AutoRepeat);
        QApplication::sendEvent(board.Cell(10), &event);
        QCOMPARE(board.Text(10), QString());
    }
    QCOMPARE(shown.Count, announcements);
    QVERIFY(notification->isVisible());
    QCOMPARE(board.EnabledAnswerCells(), QList<int>{10});
}

void tst_Speech::repeatKey_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("repeated");

    const QString range5 = texts::Text("panel.range", {{"max", 4}});
    QTest::newRow("after a wrong digit: its hint") << Enter({{10, 3}}) << Computation(Product(3, 4), 5, u"2 2"_s, 2, 2);
    QTest::newRow("after a rejected text: the range message") << Action([](Board &board) {
        board.Click(10);
        board.Paste(10, u"x"_s);
    }) << range5;
    QTest::newRow("no message yet: the step's numbers") << Enter({}) << Multiply(3, 4);
    QTest::newRow("the message gone with a right digit: the next step's numbers")
        << Enter({{10, 3}, {10, 2}}) << Multiply(3, 4);
    QTest::newRow("a carry to copy: its instruction")
        << Enter({{10, 2}, {9, 4}, {8, 1}})
        << Joined({texts::Text("step.copy_carry.line1"), texts::Text("step.copy_carry.line2")});
}

// The key says the last message of the open step again, wherever the focus
// is, and changes nothing on the board.
void tst_Speech::repeatKey()
{
    QFETCH(Action, action);
    QFETCH(QString, repeated);

    Board board("344", "213");
    QVERIFY(ShownActive(board));
    action(board);
    const QStringList lines = Lines(board);
    QWidget *notification = Notification(board);
    QVERIFY(notification);
    ShowCounter shown;
    notification->installEventFilter(&shown);

    for (int press = 1; press <= 2; ++press) {
        PressWhereFocused(board, Qt::Key_F3);
        QTRY_COMPARE(shown.Count, press);
        QCOMPARE(Name(notification), repeated);
    }
    QCOMPARE(Lines(board), lines);
}

void tst_Speech::heldUp_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("loop");
    QTest::addColumn<int>("repeats");

    // What the loop does after the message, in steps: "run N" (the loop runs
    // for N ms), "hold N" (stands still for N ms), "description" and "name"
    // (a screen reader reads the window's description or the notification's
    // name, as it does presenting them); then it runs until the watch is over.
    const Action right = Enter({{10, 2}});
    QTest::newRow("a right digit, not held up: the focus alone tells it") << right << u"run 6000"_s << 0;
    QTest::newRow("a right digit held up within a screen reader's wait")
        << right << u"hold 500 run 100 hold 500 run 100 hold 500"_s << 0;
    QTest::newRow("a right digit held up past it, not read again") << right << u"hold 1000"_s << 1;
    QTest::newRow("a right digit read, then at once held up") << right << u"description run 100 hold 1000"_s << 1;
    QTest::newRow("a right digit read, then held up once its reading has settled")
        << right << u"description run 400 hold 5000"_s << 0;
    // The backlog of questions asked while the program stood still is
    // answered first; they may all have timed out.
    QTest::newRow("a right digit held up, its description read in the backlog")
        << right << u"hold 1000 description"_s << 1;
    QTest::newRow("a right digit held up, its description read in the backlog's wake")
        << right << u"hold 1000 run 100 description"_s << 1;
    QTest::newRow("a right digit held up, then read promptly: presented afterwards")
        << right << u"hold 1000 run 300 description"_s << 0;
    QTest::newRow("a right digit held up, read promptly, then held up again")
        << right << u"hold 1000 run 300 description run 100 hold 2000"_s << 1;
    QTest::newRow("a right digit held up, the notification read: not the description")
        << right << u"hold 1000 run 300 name"_s << 1;
    QTest::newRow("a right digit held up, its repeat held up too") << right << u"hold 1000 run 1100 hold 3000"_s << 2;
    QTest::newRow("a right digit held up, its repeat read and settled, then held up")
        << right << u"hold 1000 run 1100 name run 400 hold 1000"_s << 1;
    QTest::newRow("a right digit held up again and again: said again twice at most")
        << right << u"hold 5000 run 1100 hold 500 run 300 hold 5000 run 1100 hold 800 run 1100 hold 2000"_s << 2;
    QTest::newRow("a right digit held up, then the learner goes on") << right << u"hold 1000 run 300 F2"_s << 0;
    // Held up each time the screen reader asks about the message: it drops
    // it each time, and each repeat is said until one comes through.
    QTest::newRow("a right digit held up as it is asked about, three times over")
        << right << u"hold 3000 description run 1100 hold 2500 name run 1100 hold 1200 name"_s << 3;
    QTest::newRow("a right digit held up as it is asked about, for ever: said again four times at most")
        << right
        << u"hold 900 description run 1100 hold 900 name run 1100 hold 900 name run 1100 hold 900 name run 1100 "
           u"hold 900 name run 1100 hold 900 name"_s
        << 4;
    QTest::newRow("a right digit asked about in a hold-up, then held up with no question: counted")
        << right << u"hold 1000 description run 1100 hold 1000 run 1100 hold 1000 run 1100 hold 1000"_s << 3;

    const Action wrong = Enter({{10, 3}});
    QTest::newRow("a hint, not held up") << wrong << u"name run 6000"_s << 0;
    QTest::newRow("a hint held up past a screen reader's wait") << wrong << u"hold 1500"_s << 1;
    QTest::newRow("a hint held up, its name read in the backlog") << wrong << u"hold 1500 name"_s << 1;
    QTest::newRow("a hint read, then held up once its reading has settled")
        << wrong << u"name run 400 hold 1500"_s << 0;
    QTest::newRow("a hint held up, its repeat held up too") << wrong << u"hold 700 run 1200 hold 900"_s << 2;
    QTest::newRow("a hint held up, the description read: not the name")
        << wrong << u"hold 1000 run 300 description"_s << 1;

    const Action baseChange = [](Board &board) {
        board.PickBase(4, "305", "124");
    };
    QTest::newRow("a base change, not held up") << baseChange << u"run 6000"_s << 0;
    QTest::newRow("a base change held up") << baseChange << u"hold 2000"_s << 1;
    QTest::newRow("a base change held up, its repeat held up too")
        << baseChange << u"hold 2000 run 1200 hold 1000"_s << 2;
}

// A message a screen reader is to say (a right digit's confirmation, told by
// the window's description as the focus rests on it; a hint or a new exercise
// announced by the notification) is lost when the screen reader's questions
// about it go unanswered for 800 ms (Orca over the AT-SPI client library).
// Held up that long, the program says it again through the notification,
// once it runs again in peace, unless the screen reader had read it a second
// before the hold-up or reads it promptly after; a repeat held up is said
// again, twice at most, and twice more where the screen reader was asking
// about it as the program stood still. The hold-up is the event loop standing still on the
// delivery's clock, as on a loaded machine.
void tst_Speech::heldUp()
{
    QFETCH(Action, action);
    QFETCH(QString, loop);
    QFETCH(int, repeats);

    Board board("344", "213");
    QVERIFY(ShownActive(board));
    QWidget *notification = Notification(board);
    QVERIFY(notification);
    Delivery *delivery = Delivery::Of(*board.form);
    QVERIFY(delivery);
    QCOMPARE(Delivery::Of(*notification), delivery);
    Loop clock(*delivery);
    action(board);
    // What the message is: the window's description where the focus rests
    // on it, else what the notification announced.
    const bool told = QApplication::focusWidget() == board.form.get();
    const QString said = told ? board.form->accessibleDescription() : notification->accessibleName();
    QVERIFY(!said.isEmpty());
    QCOMPARE(told, said.startsWith(texts::Text("speech.accepted")));
    ShowCounter shown;
    notification->installEventFilter(&shown);

    const QStringList steps = loop.split(u' ');
    for (qsizetype step = 0; step < steps.size(); ++step) {
        const QString &what = steps[step];
        if (what == u"run"_s)
            clock.Run(steps[++step].toInt());
        else if (what == u"hold"_s)
            clock.HoldUp(steps[++step].toInt());
        else if (what == u"description"_s)
            QCOMPARE(Description(board.form.get()), board.form->accessibleDescription());
        else if (what == u"name"_s)
            Name(notification);
        else if (what == u"F2"_s)
            PressWhereFocused(board, Qt::Key_F2);
        else
            QFAIL(qPrintable(u"unknown step "_s + what));
    }
    clock.Run(Delivery::kWatchMs + Delivery::kCalmMs);

    QCOMPARE(shown.Count, repeats);
    if (repeats > 0)
        QCOMPARE(Name(notification), said);
}

// The notification stands in the window for the screen reader alone: shown
// or not, the window looks the same, pixel for pixel, and it never takes the
// focus.
void tst_Speech::notificationPaintsNothing()
{
    Board board("344", "213");
    board.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(board.form.get()));
    board.Click(10);
    board.Type(10, u"3"_s);
    QWidget *notification = Notification(board);
    QVERIFY(notification);
    QVERIFY(notification->isVisible());
    QCOMPARE(notification->focusPolicy(), Qt::NoFocus);
    const QImage shown = board.form->grab().toImage();
    notification->hide();
    const QImage hidden = board.form->grab().toImage();
    QCOMPARE(shown.size(), hidden.size());
    QVERIFY(shown == hidden);
    QCOMPARE(board.form->focusWidget(), board.Cell(10));
}

void tst_Speech::openCellKey_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("open");

    QTest::newRow("start-up, focus on the base group") << Action([](Board &) {}) << 10;
    QTest::newRow("after a right digit, focus on the window") << Enter({{10, 2}}) << 9;
    QTest::newRow("after a wrong digit, focus in the cell") << Enter({{10, 3}}) << 10;
    QTest::newRow("result row") << Enter(kPartials344x213) << 25;
    QTest::newRow("from the panel") << Action([](Board &board) { board.form->Memo1->setFocus(); }) << 10;
}

// The key takes the focus to the open cell and changes nothing else.
void tst_Speech::openCellKey()
{
    QFETCH(Action, action);
    QFETCH(int, open);

    Board board("344", "213");
    QVERIFY(ShownActive(board));
    action(board);
    const QStringList lines = Lines(board);
    PressWhereFocused(board, Qt::Key_F2);
    QTRY_COMPARE(QApplication::focusWidget(), board.Cell(open));
    QCOMPARE(board.EnabledAnswerCells(), QList<int>{open});
    QCOMPARE(board.Text(open), QString());
    QCOMPARE(Lines(board), lines);
}

QTEST_MAIN(tst_Speech)
#include "tst_speech.moc"
