// SPDX-License-Identifier: MIT
#pragma once

// The exercises worked by hand in tests/worked.json: for every answer cell in
// the order it opens, its digit and what a wrong digit leaves in the carry and
// feedback lines, with the texts from tests/texts.json. Read once; each
// exercise's digits and carries are checked as they are read against the
// factors' values, multiplied as whole numbers and written in the base, so
// that a slip in the table stops the test instead of becoming an expectation.

#include "jsontable.h"
#include "layoutfacts.h"
#include "texts.h"

#include <QList>
#include <QString>
#include <QStringList>

#ifndef NASOBENIE_WORKED_JSON
#error "NASOBENIE_WORKED_JSON must name tests/worked.json"
#endif

namespace worked {

struct Step {
    int Cell;
    int Digit;
    QString Carry;    // the carry line after a wrong digit, empty if it shows none
    QString Feedback; // the feedback line after a wrong digit
    int CarryIn = -1; // the carry that line shows, -1 if none
};

struct Exercise {
    QString Name;
    int Base = 0;
    QString First; // "hundreds tens ones"
    QString Second;
    QList<Step> Steps;
};

namespace detail {

constexpr const char *kPath = NASOBENIE_WORKED_JSON;

inline long long Value(const QString &digits, int base)
{
    long long value = 0;
    for (QChar digit : digits)
        value = value * base + digit.digitValue();
    return value;
}

inline long long Power(int base, int exponent)
{
    long long power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= base;
    return power;
}

// Digit `order` of value written in base.
inline int DigitOf(long long value, int base, int order)
{
    return int(value / Power(base, order) % base);
}

// The digit and the carry into it (-1: none shown) of every step, from the
// factors' values alone.
inline void CheckAgainstValues(const Exercise &exercise, const QList<int> &carries)
{
    const int base = exercise.Base;
    const long long first = Value(exercise.First, base);
    long long rows[3];
    for (int k = 0; k < 3; ++k)
        rows[k] = first * exercise.Second[2 - k].digitValue();
    const long long product = first * Value(exercise.Second, base);
    for (int step = 0; step < 19; ++step) {
        int digit = 0;
        int carry = -1;
        if (step < 12) {
            const int k = step / 4, order = step % 4;
            digit = DigitOf(rows[k], base, order);
            if (order > 0)
                carry = int(first % Power(base, order) * exercise.Second[2 - k].digitValue() / Power(base, order));
        } else {
            const int column = step - 12;
            digit = DigitOf(product, base, column);
            if (column >= 2) {
                long long below = 0;
                for (int k = 0; k < 3 && k < column; ++k)
                    below += rows[k] % Power(base, column - k) * Power(base, k);
                carry = int(below / Power(base, column));
            }
        }
        const Step &row = exercise.Steps[step];
        if (row.Cell != layout::AnswerOrder()[step] || row.Digit != digit || carries[step] != carry)
            jsontable::Fail(kPath, exercise.Name.toUtf8() + ": the row of Edit" + QByteArray::number(row.Cell)
                                       + " does not agree with the factors' values (digit " + QByteArray::number(digit)
                                       + ", carry " + QByteArray::number(carry) + ')');
    }
}

} // namespace detail

// The feedback line an entry of the table stands for: an arithmetic hint
// written "3.4+2=24", "range", "copy digit D", "copy number N" or "copy carry".
inline QString Feedback(int base, const QString &entry)
{
    if (entry == QLatin1StringView("range"))
        return texts::Text("panel.range", {{"max", base - 1}});
    if (entry == QLatin1StringView("copy carry"))
        return texts::Text("hint.copy_carry");
    if (entry.startsWith(QLatin1StringView("copy digit ")))
        return texts::Text("hint.copy_digit", {{"digit", entry.section(u' ', 2)}});
    if (entry.startsWith(QLatin1StringView("copy number ")))
        return texts::Text("hint.copy_number", {{"number", entry.section(u' ', 2)}});
    const qsizetype equals = entry.lastIndexOf(u'=');
    if (equals < 0)
        jsontable::Fail(detail::kPath, "unknown feedback \"" + entry.toUtf8() + '"');
    return texts::Text("hint.arithmetic",
                       {{"base", base}, {"expression", entry.left(equals)}, {"result", entry.mid(equals + 1)}});
}

inline const QList<Exercise> &Exercises()
{
    static const QList<Exercise> exercises = [] {
        using namespace detail;
        QList<Exercise> all;
        const QJsonArray list = jsontable::Entry(kPath, jsontable::Read(kPath).object(), "exercises").toArray();
        for (const QJsonValue &entry : list) {
            const QJsonObject object = entry.toObject();
            Exercise exercise;
            exercise.Name = jsontable::Text(kPath, jsontable::Entry(kPath, object, "name"), "name");
            exercise.Base = jsontable::Number(kPath, jsontable::Entry(kPath, object, "base"), "base");
            exercise.First = jsontable::Text(kPath, jsontable::Entry(kPath, object, "first"), "first");
            exercise.Second = jsontable::Text(kPath, jsontable::Entry(kPath, object, "second"), "second");
            const QJsonArray steps = jsontable::Entry(kPath, object, "steps").toArray();
            if (steps.size() != 19 || exercise.First.size() != 3 || exercise.Second.size() != 3)
                jsontable::Fail(kPath, exercise.Name.toUtf8() + ": not three-digit factors and 19 steps");
            QList<int> carries;
            for (const QJsonValue &value : steps) {
                const QJsonArray step = value.toArray();
                if (step.size() != 4)
                    jsontable::Fail(kPath, exercise.Name.toUtf8() + ": a step is not four entries");
                const int carry = step[2].isNull() ? -1 : jsontable::Number(kPath, step[2], "a carry");
                carries << carry;
                exercise.Steps.append(
                    {jsontable::Number(kPath, step[0], "a cell"), jsontable::Number(kPath, step[1], "a digit"),
                     carry < 0 ? QString() : texts::Text("panel.carry", {{"carry", carry}}),
                     worked::Feedback(exercise.Base, jsontable::Text(kPath, step[3], "a feedback")), carry});
            }
            CheckAgainstValues(exercise, carries);
            all.append(exercise);
        }
        return all;
    }();
    return exercises;
}

// The exercise of that name; stops the test if the table has none.
inline const Exercise &Named(const char *name)
{
    for (const Exercise &exercise : Exercises()) {
        if (exercise.Name == QLatin1StringView(name))
            return exercise;
    }
    jsontable::Fail(detail::kPath, QByteArray("has no exercise \"") + name + '"');
}

} // namespace worked
