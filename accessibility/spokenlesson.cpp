// SPDX-License-Identifier: MIT
#include "spokenlesson.h"

#include "tutor/steps.h"

#include <QStringList>

#include <array>

namespace {

// "v päťkovej sústave" and the like, by base 2 to 10.
constexpr std::array<const char *, 9> kBaseAdjectives = {
    "dvojkovej",   "trojkovej",  "štvorkovej",  "päťkovej",    "šestkovej",
    "sedmičkovej", "osmičkovej", "deviatkovej", "desiatkovej",
};

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The digits a factor is written with, highest first, as its cells show them.
QString FactorDigits(const std::int32_t (&digits)[3])
{
    QStringList spoken;
    for (int order = WrittenDigits(digits) - 1; order >= 0; --order)
        spoken << QString::number(digits[order]);
    return spoken.join(u' ');
}

// value written in base, its digits apart.
QString Numeral(int value, int base)
{
    QStringList digits;
    do {
        digits.prepend(QString::number(value % base));
        value /= base;
    } while (value > 0);
    return digits.join(u' ');
}

QString InBase(int base)
{
    const int index = base - 2;
    if (index < 0 || index >= int(kBaseAdjectives.size()))
        return QString();
    return Utf8("v %1 sústave").arg(Utf8(kBaseAdjectives[index]));
}

// The terms of the step: the two digits of a product joined by "krát" in the
// order the instruction names them, the digits of a sum column each alone.
QStringList Terms(const TStepWork &work, bool firstFactorFirst)
{
    QStringList terms;
    for (int i = 0; i < work.TermCount; ++i)
        terms << QString::number(work.Terms[i]);
    if (!work.InPartialRow() || terms.size() != 2)
        return terms;
    if (firstFactorFirst)
        terms.swapItemsAt(0, 1);
    return {terms.join(Utf8(" krát "))};
}

// The terms with the carry coming in, for a sum that counts it.
QStringList WithCarry(QStringList terms, const TStepWork &work)
{
    if (const int carry = work.CarryIn.value_or(0); carry > 0)
        terms << Utf8("prenos %1").arg(carry);
    return terms;
}

// What the step's computation comes to as one numeral of the base: the
// carry's digits, then the digit ("1 0 0" for a carry of 2 and the digit 0 in
// base 2).
QString ResultNumeral(const TStepWork &work)
{
    QStringList numerals;
    for (const int part : work.ResultParts())
        numerals << Numeral(part, work.Base);
    return numerals.join(u' ');
}

// "3 krát 4 plus prenos 2 je v päťkovej sústave 2 4, píš 4, prenášaš 2."
QString Computation(const TStepWork &work, bool firstFactorFirst)
{
    return Utf8("%1 je %2 %3, píš %4, prenášaš %5.")
        .arg(WithCarry(Terms(work, firstFactorFirst), work).join(QStringLiteral(" plus ")), InBase(work.Base),
             ResultNumeral(work))
        .arg(work.Digit)
        .arg(work.CarryOut);
}

// The hint for the ear; empty where the step has none.
QString Hint(const TStepWork &work, bool firstFactorFirst)
{
    switch (work.Hint) {
    case THint::None:
        return QString();
    case THint::Product:
    case THint::Sum:
        return Computation(work, firstFactorFirst);
    case THint::CopyDigit:
        return Utf8("Stačí odpísať číslicu %1.").arg(work.Terms[0]);
    case THint::CopyNumber:
        return Utf8("Stačí odpísať číslo %1.").arg(work.Terms[0]);
    case THint::CopyCarry:
        return PanelHint(work);
    }
    return QString();
}

} // namespace

QString Sentences(const QStringList &parts)
{
    QStringList sentences;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        sentences << (part.endsWith(u'.') ? part : part + u'.');
    }
    return sentences.join(u' ');
}

SpokenLesson::SpokenLesson(const TExercise &exercise)
    : m_exercise(exercise)
{
}

QString SpokenLesson::Factors() const
{
    return Utf8("Prvý činiteľ %1, druhý činiteľ %2, %3.")
        .arg(FactorDigits(m_exercise.Factor1), FactorDigits(m_exercise.Factor2), InBase(m_exercise.Base));
}

QString SpokenLesson::Numbers(const TStepWork &work, bool firstFactorFirst)
{
    if (work.InPartialRow()) {
        if (work.TermCount == 0)
            return QString();
        return Utf8("Násobíš %1.").arg(Terms(work, firstFactorFirst).front());
    }
    const QStringList items = WithCarry(Terms(work, firstFactorFirst), work);
    if (items.isEmpty())
        return Utf8("V stĺpci nie je nijaká cifra.");
    if (items.size() == 1)
        return Utf8("V stĺpci je len %1.").arg(items.front());
    return Utf8("Sčítaš %1.").arg(items.join(QStringLiteral(" plus ")));
}

QString SpokenLesson::Message(TEntryResult result, const TStepWork &work, bool firstFactorFirst)
{
    if (result == TEntryResult::NotADigit)
        return RangeMessage(work.Base);
    // The carry first, so that the sum with it that follows never seems to
    // contradict it.
    const QString carry = work.CarryIn ? CarryMessage(*work.CarryIn) : QString();
    const QString hint = Hint(work, firstFactorFirst);
    return Sentences({carry, hint.isEmpty() ? RangeMessage(work.Base) : hint});
}
