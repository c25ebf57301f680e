// SPDX-License-Identifier: MIT
#include "spokenlesson.h"

#include "tutor/steps.h"

#include <QStringList>

#include <array>

namespace {

// "v päťkovej sústave" and the like, by base 2 to 10.
constexpr std::array<const char *, 9> kBaseAdjectives = {
    "dvojkovej", "trojkovej", "štvorkovej", "päťkovej", "šestkovej",
    "sedmičkovej", "osmičkovej", "deviatkovej", "desiatkovej",
};

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Digits by order, ones first, as their cells show them: from the highest
// digit that is not a leading zero, the ones digit always.
QString FactorDigits(const std::int32_t (&digits)[3])
{
    int top = 2;
    while (top > 0 && digits[top] == 0)
        --top;
    QStringList spoken;
    for (int order = top; order >= 0; --order)
        spoken << QString::number(digits[order]);
    return spoken.join(u' ');
}

} // namespace

SpokenLesson::SpokenLesson(const TExercise &exercise)
    : m_exercise(exercise)
{
}

// value written in the base, its digits apart.
QString SpokenLesson::Numeral(int value) const
{
    QStringList digits;
    do {
        digits.prepend(QString::number(value % m_exercise.Base));
        value /= m_exercise.Base;
    } while (value > 0);
    return digits.join(u' ');
}

QString SpokenLesson::InBase() const
{
    const int index = m_exercise.Base - 2;
    if (index < 0 || index >= int(kBaseAdjectives.size()))
        return QString();
    return Utf8("v %1 sústave").arg(Utf8(kBaseAdjectives[index]));
}

QString SpokenLesson::Factors() const
{
    return Utf8("Prvý činiteľ %1, druhý činiteľ %2, %3.")
        .arg(FactorDigits(m_exercise.Factor1), FactorDigits(m_exercise.Factor2), InBase());
}

// "3 krát 4 plus prenos 2 je v päťkovej sústave 2 4, píš 4, prenášaš 2."
QString SpokenLesson::Computation(const QStringList &terms, int carryIn, int carryOut, int digit) const
{
    QString expression = terms.join(QStringLiteral(" plus "));
    if (carryIn > 0)
        expression += Utf8(" plus prenos %1").arg(carryIn);
    return Utf8("%1 je %2 %3, píš %4, prenášaš %5.")
        .arg(expression, InBase(), Numeral(carryOut * m_exercise.Base + digit))
        .arg(digit)
        .arg(carryOut);
}

QString SpokenLesson::Numbers(int cell) const
{
    const TStep &step = StepOfCell(cell);
    if (step.Row != kResultRow) {
        if (step.Order == 3)
            return QString();
        return Utf8("Násobíš %1 krát %2.").arg(m_exercise.Factor2[step.Row]).arg(m_exercise.Factor1[step.Order]);
    }

    // The partial rows are all written when the sum begins; the carries of
    // the sum are worked out on a copy, since the record keeps those of the
    // last check, which may belong to an earlier exercise.
    TExercise sum = m_exercise;
    sum.ComputeSum();
    QStringList items;
    const TSumColumn &column = SumColumn(step.Order);
    for (int i = 0; i < column.Count; ++i)
        items << QString::number(sum.Partial[column.Terms[i].Row].Digit[column.Terms[i].Order]);
    const int carryIn = step.Order >= 2 ? sum.SumCarry[step.Order - 1] : 0;
    if (carryIn > 0)
        items << Utf8("prenos %1").arg(carryIn);
    if (items.isEmpty())
        return Utf8("V stĺpci nie je nijaká cifra.");
    if (items.size() == 1)
        return Utf8("V stĺpci je len %1.").arg(items.front());
    return Utf8("Sčítaš %1.").arg(items.join(QStringLiteral(" plus ")));
}

QString SpokenLesson::Hint(int cell) const
{
    const TStep &step = StepOfCell(cell);
    const TExercise &e = m_exercise;
    switch (step.Hint) {
    case THint::None:
        return QString();
    case THint::Product: {
        const TPartialRow &row = e.Partial[step.Row];
        const int j = step.Order;
        return Computation({QString::number(e.Factor2[step.Row]) + Utf8(" krát ") + QString::number(e.Factor1[j])},
                           j > 0 ? row.Carry[j - 1] : 0, row.Carry[j], row.Digit[j]);
    }
    case THint::CopyDigit:
        return Utf8("Stačí odpísať číslicu %1.").arg(e.Partial[0].Digit[0]);
    case THint::CopyNumber:
        if (e.SumCarry[step.Order - 1] == 0)
            return Utf8("Stačí odpísať číslo %1.").arg(e.Partial[2].Digit[3]);
        [[fallthrough]];
    case THint::Sum: {
        const int c = step.Order;
        const TSumColumn &column = SumColumn(c);
        QStringList terms;
        for (int i = 0; i < column.Count; ++i)
            terms << QString::number(e.Partial[column.Terms[i].Row].Digit[column.Terms[i].Order]);
        return Computation(terms, c >= 2 ? e.SumCarry[c - 1] : 0, e.SumCarry[c], e.SumDigit[c]);
    }
    case THint::CopyCarry:
        return Utf8("Stačí odpísať prenos z nižšieho rádu.");
    }
    return QString();
}
