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
    return TestText("speech.openCell", {{"name", name}});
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

    const QString accepted = TestText("speech.accepted");
    const QString fresh = TestText("speech.newExercise");
    const QString start = TestText("speech.instruction.start");
    const QString takes = TestText("speech.cellTakes.row0");
    const QString cell10 = TestText("speech.cell.10");
    const QString cell9 = TestText("speech.cell.9");
    const QString base6 = TestText("speech.baseItem", {{"base", u"6"_s}}) + u'.';
    const QString plain5 = TestText("speech.baseItem", {{"base", u"5"_s}});

    // 344 x 213 in base 5: Edit10 takes 2 (3.4 = 22), Edit9 takes 4 (3.4 + 2 = 24).
    QTest::newRow("start-up") << u"344"_s << u"213"_s << Action([](Board &) {}) << 10
                              << Joined({fresh, start, OpenCell(cell10)}) << takes << 3 << plain5;
    QTest::newRow("base change") << u"344"_s << u"213"_s << Action([](Board &board) { board.PickBase(4, "344", "213"); })
                                 << 10 << Joined({fresh, start, OpenCell(cell10)}) << takes << 4
                                 << Joined({base6, fresh, start, OpenCell(cell10)});
    QTest::newRow("right digit") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Type(10, u"2"_s);
    }) << 9 << Joined({accepted, TestText("speech.instruction.row0order1"), OpenCell(cell9)})
                                 << takes << 3 << plain5;
    QTest::newRow("wrong digit") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Type(10, u"3"_s);
    }) << 10 << Joined({start, OpenCell(cell10)})
                                 << Joined({TestText("speech.productHint", {{"base", u"5"_s}, {"factors", u"3.4"_s},
                                                                            {"result", u"22"_s}}) + u'.',
                                            takes + u'.'})
                                 << 3 << plain5;
    QTest::newRow("wrong digit after a carry") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Type(10, u"2"_s);
        board.Click(9);
        board.Type(9, u"1"_s);
    }) << 9 << Joined({TestText("speech.instruction.row0order1"), OpenCell(cell9)})
                                               << Joined({TestText("speech.productHint", {{"base", u"5"_s},
                                                                                          {"factors", u"3.4+2"_s},
                                                                                          {"result", u"24"_s}}) + u'.',
                                                          TestText("speech.carry", {{"carry", u"2"_s}}), takes + u'.'})
                                               << 3 << plain5;
    QTest::newRow("rejected text") << u"344"_s << u"213"_s << Action([](Board &board) {
        board.Click(10);
        board.Paste(10, u"12"_s);
    }) << 10 << Joined({start, OpenCell(cell10)})
                                   << Joined({TestText("speech.range", {{"max", u"4"_s}}), takes + u'.'}) << 3 << plain5;
    QTest::newRow("follow-on") << u"100"_s << u"001"_s << Action([](Board &board) {
        board.Queue("344", "213");
        for (const auto &[cell, digit] : kWholeExercise) {
            board.Click(cell);
            board.Type(cell, QString::number(digit));
        }
    }) << 10 << Joined({accepted, fresh, TestText("speech.instruction.followOn"), OpenCell(cell10)})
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
    QCOMPARE(Name(board.Cell(10)), TestText("speech.cell.10"));
    QCOMPARE(Name(board.Cell(9)), TestText("speech.cell.9"));
    for (int other : {7, 8, 9, 10}) {
        if (other != open)
            QCOMPARE(Description(board.Cell(other)), TestText("speech.cellTakes.row0"));
    }
    for (int index = 0; index < board.form->RadioGroup1->ItemCount(); ++index) {
        if (index != item) {
            QCOMPARE(Description(board.form->RadioGroup1->Item(index)),
                     TestText("speech.baseItem", {{"base", QString::number(index + 2)}}));
        }
    }
}

QTEST_MAIN(tst_Speech)
#include "tst_speech.moc"
