// SPDX-License-Identifier: MIT
// A short session on the shown window, the way a learner works it: one whole
// exercise with a few mistakes, the follow-on, a change of base, and closing
// the window. Run alone it checks that the session goes as scripted; under
// valgrind (the memcheck test) it is the workload whose memory is checked, so
// it has to reach every kind of entry, the start of every kind of exercise and
// the destruction of the window.

#include "board.h"
#include "worked.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

enum class How { Type, Paste };

// Refused: the cell stays open and empty. Locked: it keeps the digit and
// closes. Finished: the last digit of the product, after which the follow-on
// has emptied the board.
enum class Outcome { Refused, Locked, Finished };

// An entry of the cell's right digit, as the worked table has it.
constexpr const char *kRight = nullptr;

struct Entry {
    int Cell;
    const char *Text; // or kRight
    How Way;
    Outcome Result;
};

// Base 5, 344 x 213 = 140432 (the worked table's exercise): partial rows
// 2142, 344 (written 0344) and 1243.
// Wrong digits, a digit outside the base and rejected texts come before the
// right digit in a few cells, in the partial rows and in the result row.
constexpr Entry kFirstExercise[] = {
    // partial row 0
    {10, "x", How::Type, Outcome::Refused},
    {10, "3", How::Type, Outcome::Refused},
    {10, kRight, How::Type, Outcome::Locked},
    {9, kRight, How::Type, Outcome::Locked},
    {8, "7", How::Type, Outcome::Refused},
    {8, kRight, How::Type, Outcome::Locked},
    {7, kRight, How::Type, Outcome::Locked},
    // partial row 1
    {14, kRight, How::Type, Outcome::Locked},
    {13, "1 ", How::Paste, Outcome::Refused},
    {13, kRight, How::Type, Outcome::Locked},
    {12, kRight, How::Type, Outcome::Locked},
    {11, "1", How::Type, Outcome::Refused},
    {11, kRight, How::Type, Outcome::Locked},
    // partial row 2
    {18, kRight, How::Type, Outcome::Locked},
    {17, kRight, How::Type, Outcome::Locked},
    {16, kRight, How::Type, Outcome::Locked},
    {15, kRight, How::Type, Outcome::Locked},
    // result row
    {25, kRight, How::Type, Outcome::Locked},
    {24, "0", How::Type, Outcome::Refused},
    {24, kRight, How::Type, Outcome::Locked},
    {23, kRight, How::Type, Outcome::Locked},
    {22, kRight, How::Type, Outcome::Locked},
    {21, "44", How::Paste, Outcome::Refused},
    {21, kRight, How::Type, Outcome::Locked},
    {20, kRight, How::Type, Outcome::Locked},
    {19, "1", How::Type, Outcome::Refused},
    {19, kRight, How::Type, Outcome::Finished},
};

// The follow-on in base 5, 123 x 401: 3 x 1 = 3 in the ones.
constexpr Entry kFollowOn[] = {
    {10, "33", How::Paste, Outcome::Refused},
    {10, "2", How::Type, Outcome::Refused},
    {10, "3", How::Type, Outcome::Locked},
    {9, "2", How::Type, Outcome::Locked},
};

// Base 10 after a change in the middle of the follow-on, 999 x 999: 9 x 9 = 81.
constexpr Entry kBaseTen[] = {
    {10, "8", How::Type, Outcome::Refused},
    {10, "1", How::Type, Outcome::Locked},
    {9, "9", How::Type, Outcome::Locked},
};

} // namespace

class tst_Session : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void session();

private:
    // Clicks the cell as the learner does, enters the text and checks the
    // outcome of the entry in the cell.
    template<std::size_t N>
    void Work(Board &board, const Entry (&entries)[N], const worked::Exercise *worked = nullptr);
};

template<std::size_t N>
void tst_Session::Work(Board &board, const Entry (&entries)[N], const worked::Exercise *worked)
{
    const auto rightDigit = [worked](int cell) {
        for (const worked::Step &step : worked->Steps) {
            if (step.Cell == cell)
                return QString::number(step.Digit);
        }
        qFatal("no answer cell %d", cell);
    };
    for (const Entry &entry : entries) {
        const QString text = entry.Text == kRight ? rightDigit(entry.Cell) : QString::fromLatin1(entry.Text);
        QLineEdit *cell = board.Cell(entry.Cell);
        QVERIFY2(cell->isEnabled(), qPrintable(cell->objectName()));
        QTest::mouseClick(cell, Qt::LeftButton);
        if (entry.Way == How::Type)
            board.Type(entry.Cell, text);
        else
            board.Paste(entry.Cell, text);
        QCOMPARE(cell->isEnabled(), entry.Result == Outcome::Refused);
        QCOMPARE(cell->text(), entry.Result == Outcome::Locked ? text : QString());
    }
}

void tst_Session::session()
{
    auto board = std::make_unique<Board>("344", "213");
    board->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(board->form.get()));

    PushFactors(*board->random, "123", "401");
    Work(*board, kFirstExercise, &worked::Named("base 5, 344 x 213"));
    if (QTest::currentTestFailed())
        return;

    // The last digit began the follow-on: a clean board with Edit10 open.
    QCOMPARE(board->EnabledAnswerCells(), QList<int>{10});
    for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell)
        QCOMPARE(board->Text(cell), QString());
    QCOMPARE(board->Text(1), QStringLiteral("1"));
    QCOMPARE(board->Text(6), QStringLiteral("1"));

    Work(*board, kFollowOn);
    if (QTest::currentTestFailed())
        return;

    board->PickBase(8, "999", "999");
    QCOMPARE(board->form->RadioGroup1->ItemIndex(), 8);
    QCOMPARE(board->EnabledAnswerCells(), QList<int>{10});
    QCOMPARE(board->Text(10), QString());
    QCOMPARE(board->Text(9), QString());
    Work(*board, kBaseTen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(board->random->Left(), std::size_t{0});

    // Closing the only window ends the program's event loop, as in main().
    QTimer::singleShot(0, board->form.get(), [&board] { board->form->close(); });
    // Only a loop that never ends trips this; it is no measure of speed.
    QTimer hang;
    hang.setSingleShot(true);
    connect(&hang, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    hang.start(120'000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!board->form->isVisible());
    board.reset();
}

QTEST_MAIN(tst_Session)
#include "tst_session.moc"
