// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "random.h"

// One partial product: the first factor times one digit of the second.
struct TPartialRow {
    // Digit[j] is the row's digit of order j; Digit[3] is the last carry copied down.
    std::int32_t Digit[4] = {0, 0, 0, 0};
    // Carry[j] leaves order j for order j + 1.
    std::int32_t Carry[3] = {0, 0, 0};
};

// The one exercise in progress and all of its arithmetic. Every digit and every
// carry is a field of its own, because the tutor checks and explains them one by one.
// The record knows nothing of the window: callers set Base before every draw and
// every computation.
struct TExercise {
    std::int32_t Base = 0;
    // Digits by order: [0] ones, [1] tens, [2] hundreds.
    std::int32_t Factor1[3] = {0, 0, 0};
    std::int32_t Factor2[3] = {0, 0, 0};
    // Partial[k] is Factor1 times Factor2[k].
    TPartialRow Partial[3];
    // Digits of the product by column 0 (ones) to 6.
    std::int32_t SumDigit[7] = {0, 0, 0, 0, 0, 0, 0};
    // SumCarry[c] leaves sum column c for column c + 1; only [1] to [5] are used.
    std::int32_t SumCarry[6] = {0, 0, 0, 0, 0, 0};

    // Draws the six factor digits, each uniformly below Base, in the order
    // Factor1[0], [1], [2], Factor2[0], [1], [2].
    void DrawFactors(RandomSource &random);
    // Swaps the two hundreds digits when the first factor's is the smaller one.
    void OrderHundreds();
    // Rewrites all of Partial[k] from Factor1, Factor2[k] and Base.
    void ComputePartialRow(int k);
    // Rewrites SumDigit and SumCarry from the three stored partial rows and Base.
    void ComputeSum();
};

// The two orders (partial row, digit) whose digits are added in sum column c,
// top row first; at most three terms.
struct TSumTerm {
    int Row;
    int Order;
};
struct TSumColumn {
    int Count;
    TSumTerm Terms[3];
};
const TSumColumn &SumColumn(int column);

// How many digits a factor is written with, 1 to 3: from its highest digit
// that is not 0 down to the ones, as a number is written without leading
// zeros; the ones digit is written even when it is 0. The factor cells and
// what is said of the factors both show these digits.
int WrittenDigits(const std::int32_t (&factor)[3]);
