// SPDX-License-Identifier: MIT
// What the window offers a screen reader about the lesson after each kind of
// entry: the descriptions of the window (spoken when the focus rests on it
// after a right digit), of the open cell (spoken when the learner comes to it
// and on Where Am I) and of the selected base item (spoken at the start of an
// exercise). Read through the accessible interfaces, as a screen reader gets
// them. Expected texts come from tests/texts.json; tests/e2e/test_screenreader.py
// hears the same texts from the real screen reader.

#include "board.h"
#include "texts.h"

#include <QAccessible>
#include <QAccessibleInterface>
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

QString OpenCell(const QString &name)
{
    return texts::Text("speech.open_cell", {{"name", name}});
}

// The accessible name of a cell of a row, by its order within the row.
QString CellName(const char *row, int order)
{
    return texts::Text("cell.name", {{"row", texts::Text(row)}, {"order", order}});
}

// The three panel lines of an instruction as one sentence.
QString Instruction(const QString &line0, const QString &line1)
{
    return QStringList{line0, line1, texts::Text("step.multiply.line2")}.join(u' ');
}

QString MultiplyInstruction(int multiplier, int order)
{
    return Instruction(texts::Text("step.multiply.line0", {{"multiplier", multiplier}}),
                       texts::Text("step.multiply.line1", {{"order", order}}));
}

QString Joined(const QStringList &parts)
{
    return parts.join(u' ');
}

// What the learner does before the texts are read.
using Action = std::function<void(Board &)>;

// Base 5, 100 x 001: the right digits of the whole exercise in the order the
// cells open, worked out by hand (100 in the first partial row, zeros in the
// others, 100 as the product).
constexpr int kWholeExercise[19][2] = {
    {10, 0}, {9, 0},  {8, 1},  {7, 0},  {14, 0}, {13, 0}, {12, 0}, {11, 0}, {18, 0}, {17, 0},
    {16, 0}, {15, 0}, {25, 0}, {24, 0}, {23, 1}, {22, 0}, {21, 0}, {20, 0}, {19, 0},
};

} // namespace

class tst_Speech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
};

void tst_Speech::texts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("open");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("itemText");

    const QString accepted = texts::Text("speech.accepted");
    const QString fresh = texts::Text("speech.new_exercise");
    const QString start = MultiplyInstruction(0, 0);
    const QString takes = texts::Text("cell.takes.partial", {{"multiplier", 0}});
    const QString cell10 = CellName("cell.row.partial0", 0);
    const QString cell9 = CellName("cell.row.partial0", 1);
    const QString base6 = texts::Text("group.item_description", {{"base", 6}}) + u'.';
    const QString plain5 = texts::Text("group.item_description", {{"base", 5}});

    // 344 x 213 in base 5: Edit10 takes 2 (3.4 = 22), Edit9 takes 4 (3.4 + 2 = 24).
    QTest::newRow("start-up") << u"344"_s << u"213"_s << Action([](Board &) {}) << 10
                              << Joined({fresh, start, OpenCell(cell10)}) << takes << 3 << plain5;
    QTest::newRow("base change") << u"344"_s << u"213"_s << Action([](Board &board) { board.PickBase(4, "344", "213"); })
                                 << 10 << Joined({fresh, start, OpenCell(cell10)}) << takes << 4
                                 << Joined({base6, fresh, start, OpenCell(cell10)});
    QTest::newRow("right digit") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Type(10, u"2"_s);
    }) << 9 << Joined({accepted, MultiplyInstruction(0, 1), OpenCell(cell9)})
                                 << takes << 3 << plain5;
    QTest::newRow("wrong digit") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Type(10, u"3"_s);
    }) << 10 << Joined({start, OpenCell(cell10)})
                                 << Joined({texts::Text("hint.arithmetic", {{"base", 5}, {"expression", u"3.4"_s}, {"result", 22}}) + u'.',
                                            takes + u'.'})
                                 << 3 << plain5;
    QTest::newRow("wrong digit after a carry") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Type(10, u"2"_s);
        board.Click(9);
        board.Type(9, u"1"_s);
    }) << 9 << Joined({MultiplyInstruction(0, 1), OpenCell(cell9)})
                                               << Joined({texts::Text("hint.arithmetic", {{"base", 5}, {"expression", u"3.4+2"_s}, {"result", 24}}) + u'.',
                                                          texts::Text("panel.carry", {{"carry", 2}}), takes + u'.'})
                                               << 3 << plain5;
    QTest::newRow("rejected text") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Paste(10, u"12"_s);
    }) << 10 << Joined({start, OpenCell(cell10)})
                                   << Joined({texts::Text("panel.range", {{"max", 4}}), takes + u'.'}) << 3 << plain5;
    QTest::newRow("follow-on") << u"100"_s << u"001"_s << Action([](Board &board) {
        board.Queue("344", "213");
        for (const auto &[cell, digit] : kWholeExercise) {
            board.Click(cell);
            board.Type(cell, QString::number(digit));
        }
    }) << 10 << Joined({accepted, fresh, Instruction(texts::Text("step.follow_on.line0"), texts::Text("step.follow_on.line1")), OpenCell(cell10)})
                               << takes << 3 << plain5;
}

void tst_Speech::texts()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(Action, action);
    QFETCH(int, open);
    QFETCH(QString, window);
    QFETCH(QString, cell);
    QFETCH(int, item);
    QFETCH(QString, itemText);

    Board board(qPrintable(first), qPrintable(second));
    board.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(board.form.get()));
    action(board);

    QCOMPARE(board.EnabledAnswerCells(), QList<int>{open});
    QCOMPARE(Description(board.form.get()), window);
    QCOMPARE(Description(board.Cell(open)), cell);
    QCOMPARE(Description(board.form->RadioGroup1->Item(item)), itemText);
    // The names stay as they are, and only the open cell speaks of a message.
    QCOMPARE(Name(board.Cell(10)), CellName("cell.row.partial0", 0));
    QCOMPARE(Name(board.Cell(9)), CellName("cell.row.partial0", 1));
    for (int other : {7, 8, 9, 10}) {
        if (other != open)
            QCOMPARE(Description(board.Cell(other)), texts::Text("cell.takes.partial", {{"multiplier", 0}}));
    }
    for (int index = 0; index < board.form->RadioGroup1->ItemCount(); ++index) {
        if (index != item) {
            QCOMPARE(Description(board.form->RadioGroup1->Item(index)),
                     texts::Text("group.item_description", {{"base", index + 2}}));
        }
    }
}

QTEST_MAIN(tst_Speech)
#include "tst_speech.moc"
