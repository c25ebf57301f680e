// SPDX-License-Identifier: MIT
#include "random.h"

#include <chrono>

ClockRandom::ClockRandom()
{
    Reseed();
}

void ClockRandom::Reseed()
{
    // The high-resolution clock differs between two quick base changes, where a
    // seconds clock would repeat the same exercise.
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seq{static_cast<unsigned>(ticks),
                      static_cast<unsigned>(static_cast<unsigned long long>(ticks) >> 32)};
    m_engine.seed(seq);
}

int ClockRandom::RandomBelow(int n)
{
    // uniform_int_distribution rejects the engine's surplus values, so no digit
    // is favoured (a plain modulo would be biased).
    return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
}
