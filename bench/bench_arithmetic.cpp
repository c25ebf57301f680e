// SPDX-License-Identifier: MIT
//
// The arithmetic over every exercise there is: all pairs of three-digit
// factors in each base from 2 to 10, drawn through DrawFactors and worked out
// with the three partial rows and their sum, as the tutor does for every check.
// Reported as exercises per second (items_per_second).

#include "exercise/exercise.h"
#include "exercise/random.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Hands out the digits of a running number in the base, ones first, so that
// the draws of one exercise spell out that number: counting from 0 to
// base^6 - 1 draws every pair of factors once.
class EveryPair final : public RandomSource {
public:
    void Start(std::int64_t number) { m_rest = number; }
    void Reseed() override {}
    int RandomBelow(int n) override
    {
        const int digit = static_cast<int>(m_rest % n);
        m_rest /= n;
        return digit;
    }

private:
    std::int64_t m_rest = 0;
};

std::int64_t PairCount(int base)
{
    std::int64_t count = 1;
    for (int digit = 0; digit < 6; ++digit)
        count *= base;
    return count;
}

std::int64_t WorkEveryPair(int base)
{
    EveryPair source;
    TExercise exercise;
    const std::int64_t count = PairCount(base);
    for (std::int64_t number = 0; number < count; ++number) {
        source.Start(number);
        exercise.Base = base;
        exercise.DrawFactors(source);
        for (int row = 0; row < 3; ++row)
            exercise.ComputePartialRow(row);
        exercise.ComputeSum();
        benchmark::DoNotOptimize(exercise);
    }
    return count;
}

void EveryPairInBase(benchmark::State &state)
{
    const int base = static_cast<int>(state.range(0));
    std::int64_t exercises = 0;
    for (auto _ : state)
        exercises += WorkEveryPair(base);
    state.SetItemsProcessed(exercises);
    state.counters["exercises"] = static_cast<double>(PairCount(base));
}
BENCHMARK(EveryPairInBase)->ArgName("base")->DenseRange(2, 10)->Unit(benchmark::kMillisecond);

void EveryPairInEveryBase(benchmark::State &state)
{
    std::int64_t exercises = 0;
    for (auto _ : state) {
        for (int base = 2; base <= 10; ++base)
            exercises += WorkEveryPair(base);
    }
    state.SetItemsProcessed(exercises);
    state.counters["exercises"] = static_cast<double>(exercises / state.iterations());
}
BENCHMARK(EveryPairInEveryBase)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
