// SPDX-License-Identifier: MIT
#pragma once

#include <random>

// The pseudo-random source behind the drawing of factors. The program uses the
// clock-seeded generator below; tests hand in a scripted one.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Seeds the generator anew from the clock.
    virtual void Reseed() = 0;
    // An integer drawn uniformly from 0 to n - 1; n is at least 1.
    virtual int RandomBelow(int n) = 0;
};

class ClockRandom final : public RandomSource {
public:
    ClockRandom();
    void Reseed() override;
    int RandomBelow(int n) override;

private:
    std::mt19937 m_engine;
};
