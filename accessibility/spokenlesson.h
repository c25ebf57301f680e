// SPDX-License-Identifier: MIT
#pragma once

#include "exercise/exercise.h"
#include "tutor/tutor.h"

#include <QString>

// The numbers of the lesson in words for the ear, written from what the tutor
// worked out for each step (TStepWork), never worked out again and never read
// from the panel's texts. The digits of a numeral are written apart, "2 3",
// so that a voice reads each digit of a base-b numeral by itself instead of
// one decimal number; the signs are words ("krát", "plus"), since a voice
// reads "." as a decimal point. Every text is one or more sentences, each
// with its full stop.
class SpokenLesson {
public:
    explicit SpokenLesson(const TExercise &exercise);

    // The two factors digit by digit, as their cells show them, and the base.
    QString Factors() const;
    // What a step works on: the two digits it multiplies, in the order its
    // instruction names them, or the digits of its sum column from the top
    // row down with the carry coming into the column. Empty for a cell that
    // copies a carry down, whose number would be the answer itself.
    static QString Numbers(const TStepWork &work, bool firstFactorFirst);
    // What is said after an entry that is not right: the carry coming into
    // the column first, then the hint for the ear, or where the step has none
    // (and after a text that is no digit) the range message.
    static QString Message(TEntryResult result, const TStepWork &work, bool firstFactorFirst);

private:
    const TExercise &m_exercise;
};

// Parts that hold text, one sentence each: a part without its full stop (the
// panel's hints have none) gets one.
QString Sentences(const QStringList &parts);
