// SPDX-License-Identifier: MIT
#pragma once

#include "view.h"

#include <array>

// How a wrong digit is explained in the feedback line.
enum class THint {
    None,       // the range message stays
    Product,    // "V b-ovej sústave g.f(+c)=r"
    Sum,        // "V b-ovej sústave t+t(+t)(+c)=r"
    CopyDigit,  // column 0: "Stačí odpísať číslicu d"
    CopyNumber, // column 5: "Stačí odpísať číslo d" without a carry, a sum with one
    CopyCarry,  // column 6: the fixed reminder to copy the carry
};

struct TColorChange {
    int Cell;
    TColor Color;
};

// One answer cell of the fixed order. Row is the partial row 0 to 2, or
// kResultRow; Order is the digit's order in the partial row, or the sum column.
struct TStep {
    int Cell;
    int Row;
    int Order;
    int Next; // the cell a correct digit opens; 0 ends the exercise
    std::array<TColorChange, 2> Colors;
    int ColorCount;
    std::array<const char *, 3> Lines; // UTF-8 instruction for the next cell
    THint Hint;
};

constexpr int kResultRow = 3;

// The instruction for Edit10 that opens an exercise: begun by the start-up or a
// base change, and begun as a follow-on (which names the factors the other way).
extern const std::array<const char *, 3> kStartInstruction;
extern const std::array<const char *, 3> kFollowOnInstruction;

// The nineteen steps of an exercise, in the order they are worked.
extern const std::array<TStep, 19> kSteps;

// The step of an answer cell (7 to 25).
const TStep &StepOfCell(int cell);
