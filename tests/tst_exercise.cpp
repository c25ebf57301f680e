// SPDX-License-Identifier: MIT
// The exercise record: drawing, ordering, partial rows and the column sum.

#include "exercise/exercise.h"
#include "scriptedrandom.h"
#include "worked.h"

#include <QElapsedTimer>
#include <QTest>

#include <array>

namespace {

using Digits = std::array<int, 3>; // hundreds, tens, ones, as written

TExercise Make(int base, Digits first, Digits second)
{
    TExercise e;
    e.Base = base;
    for (int order = 0; order < 3; ++order) {
        e.Factor1[order] = first[2 - order];
        e.Factor2[order] = second[2 - order];
    }
    return e;
}

void ComputeAll(TExercise &e)
{
    for (int k = 0; k < 3; ++k)
        e.ComputePartialRow(k);
    e.ComputeSum();
}

// Reads digits written from the highest order down.
template<std::size_t N>
std::array<int, N> Reversed(const std::int32_t (&fields)[N])
{
    std::array<int, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = fields[N - 1 - i];
    return out;
}

} // namespace

using Row4 = std::array<int, 4>;
using Row3 = std::array<int, 3>;
using Row7 = std::array<int, 7>;
using Row5 = std::array<int, 5>;
Q_DECLARE_METATYPE(Digits)
Q_DECLARE_METATYPE(Row4)
Q_DECLARE_METATYPE(Row7)
Q_DECLARE_METATYPE(Row5)

class tst_Exercise : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyExerciseOfEveryBase();
    void worked_data();
    void worked();
    void orderHundreds_data();
    void orderHundreds();
    void writtenDigits_data();
    void writtenDigits();
    void drawOrder();
    void clockRandomIsUniform();
    void rowsAreRewrittenWhole();
};

// Every pair of factors in every base: the arithmetic is right, the product
// never needs column 6, and each carry bound is reached and never exceeded.
void tst_Exercise::everyExerciseOfEveryBase()
{
    QElapsedTimer timer;
    timer.start();
    long long cases = 0;
    for (int base = 2; base <= 10; ++base) {
        const int cube = base * base * base;
        int maxRowCarry = 0;
        std::array<int, 6> maxSumCarry{};
        for (int a = 0; a < cube; ++a) {
            for (int b = 0; b < cube; ++b) {
                TExercise e = Make(base, {a / base / base, a / base % base, a % base},
                                   {b / base / base, b / base % base, b % base});
                ComputeAll(e);
                ++cases;
                long long product = 0;
                for (int c = 6; c >= 0; --c) {
                    if (e.SumDigit[c] < 0 || e.SumDigit[c] >= base)
                        QFAIL(qPrintable(
                            QStringLiteral("digit out of range in base %1: %2 x %3").arg(base).arg(a).arg(b)));
                    product = product * base + e.SumDigit[c];
                }
                if (product != static_cast<long long>(a) * b)
                    QFAIL(qPrintable(QStringLiteral("wrong product in base %1: %2 x %3").arg(base).arg(a).arg(b)));
                if (e.SumDigit[6] != 0 || e.SumCarry[5] != 0)
                    QFAIL(qPrintable(QStringLiteral("column 6 used in base %1: %2 x %3").arg(base).arg(a).arg(b)));
                for (int k = 0; k < 3; ++k) {
                    const TPartialRow &row = e.Partial[k];
                    long long value = 0;
                    for (int j = 3; j >= 0; --j)
                        value = value * base + row.Digit[j];
                    if (value != static_cast<long long>(a) * e.Factor2[k] || row.Digit[3] != row.Carry[2])
                        QFAIL(qPrintable(
                            QStringLiteral("wrong row %1 in base %2: %3 x %4").arg(k).arg(base).arg(a).arg(b)));
                    for (int c : row.Carry)
                        maxRowCarry = std::max(maxRowCarry, c);
                }
                for (int c = 1; c <= 5; ++c)
                    maxSumCarry[c] = std::max(maxSumCarry[c], e.SumCarry[c]);
            }
        }
        QCOMPARE(maxRowCarry, base - 2);
        QCOMPARE(maxSumCarry[1], 1);
        QCOMPARE(maxSumCarry[2], 2);
        QCOMPARE(maxSumCarry[3], 2);
        QCOMPARE(maxSumCarry[4], 1);
        QCOMPARE(maxSumCarry[5], 0);
    }
    // Sum of base^6 over the nine bases: every pair was visited.
    QCOMPARE(cases, 1'978'404LL);
    qInfo("%lld exercises in %lld ms", cases, static_cast<long long>(timer.elapsed()));
}

