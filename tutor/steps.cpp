// SPDX-License-Identifier: MIT
#include "steps.h"

#include <cassert>

namespace {

constexpr const char *kMultiply0 = "Vynásob cifru 0. rádu 2. činiteľa";
constexpr const char *kMultiply1 = "Vynásob cifru 1. rádu 2. činiteľa";
constexpr const char *kMultiply2 = "Vynásob cifru 2. rádu 2. činiteľa";
constexpr const char *kWith0 = "s cifrou 0. rádu 1. činiteľa";
constexpr const char *kWith1 = "s cifrou 1. rádu 1. činiteľa";
constexpr const char *kWith2 = "s cifrou 2. rádu 1. činiteľa";
constexpr const char *kWrite = "a napíš zodpovedajúcu cifru výsledku.";
constexpr const char *kCopy1 = "Do výsledku dopíš prenos";
constexpr const char *kCopy2 = "z nižšieho rádu.";
constexpr const char *kAdd = "Spočítaj postupne medzivýsledky.";
constexpr const char *kEmpty = "";

constexpr TColor R = TColor::clRed;
constexpr TColor B = TColor::clBlack;

} // namespace

const std::array<const char *, 3> kStartInstruction = {kMultiply0, kWith0, kWrite};
const std::array<const char *, 3> kFollowOnInstruction = {"Vynásob cifru 0. rádu 1. činiteľa",
                                                          "s cifrou 0. rádu 2. činiteľa", kWrite};

// The colour changes keep the two digits of the next product in red and none
// while a carry is copied or the result row is added.
const std::array<TStep, 19> kSteps = {{
    {10, 0, 0, 9, {{{3, B}, {2, R}}}, 2, {kMultiply0, kWith1, kWrite}, THint::Product},
    {9, 0, 1, 8, {{{2, B}, {1, R}}}, 2, {kMultiply0, kWith2, kWrite}, THint::Product},
    {8, 0, 2, 7, {{{1, B}, {6, B}}}, 2, {kEmpty, kCopy1, kCopy2}, THint::Product},
    {7, 0, 3, 14, {{{5, R}, {3, R}}}, 2, {kMultiply1, kWith0, kWrite}, THint::None},
    {14, 1, 0, 13, {{{3, B}, {2, R}}}, 2, {kMultiply1, kWith1, kWrite}, THint::Product},
    {13, 1, 1, 12, {{{2, B}, {1, R}}}, 2, {kMultiply1, kWith2, kWrite}, THint::Product},
    {12, 1, 2, 11, {{{1, B}, {5, B}}}, 2, {kEmpty, kCopy1, kCopy2}, THint::Product},
    {11, 1, 3, 18, {{{3, R}, {4, R}}}, 2, {kMultiply2, kWith0, kWrite}, THint::None},
    {18, 2, 0, 17, {{{3, B}, {2, R}}}, 2, {kMultiply2, kWith1, kWrite}, THint::Product},
    {17, 2, 1, 16, {{{2, B}, {1, R}}}, 2, {kMultiply2, kWith2, kWrite}, THint::Product},
    {16, 2, 2, 15, {{{4, B}, {1, B}}}, 2, {kEmpty, kCopy1, kCopy2}, THint::Product},
    {15, 2, 3, 25, {}, 0, {kAdd, kEmpty, "Napíš cifru výsledku rádu 0."}, THint::None},
    {25, kResultRow, 0, 24, {}, 0, {kAdd, kEmpty, "Napíš cifru výsledku rádu 1."}, THint::CopyDigit},
    {24, kResultRow, 1, 23, {}, 0, {kAdd, kEmpty, "Napíš cifru výsledku rádu 2."}, THint::Sum},
    {23, kResultRow, 2, 22, {}, 0, {kAdd, kEmpty, "Napíš cifru výsledku rádu 3."}, THint::Sum},
    {22, kResultRow, 3, 21, {}, 0, {kAdd, kEmpty, "Napíš cifru výsledku rádu 4."}, THint::Sum},
    {21, kResultRow, 4, 20, {}, 0, {kAdd, kEmpty, "Napíš cifru výsledku rádu 5."}, THint::Sum},
    {20, kResultRow, 5, 19, {}, 0, {kAdd, kEmpty, "Napíš cifru výsledku rádu 6."}, THint::CopyNumber},
    {19, kResultRow, 6, 0, {}, 0, {kEmpty, kEmpty, kEmpty}, THint::CopyCarry},
}};

const TStep &StepOfCell(int cell)
{
    assert(cell >= kFirstAnswerCell && cell <= kLastAnswerCell);
    // Answer cells are few; a lookup table built once keeps the check free of searches.
    static const auto index = [] {
        std::array<int, kLastAnswerCell + 1> byCell{};
        for (int i = 0; i < static_cast<int>(kSteps.size()); ++i)
            byCell[kSteps[i].Cell] = i;
        return byCell;
    }();
    return kSteps[index[cell]];
}
