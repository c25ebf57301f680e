// SPDX-License-Identifier: MIT
#pragma once

#include "exercise/exercise.h"
#include "steps.h"
#include "view.h"

#include <QList>

#include <array>
#include <optional>

// The three occasions on which an exercise begins.
enum class TStart { StartUp, BaseChange, FollowOn };

// What one step works on, worked out once from the exercise record: the
// panel's hint and everything the window tells a screen reader of the step
// are written from it, never worked out again.
struct TStepWork {
    int Cell = 0;
    int Base = 0;
    // How a wrong digit is explained; the fifth sum column's hint is told
    // apart here: copied when no carry comes in, added otherwise.
    THint Hint = THint::None;
    // The numbers the step works on: in a partial row the digit of the
    // second factor, then that of the first; in the result row the digits of
    // its sum column, top row first. None in a cell that copies a carry down.
    std::array<int, 3> Terms{};
    int TermCount = 0;
    // The carry into the column, wherever the panel tells one.
    std::optional<int> CarryIn;
    // The digit the cell takes, and the carry that leaves its column.
    int Digit = 0;
    int CarryOut = 0;

    bool InPartialRow() const;
    // What the step's computation comes to: the carry that leaves the column,
    // where one leaves, then the digit. Two numbers, not one, since each text
    // writes them its own way: the panel each as a decimal number, the voice
    // each as a numeral of the base.
    QList<int> ResultParts() const;
};

// The step of cell worked on a copy of exercise: its row, or the sum of the
// partial rows it holds, computed afresh in its base.
TStepWork WorkOf(TExercise exercise, int cell);

// What became of an entry in an answer cell.
enum class TEntryResult { NotADigit, Wrong, Right };

// What a handler did to the lesson, as the tutor worked it out: an exercise
// begun, or an entry checked (or both, when the last right digit begins the
// follow-on exercise).
struct TLessonEvent {
    // How the exercise now on the board began, when this began it.
    std::optional<TStart> Began;
    // The answer cell entered, 0 when no entry was checked; its result and
    // what its step works on, with the parts of its hint.
    int Cell = 0;
    TEntryResult Result = TEntryResult::NotADigit;
    TStepWork Work;
    // What the step of the cell that is open now works on.
    TStepWork Open;
};

// Puts exercises on the board and checks every entry of the learner.
// It keeps no state of its own: everything lives in the exercise record, the
// cells and the panel.
class Tutor {
public:
    Tutor(TExercise &exercise, TutorView &view, RandomSource &random);

    TLessonEvent NewExercise(TStart variant);
    // Writes the six factor digits into their cells and blanks the leading zeros.
    void ShowFactors();
    // The check that every change of an answer cell's text runs.
    TLessonEvent Check(int cell);

private:
    void Compute(const TStep &step);

    TExercise &m_exercise;
    TutorView &m_view;
    RandomSource &m_random;
};

// The carry into the column of step, as the record holds it: in a partial
// row from its second digit on, in the sum from its third column on.
std::optional<int> IncomingCarry(const TExercise &exercise, const TStep &step);

// The instruction the panel shows while cell is open, in an exercise begun
// as start says; and whether it names the first factor's digit first.
const std::array<const char *, 3> &InstructionOf(int cell, TStart start);
bool NamesFirstFactorFirst(int cell, TStart start);

// Messages of the panel, built from fixed texts and decimal numbers.
QString RangeMessage(int base);
QString CarryMessage(int carry);
// The hint after a wrong digit, as the panel writes it; empty for none.
QString PanelHint(const TStepWork &work);

// True for exactly the ten one-character texts "0" to "9".
bool IsSingleDigit(const QString &text);
