// SPDX-License-Identifier: MIT
#include "exercise.h"

#include <utility>

namespace {

// Which partial digits fall into which sum column, top row first.
constexpr TSumColumn kColumns[7] = {
    {1, {{0, 0}}},
    {2, {{0, 1}, {1, 0}}},
    {3, {{0, 2}, {1, 1}, {2, 0}}},
    {3, {{0, 3}, {1, 2}, {2, 1}}},
    {2, {{1, 3}, {2, 2}}},
    {1, {{2, 3}}},
    {0, {}},
};

} // namespace

const TSumColumn &SumColumn(int column)
{
    return kColumns[column];
}

int WrittenDigits(const std::int32_t (&factor)[3])
{
    int count = 3;
    while (count > 1 && factor[count - 1] == 0)
        --count;
    return count;
}

void TExercise::DrawFactors(RandomSource &random)
{
    for (auto &digit : Factor1)
        digit = random.RandomBelow(Base);
    for (auto &digit : Factor2)
        digit = random.RandomBelow(Base);
}

void TExercise::OrderHundreds()
{
    if (Factor1[2] < Factor2[2])
        std::swap(Factor1[2], Factor2[2]);
}

void TExercise::ComputePartialRow(int k)
{
    TPartialRow &row = Partial[k];
    const std::int32_t multiplier = Factor2[k];
    std::int32_t carryIn = 0;
    for (int j = 0; j < 3; ++j) {
        const std::int32_t t = Factor1[j] * multiplier + carryIn;
        row.Digit[j] = t % Base;
        row.Carry[j] = t / Base;
        carryIn = row.Carry[j];
    }
    row.Digit[3] = row.Carry[2];
}

void TExercise::ComputeSum()
{
    SumDigit[0] = Partial[0].Digit[0];
    std::int32_t carryIn = 0;
    for (int c = 1; c <= 5; ++c) {
        const TSumColumn &column = kColumns[c];
        std::int32_t s = carryIn;
        for (int i = 0; i < column.Count; ++i)
            s += Partial[column.Terms[i].Row].Digit[column.Terms[i].Order];
        SumDigit[c] = s % Base;
        SumCarry[c] = s / Base;
        carryIn = SumCarry[c];
    }
    SumDigit[6] = SumCarry[5];
}
