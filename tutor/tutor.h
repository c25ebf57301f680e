// SPDX-License-Identifier: MIT
#pragma once

#include "exercise/exercise.h"
#include "steps.h"
#include "view.h"

#include <optional>

// The three occasions on which an exercise begins.
enum class TStart { StartUp, BaseChange, FollowOn };

// Puts exercises on the board and checks every entry of the learner.
// It keeps no state of its own: everything lives in the exercise record, the
// cells and the panel.
class Tutor {
public:
    Tutor(TExercise &exercise, TutorView &view, RandomSource &random);

    void NewExercise(TStart variant);
    // Writes the six factor digits into their cells and blanks the leading zeros.
    void ShowFactors();
    // The check that every change of an answer cell's text runs.
    void Check(int cell);

private:
    std::optional<int> IncomingCarry(const TStep &step) const;
    int Expected(const TStep &step) const;
    int CarryOut(const TStep &step) const;
    void Compute(const TStep &step);
    QString Hint(const TStep &step) const;
    QString ArithmeticHint(const TStep &step) const;

    TExercise &m_exercise;
    TutorView &m_view;
    RandomSource &m_random;
};

// Messages of the panel, built from fixed texts and decimal numbers.
QString RangeMessage(int base);
QString CarryMessage(int carry);

// True for exactly the ten one-character texts "0" to "9".
bool IsSingleDigit(const QString &text);