void tst_Exercise::worked_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<Digits>("first");
    QTest::addColumn<Digits>("second");
    QTest::addColumn<Row4>("row0");     // Digit[3..0]
    QTest::addColumn<Row4>("carries0"); // Carry[2..0], then unused
    QTest::addColumn<Row7>("product");  // SumDigit[6..0]
    QTest::addColumn<Row5>("sumCarry"); // SumCarry[1..5]

    // The exercises worked by hand in the worked table: row 0's digits and the
    // carries its wrong digits show, the product's digits and the carries the
    // sum's wrong digits show (a carry leaving column c shows in column c + 1).
    for (const worked::Exercise &exercise : worked::Exercises()) {
        const auto digitsOf = [](const QString &factor) {
            return Digits{factor[0].digitValue(), factor[1].digitValue(), factor[2].digitValue()};
        };
        const QList<worked::Step> &steps = exercise.Steps;
        const Row4 row0{steps[3].Digit, steps[2].Digit, steps[1].Digit, steps[0].Digit};
        const Row4 carries0{steps[3].CarryIn, steps[2].CarryIn, steps[1].CarryIn, 0};
        Row7 product{};
        for (int column = 0; column < 7; ++column)
            product[6 - column] = steps[12 + column].Digit;
        Row5 sumCarry{};
        for (int column = 1; column <= 5; ++column)
            sumCarry[column - 1] = steps[13 + column].CarryIn;
        QTest::newRow(qPrintable(exercise.Name))
            << exercise.Base << digitsOf(exercise.First) << digitsOf(exercise.Second) << row0 << carries0 << product
            << sumCarry;
    }
    // Cases the worked table does not hold.
    QTest::newRow("base 3, 210 x 002") << 3 << Digits{2, 1, 0} << Digits{0, 0, 2} << Row4{1, 1, 2, 0}
                                       << Row4{1, 0, 0, 0} << Row7{0, 0, 0, 1, 1, 2, 0} << Row5{0, 0, 0, 0, 0};
    QTest::newRow("base 7, first factor 000") << 7 << Digits{0, 0, 0} << Digits{6, 5, 4} << Row4{0, 0, 0, 0}
                                              << Row4{0, 0, 0, 0} << Row7{0, 0, 0, 0, 0, 0, 0} << Row5{0, 0, 0, 0, 0};
    QTest::newRow("base 7, second factor 000") << 7 << Digits{6, 5, 4} << Digits{0, 0, 0} << Row4{0, 0, 0, 0}
                                               << Row4{0, 0, 0, 0} << Row7{0, 0, 0, 0, 0, 0, 0} << Row5{0, 0, 0, 0, 0};
}

void tst_Exercise::worked()
{
    QFETCH(int, base);
    QFETCH(Digits, first);
    QFETCH(Digits, second);
    QFETCH(Row4, row0);
    QFETCH(Row4, carries0);
    QFETCH(Row7, product);
    QFETCH(Row5, sumCarry);

    TExercise e = Make(base, first, second);
    ComputeAll(e);
    QCOMPARE(Reversed(e.Partial[0].Digit), row0);
    const auto carries = Reversed(e.Partial[0].Carry);
    QCOMPARE((Row4{carries[0], carries[1], carries[2], 0}), carries0);
    QCOMPARE(Reversed(e.SumDigit), product);
    QCOMPARE((Row5{e.SumCarry[1], e.SumCarry[2], e.SumCarry[3], e.SumCarry[4], e.SumCarry[5]}), sumCarry);
}

void tst_Exercise::orderHundreds_data()
{
    QTest::addColumn<Digits>("first");
    QTest::addColumn<Digits>("second");
    QTest::addColumn<Digits>("firstAfter");
    QTest::addColumn<Digits>("secondAfter");

    QTest::newRow("first smaller: only hundreds move")
        << Digits{0, 1, 2} << Digits{3, 4, 0} << Digits{3, 1, 2} << Digits{0, 4, 0};
    QTest::newRow("equal hundreds: tens decide nothing")
        << Digits{2, 0, 0} << Digits{2, 4, 4} << Digits{2, 0, 0} << Digits{2, 4, 4};
    QTest::newRow("first larger") << Digits{4, 0, 1} << Digits{1, 3, 3} << Digits{4, 0, 1} << Digits{1, 3, 3};
    QTest::newRow("both zero") << Digits{0, 2, 2} << Digits{0, 4, 4} << Digits{0, 2, 2} << Digits{0, 4, 4};
}

