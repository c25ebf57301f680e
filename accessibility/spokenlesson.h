// SPDX-License-Identifier: MIT
#pragma once

#include "exercise/exercise.h"

#include <QString>

// The numbers of the exercise on the board in words for the ear, worked from
// the exercise record and the step tables, never from the panel's texts. The
// digits of a numeral are written apart, "2 3", so that a voice reads each
// digit of a base-b numeral by itself instead of one decimal number; the
// signs are words ("krát", "plus"), since a voice reads "." as a decimal
// point. Every text is one or more sentences, each with its full stop.
class SpokenLesson {
public:
    explicit SpokenLesson(const TExercise &exercise);

    // The two factors digit by digit, as their cells show them, and the base.
    QString Factors() const;
    // What the step of an answer cell works on, said with its instruction:
    // the two digits it multiplies, or the digits of its sum column from the
    // top row down with the carry coming into the column. Empty for a cell
    // that copies a carry down, whose number would be the answer itself.
    QString Numbers(int cell) const;
    // The hint after a wrong digit in an answer cell, from the computation its
    // check has just made; empty for a cell that has no hint.
    QString Hint(int cell) const;

private:
    QString Numeral(int value) const;
    QString InBase() const;
    QString Computation(const QStringList &terms, int carryIn, int carryOut, int digit) const;

    const TExercise &m_exercise;
};