void tst_Exercise::orderHundreds()
{
    QFETCH(Digits, first);
    QFETCH(Digits, second);
    QFETCH(Digits, firstAfter);
    QFETCH(Digits, secondAfter);

    TExercise e = Make(5, first, second);
    e.OrderHundreds();
    QCOMPARE(Reversed(e.Factor1), firstAfter);
    QCOMPARE(Reversed(e.Factor2), secondAfter);
}

void tst_Exercise::writtenDigits_data()
{
    QTest::addColumn<Digits>("factor");
    QTest::addColumn<int>("written");

    QTest::newRow("000: the ones digit all the same") << Digits{0, 0, 0} << 1;
    QTest::newRow("004") << Digits{0, 0, 4} << 1;
    QTest::newRow("030: a zero in the ones is written") << Digits{0, 3, 0} << 2;
    QTest::newRow("200: zeros below the hundreds are written") << Digits{2, 0, 0} << 3;
    QTest::newRow("204") << Digits{2, 0, 4} << 3;
}

// The one rule for the factor cells' blanks and the factors said aloud.
void tst_Exercise::writtenDigits()
{
    QFETCH(Digits, factor);
    QFETCH(int, written);

    const TExercise e = Make(5, factor, factor);
    QCOMPARE(WrittenDigits(e.Factor1), written);
}

// Six draws, below the base, in the order ones to hundreds of each factor.
void tst_Exercise::drawOrder()
{
    ScriptedRandom random{1, 2, 3, 4, 0, 2};
    TExercise e;
    e.Base = 5;
    e.DrawFactors(random);
    QCOMPARE(Reversed(e.Factor1), (Digits{3, 2, 1}));
    QCOMPARE(Reversed(e.Factor2), (Digits{2, 0, 4}));
    QCOMPARE(random.Left(), std::size_t{0});

    ScriptedRandom tooLarge{5};
    QVERIFY_THROWS_EXCEPTION(std::logic_error, e.DrawFactors(tooLarge));
}

// Every value of every range turns up, about equally often.
void tst_Exercise::clockRandomIsUniform()
{
    ClockRandom random;
    for (int n = 2; n <= 10; ++n) {
        std::array<int, 10> counts{};
        constexpr int kPerValue = 2000;
        for (int i = 0; i < n * kPerValue; ++i) {
            const int value = random.RandomBelow(n);
            QVERIFY(value >= 0 && value < n);
            ++counts[value];
        }
        for (int v = 0; v < n; ++v) {
            // Six standard deviations: a real bias shows, chance does not.
            QVERIFY2(std::abs(counts[v] - kPerValue) < 6 * std::sqrt(kPerValue),
                     qPrintable(QStringLiteral("value %1 of %2 drawn %3 times").arg(v).arg(n).arg(counts[v])));
        }
    }
}

// A computation leaves nothing of an earlier one behind: a row computed for
// 999 x 9 and then for 000 x 9 in another base is all zero.
void tst_Exercise::rowsAreRewrittenWhole()
{
    TExercise e = Make(10, {9, 9, 9}, {9, 9, 9});
    ComputeAll(e);
    e.Base = 4;
    for (int &digit : e.Factor1)
        digit = 0;
    for (int &digit : e.Factor2)
        digit = 3;
    ComputeAll(e);
    for (const TPartialRow &row : e.Partial) {
        QCOMPARE(Reversed(row.Digit), (Row4{0, 0, 0, 0}));
        QCOMPARE(Reversed(row.Carry), (Row3{0, 0, 0}));
    }
    QCOMPARE(Reversed(e.SumDigit), (Row7{0, 0, 0, 0, 0, 0, 0}));
    for (int c = 1; c <= 5; ++c)
        QCOMPARE(e.SumCarry[c], 0);
}

QTEST_APPLESS_MAIN(tst_Exercise)
#include "tst_exercise.moc"
